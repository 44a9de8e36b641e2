// The socket layer's inner records: every open socket by handle, with the bytes it
// has received but not yet handed out. Only the layer's own files include this.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "net/socket_layer.h"

namespace corvane::nl::detail {

struct SocketRecord {
    explicit SocketRecord(int descriptor, SocketType kind) : fd(descriptor), type(kind) {}
    ~SocketRecord();
    SocketRecord(const SocketRecord&) = delete;
    SocketRecord& operator=(const SocketRecord&) = delete;

    // A complete packet is waiting in `received`, or the peer has gone: a read answers
    // at once. Caller holds readLock.
    bool ReadWouldAnswer() const;

    const int fd;
    const SocketType type;
    std::atomic<bool> blocking{false};
    std::atomic<int> readLimitMs{30000};
    std::atomic<bool> listening{false};
    // The stream can no longer carry packets: a stalled or failed write, or bytes that
    // break the framing. Every later call on it fails.
    std::atomic<bool> broken{false};
    std::mutex writeLock;
    // Writes never wait (SetQueuedWrites): the bytes the system has not taken yet, sent
    // before any later ones. Guarded by writeLock.
    std::atomic<bool> queuedWrites{false};
    std::vector<std::uint8_t> unsent;
    std::mutex readLock;
    std::vector<std::uint8_t> received;  // guarded by readLock
    std::size_t receivedStart = 0;
    std::size_t receivedPeak = 0;  // the largest size `received` has had
    bool peerClosed = false;
};

using RecordPtr = std::shared_ptr<SocketRecord>;

// The record of an open socket, null (and InvalidSocket as the error) when none.
RecordPtr Find(Socket socket);
Socket Insert(RecordPtr record);
// Marks the connection unusable and wakes every call waiting on it.
void Break(SocketRecord& record);
void SetError(Error error);
// Forgets every group (the layer's final Shutdown).
void ClearGroups();

}  // namespace corvane::nl::detail
