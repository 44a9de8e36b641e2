// The socket layer: packet framing, errors per thread, bounded writes, groups and the
// counted start and end.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/socket_layer.h"
#include "tests/net/net_test_support.h"

namespace {

using namespace corvane;
using net_test::Frame;

class PacketSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        socket_ = nl::Adopt(fds[0]);
        raw_ = fds[1];
    }
    void TearDown() override {
        nl::Close(socket_);
        if (raw_ >= 0) ::close(raw_);
    }
    void RawSend(const std::string& b) { ASSERT_EQ(::send(raw_, b.data(), b.size(), 0), ssize_t(b.size())); }
    std::string ReadOne(std::int32_t* result) {
        char buf[2048];
        *result = nl::Read(socket_, buf, sizeof buf);
        return *result > 0 ? std::string(buf, static_cast<size_t>(*result)) : std::string();
    }
    nl::Socket socket_ = nl::kInvalid;
    int raw_ = -1;
};

TEST_F(PacketSocketTest, APacketIsReadOnlyWhenWholeAndNeverJoinedToTheNext) {
    const std::string framed = Frame("first packet") + Frame("second");
    std::int32_t n = 0;
    for (std::size_t i = 0; i < 14; ++i) {  // byte by byte, up to the end of the first
        RawSend(framed.substr(i, 1));
        EXPECT_EQ(ReadOne(&n), "");
        EXPECT_EQ(n, 0);
    }
    RawSend(framed.substr(14, 2));
    EXPECT_EQ(ReadOne(&n), "first packet");
    RawSend(framed.substr(16));
    EXPECT_EQ(ReadOne(&n), "second");
    EXPECT_EQ(ReadOne(&n), "");
    EXPECT_EQ(n, 0);  // nothing waiting: not an error
}

// An empty packet is a packet like any other: one read takes one, so a peer that
// sends nothing else cannot hold a reader inside one read.
TEST_F(PacketSocketTest, EmptyPacketsAreTakenOneReadEach) {
    RawSend(Frame("") + Frame("") + Frame("") + Frame("x") + Frame("") + Frame("yz"));
    const std::pair<std::int32_t, std::string> expected[] = {{0, ""}, {0, ""}, {0, ""}, {1, "x"},
                                                            {0, ""}, {2, "yz"}, {0, ""}};
    for (const auto& [result, payload] : expected) {
        std::int32_t n = -9;
        EXPECT_EQ(ReadOne(&n), payload);
        EXPECT_EQ(n, result);
    }
}

// A flood of empty packets written so that every read from the system ends inside a
// packet: the socket still holds no more than its bound, and the packet behind the
// flood arrives.
TEST_F(PacketSocketTest, AFloodOfEmptyPacketsKeepsTheReceiveBufferBounded) {
    const std::size_t floodBytes = 2u << 20;
    std::thread sender([&] {
        // After the first write, every write ends 3 bytes into an empty packet.
        std::string block;
        for (int i = 0; i < 1024; ++i) block += Frame("");
        const std::string head("NL\0", 3), tail(1, '\0');
        const std::string first = block + head;
        const std::string rest = tail + block.substr(4) + head;
        RawSend(first);
        for (std::size_t sent = first.size(); sent < floodBytes; sent += rest.size()) RawSend(rest);
        RawSend(tail + Frame("end"));
    });
    std::int32_t n = 0;
    std::string payload;
    while (payload.empty()) {
        payload = ReadOne(&n);
        ASSERT_GE(n, 0);
    }
    sender.join();
    EXPECT_EQ(payload, "end");
    EXPECT_LE(nl::ReceiveBufferPeak(socket_), nl::kMaxReceiveBuffer);
}

TEST_F(PacketSocketTest, PacketsBeforeThePeerClosedAreStillRead) {
    RawSend(Frame("last words") + "NL\x00\x09" "cut");  // the second packet never completes
    ::close(raw_);
    raw_ = -1;
    std::int32_t n = 0;
    EXPECT_EQ(ReadOne(&n), "last words");
    ReadOne(&n);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(nl::GetError(), nl::Error::MessageEnd);
}

TEST_F(PacketSocketTest, BytesOutsideTheFramingBreakTheConnection) {
    RawSend(std::string("XL\x00\x02hi", 6));
    std::int32_t n = 0;
    ReadOne(&n);
    EXPECT_EQ(n, -1);
    EXPECT_EQ(nl::GetError(), nl::Error::SockDisconnect);
    EXPECT_EQ(nl::Write(socket_, "x", 1), -1);
}

TEST_F(PacketSocketTest, ErrorsAreKeptPerThread) {
    char buf[16];
    EXPECT_EQ(nl::Read(socket_ + 1000, buf, sizeof buf), -1);
    EXPECT_EQ(nl::GetError(), nl::Error::InvalidSocket);
    nl::Error other = nl::Error::None;
    std::thread([&] {
        RawSend(Frame(std::string(100, 'b')));
        char small[10];
        while (nl::Read(socket_, small, sizeof small) == 0) std::this_thread::yield();
        other = nl::GetError();
    }).join();
    EXPECT_EQ(other, nl::Error::BufferSize);
    EXPECT_EQ(nl::GetError(), nl::Error::InvalidSocket);
}

TEST_F(PacketSocketTest, WritesToAPeerThatStopsReadingEndInBoundedTime) {
    const int small = 4096;
    ::setsockopt(raw_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const std::string block(60000, 'w');
    const auto start = std::chrono::steady_clock::now();
    std::int32_t result = 0;
    for (int i = 0; i < 200 && result >= 0; ++i) result = nl::Write(socket_, block.data(), static_cast<std::int32_t>(block.size()));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(nl::GetError(), nl::Error::SockDisconnect);
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(nl::Write(socket_, "x", 1), -1);  // given up: no second wait
    EXPECT_EQ(nl::Write(socket_, block.data(), 65536), -1);
}

// Writes that never wait: a peer that reads late gets every packet whole and in order,
// sent by later writes or a flush. While it does not read, a packet that would take the
// kept bytes past their bound is dropped whole and its write fails, however many follow;
// the connection stays, and the peer reads on: every packet that was kept, in order, then
// those written since.
TEST_F(PacketSocketTest, QueuedWritesKeepTheirOrderAndDropWholePacketsPastTheirBound) {
    ASSERT_TRUE(nl::SetQueuedWrites(socket_));
    const auto packet = [](int i) {
        std::string p = std::to_string(i) + ":";
        p.resize(1000, 'q');
        return p;
    };
    // The peer reads its packets back from the stream; answers how many came in order
    // (-1 at a packet out of order or not whole).
    std::string stream;
    const auto inOrder = [&](int from) {
        int next = from;
        while (stream.size() >= 4) {
            const std::size_t size = (static_cast<std::uint8_t>(stream[2]) << 8) | static_cast<std::uint8_t>(stream[3]);
            if (stream.size() < 4 + size) break;
            if (stream.compare(0, 2, "NL") != 0 || stream.substr(4, size) != packet(next)) return -1;
            stream.erase(0, 4 + size);
            ++next;
        }
        return next - from;
    };
    const auto readAll = [&] {
        char buf[65536];
        ssize_t n;
        while ((n = ::recv(raw_, buf, sizeof buf, MSG_DONTWAIT)) > 0) stream.append(buf, static_cast<std::size_t>(n));
    };
    // Reads and flushes until `count` packets from `from` on have come; answers how many did.
    const auto readInOrder = [&](int from, int count) {
        int arrived = 0;
        for (int tries = 0; arrived < count && tries < 1000; ++tries) {
            readAll();
            const int more = inOrder(from + arrived);
            if (more < 0) return -1;
            arrived += more;
            if (!nl::FlushWrites(socket_)) return -1;
        }
        return arrived;
    };

    // More than the system buffers, less than it and the bound together.
    const int some = 300;
    for (int i = 0; i < some; ++i) ASSERT_EQ(nl::Write(socket_, packet(i).data(), 1000), 1000) << i;
    readAll();
    const int first = inOrder(0);
    EXPECT_LT(first, some);  // the rest is kept, not lost
    EXPECT_EQ(first + readInOrder(first, some - first), some);

    int accepted = 0;
    while (nl::Write(socket_, packet(accepted).data(), 1000) == 1000) ++accepted;
    EXPECT_EQ(nl::GetError(), nl::Error::BufferSize);
    EXPECT_GE(accepted * 1004, static_cast<int>(nl::kMaxUnsentBytes));
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(nl::Write(socket_, packet(-1).data(), 1000), -1) << i;
    EXPECT_TRUE(nl::FlushWrites(socket_));
    EXPECT_EQ(readInOrder(0, accepted), accepted);
    EXPECT_EQ(nl::Write(socket_, packet(accepted).data(), 1000), 1000);
    EXPECT_EQ(readInOrder(accepted, 1), 1);
    EXPECT_TRUE(stream.empty());
}

TEST(SocketLayer, ListenAcceptConnectAndErrorsOverLoopback) {
    nl::Init();
    const nl::Socket listener = nl::Open(0, nl::SocketType::ReliablePackets);
    ASSERT_NE(listener, nl::kInvalid);
    EXPECT_EQ(nl::AcceptConnection(listener), nl::kInvalid);
    EXPECT_EQ(nl::GetError(), nl::Error::NotListen);
    ASSERT_TRUE(nl::Listen(listener));
    EXPECT_EQ(nl::AcceptConnection(listener), nl::kInvalid);
    EXPECT_EQ(nl::GetError(), nl::Error::NoPending);

    nl::Address address;
    ASSERT_TRUE(nl::GetLocalAddr(listener, address));
    EXPECT_EQ(nl::AddrToString(address), "127.0.0.1:" + std::to_string(address.port));
    auto connectOne = [&](nl::Socket& client) {
        client = nl::Open(0, nl::SocketType::ReliablePackets);
        EXPECT_TRUE(nl::Connect(client, address));
        nl::Socket served = nl::kInvalid;
        for (int i = 0; i < 200 && served == nl::kInvalid; ++i) {
            served = nl::AcceptConnection(listener);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return served;
    };
    nl::Socket client = nl::kInvalid, quiet = nl::kInvalid;
    const nl::Socket served = connectOne(client);
    const nl::Socket other = connectOne(quiet);
    ASSERT_NE(served, nl::kInvalid);
    ASSERT_NE(other, nl::kInvalid);

    // The group reports only the socket that has a packet.
    const nl::Group group = nl::GroupCreate();
    ASSERT_TRUE(nl::GroupAddSocket(group, other));
    ASSERT_TRUE(nl::GroupAddSocket(group, served));
    nl::Socket ready[4];
    EXPECT_EQ(nl::PollGroupRead(group, ready, 4, 0), 0);
    ASSERT_EQ(nl::Write(client, "ping", 4), 4);
    ASSERT_EQ(nl::PollGroupRead(group, ready, 4, 1000), 1);
    EXPECT_EQ(ready[0], served);
    char buf[8];
    EXPECT_EQ(nl::Read(served, buf, sizeof buf), 4);

    // A port nobody listens on refuses.
    nl::Address closed;
    ASSERT_TRUE(nl::GetAddrFromName("127.0.0.1", closed));
    nl::SetAddrPort(closed, static_cast<std::uint16_t>(net_test::FreePort()));
    const nl::Socket refused = nl::Open(0, nl::SocketType::ReliablePackets);
    EXPECT_FALSE(nl::Connect(refused, closed));
    nl::Shutdown();
    EXPECT_EQ(nl::Read(served, buf, sizeof buf), -1);  // the last Shutdown closed them all
    EXPECT_EQ(nl::GetError(), nl::Error::InvalidSocket);
}

TEST(SocketLayer, StartAndEndAreCounted) {
    nl::Shutdown();  // without a start: nothing happens
    const nl::Socket s = nl::Open(0, nl::SocketType::Reliable);
    nl::Address a;
    EXPECT_TRUE(nl::GetLocalAddr(s, a));
    nl::Init();
    nl::Init();
    nl::Shutdown();
    EXPECT_TRUE(nl::GetLocalAddr(s, a));
    nl::Shutdown();
    EXPECT_FALSE(nl::GetLocalAddr(s, a));
}

TEST(SocketLayer, GroupsHoldALimitedNumberOfSockets) {
    nl::Init();
    const nl::Group g = nl::GroupCreate();
    const nl::Socket s = nl::Open(0, nl::SocketType::ReliablePackets);
    for (int i = 0; i < nl::kGroupCapacity; ++i) {
        // Distinct sockets fill the group; the same one twice counts once.
        const nl::Socket t = i == 0 ? s : nl::Open(0, nl::SocketType::ReliablePackets);
        ASSERT_TRUE(nl::GroupAddSocket(g, t));
    }
    EXPECT_TRUE(nl::GroupAddSocket(g, s));
    EXPECT_FALSE(nl::GroupAddSocket(g, nl::Open(0, nl::SocketType::ReliablePackets)));
    EXPECT_EQ(nl::GetError(), nl::Error::GroupFull);
    nl::Shutdown();
}

// Three sockets that always have a packet waiting and a list of two: the fourth, whose
// packet arrives later, is listed within two polls. A socket that leaves the group
// does not make the next poll skip one.
TEST(SocketLayer, AGroupPollListsEveryReadableSocketInTurn) {
    nl::Init();
    const nl::Group g = nl::GroupCreate();
    std::vector<nl::Socket> sockets;
    std::vector<int> peers;
    std::string packets;
    for (int i = 0; i < 100; ++i) packets += Frame("p");
    for (int i = 0; i < 4; ++i) {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        sockets.push_back(nl::Adopt(fds[0]));
        peers.push_back(fds[1]);
        ASSERT_TRUE(nl::GroupAddSocket(g, sockets.back()));
    }
    char buf[16];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(::send(peers[i], packets.data(), packets.size(), 0), ssize_t(packets.size()));
        ASSERT_EQ(nl::Read(sockets[i], buf, sizeof buf), 1);  // the others now wait whole
    }
    ASSERT_EQ(::send(peers[3], packets.data(), 5, 0), 5);

    nl::Socket ready[2];
    std::set<nl::Socket> seen;
    for (int poll = 0; poll < 2; ++poll) {
        ASSERT_EQ(nl::PollGroupRead(g, ready, 2, 0), 2);
        seen.insert(ready, ready + 2);
    }
    EXPECT_EQ(seen, std::set<nl::Socket>(sockets.begin(), sockets.end()));

    ASSERT_EQ(nl::PollGroupRead(g, ready, 2, 0), 2);
    EXPECT_EQ(std::set<nl::Socket>(ready, ready + 2), std::set<nl::Socket>({sockets[0], sockets[1]}));
    ASSERT_TRUE(nl::GroupDeleteSocket(g, sockets[0]));
    ASSERT_EQ(nl::PollGroupRead(g, ready, 2, 0), 2);
    EXPECT_EQ(std::set<nl::Socket>(ready, ready + 2), std::set<nl::Socket>({sockets[2], sockets[3]}));
    for (int fd : peers) ::close(fd);
    nl::Shutdown();
}

}  // namespace
