/*
 * Implements the network tests' helpers on plain POSIX calls. Byte builders produce the wire
 * format and its framing; a raw TCP connection and listener frame packets by hand; Child drives a
 * program over pipes, with Probe and PythonServer built on it; a forked process opens loopback
 * connections at a fixed rate; and a fixture gives each test a fresh session. RawConnection and
 * Child each keep a string of bytes read beyond the last packet or line, so bytes that arrive
 * together with an earlier packet or line are kept for the next call. Probe answers are lines that
 * start with '='.
 */
#include "tests/net/net_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "core/runtime_state.h"
#include "net/net_session.h"
#include "net/socket_layer.h"

namespace net_test {

namespace {

// Port 0 lets the system pick a free port when binding.
sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    return a;
}

// The result is clamped at 0 so that poll returns at once after the deadline; a negative timeout
// would make poll wait without limit.
int MsLeft(std::chrono::steady_clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

// Binds port 0, reads back the port the system assigned, then closes the socket, so another
// process may still take the port before a test uses it.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    ::close(fd);
    return ntohs(a.sin_port);
}

// Writes the low byte first: 0x01020304 becomes the bytes 04 03 02 01, and -1 becomes four 0xFF
// bytes.
std::string Le32(std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((u >> (8 * i)) & 0xFF);
    return s;
}

// Two -1 fields, the control byte, a zero byte and the name, padded with zero bytes to 152 (resize
// also cuts off anything longer).
std::string PlayerDescription(const std::string& name, char control) {
    std::string d = Le32(-1) + Le32(-1) + control + '\0' + name;
    d.resize(152, '\0');
    return d;
}

std::string MessageBytes(std::uint8_t type, std::int32_t textLength, std::int32_t to, std::int32_t from,
                         const std::string& text) {
    // The header is 4 + 1 + 4 + 4 + 4 = 17 bytes, which ParseMessage checks for. textLength is
    // written as given, so tests can make it disagree with the text.
    return std::string("CRVN") + static_cast<char>(type) + Le32(textLength) + Le32(to) + Le32(from) + text;
}

// Writes the size high byte first: a 300-byte payload gets 0x01 0x2C after "NL".
std::string Frame(const std::string& payload) {
    std::string s = "NL";
    s += static_cast<char>((payload.size() >> 8) & 0xFF);
    s += static_cast<char>(payload.size() & 0xFF);
    return s + payload;
}

RawConnection::~RawConnection() { Close(); }

// Setting fd_ to -1 makes a second Close, and the destructor after it, do nothing.
void RawConnection::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// The receive buffer is set before connect because TCP fixes its window scaling during the
// handshake. On failure the socket is closed, so Valid reports false.
bool RawConnection::Connect(int port, int receiveBuffer) {
    Close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a = Loopback(port);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        Close();
        return false;
    }
    // TCP_NODELAY sends small packets at once instead of holding them back to merge with later
    // ones.
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

// send may write only part of the buffer, so it loops until everything is sent. MSG_NOSIGNAL makes
// a closed peer return an error instead of raising SIGPIPE in the test.
bool RawConnection::SendBytes(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool RawConnection::ReadPacket(std::string& payload, int timeoutMs, bool* closed) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (closed) *closed = false;
    for (;;) {
        // A whole packet already buffered is returned before any new read. Bytes 2 and 3 hold the
        // size high byte first, so 0x00 0x05 means payload bytes 4 to 8.
        if (pending_.size() >= 4) {
            const std::size_t size = (static_cast<std::uint8_t>(pending_[2]) << 8) | static_cast<std::uint8_t>(pending_[3]);
            if (pending_.size() >= 4 + size) {
                payload = pending_.substr(4, size);
                pending_.erase(0, 4 + size);
                return true;
            }
        }
        pollfd p{fd_, POLLIN, 0};
        // A time-out or a poll error returns false with closed still false.
        if (::poll(&p, 1, MsLeft(end)) <= 0) return false;
        char buf[8192];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        // recv returning 0 means the peer closed in order; a negative value is treated the same
        // way.
        if (n <= 0) {
            if (closed) *closed = true;
            return false;
        }
        pending_.append(buf, static_cast<std::size_t>(n));
    }
}

// Data that arrives before the close is kept in pending_, so a later ReadPacket still sees it.
bool RawConnection::WaitForClose(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, MsLeft(end)) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) return true;
        pending_.append(buf, static_cast<std::size_t>(n));
    }
}

// Binds an ephemeral loopback port with a backlog of 16 and records the port in port_ for Port.
RawListener::RawListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Loopback(0);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t size = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
}

RawListener::~RawListener() {
    if (fd_ >= 0) ::close(fd_);
}

// A time-out or a failed accept both give a connection with fd -1, which Valid reports as invalid.
RawConnection RawListener::Accept(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return RawConnection();
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return RawConnection(fd);
}

// If a pipe cannot be made, pid_ stays -1 and Started reports false. The pipes are close-on-exec,
// but dup2 clears that flag on the new descriptors 0 and 1, so only stdin and stdout reach the
// program.
Child::Child(const std::vector<std::string>& argv) {
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(toChild[0], 0);
        ::dup2(fromChild[1], 1);
        // If execvp fails, _exit(127) ends the child without running the parent's exit handlers or
        // test code.
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // The parent has closed the child's ends, so reads see end of file once the child exits.
    in_ = toChild[1];
    out_ = fromChild[0];
}

Child::~Child() {
    Kill();
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
}

// SIGKILL, then waitpid, which reaps the process so it does not linger as a zombie. pid_ = -1
// makes a second Kill a no-op.
void Child::Kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

// Loops over partial writes and gives up silently on a write error.
void Child::Send(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// A complete buffered line is returned before any new read. End of file gives false, and a final
// line without a newline stays in buffered_.
bool Child::ReadLine(std::string& line, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const std::size_t nl = buffered_.find('\n');
        if (nl != std::string::npos) {
            line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return true;
        }
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, MsLeft(end)) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        buffered_.append(buf, static_cast<std::size_t>(n));
    }
}

namespace {

// The flooding process: one connection every period, paced by the clock so that a late
// start catches up. Only system calls after the fork.
[[noreturn]] void RunConnectionFlood(int port, int perSecond, bool hold, long* opened) {
    // When connections are held, the soft descriptor limit is raised to the hard one so that more
    // of them can stay open.
    if (hold) {
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    const sockaddr_in host = Loopback(port);
    // One period per connection: 200 per second gives 5,000,000 ns.
    const long periodNs = 1000000000L / perSecond;
    timespec next{};
    ::clock_gettime(CLOCK_MONOTONIC, &next);
    // Each deadline is the previous one plus a period, not now plus a period, so after a late
    // wake-up the following sleeps return at once until the schedule has caught up.
    for (;;) {
        next.tv_nsec += periodNs;
        if (next.tv_nsec >= 1000000000L) {
            next.tv_nsec -= 1000000000L;
            ++next.tv_sec;
        }
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        // Non-blocking, so connect returns EINPROGRESS instead of waiting for the handshake, and
        // the pace holds.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0) continue;  // out of descriptors: held ones stay, new ones wait
        const int r = ::connect(fd, reinterpret_cast<const sockaddr*>(&host), sizeof host);
        // The count lives in shared memory and is read by the parent through Opened, hence the
        // atomic add.
        if (r == 0 || errno == EINPROGRESS) __atomic_add_fetch(opened, 1, __ATOMIC_RELAXED);
        if (!hold) ::close(fd);
    }
}

}  // namespace

ConnectionFlood::ConnectionFlood(int port, int perSecond, bool hold) {
    // A shared anonymous mapping stays shared after fork, so the parent sees the child's count. If
    // it fails, no process is started and Opened returns 0.
    void* shared = ::mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return;
    opened_ = static_cast<long*>(shared);
    *opened_ = 0;
    pid_ = ::fork();
    // The child runs RunConnectionFlood, which never returns; only Stop or the destructor ends it.
    if (pid_ == 0) RunConnectionFlood(port, perSecond, hold, opened_);
}

ConnectionFlood::~ConnectionFlood() {
    Stop();
    if (opened_) ::munmap(opened_, sizeof(long));
}

long ConnectionFlood::Opened() const { return opened_ ? __atomic_load_n(opened_, __ATOMIC_RELAXED) : 0; }

void ConnectionFlood::Stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

// Runs the program at NET_PROBE_PATH with no arguments.
Probe::Probe() : Child({NET_PROBE_PATH}) {}

std::string Probe::Call(const std::string& command, int timeoutMs) {
    Send(command + "\n");
    return Answer(timeoutMs);
}

// Skips output lines that do not start with '=' and strips the '=' from the answer. The time limit
// applies to each ReadLine, not to the call as a whole.
std::string Probe::Answer(int timeoutMs) {
    std::string line;
    while (ReadLine(line, timeoutMs))
        if (!line.empty() && line[0] == '=') return line.substr(1);
    return "<no answer>";
}

PythonServer::PythonServer(const std::vector<std::string>& args) : Child(args) {
    // http.server announces "Serving HTTP on 127.0.0.1 port N (...)"; our own servers
    // print the port alone.
    std::string line;
    while (ReadLine(line, 10000)) {
        const std::size_t at = line.find(" port ");
        if (at != std::string::npos) {
            port_ = std::atoi(line.c_str() + at + 6);
            break;
        }
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
            port_ = std::atoi(line.c_str());
            break;
        }
    }
}

// Requires at least the 17-byte header and the "CRVN" mark. textLength is read back as sent and is
// not checked against the text that follows.
bool ParseMessage(const std::string& p, WireMessage& out) {
    if (p.size() < 17 || p.compare(0, 4, "CRVN") != 0) return false;
    auto le = [&](std::size_t at) {
        std::uint32_t u = 0;
        // Reads from byte 3 down to byte 0, so the bytes 04 03 02 01 give 0x01020304.
        for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<std::uint8_t>(p[at + static_cast<std::size_t>(i)]);
        return static_cast<std::int32_t>(u);
    };
    out.type = static_cast<std::uint8_t>(p[4]);
    out.textLength = le(5);
    out.to = le(9);
    out.from = le(13);
    out.text = p.substr(17);
    return true;
}

// type stays -1 when no packet came in time and becomes -2 when a packet came but does not parse
// as a message.
WireMessage NextMessage(RawConnection& connection, int timeoutMs) {
    WireMessage m;
    std::string payload;
    if (connection.ReadPacket(payload, timeoutMs) && !ParseMessage(payload, m)) m.type = -2;
    return m;
}

// Each test gets a new session, a zero lastSenderId and no fault settings from earlier tests.
void NetSessionTest::SetUp() {
    corvane::runtime.network = corvane::CreateNetSession();
    corvane::lastSenderId = 0;
    corvane::nl::Faults() = {};
}

// The session is shut down before the shared state is reset, so the next SetUp starts from
// nothing.
void NetSessionTest::TearDown() {
    corvane::ShutdownNetSession();
    corvane::nl::Faults() = {};
    corvane::lastSenderId = 0;
}

}  // namespace net_test
