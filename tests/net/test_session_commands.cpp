// The session commands and the session thread inside one program: a host serving its
// own players through its loopback connection.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "core/runtime_state.h"
#include "net/net_commands.h"
#include "net/net_session_thread.h"
#include "tests/net/net_test_support.h"
#include "tests/support/test_support.h"

namespace {

using namespace corvane;
using net_test::Frame;
using net_test::FreePort;
using net_test::MessageBytes;

// Each test works on the session held by the runtime. Host() starts one on a fresh port and keeps
// that port, so a later join can aim at it.
class SessionCommandsTest : public net_test::NetSessionTest {
protected:
    void Host() {
        port_ = std::to_string(FreePort());
        // A failed ASSERT_EQ in this void helper returns only from the helper, so the calling test
        // carries on and fails at its next check.
        ASSERT_EQ(HostSession("", port_.c_str()), 1);
    }
    // The next text of the player, waiting a little for the thread to deliver it.
    std::string Take(const char* id) {
        std::string text;
        // Polls until a non-empty text comes back or the wait ends. The lambda stores each
        // attempt, so on a time-out the empty string is returned and the caller's comparison shows
        // the miss.
        glintmaze_test::WaitUntil([&] { return (text = TakePlayerMessage(id).CStr()) != ""; }, 2000);
        return text;
    }
    NetSession& Session() { return *runtime.network; }
    std::string port_;
};

TEST_F(SessionCommandsTest, HostRegistersQueriesAndRelaysForItsOwnPlayers) {
    Host();
    EXPECT_EQ(Session().isHost, 1);
    // Ids are handed out from 101 upward: Ann gets 101, the host's control player takes 102, and
    // Bob, registered next, gets 103.
    EXPECT_STREQ(RegisterLocalPlayer("Ann").CStr(), "101");
    EXPECT_EQ(QueryPlayerCount(), 1);  // the control player, 102, is nobody's count
    EXPECT_EQ(Session().controlPlayerId, 102);
    EXPECT_STREQ(RegisterLocalPlayer("Bob").CStr(), "103");
    EXPECT_EQ(QueryPlayerCount(), 2);
    EXPECT_STREQ(QueryPlayerIdByIndex(0).CStr(), "101");
    // 1.9 selects index 1, not 2. An index past the last player or below zero answers "0".
    EXPECT_STREQ(QueryPlayerIdByIndex(1.9).CStr(), "103");
    EXPECT_STREQ(QueryPlayerIdByIndex(2).CStr(), "0");
    EXPECT_STREQ(QueryPlayerIdByIndex(-1).CStr(), "0");
    EXPECT_STREQ(QueryPlayerName("103").CStr(), "Bob");

    EXPECT_EQ(SendTextMessage("101", "103", "to Bob"), 1);
    EXPECT_EQ(Take("103"), "to Bob");
    // Taking a text also records who sent it.
    EXPECT_STREQ(LastMessageSender().CStr(), "101");

    // To everyone (0): every other script player, oldest first; never the sender.
    EXPECT_EQ(SendTextMessage("103", "0", "one"), 1);
    EXPECT_EQ(SendTextMessage("103", "0", "two"), 1);
    EXPECT_EQ(Take("101"), "one");
    EXPECT_EQ(Take("101"), "two");
    EXPECT_STREQ(LastMessageSender().CStr(), "103");
    // Pauses so that any stray copy to Bob, or a third copy to Ann, would have arrived before the
    // queues are checked empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_STREQ(TakePlayerMessage("103").CStr(), "");
    EXPECT_STREQ(TakePlayerMessage("101").CStr(), "");
    // Taking from an empty queue leaves the recorded sender as it was.
    EXPECT_STREQ(LastMessageSender().CStr(), "103");

    EXPECT_EQ(SendLeaveMessage("103"), 1);
    // The session thread handles the leave, so the count is waited for rather than read at once.
    EXPECT_TRUE(glintmaze_test::WaitUntil([] { return QueryPlayerCount() == 1; }, 2000));
    // An id that belongs to no player still answers 1 and changes nothing.
    EXPECT_EQ(SendLeaveMessage("-1"), 1);
    EXPECT_EQ(QueryPlayerCount(), 1);
}

TEST_F(SessionCommandsTest, PlayersAddedBeforeOnePassGetTheirIdsInOrder) {
    Host();
    NetSession& s = Session();
    NetPlayer* first = CreateNetPlayer("first", 0);
    NetPlayer* second = CreateNetPlayer("second", 0);
    // The session thread reads the player list, so both records are appended under the session
    // lock, before its next pass sees either of them.
    nl::MutexLock(s.lock);
    AppendPlayer(s.localPlayers, first);
    AppendPlayer(s.localPlayers, second);
    nl::MutexUnlock(s.lock);
    // Waiting for the second record first shows that the ids follow list order, not the order of
    // the waits.
    EXPECT_EQ(WaitForPlayerId(s, second), 102);
    EXPECT_EQ(WaitForPlayerId(s, first), 101);
}

TEST_F(SessionCommandsTest, JoiningEndsTheHostedSession) {
    Host();
    ASSERT_STREQ(RegisterLocalPlayer("Ann").CStr(), "101");
    // Joining ends the hosted session; nobody listens any more.
    EXPECT_EQ(JoinSession("", "127.0.0.1", port_.c_str()), 0);
    EXPECT_EQ(Session().connection, nl::kInvalid);
    // A new host starts with no players and counts ids from 101 again.
    Host();
    EXPECT_EQ(Session().localPlayers.count, 0);  // every player went with the old session
    EXPECT_STREQ(RegisterLocalPlayer("Cid").CStr(), "101");  // ids start again
}

TEST_F(SessionCommandsTest, CommandsWithoutASessionAnswerAtOnce) {
    // With no session a text fails with 0, while a leave still answers 1, and nothing is queued or
    // recorded as a sender.
    EXPECT_EQ(SendTextMessage("101", "0", "nobody"), 0);
    EXPECT_EQ(SendLeaveMessage("101"), 1);
    EXPECT_STREQ(TakePlayerMessage("101").CStr(), "");
    EXPECT_STREQ(LastMessageSender().CStr(), "0");
    EXPECT_EQ(SendTextMessage("101", "0", std::string(1025, 'x').c_str()), 0);
}

TEST_F(SessionCommandsTest, JoinFailsWhenNobodyListensOrTheNameIsUnknown) {
    const std::string port = std::to_string(FreePort());
    // A port with no listener makes the join fail without leaving a connection or starting the
    // thread.
    EXPECT_EQ(JoinSession("", "127.0.0.1", port.c_str()), 0);
    EXPECT_EQ(Session().connection, nl::kInvalid);
    EXPECT_EQ(Session().threadRunning, 0);
    // Names under .invalid are reserved and never resolve, so here the name lookup itself fails.
    EXPECT_EQ(JoinSession("", "no-such-host.invalid", port.c_str()), 0);
    EXPECT_EQ(Session().connection, nl::kInvalid);
}

TEST_F(SessionCommandsTest, HostAnswersZeroWhenTheThreadCannotStart) {
    nl::Faults().noThreads = true;
    // With thread starts made to fail, HostSession answers 0 and undoes its setup: both sockets go
    // back to invalid, no thread runs, and the stop flag stays raised.
    EXPECT_EQ(HostSession("", std::to_string(FreePort()).c_str()), 0);
    EXPECT_EQ(Session().listenSocket, nl::kInvalid);
    EXPECT_EQ(Session().connection, nl::kInvalid);
    EXPECT_EQ(Session().threadRunning, 0);
    EXPECT_EQ(Session().stopRequested, 1);
}

TEST_F(SessionCommandsTest, AStopEndsTheThreadAtItsNextPass) {
    Host();
    NetSession& s = Session();
    EXPECT_EQ(s.threadRunning, 1);
    const auto start = std::chrono::steady_clock::now();
    // The thread notices the stop at its next pass, so the call returns well within half a second
    // and leaves the flag raised.
    StopSessionThread(s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(s.threadRunning, 0);
    EXPECT_EQ(s.stopRequested, 1);
}

TEST_F(SessionCommandsTest, AFatalAcceptErrorEndsTheSession) {
    Host();
    NetSession& s = Session();
    // A socket that does not listen in place of the listening one.
    const nl::Socket listener = s.listenSocket;
    // A fresh socket that never called Listen takes the listener's place before the old one is
    // closed. The thread's accept on it fails, and the thread treats that as fatal: it clears both
    // sockets and ends itself.
    s.listenSocket = nl::Open(0, nl::SocketType::ReliablePackets);
    nl::Close(listener);
    EXPECT_TRUE(glintmaze_test::WaitUntil([&] {
        // The thread writes threadRunning, so the test reads it under the lock.
        nl::MutexLock(s.lock);
        const bool running = s.threadRunning != 0;
        nl::MutexUnlock(s.lock);
        return !running;
    }, 2000));
    EXPECT_EQ(s.listenSocket, nl::kInvalid);
    EXPECT_EQ(s.connection, nl::kInvalid);
    const auto start = std::chrono::steady_clock::now();
    // Stopping a thread that has already ended returns at once.
    StopSessionThread(s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

// About five seconds: the host never answers a name nobody has.
TEST_F(SessionCommandsTest, NameOfAnUnknownIdIsNoDataAfterTheWait) {
    Host();
    ASSERT_STREQ(RegisterLocalPlayer("Ann").CStr(), "101");
    const auto start = std::chrono::steady_clock::now();
    // No host ever answers for an id that no player has, so the query gives up after its wait and
    // answers NO_DATA. The 4.5 to 8 second bounds leave room for scheduling.
    EXPECT_STREQ(QueryPlayerName("555").CStr(), "NO_DATA");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(seconds, 4.5);
    EXPECT_LT(seconds, 8.0);
    // The time-out does not end the session: a known name is still answered.
    EXPECT_STREQ(QueryPlayerName("101").CStr(), "Ann");  // the session goes on
}

TEST_F(SessionCommandsTest, AWaitingRecordThatVanishesCountsAsATimeOut) {
    // No session is hosted here, so nothing assigns the record an id. The wait ends only because
    // the record is removed.
    NetSession& s = Session();
    NetPlayer* p = CreateNetPlayer("gone", 0);
    nl::MutexLock(s.lock);
    AppendPlayer(s.localPlayers, p);
    nl::MutexUnlock(s.lock);
    // After 60 ms another thread deletes the record under the lock. WaitForPlayerId sees it gone
    // and answers -1, as for a time-out, well within a second.
    std::thread remover([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        nl::MutexLock(s.lock);
        DeletePlayer(s.localPlayers, p);
        nl::MutexUnlock(s.lock);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForPlayerId(s, p), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    remover.join();
}

// The program's connection is one end of a socket pair; the test plays the host.
TEST_F(SessionCommandsTest, OnlyRegisteredIdsReceiveTextsAndTheGiveUpMarkIsNoId) {
    NetSession& s = Session();
    int fds[2];
    // A connected Unix socket pair. The program adopts one end as its connection, and the test
    // reads and writes the other end raw, playing the host.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    s.connection = nl::Adopt(fds[0]);
    net_test::RawConnection host(fds[1]);
    NetPlayer* p = CreateNetPlayer("waiting", 0);
    nl::MutexLock(s.lock);
    AppendPlayer(s.localPlayers, p);
    nl::MutexUnlock(s.lock);
    ASSERT_TRUE(StartSessionThread(s));
    // With a waiting record in the list, the thread's first message to the host is type 1
    // addressed to 0. After that the record is marked as waiting.
    const net_test::WireMessage reg = net_test::NextMessage(host);
    ASSERT_EQ(reg.type, 1);
    EXPECT_EQ(reg.to, 0);
    ASSERT_TRUE(glintmaze_test::WaitUntil([&] {
        nl::MutexLock(s.lock);
        const bool sent = p->id == kPlayerIdWaiting;
        nl::MutexUnlock(s.lock);
        return sent;
    }, 1000));
    // Texts to the waiting mark and to everyone, and the give-up mark as an id.
    host.SendBytes(Frame(MessageBytes(3, 4, -3, 7, "mark")));
    host.SendBytes(Frame(MessageBytes(3, 3, -1, 7, "all")));
    host.SendBytes(Frame(MessageBytes(2, 0, -2, 0, "")));
    // Since nothing should change, there is no state to wait for. The pause gives the thread time
    // to handle all three frames first.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    nl::MutexLock(s.lock);
    EXPECT_EQ(p->id, kPlayerIdWaiting);
    EXPECT_EQ(p->messages.count, 0);
    nl::MutexUnlock(s.lock);
    // A type 2 frame with an ordinary id gives the record id 150. Texts addressed to 150 then
    // reach it, with sender 7.
    host.SendBytes(Frame(MessageBytes(2, 0, 150, 0, "")));
    EXPECT_EQ(WaitForPlayerId(s, p), 150);
    host.SendBytes(Frame(MessageBytes(3, 4, 150, 7, "mine")));
    std::string text;
    glintmaze_test::WaitUntil([&] { return (text = TakePlayerMessage("150").CStr()) != ""; }, 2000);
    EXPECT_EQ(text, "mine");
    EXPECT_STREQ(LastMessageSender().CStr(), "7");
    StopSessionThread(s);
}

// The test plays the host on 127.0.0.1 and sends more texts than one pass reads: each
// pass ends with the rest still waiting and hands what it read to the player, so a host
// that keeps sending can neither hold the pass nor make it keep more.
TEST_F(SessionCommandsTest, OnePassReadsABoundedNumberOfMessagesFromTheHost) {
    NetSession& s = Session();
    ResetNetSession(s);  // the socket layer started, as a join leaves it
    net_test::RawListener listener;
    s.connection = nl::Open(0, nl::SocketType::ReliablePackets);
    nl::Address address;
    ASSERT_TRUE(nl::GetAddrFromName("127.0.0.1", address));
    nl::SetAddrPort(address, static_cast<std::uint16_t>(listener.Port()));
    ASSERT_TRUE(nl::Connect(s.connection, address));
    net_test::RawConnection host = listener.Accept(5000);
    NetPlayer* p = CreateNetPlayer("Ann", 0);
    // The id is set directly and the record appended without the lock, because no session thread
    // runs in this test.
    p->id = 150;
    AppendPlayer(s.localPlayers, p);
    // Half as many again as one pass reads. With a bound of 8, 12 texts are sent: the first pass
    // delivers 8 and the second the other 4.
    const int sent = kOwnReadsPerPass + kOwnReadsPerPass / 2;
    std::string texts;
    for (int i = 0; i < sent; ++i) {
        const std::string text = std::to_string(i);
        texts += Frame(MessageBytes(3, static_cast<std::int32_t>(text.size()), 150, 7, text));
    }
    ASSERT_TRUE(host.SendBytes(texts));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // all of it arrived

    s.stopRequested = 0;
    // The passes are driven by hand on this thread, with one SessionThreadState carried from the
    // first pass to the second.
    SessionThreadState state;
    ASSERT_TRUE(RunSessionPass(s, state));
    EXPECT_EQ(p->messages.count, kOwnReadsPerPass);
    ASSERT_TRUE(RunSessionPass(s, state));
    EXPECT_EQ(p->messages.count, sent);
    // Texts come out oldest first, in the order they were sent.
    for (int i = 0; i < sent; ++i) ASSERT_EQ(TakePlayerMessage("150").CStr(), std::to_string(i));
}

TEST_F(SessionCommandsTest, ListingTheAddressesEndsTheSessionAndNeedsTheSessionPort) {
    Host();
    // Hold the session port, if nobody else on this machine does.
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(26000);
    // If bind or listen fails, the port is held elsewhere and cannot be taken here, so the test is
    // skipped.
    if (::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(holder, 1) != 0) {
        ::close(holder);
        GTEST_SKIP() << "port 26000 is in use on this machine";
    }
    // While port 26000 is held, listing answers an empty string and also ends the running session,
    // its thread and its listener.
    EXPECT_STREQ(ListLocalAddresses().CStr(), "");
    EXPECT_EQ(Session().threadRunning, 0);
    EXPECT_EQ(Session().listenSocket, nl::kInvalid);
    ::close(holder);
    const std::string list = ListLocalAddresses().CStr();
    ASSERT_FALSE(list.empty());
    EXPECT_NE(list.back(), '|');
    std::size_t start = 0;
    // Looping while start <= size also checks the entry after the last '|', and find's npos is
    // clamped to the size. For "a|b": end 1 gives "a", end 3 gives "b", and start 4 ends the loop.
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find('|', start), list.size());
        nl::Address parsed;
        EXPECT_TRUE(nl::GetAddrFromName(list.substr(start, end - start).c_str(), parsed)) << list;
        start = end + 1;
    }
}

}  // namespace
