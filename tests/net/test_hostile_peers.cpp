// A host on 127.0.0.1 against clients written with plain POSIX sockets that flood it,
// connect and stay silent, connect a thousand times a second from another process,
// register again and again, stop reading, or send one player more than its script
// takes: the host keeps serving everybody else and its memory stays bounded.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <utility>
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
    // After registrations sent earlier: pings from the first id the connection gets,
    // which is answered once those registrations are served; answers the ids that came
    // before the answer.
    std::vector<std::int32_t> IdsGivenBeforeAPing(RawConnection& c) {
        std::vector<std::int32_t> ids;
        WireMessage m = NextMessage(c, 30000);
        if (m.type != 2) return ids;
        ids.push_back(m.to);
        c.SendBytes(Frame(MessageBytes(104, 0, 0, m.to, "")));
        while ((m = NextMessage(c, 30000)).type == 2) ids.push_back(m.to);
        EXPECT_EQ(m.type, 104);
        return ids;
    }
    NetSession& Session() { return *runtime.network; }
    int port_ = 0;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Registrations(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += Frame(MessageBytes(1, 152, 0, 0, PlayerDescription("Again", 0)));
    return bytes;
}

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
// pace meanwhile and delivers every text to a player who reads; for the five it drops
// the texts that no longer fit, and they keep their connections and players.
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
    EXPECT_EQ(asker.Call("count"), "7");  // Hana, Ann and the five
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

// A program that stops reading for a while, with sixteen players, while three peers
// broadcast long texts: some 50 KB a round for it, 10 MB in all, more than the system
// buffers and the host keeps for it. The texts that no longer fit are dropped whole;
// its connection and players stay, and when it reads again it finds whole texts, each
// sender's in order, and then what is sent to it since.
TEST_F(HostilePeersTest, AProgramThatStopsReadingForAWhileKeepsItsPlayersAndReadsOn) {
    Host();
    ASSERT_STREQ(RegisterLocalPlayer("Hana").CStr(), "101");
    RawConnection sleeper;
    ASSERT_TRUE(sleeper.Connect(port_, 4096));
    const int players = 16;
    ASSERT_TRUE(sleeper.SendBytes(Registrations(players)));
    std::vector<std::int32_t> sleeperIds;
    for (int i = 0; i < players; ++i) {
        const WireMessage m = NextMessage(sleeper);
        ASSERT_EQ(m.type, 2);
        sleeperIds.push_back(m.to);
    }
    std::vector<RawConnection> senders(3);
    const std::vector<std::int32_t> ids = ConnectAndRegisterAll(senders, 1);  // control: no copies for them
    ASSERT_EQ(ids.size(), senders.size());

    const int rounds = 200;
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < senders.size(); ++i) {
            std::string text = std::to_string(ids[i]) + ":" + std::to_string(round) + " ";
            text.resize(1000, 'x');
            ASSERT_TRUE(senders[i].SendBytes(Frame(MessageBytes(3, 1000, -1, ids[i], text))));
        }
    // Hana reads: once she has every text, the host has relayed them all.
    int toHana = 0;
    EXPECT_TRUE(glintmaze_test::WaitUntil(
        [&] {
            while (TakePlayerMessage("101").Length() > 0) ++toHana;
            return toHana == rounds * static_cast<int>(senders.size());
        },
        60000));

    std::map<std::pair<std::int32_t, std::int32_t>, int> lastRound;  // by addressee and sender
    int read = 0;
    std::string payload;
    bool closed = false;
    while (sleeper.ReadPacket(payload, 1000, &closed)) {
        WireMessage m;
        ASSERT_TRUE(net_test::ParseMessage(payload, m));
        ASSERT_EQ(m.type, 3);
        ASSERT_EQ(m.text.size(), 1000u);
        const std::size_t colon = m.text.find(':');
        ASSERT_EQ(m.text.substr(0, colon), std::to_string(m.from));
        const int round = std::atoi(m.text.c_str() + colon + 1);
        auto [at, first] = lastRound.try_emplace({m.to, m.from}, round);
        if (!first) {
            ASSERT_GT(round, at->second);
            at->second = round;
        }
        ++read;
    }
    EXPECT_FALSE(closed);
    EXPECT_GT(read, 0);
    EXPECT_LT(read, rounds * static_cast<int>(senders.size()) * players);  // some were dropped

    EXPECT_EQ(QueryPlayerCount(), 1 + players);
    EXPECT_EQ(SendTextMessage("101", std::to_string(sleeperIds.back()).c_str(), "awake"), 1);
    const WireMessage awake = NextMessage(sleeper);
    EXPECT_EQ(awake.to, sleeperIds.back());
    EXPECT_EQ(awake.text, "awake");
}

// Another process opens a thousand connections a second. Closed at once they cost it
// no descriptor; held, they fill the host's socket group. Either way the host takes
// every pending connection in a pass (the oldest that registered nobody giving way),
// so the system's listen queue stays short: a program that joins during a flood of
// closed ones is in within two seconds, every time, and after either flood at once.
TEST_F(HostilePeersTest, AFloodOfConnectionsKeepsNobodyWaiting) {
    for (const bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "held connections" : "connections closed at once");
        Host();
        ASSERT_STREQ(RegisterLocalPlayer("Hana").CStr(), "101");
        net_test::Probe probe;
        ASSERT_EQ(probe.Call("sender"), "0");  // the probe is up
        const std::string join = "join 127.0.0.1 " + std::to_string(port_);
        {
            const int perSecond = 1000;
            net_test::ConnectionFlood flood(port_, perSecond, hold);
            const auto start = std::chrono::steady_clock::now();
            // A second of it: a host that accepts one connection a pass is seconds behind.
            ASSERT_TRUE(glintmaze_test::WaitUntil([&] { return flood.Opened() >= perSecond; }, 10000));
            if (!hold)
                for (int i = 0; i < 5; ++i) {
                    const auto joining = std::chrono::steady_clock::now();
                    EXPECT_EQ(probe.Call(join), "1") << i;
                    EXPECT_LT(SecondsSince(joining), 2.0) << i;
                }
            EXPECT_GT(static_cast<double>(flood.Opened()) / SecondsSince(start), perSecond / 2.0);
        }
        const auto joining = std::chrono::steady_clock::now();
        EXPECT_EQ(probe.Call(join), "1");
        EXPECT_LT(SecondsSince(joining), 2.0);
        const std::string ann = probe.Call("register Ann");
        EXPECT_EQ(probe.Call("send " + ann + " 101 in"), "1");
        EXPECT_EQ(Take("101"), "in");
    }
}

// A connection that registers again and again gets ids up to its share only, and the
// session up to its bound; a registration past either is neither recorded nor answered
// and uses up no id. A program that joins once there is room again gets in.
TEST_F(HostilePeersTest, RegistrationsStopAtTheConnectionsShareAndTheSessionsBound) {
    Session().limits.playersPerConnection = 3;
    Session().limits.playersPerSession = 7;
    Host();
    ASSERT_STREQ(RegisterLocalPlayer("Hana").CStr(), "101");
    ASSERT_EQ(QueryPlayerCount(), 1);  // the host's control player is 102
    RawConnection a, b;
    ASSERT_TRUE(a.Connect(port_));
    ASSERT_TRUE(b.Connect(port_));
    ASSERT_TRUE(a.SendBytes(Registrations(10)));
    EXPECT_EQ(IdsGivenBeforeAPing(a), (std::vector<std::int32_t>{103, 104, 105}));
    ASSERT_TRUE(b.SendBytes(Registrations(10)));
    EXPECT_EQ(IdsGivenBeforeAPing(b), (std::vector<std::int32_t>{106, 107}));  // the session is full
    EXPECT_EQ(QueryPlayerCount(), 6);

    b.Close();  // its players go with it
    net_test::Probe probe;
    EXPECT_EQ(probe.Call("join 127.0.0.1 " + std::to_string(port_)), "1");  // control 108
    EXPECT_EQ(probe.Call("register Ann"), "109");
    EXPECT_EQ(probe.Call("count"), "5");  // Hana, a's three, Ann
}

// 120 connections register a hundred players each, as fast as the host reads them:
// each keeps its share and no more, while a program that joins meanwhile gets in.
TEST_F(HostilePeersTest, ConnectionsThatRegisterAgainAndAgainKeepTheirShareAndLetOthersIn) {
    Host();
    ASSERT_STREQ(RegisterLocalPlayer("Hana").CStr(), "101");
    std::vector<RawConnection> peers(120);
    const std::string hundred = Registrations(100);
    for (RawConnection& c : peers) {
        ASSERT_TRUE(c.Connect(port_));
        ASSERT_TRUE(c.SendBytes(hundred));
    }
    net_test::Probe probe;
    EXPECT_EQ(probe.Call("join 127.0.0.1 " + std::to_string(port_)), "1");
    const std::string ann = probe.Call("register Ann");
    EXPECT_NE(ann, "-1");

    const auto share = static_cast<std::size_t>(Session().limits.playersPerConnection);
    for (RawConnection& c : peers) EXPECT_EQ(IdsGivenBeforeAPing(c).size(), share);
    EXPECT_EQ(probe.Call("count"), std::to_string(2 + peers.size() * share));  // Hana, Ann, the shares
    EXPECT_EQ(probe.Call("name " + ann), "Ann");
}

}  // namespace
