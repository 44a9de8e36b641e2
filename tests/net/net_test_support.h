// Helpers of the network tests: plain POSIX peers that speak the wire format on
// their own, the probe program that plays a player in another process, and a fixture
// with a fresh session.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace net_test {

// A port on 127.0.0.1 that was free a moment ago.
int FreePort();

// Wire bytes computed from the format's own table: "CRVN", type, then text length,
// addressee and sender little-endian, then the text.
std::string MessageBytes(std::uint8_t type, std::int32_t textLength, std::int32_t to, std::int32_t from,
                         const std::string& text);
// The packet framing: "N" "L", the length big-endian, the payload.
std::string Frame(const std::string& payload);
std::string Le32(std::int32_t v);
// The 152-byte player description a registration carries.
std::string PlayerDescription(const std::string& name, char control);

// A plain TCP connection that frames by hand.
class RawConnection {
public:
    explicit RawConnection(int fd = -1) : fd_(fd) {}
    ~RawConnection();
    RawConnection(RawConnection&& other) noexcept : fd_(other.fd_), pending_(std::move(other.pending_)) { other.fd_ = -1; }
    RawConnection& operator=(RawConnection&& other) noexcept {
        if (this != &other) {
            Close();
            fd_ = other.fd_;
            pending_ = std::move(other.pending_);
            other.fd_ = -1;
        }
        return *this;
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // A receive buffer size other than 0 is set before connecting: a peer that stops
    // reading then holds back its sender after a few kilobytes.
    bool Connect(int port, int receiveBuffer = 0);
    bool Valid() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    bool SendBytes(const std::string& bytes);
    // The next framed payload, or nothing when none came within the time (or the
    // peer closed: then `closed` is set).
    bool ReadPacket(std::string& payload, int timeoutMs, bool* closed = nullptr);
    // True when the peer closes the connection within the time.
    bool WaitForClose(int timeoutMs);
    void Close();

private:
    int fd_;
    std::string pending_;
};

// A plain listening socket on 127.0.0.1.
class RawListener {
public:
    RawListener();
    ~RawListener();
    int Port() const { return port_; }
    RawConnection Accept(int timeoutMs);

private:
    int fd_ = -1;
    int port_ = 0;
};

// A child program with its standard input and output on pipes.
class Child {
public:
    Child(const std::vector<std::string>& argv);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    bool Started() const { return pid_ > 0; }
    void Send(const std::string& text);
    // The next line of output (without its end), or false after the time.
    bool ReadLine(std::string& line, int timeoutMs);
    void Kill();
    int Pid() const { return pid_; }

private:
    int pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffered_;
};

// Another process that opens connections to the port on 127.0.0.1 at a steady rate
// and closes each at once, or holds every one until it ends. It runs until stopped.
class ConnectionFlood {
public:
    ConnectionFlood(int port, int perSecond, bool hold);
    ~ConnectionFlood();
    ConnectionFlood(const ConnectionFlood&) = delete;
    ConnectionFlood& operator=(const ConnectionFlood&) = delete;
    // Connections begun so far; the system completes each at once while the listen
    // queue has room, accepted or not.
    long Opened() const;
    void Stop();

private:
    int pid_ = -1;
    long* opened_ = nullptr;  // shared with the process
};

// The probe program: one player in a process of its own.
class Probe : public Child {
public:
    Probe();
    // Sends one command line and answers the probe's answer ("<no answer>" on time-out).
    std::string Call(const std::string& command, int timeoutMs = 30000);
    // The answer to a command sent earlier with Send.
    std::string Answer(int timeoutMs = 30000);
};

// A message's fields read back from its wire bytes.
struct WireMessage {
    int type = -1;
    std::int32_t textLength = 0, to = 0, from = 0;
    std::string text;
};
bool ParseMessage(const std::string& payload, WireMessage& out);
// The next packet on the connection as a message; type -1 when none came in time.
WireMessage NextMessage(RawConnection& connection, int timeoutMs = 10000);

// A Python program that prints its port as the first thing on its output.
class PythonServer : public Child {
public:
    explicit PythonServer(const std::vector<std::string>& args);
    int Port() const { return port_; }

private:
    int port_ = 0;
};

// Every test starts with a fresh runtime session and ends it.
class NetSessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace net_test
