// The socket layer the networking code calls: reliable packet and stream sockets
// over POSIX sockets, and the mutex the network thread shares with the main thread.
#pragma once

#include <cstdint>
#include <mutex>

namespace corvane::nl {

using Socket = std::int32_t;
inline constexpr Socket kInvalid = -1;

// A mutex record as the networking code holds it; null until initialised.
struct Mutex {
    std::mutex* impl = nullptr;
};

bool MutexInit(Mutex& mutex);
bool MutexLock(Mutex& mutex);
bool MutexUnlock(Mutex& mutex);
bool MutexDestroy(Mutex& mutex);

// Wraps an open descriptor as a socket of the layer (the layer owns it from then on).
Socket Adopt(int fd);
// Writes up to `length` bytes; answers the count written, or -1 on error.
std::int32_t Write(Socket socket, const void* buffer, std::int32_t length);
bool Close(Socket socket);
// Closes every socket still open.
void Shutdown();

}  // namespace corvane::nl
