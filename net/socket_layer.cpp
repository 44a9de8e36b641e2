#include "net/socket_layer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <map>

namespace corvane::nl {

namespace {

struct SocketTable {
    std::mutex lock;
    std::map<Socket, int> fds;
    Socket next = 0;
};

SocketTable& Table() {
    static SocketTable table;
    return table;
}

int FdOf(Socket socket) {
    std::lock_guard<std::mutex> guard(Table().lock);
    auto it = Table().fds.find(socket);
    return it == Table().fds.end() ? -1 : it->second;
}

}  // namespace

bool MutexInit(Mutex& mutex) {
    if (mutex.impl) return false;
    mutex.impl = new std::mutex;
    return true;
}

bool MutexLock(Mutex& mutex) {
    if (!mutex.impl) return false;
    mutex.impl->lock();
    return true;
}

bool MutexUnlock(Mutex& mutex) {
    if (!mutex.impl) return false;
    mutex.impl->unlock();
    return true;
}

bool MutexDestroy(Mutex& mutex) {
    if (!mutex.impl) return false;
    delete mutex.impl;
    mutex.impl = nullptr;
    return true;
}

Socket Adopt(int fd) {
    if (fd < 0) return kInvalid;
    std::lock_guard<std::mutex> guard(Table().lock);
    const Socket s = Table().next++;
    Table().fds[s] = fd;
    return s;
}

std::int32_t Write(Socket socket, const void* buffer, std::int32_t length) {
    const int fd = FdOf(socket);
    if (fd < 0 || length < 0) return -1;
    const ssize_t n = ::send(fd, buffer, static_cast<size_t>(length), MSG_NOSIGNAL);
    return n < 0 ? -1 : static_cast<std::int32_t>(n);
}

bool Close(Socket socket) {
    int fd;
    {
        std::lock_guard<std::mutex> guard(Table().lock);
        auto it = Table().fds.find(socket);
        if (it == Table().fds.end()) return false;
        fd = it->second;
        Table().fds.erase(it);
    }
    ::close(fd);
    return true;
}

void Shutdown() {
    std::lock_guard<std::mutex> guard(Table().lock);
    for (auto& [socket, fd] : Table().fds) ::close(fd);
    Table().fds.clear();
}

}  // namespace corvane::nl
