#include "net/socket_layer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>

#include "net/socket_table.h"

namespace corvane::nl {

namespace detail {

namespace {

struct SocketTable {
    std::mutex lock;
    std::map<Socket, RecordPtr> records;
    Socket next = 0;
    int initCount = 0;
};

SocketTable& Table() {
    static SocketTable table;
    return table;
}

thread_local Error lastError = Error::None;

}  // namespace

SocketRecord::~SocketRecord() {
    if (fd >= 0) ::close(fd);
}

bool SocketRecord::ReadWouldAnswer() const {
    if (broken || peerClosed) return true;
    const std::size_t avail = received.size() - receivedStart;
    if (avail < 4) return false;
    const std::size_t length = (std::size_t{received[receivedStart + 2]} << 8) | received[receivedStart + 3];
    return avail >= 4 + length || received[receivedStart] != 'N' || received[receivedStart + 1] != 'L';
}

RecordPtr Find(Socket socket) {
    std::lock_guard<std::mutex> guard(Table().lock);
    auto it = Table().records.find(socket);
    if (it == Table().records.end()) {
        SetError(Error::InvalidSocket);
        return nullptr;
    }
    return it->second;
}

Socket Insert(RecordPtr record) {
    std::lock_guard<std::mutex> guard(Table().lock);
    // Handles are never reused while the program runs: a stale handle finds nothing.
    const Socket s = Table().next;
    Table().next = Table().next == INT32_MAX ? 0 : Table().next + 1;
    Table().records[s] = std::move(record);
    return s;
}

void Break(SocketRecord& record) {
    record.broken = true;
    ::shutdown(record.fd, SHUT_RDWR);
}

void SetError(Error error) { lastError = error; }

}  // namespace detail

using detail::Find;
using detail::RecordPtr;
using detail::SetError;
using detail::SocketRecord;

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until the descriptor is ready for `events`; false when the time ran out.
bool WaitFor(int fd, short events, int milliseconds) {
    pollfd p{fd, events, 0};
    for (;;) {
        const int n = ::poll(&p, 1, milliseconds);
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return true;  // let the following call report the problem
    }
}

void SetNoDelay(int fd) {
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// The connection can no longer carry packets: every later call on it fails.
void GiveUp(SocketRecord& record) {
    detail::Break(record);
    SetError(Error::SockDisconnect);
}

// Sends every byte, waiting while the peer's window is full, but never longer than
// the stall limit: a peer that takes nothing for that long is given up.
bool SendAll(SocketRecord& record, const std::uint8_t* data, std::size_t size) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWriteStallLimitMs);
    while (size > 0) {
        const ssize_t n = ::send(record.fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const int left = MillisecondsLeft(deadline);
            if (left > 0 && WaitFor(record.fd, POLLOUT, left)) continue;
        }
        GiveUp(record);
        return false;
    }
    return true;
}

// Sends as much of the kept bytes as the system takes now. Caller holds writeLock.
bool FlushUnsent(SocketRecord& record) {
    std::size_t done = 0;
    while (done < record.unsent.size()) {
        const ssize_t n = ::send(record.fd, record.unsent.data() + done, record.unsent.size() - done,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        GiveUp(record);
        return false;
    }
    record.unsent.erase(record.unsent.begin(), record.unsent.begin() + static_cast<std::ptrdiff_t>(done));
    return true;
}

// The bytes go behind those already kept and out as far as the system takes them. The
// kept bytes are whole writes (the front one perhaps partly sent), so a write that does
// not fit is dropped whole and the stream stays framed.
bool SendQueued(SocketRecord& record, const std::uint8_t* data, std::size_t size) {
    if (!FlushUnsent(record)) return false;
    if (record.unsent.size() + size > kMaxUnsentBytes) {
        SetError(Error::BufferSize);
        return false;
    }
    record.unsent.insert(record.unsent.end(), data, data + size);
    return FlushUnsent(record);
}

// Sends on the record the way its writes go: kept, or waited for.
bool Send(SocketRecord& record, const std::uint8_t* data, std::size_t size) {
    return record.queuedWrites ? SendQueued(record, data, size) : SendAll(record, data, size);
}

// Takes more bytes from the system into the record's buffer: 1 when some came, 0 when
// none are waiting, -1 on error (already recorded).
int Receive(SocketRecord& record) {
    if (record.blocking) {
        if (!WaitFor(record.fd, POLLIN, record.readLimitMs)) {
            SetError(Error::TimedOut);
            return -1;
        }
    }
    std::uint8_t chunk[kReceiveChunk];
    for (;;) {
        const ssize_t n = ::recv(record.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            record.received.insert(record.received.end(), chunk, chunk + n);
            record.receivedPeak = std::max(record.receivedPeak, record.received.size());
            return 1;
        }
        if (n == 0) {
            record.peerClosed = true;
            return 1;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        detail::Break(record);
        SetError(Error::SockDisconnect);
        return -1;
    }
}

// Hands `n` bytes of the receive buffer out. An emptied buffer starts again at its
// front, and a handed-out front part is dropped once it reaches kCompactAfter bytes, so
// that a remainder of a few bytes cannot keep the buffer growing.
void Consume(SocketRecord& record, std::size_t n) {
    record.receivedStart += n;
    if (record.receivedStart == record.received.size()) {
        record.received.clear();
        record.receivedStart = 0;
    } else if (record.receivedStart >= kCompactAfter) {
        record.received.erase(record.received.begin(),
                              record.received.begin() + static_cast<std::ptrdiff_t>(record.receivedStart));
        record.receivedStart = 0;
    }
}

// One packet at most, an empty one included: a peer that sends nothing but empty
// packets gets one of them taken per read, like any other packet, and cannot hold the
// reader in this call. More bytes are taken from the system only while no whole packet
// is waiting.
std::int32_t ReadPacket(SocketRecord& record, std::uint8_t* out, std::int32_t length) {
    for (;;) {
        if (record.broken) {
            SetError(Error::SockDisconnect);
            return -1;
        }
        const std::size_t avail = record.received.size() - record.receivedStart;
        if (avail >= 4) {
            const std::uint8_t* head = record.received.data() + record.receivedStart;
            if (head[0] != 'N' || head[1] != 'L') {
                // The stream is out of step: nothing after this point can be trusted.
                detail::Break(record);
                SetError(Error::SockDisconnect);
                return -1;
            }
            const std::size_t size = (std::size_t{head[2]} << 8) | head[3];
            if (avail >= 4 + size) {
                if (size > static_cast<std::size_t>(length)) {
                    Consume(record, 4 + size);
                    SetError(Error::BufferSize);
                    return -1;
                }
                if (size > 0) std::memcpy(out, head + 4, size);
                Consume(record, 4 + size);
                return static_cast<std::int32_t>(size);
            }
        }
        if (record.peerClosed) {
            SetError(Error::MessageEnd);
            return -1;
        }
        const int got = Receive(record);
        if (got < 0) return -1;
        if (got == 0) return 0;
    }
}

std::int32_t ReadStream(SocketRecord& record, std::uint8_t* out, std::int32_t length) {
    if (record.broken) {
        SetError(Error::SockDisconnect);
        return -1;
    }
    for (;;) {
        if (record.blocking && !WaitFor(record.fd, POLLIN, record.readLimitMs)) {
            SetError(Error::TimedOut);
            return -1;
        }
        const ssize_t n = ::recv(record.fd, out, static_cast<std::size_t>(length), MSG_DONTWAIT);
        if (n > 0) return static_cast<std::int32_t>(n);
        if (n == 0) {
            SetError(Error::MessageEnd);
            return -1;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (record.blocking) continue;
            return 0;
        }
        SetError(Error::SockDisconnect);
        return -1;
    }
}

}  // namespace

Error GetError() { return detail::lastError; }

bool Init() {
    std::lock_guard<std::mutex> guard(detail::Table().lock);
    ++detail::Table().initCount;
    return true;
}

void Shutdown() {
    std::map<Socket, RecordPtr> closing;
    {
        std::lock_guard<std::mutex> guard(detail::Table().lock);
        if (detail::Table().initCount == 0) return;
        if (--detail::Table().initCount > 0) return;
        closing.swap(detail::Table().records);
    }
    for (auto& [socket, record] : closing) ::shutdown(record->fd, SHUT_RDWR);
    detail::ClearGroups();
}

bool SelectNetwork(Network network) { return network == Network::IP; }

Socket Open(std::uint16_t port, SocketType type) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        SetError(Error::SystemError);
        return kInvalid;
    }
    if (port != 0) {
        // A host started again at once finds its port still in the closing state.
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        SetError(Error::SystemError);
        return kInvalid;
    }
    SetNoDelay(fd);
    return detail::Insert(std::make_shared<SocketRecord>(fd, type));
}

bool Listen(Socket socket) {
    RecordPtr record = Find(socket);
    if (!record) return false;
    if (::listen(record->fd, SOMAXCONN) != 0) {
        SetError(Error::SystemError);
        return false;
    }
    record->listening = true;
    return true;
}

Socket AcceptConnection(Socket listener) {
    RecordPtr record = Find(listener);
    if (!record) return kInvalid;
    if (!record->listening) {
        SetError(Error::NotListen);
        return kInvalid;
    }
    const int fd = ::accept4(record->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
            case EAGAIN:
#if EAGAIN != EWOULDBLOCK
            case EWOULDBLOCK:
#endif
            case EINTR:
            case ECONNABORTED:
            case EPROTO:
            case EPERM:
                SetError(Error::NoPending);
                break;
            case EBADF:
            case EINVAL:
            case ENOTSOCK:
                SetError(Error::NotListen);
                break;
            default:
                SetError(Error::SystemError);
        }
        return kInvalid;
    }
    SetNoDelay(fd);
    return detail::Insert(std::make_shared<SocketRecord>(fd, record->type));
}

bool Connect(Socket socket, const Address& address) {
    RecordPtr record = Find(socket);
    if (!record) return false;
    if (!address.valid || address.port == 0) {
        SetError(Error::BadAddress);
        return false;
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = htonl(address.ip);
    peer.sin_port = htons(address.port);
    if (::connect(record->fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) return true;
    if (errno != EINPROGRESS && errno != EINTR) {
        SetError(Error::ConnectFailed);
        return false;
    }
    if (!WaitFor(record->fd, POLLOUT, kConnectLimitMs)) {
        SetError(Error::TimedOut);
        return false;
    }
    int result = 0;
    socklen_t size = sizeof result;
    if (::getsockopt(record->fd, SOL_SOCKET, SO_ERROR, &result, &size) != 0 || result != 0) {
        SetError(Error::ConnectFailed);
        return false;
    }
    return true;
}

std::int32_t Read(Socket socket, void* buffer, std::int32_t length) {
    RecordPtr record = Find(socket);
    if (!record) return -1;
    if (length < 0 || (length > 0 && !buffer)) {
        SetError(Error::BufferSize);
        return -1;
    }
    std::lock_guard<std::mutex> guard(record->readLock);
    auto* out = static_cast<std::uint8_t*>(buffer);
    return record->type == SocketType::ReliablePackets ? ReadPacket(*record, out, length)
                                                       : ReadStream(*record, out, length);
}

std::int32_t Write(Socket socket, const void* buffer, std::int32_t length) {
    RecordPtr record = Find(socket);
    if (!record) return -1;
    if (length < 0 || (length > 0 && !buffer)) {
        SetError(Error::BufferSize);
        return -1;
    }
    std::lock_guard<std::mutex> guard(record->writeLock);
    if (record->broken) {
        SetError(Error::SockDisconnect);
        return -1;
    }
    const auto* data = static_cast<const std::uint8_t*>(buffer);
    if (record->type == SocketType::Reliable) return Send(*record, data, static_cast<std::size_t>(length)) ? length : -1;

    if (length > kMaxPacketPayload) {
        SetError(Error::BufferSize);
        return -1;
    }
    if (length == 0) return 0;  // an empty packet carries nothing
    std::vector<std::uint8_t> frame(4 + static_cast<std::size_t>(length));
    frame[0] = 'N';
    frame[1] = 'L';
    frame[2] = static_cast<std::uint8_t>(length >> 8);
    frame[3] = static_cast<std::uint8_t>(length & 0xFF);
    std::memcpy(frame.data() + 4, data, static_cast<std::size_t>(length));
    return Send(*record, frame.data(), frame.size()) ? length : -1;
}

bool SetQueuedWrites(Socket socket) {
    RecordPtr record = Find(socket);
    if (!record) return false;
    record->queuedWrites = true;
    return true;
}

bool FlushWrites(Socket socket) {
    RecordPtr record = Find(socket);
    if (!record) return false;
    std::lock_guard<std::mutex> guard(record->writeLock);
    if (record->broken) {
        SetError(Error::SockDisconnect);
        return false;
    }
    return FlushUnsent(*record);
}

bool Close(Socket socket) {
    RecordPtr record;
    {
        std::lock_guard<std::mutex> guard(detail::Table().lock);
        auto it = detail::Table().records.find(socket);
        if (it == detail::Table().records.end()) {
            SetError(Error::InvalidSocket);
            return false;
        }
        record = std::move(it->second);
        detail::Table().records.erase(it);
    }
    // Wakes a call still waiting on it in another thread; the descriptor itself goes
    // when the last user lets go of the record.
    ::shutdown(record->fd, SHUT_RDWR);
    return true;
}

std::size_t ReceiveBufferPeak(Socket socket) {
    RecordPtr record = Find(socket);
    if (!record) return 0;
    std::lock_guard<std::mutex> guard(record->readLock);
    return record->receivedPeak;
}

bool SetBlocking(Socket socket, bool blocking) {
    RecordPtr record = Find(socket);
    if (!record) return false;
    record->blocking = blocking;
    return true;
}

bool SetReadTimeLimit(Socket socket, int milliseconds) {
    RecordPtr record = Find(socket);
    if (!record) return false;
    record->readLimitMs = milliseconds < 0 ? 0 : milliseconds;
    return true;
}

Socket Adopt(int fd) {
    if (fd < 0) {
        SetError(Error::InvalidSocket);
        return kInvalid;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return detail::Insert(std::make_shared<SocketRecord>(fd, SocketType::ReliablePackets));
}

}  // namespace corvane::nl
