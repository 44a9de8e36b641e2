// The socket layer the networking code calls: reliable packet and stream sockets
// over POSIX TCP, socket groups with polling, IPv4 addresses and name look-up,
// threads and the mutex the network thread shares with the main thread.
//
// Packet sockets frame every packet on the stream as "N" "L", the payload length as
// a big-endian u16, then the payload: one Write sends one packet, one Read returns at
// most one packet, never parts of two. Stream sockets carry plain bytes (HTTP).
// Sockets are non-blocking unless switched to blocking one by one. A failed call
// answers -1 (or false) and leaves its reason in the calling thread's error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::nl {

using Socket = std::int32_t;
inline constexpr Socket kInvalid = -1;

enum class SocketType : std::uint8_t {
    ReliablePackets,  // framed packets over TCP
    Reliable,         // a plain TCP stream
};

enum class Network : std::uint8_t { IP };

enum class Error : std::int32_t {
    None = 0,
    NoNetwork,       // the layer is not started
    InvalidSocket,   // no open socket has that handle
    SystemError,     // the system refused the call
    NotListen,       // accepting on a socket that does not listen
    NoPending,       // nothing to accept or read yet
    MessageEnd,      // the peer closed the connection
    SockDisconnect,  // the connection broke (reset, stalled peer, broken framing)
    BufferSize,      // a packet larger than the buffer or the framing allows, or one
                     // that a socket whose writes never wait has no room left to keep
    TimedOut,        // a blocking read or a connect saw no progress in time
    ConnectFailed,   // refused or unreachable
    BadAddress,      // a name that does not resolve, or an unusable address
    GroupFull,       // the group holds its maximum of sockets
    InvalidGroup,
};

// The error of the calling thread's last failed call.
Error GetError();

// Largest payload a packet can carry (the framing's u16 length).
inline constexpr std::int32_t kMaxPacketPayload = 65535;
// A packet socket takes bytes from the system at most this many at a time, and only
// while no whole packet is waiting; bytes it has handed out are dropped from the front
// of its buffer once they reach kCompactAfter. So a packet socket never holds more
// than kMaxReceiveBuffer bytes, whatever its peer sends: the rest waits in the system,
// which slows the sender down.
inline constexpr std::size_t kReceiveChunk = 16384;
inline constexpr std::size_t kCompactAfter = 65536;
inline constexpr std::size_t kMaxReceiveBuffer = kCompactAfter + 4 + kMaxPacketPayload + kReceiveChunk;
// A write that makes no progress for this long fails, and the connection is given up:
// the peer has stopped reading.
inline constexpr int kWriteStallLimitMs = 2000;
// A socket whose writes never wait keeps at most this many bytes that the system has
// not taken yet; a write that would keep more is dropped whole (the connection stays).
// 256 KB is some 250 of the longest session messages beyond what the system itself
// buffers (on loopback more than a megabyte): a peer that reads every pass never falls
// that far behind, and a host with a full group of peers that stopped reading keeps at
// most 32 MB for them.
inline constexpr std::size_t kMaxUnsentBytes = 256 * 1024;
// How long Connect waits for the connection to be made.
inline constexpr int kConnectLimitMs = 5000;
// Sockets a group holds at most.
inline constexpr int kGroupCapacity = 128;

// IPv4 address and port in host byte order.
struct Address {
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    bool valid = false;
};

// Counted start and end: the layer works while Init has been called more often than
// Shutdown. The Shutdown that balances the first Init closes every socket and group.
// A Shutdown without a matching Init does nothing.
bool Init();
void Shutdown();
bool SelectNetwork(Network network);

// A socket of the kind, bound to the port on every interface (0: any free port).
Socket Open(std::uint16_t port, SocketType type);
bool Listen(Socket socket);
// A connection waiting on a listening socket; -1 with NoPending when there is none.
Socket AcceptConnection(Socket listener);
// Connects and waits (at most kConnectLimitMs) until the connection is made.
bool Connect(Socket socket, const Address& address);
// Packet sockets: one whole packet into the buffer, 0 while none has arrived (an
// empty packet is taken and also answers 0); a packet longer than `length` is dropped
// (-1, BufferSize). Stream sockets: the bytes that
// have arrived, up to `length`. -1 with MessageEnd once the peer has closed. Blocking
// sockets wait for data at most their time limit (-1, TimedOut).
std::int32_t Read(Socket socket, void* buffer, std::int32_t length);
// Sends all `length` bytes (one packet on a packet socket) and answers `length`, or -1.
// Writes on one socket from several threads go out one after another, never mixed.
std::int32_t Write(Socket socket, const void* buffer, std::int32_t length);
bool Close(Socket socket);
// Makes the socket's writes never wait: what the system does not take at once is kept
// (at most kMaxUnsentBytes) and goes out first with the next write or FlushWrites. A
// write that would keep more fails (-1, BufferSize) and is dropped whole: its peer is
// not reading for now, and loses that packet but not its connection, whose packets stay
// whole and in order. So a thread serving many peers is never held by one of them.
bool SetQueuedWrites(Socket socket);
// Sends what the socket still keeps, as far as the system takes it now; false when the
// connection has broken.
bool FlushWrites(Socket socket);
// Switches one socket between non-blocking (the default) and blocking reads.
bool SetBlocking(Socket socket, bool blocking);
// Longest wait of a blocking read without any data arriving.
bool SetReadTimeLimit(Socket socket, int milliseconds);
// The most bytes the socket's receive buffer has held: at most kMaxReceiveBuffer.
std::size_t ReceiveBufferPeak(Socket socket);
// Wraps an open, connected descriptor as a packet socket (the layer owns it from then on).
Socket Adopt(int fd);

// The address the socket is bound to; a socket bound to every interface reports this
// machine through the loopback address.
bool GetLocalAddr(Socket socket, Address& address);
// The address of the peer a connected socket is connected to.
bool GetRemoteAddr(Socket socket, Address& address);
// A dotted IPv4 text or a host name looked up through the system resolver.
bool GetAddrFromName(const char* name, Address& address);
bool SetAddrPort(Address& address, std::uint16_t port);
// The IPv4 addresses of this machine's active interfaces, loopback only when there is
// no other.
std::vector<Address> GetAllLocalAddr();
// "a.b.c.d", followed by ":port" when the port is not 0.
std::string AddrToString(const Address& address);

// Groups of sockets polled together for readability.
using Group = std::int32_t;
Group GroupCreate();
bool GroupDestroy(Group group);
bool GroupAddSocket(Group group, Socket socket);
bool GroupDeleteSocket(Group group, Socket socket);
// Fills `ready` with up to `max` sockets of the group that have a packet or bytes to
// read (or whose peer has gone), waiting at most `timeoutMs`; answers their number, or
// -1 on error.
// The list is filled in turn: a poll that fills it starts the next one after the last
// socket it listed, so no set of busy sockets keeps the others off the list.
std::int32_t PollGroupRead(Group group, Socket* ready, std::int32_t max, int timeoutMs);
// FlushWrites on every socket of the group.
void GroupFlushWrites(Group group);

// A mutex record as the networking code holds it; null until initialised.
struct Mutex {
    std::mutex* impl = nullptr;
};
bool MutexInit(Mutex& mutex);
bool MutexLock(Mutex& mutex);
bool MutexUnlock(Mutex& mutex);
bool MutexDestroy(Mutex& mutex);

// Starts `function(argument)` on a new thread that nobody joins; false when the system
// cannot start one.
bool ThreadCreate(void (*function)(void*), void* argument);

// Test switches: make capabilities of the system absent.
struct LayerFaults {
    bool noThreads = false;
};
LayerFaults& Faults();

}  // namespace corvane::nl
