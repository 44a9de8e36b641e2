// A host on 127.0.0.1 against clients written with plain POSIX sockets that flood it,
// connect and stay silent, or send one player more than its script takes: the host
// keeps serving everybody else and its memory stays bounded.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime_state.h"
#include "net/net_session_thread.h"
#include "net/net_commands.h"
#include "tests/net/net_test_support.h"
#include "tests/support/test_support.h"

namespace {

using namespace corvane;
using net_test::Frame;
using net_test::MessageBytes;
using net_test::NextMessage;
using net_test::PlayerDescription;
using net_test::RawConnection;
using net_test::WireMessage;

class HostilePeersTest : public net_test::NetSessionTest {
protected:
    void Host() {
        port_ = net_test::FreePort();
        ASSERT_EQ(HostSession("", std::to_string(port_).c_str()), 1);
    }
    // Connects and registers a script player the proper way; answers its id.
    std::int32_t ConnectAndRegister(RawConnection& c, const std::string& name) {
        if (!c.Connect(port_)) return -1;
        c.SendBytes(Frame(MessageBytes(1, 152, 0, 0, PlayerDescription(name, 0))));
        const WireMessage answer = NextMessage(c);
        return answer.type == 2 ? answer.to : -1;
    }
    // Connects every connection and registers one player on each, side by side;
    // answers the ids, fewer when one of them got none.
    std::vector<std::int32_t> ConnectAndRegisterAll(std::vector<RawConnection>& peers, char control,
                                                    int receiveBuffer = 0) {
        std::vector<std::int32_t> ids;
        for (std::size_t i = 0; i < peers.size(); ++i) {
            if (!peers[i].Connect(port_, receiveBuffer)) return ids;
            const std::string name = "peer" + std::to_string(i);
            peers[i].SendBytes(Frame(MessageBytes(1, 152, 0, 0, PlayerDescription(name, control))));
        }
        for (RawConnection& c : peers) {
            const WireMessage answer = NextMessage(c);
            if (answer.type != 2) return ids;
            ids.push_back(answer.to);
        }
        return ids;
    }
    std::string Take(const char* id) {
        std::string text;
        glintmaze_test::WaitUntil([&] { return (text = TakePlayerMessage(id).CStr()) != ""; }, 5000);
        return text;
    }
    NetSession& Session() { return *runtime.network; }
    int port_ = 0;
};

// The flooder is registered, so only the flood itself could shut the others out.
TEST_F(HostilePeersTest, AFloodOfEmptyPacketsShutsNobodyOut) {
    Host();
    ASSERT_STREQ(RegisterLocalPlayer("Hana").CStr(), "101");
    RawConnection flooder;
    ASSERT_EQ(ConnectAndRegister(flooder, "Flood"), 102);
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        std::string block;
        for (int i = 0; i < 16384; ++i) block += Frame("");
        while (!stop && ::send(flooder.Fd(), block.data(), block.size(), MSG_NOSIGNAL) > 0) {
        }
    });

    net_test::Probe probe;
    EXPECT_EQ(probe.Call("join 127.0.0.1 " + std::to_string(port_)), "1");  // control 103
    EXPECT_EQ(probe.Call("register Ann"), "104");
    EXPECT_EQ(probe.Call("count"), "3");
    EXPECT_EQ(probe.Call("send 104 101 through the flood"), "1");
    EXPECT_EQ(Take("101"), "through the flood");
    EXPECT_EQ(SendTextMessage("101", "104", "and back"), 1);
    std::string text;
    glintmaze_test::WaitUntil([&] { return (text = probe.Call("take 104")) != ""; }, 5000);
    EXPECT_EQ(text, "and back");

    stop = true;
    ::shutdown(flooder.Fd(), SHUT_RDWR);
    flood.join();
}

// More silent connections than the host's socket group holds. Each is closed once it
// has registered nobody for the limit, so a client that does register gets in; the
// host's own connection and a registered one stay, however quiet.
TEST_F(HostilePeersTest, ConnectionsThatRegisterNobodyAreClosedAndLockNobodyOut) {
    Session().limits.unregisteredConnectionMs = 200;
    Host();
    std::vector<RawConnection> silent(nl::kGroupCapacity + 2);
    for (RawConnection& c : silent) ASSERT_TRUE(c.Connect(port_));
    RawConnection late;
    EXPECT_EQ(ConnectAndRegister(late, "Late"), 101);
    EXPECT_TRUE(silent.front().WaitForClose(5000));
    EXPECT_TRUE(silent.back().WaitForClose(5000));

    EXPECT_STREQ(RegisterLocalPlayer("Hana").CStr(), "102");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // past the limit for every connection
    EXPECT_EQ(SendTextMessage("102", "101", "still open"), 1);
    const WireMessage text = NextMessage(late);
    EXPECT_EQ(text.type, 3);
    EXPECT_EQ(text.text, "still open");
    EXPECT_EQ(QueryPlayerCount(), 2);
}

// A hundred registered peers that always have a packet waiting (16 KB of empty ones
// each, which last some forty seconds at one a pass) could fill the host's poll list on
// their own. Every other connection, the host's own included, is still read.
TEST_F(HostilePeersTest, PeersThatAlwaysHaveAPacketWaitingShutNobodyOut) {
    Host();
    std::vector<RawConnection> peers(kPollListSize);
    ASSERT_EQ(ConnectAndRegisterAll(peers, 0).size(), peers.size());  // 101 to 200
    std::string empties;
    for (int i = 0; i < 4096; ++i) empties += Frame("");
    for (RawConnection& c : peers) ASSERT_TRUE(c.SendBytes(empties));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // taken off the system: waiting whole

    EXPECT_STREQ(RegisterLocalPlayer("Hana").CStr(), "201");
    net_test::Probe probe;
    EXPECT_EQ(probe.Call("join 127.0.0.1 " + std::to_string(port_)), "1");  // control 202
    EXPECT_EQ(probe.Call("register Ann"), "203");
    EXPECT_EQ(probe.Call("send 203 201 past the hundred"), "1");
    EXPECT_EQ(Take("201"), "past the hundred");
}

// Idle connections fill the socket group: reopened at once whenever they are closed,
// they keep it full; here they simply stay within a long limit. The oldest of them
// gives way to each newcomer, so a program that joins gets in; the host's own and the
// registered connections stay.
TEST_F(HostilePeersTest, IdleConnectionsThatFillTheGroupGiveWayToANewcomer) {
    Session().limits.unregisteredConnectionMs = 60000;
    Host();
    ASSERT_STREQ(RegisterLocalPlayer("Hana").CStr(), "101");
    RawConnection member;
    ASSERT_EQ(ConnectAndRegister(member, "Member"), 102);
    // With the host's own connection and the member's, the group has room for 126.
    std::vector<RawConnection> idle(nl::kGroupCapacity);
    for (RawConnection& c : idle) ASSERT_TRUE(c.Connect(port_));
    const auto closed = [&] {
        int n = 0;
        for (RawConnection& c : idle) n += c.WaitForClose(0);
        return n;
    };
    ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return closed() == 2; }, 10000));
    EXPECT_TRUE(idle[0].WaitForClose(0));
    EXPECT_TRUE(idle[1].WaitForClose(0));
    EXPECT_FALSE(idle.back().WaitForClose(0));

    net_test::Probe probe;
    EXPECT_EQ(probe.Call("join 127.0.0.1 " + std::to_string(port_)), "1");  // control 103
    EXPECT_EQ(probe.Call("register Ann"), "104");
    EXPECT_EQ(probe.Call("count"), "3");
    EXPECT_EQ(SendTextMessage("101", "102", "still in"), 1);
    EXPECT_EQ(NextMessage(member).text, "still in");
}

// Five registered peers stop reading while forty others broadcast long texts to
// everyone, 6.5 MB for each of the five: more than the system buffers for them (at most
// 4 MB by default) and the host keeps. The host answers everybody else at its usual
// pace meanwhile, delivers every text to a player who reads, and drops the five once
// they have fallen too far behind.
TEST_F(HostilePeersTest, PeersThatStopReadingHoldNobodyUp) {
    Host();
    ASSERT_STREQ(RegisterLocalPlayer("Hana").CStr(), "101");
    const std::string port = std::to_string(port_);
    net_test::Probe asker, reader;
    ASSERT_EQ(asker.Call("join 127.0.0.1 " + port), "1");  // a control player only: no texts
    std::vector<RawConnection> stopped(5);
    ASSERT_EQ(ConnectAndRegisterAll(stopped, 0, 4096).size(), stopped.size());
    std::vector<RawConnection> senders(40);
    const std::vector<std::int32_t> ids = ConnectAndRegisterAll(senders, 1);  // control: no copies for them
    ASSERT_EQ(ids.size(), senders.size());
    ASSERT_EQ(reader.Call("join 127.0.0.1 " + port), "1");
    const std::string ann = reader.Call("register Ann");  // served after the five
    const int rounds = 160;
    const std::string expected = std::to_string(rounds * static_cast<int>(senders.size()));
    reader.Send("drain " + ann + " " + expected + " 60000\n");

    std::atomic<bool> relayed{false};
    std::string drained;
    std::thread drain([&] {
        drained = reader.Answer(70000);
        relayed = true;
    });
    std::thread flood([&] {
        for (int round = 0; round < rounds; ++round)
            for (std::size_t i = 0; i < senders.size(); ++i) {
                std::string text = std::to_string(ids[i]) + ":" + std::to_string(round) + " ";
                text.resize(1000, 'x');
                senders[i].SendBytes(Frame(MessageBytes(3, 1000, -1, ids[i], text)));
            }
    });
    // Asked again and again for as long as the host relays.
    do {
        EXPECT_EQ(asker.Call("name 101"), "Hana");
    } while (!relayed);
    flood.join();
    drain.join();
    EXPECT_EQ(drained, "ok " + expected);
    EXPECT_EQ(asker.Call("name 101"), "Hana");
    for (RawConnection& c : stopped) EXPECT_TRUE(c.WaitForClose(10000));
    EXPECT_TRUE(glintmaze_test::WaitUntil([&] { return asker.Call("count") == "2"; }, 5000));  // Hana, Ann
}

// Past its bound a player's queue drops the newest message and keeps the oldest ones
// in order; another player's queue is not affected, and taking makes room again.
TEST_F(HostilePeersTest, APlayerQueueKeepsItsOldestMessagesUpToTheBound) {
    Session().limits.playerQueueLength = 5;
    Host();
    ASSERT_STREQ(RegisterLocalPlayer("Ann").CStr(), "101");
    ASSERT_STREQ(RegisterLocalPlayer("Bob").CStr(), "102");
    RawConnection sender;
    ASSERT_EQ(ConnectAndRegister(sender, "Many"), 103);
    for (int i = 0; i < 8; ++i) sender.SendBytes(Frame(MessageBytes(3, 2, 101, 103, "m" + std::to_string(i))));
    sender.SendBytes(Frame(MessageBytes(3, 4, 102, 103, "done")));
    ASSERT_EQ(Take("102"), "done");  // served after every message to Ann
    for (int i = 0; i < 5; ++i) EXPECT_EQ(TakePlayerMessage("101").CStr(), "m" + std::to_string(i));
    EXPECT_STREQ(TakePlayerMessage("101").CStr(), "");
    sender.SendBytes(Frame(MessageBytes(3, 5, 101, 103, "again")));
    EXPECT_EQ(Take("101"), "again");
}

}  // namespace
