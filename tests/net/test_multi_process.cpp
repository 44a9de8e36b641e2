// Players in several programs: the test program hosts (or plays a host written with
// plain sockets), probe programs join, each a process of its own on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>

#include "net/net_commands.h"
#include "net/net_session_thread.h"
#include "tests/net/net_test_support.h"
#include "tests/support/test_support.h"

namespace {

using namespace corvane;
using net_test::Frame;
using net_test::Le32;
using net_test::MessageBytes;
using net_test::NextMessage;
using net_test::Probe;
using net_test::RawConnection;
using net_test::RawListener;
using net_test::WireMessage;

// The next text of a probe's player, asking for a short while.
std::string TakeFrom(Probe& probe, const std::string& id, int waitMs = 2000) {
    std::string text;
    glintmaze_test::WaitUntil([&] { return (text = probe.Call("take " + id)) != ""; }, waitMs);
    return text;
}

class MultiProcessTest : public net_test::NetSessionTest {
protected:
    void Host() {
        port_ = std::to_string(net_test::FreePort());
        ASSERT_EQ(HostSession("", port_.c_str()), 1);
    }
    std::string port_;
};

TEST_F(MultiProcessTest, PlayersInThreeProgramsRegisterQueryAndTalk) {
    Host();
    ASSERT_STREQ(RegisterLocalPlayer("Hana").CStr(), "101");
    Probe a, b;
    ASSERT_EQ(a.Call("join 127.0.0.1 " + port_), "1");  // its control player is 102
    ASSERT_EQ(b.Call("join - " + port_), "1");          // no host text: this machine; 103
    EXPECT_EQ(a.Call("register Ann"), "104");
    EXPECT_EQ(b.Call("register Bob"), "105");
    EXPECT_EQ(a.Call("count"), "3");
    EXPECT_EQ(b.Call("id 0"), "101");
    EXPECT_EQ(b.Call("id 1"), "104");
    EXPECT_EQ(b.Call("id 2"), "105");
    EXPECT_EQ(b.Call("id 3"), "0");
    EXPECT_EQ(a.Call("name 105"), "Bob");
    EXPECT_STREQ(QueryPlayerName("104").CStr(), "Ann");

    EXPECT_EQ(a.Call("send 104 105 hello Bob"), "1");
    EXPECT_EQ(TakeFrom(b, "105"), "hello Bob");
    EXPECT_EQ(b.Call("sender"), "104");

    EXPECT_EQ(SendTextMessage("101", "0", "to all"), 1);
    EXPECT_EQ(TakeFrom(a, "104"), "to all");
    EXPECT_EQ(TakeFrom(b, "105"), "to all");
    EXPECT_EQ(a.Call("sender"), "101");
    EXPECT_STREQ(TakePlayerMessage("101").CStr(), "");

    EXPECT_EQ(b.Call("leave 105"), "1");
    EXPECT_TRUE(glintmaze_test::WaitUntil([&] { return a.Call("count") == "2"; }, 2000));
    EXPECT_EQ(a.Call("id 1"), "104");
}

TEST_F(MultiProcessTest, AKilledClientLosesItsPlayersAndTheRestGoOn) {
    Host();
    ASSERT_STREQ(RegisterLocalPlayer("Hana").CStr(), "101");
    Probe stays, dies;
    ASSERT_EQ(stays.Call("join 127.0.0.1 " + port_), "1");
    ASSERT_EQ(dies.Call("join 127.0.0.1 " + port_), "1");
    const std::string ann = stays.Call("register Ann");
    ASSERT_EQ(dies.Call("register Dan"), "105");
    ASSERT_EQ(dies.Call("register Dot"), "106");
    ASSERT_EQ(stays.Call("count"), "4");
    dies.Kill();
    EXPECT_TRUE(glintmaze_test::WaitUntil([&] { return QueryPlayerCount() == 2; }, 15000));
    EXPECT_STREQ(QueryPlayerIdByIndex(1).CStr(), ann.c_str());
    EXPECT_EQ(SendTextMessage("101", ann.c_str(), "still here"), 1);
    EXPECT_EQ(TakeFrom(stays, ann), "still here");
}

// The probe joins a host written here with plain sockets, which answers by hand.
class FakeHostTest : public ::testing::Test {
protected:
    void Join(int controlId) {
        probe_.Send("join 127.0.0.1 " + std::to_string(listener_.Port()) + "\n");
        host_ = listener_.Accept(20000);
        ASSERT_TRUE(host_.Valid());
        const WireMessage reg = NextMessage(host_);
        ASSERT_EQ(reg.type, 1);
        ASSERT_EQ(reg.textLength, 152);
        EXPECT_EQ(reg.text[8], 1);  // the control player
        host_.SendBytes(Frame(MessageBytes(2, 0, controlId, 0, "")));
        const WireMessage ping = NextMessage(host_);
        ASSERT_EQ(ping.type, 104);
        EXPECT_EQ(ping.from, controlId);
        EXPECT_EQ(ping.textLength, 0);
        host_.SendBytes(Frame(MessageBytes(104, 4, controlId, 0, Le32(1))));
        ASSERT_EQ(probe_.Answer(), "1");
    }
    // The probe registers a player and this host answers with the id; the probe's answer.
    std::string Register(const std::string& name, std::int32_t id) {
        probe_.Send("register " + name + "\n");
        if (NextMessage(host_).type != 1) return "<no registration>";
        host_.SendBytes(Frame(MessageBytes(2, 0, id, 0, "")));
        return probe_.Answer();
    }
    RawListener listener_;
    Probe probe_;
    RawConnection host_;
};

TEST_F(FakeHostTest, ShutdownSaysFarewellForEveryRegisteredPlayerBeforeItCloses) {
    Join(101);
    probe_.Send("register Ann\n");
    const WireMessage reg = NextMessage(host_);
    ASSERT_EQ(reg.type, 1);
    EXPECT_EQ(reg.text.substr(0, 8), Le32(-1) + Le32(-1));
    EXPECT_EQ(reg.text[8], 0);
    EXPECT_EQ(std::string(reg.text.c_str() + 10), "Ann");
    host_.SendBytes(Frame(MessageBytes(2, 0, 102, 0, "")));
    ASSERT_EQ(probe_.Answer(), "102");
    probe_.Send("shutdown\n");
    const WireMessage first = NextMessage(host_);
    const WireMessage second = NextMessage(host_);
    EXPECT_EQ(first.type, 4);
    EXPECT_EQ(first.from, 101);
    EXPECT_EQ(first.to, 0);
    EXPECT_EQ(second.type, 4);
    EXPECT_EQ(second.from, 102);
    EXPECT_TRUE(host_.WaitForClose(3000));
    EXPECT_EQ(probe_.Answer(), "ok");
}

// About five seconds: the registration is answered only after its player gave up.
// The late id goes to the next player waiting for one, whose own answer then finds
// nobody waiting and is ignored; nothing is sent back for either.
TEST_F(FakeHostTest, ALateIdIsTakenByTheNextWaitingPlayer) {
    Join(101);
    probe_.Send("register Late\n");
    ASSERT_EQ(NextMessage(host_).type, 1);
    EXPECT_EQ(probe_.Answer(8000), "-1");

    probe_.Send("register Next\n");
    const WireMessage reg = NextMessage(host_);
    ASSERT_EQ(reg.type, 1);
    EXPECT_EQ(std::string(reg.text.c_str() + 10), "Next");
    // The give-up mark is ignored; then the answer meant for Late arrives.
    host_.SendBytes(Frame(MessageBytes(2, 0, -2, 0, "")));
    host_.SendBytes(Frame(MessageBytes(2, 0, 102, 0, "")));
    EXPECT_EQ(probe_.Answer(), "102");
    host_.SendBytes(Frame(MessageBytes(2, 0, 103, 0, "")));  // Next's own
    EXPECT_EQ(NextMessage(host_, 300).type, -1);
    // A broadcast mark never reaches a player, a registered id does; 103 is nobody's.
    host_.SendBytes(Frame(MessageBytes(3, 5, -1, 7, "stray")));
    host_.SendBytes(Frame(MessageBytes(3, 6, 103, 7, "nobody")));
    host_.SendBytes(Frame(MessageBytes(3, 4, 102, 7, "mine")));
    EXPECT_EQ(TakeFrom(probe_, "102"), "mine");
    EXPECT_EQ(probe_.Call("take 102"), "");
    EXPECT_EQ(probe_.Call("take 103"), "");
}

TEST_F(FakeHostTest, AQueryTakesTheFirstAnswerWhateverItsType) {
    Join(101);
    probe_.Send("count\n");
    const WireMessage query = NextMessage(host_);
    ASSERT_EQ(query.type, 101);
    EXPECT_EQ(query.from, 101);
    EXPECT_EQ(query.to, 0);
    host_.SendBytes(Frame(MessageBytes(104, 4, 101, 0, Le32(1))));  // a late ping answer
    host_.SendBytes(Frame(MessageBytes(101, 4, 101, 0, Le32(5))));
    EXPECT_EQ(probe_.Answer(), "1");
}

// Every id a host gives is taken, 0 and the mark of a new player included (that player
// is then registered again). Only the give-up mark is ignored: with it the record
// would be deleted while its command still waits on it.
TEST_F(FakeHostTest, EveryIdButTheGiveUpMarkIsTaken) {
    Join(101);
    EXPECT_EQ(Register("Zero", 0), "0");
    host_.SendBytes(Frame(MessageBytes(3, 4, 0, 7, "zero")));
    EXPECT_EQ(TakeFrom(probe_, "0"), "zero");

    probe_.Send("register Again\n");
    ASSERT_EQ(NextMessage(host_).type, 1);
    host_.SendBytes(Frame(MessageBytes(2, 0, -2, 0, "")));
    host_.SendBytes(Frame(MessageBytes(2, 0, -1, 0, "")));
    const WireMessage again = NextMessage(host_, 3000);
    ASSERT_EQ(again.type, 1);
    EXPECT_EQ(std::string(again.text.c_str() + 10), "Again");
    host_.SendBytes(Frame(MessageBytes(2, 0, 103, 0, "")));
    EXPECT_EQ(probe_.Answer(), "103");
}

// A host floods the program with answers nobody asked for: it keeps a few for its
// next query, which still gets its own answer.
TEST_F(FakeHostTest, AFloodOfAnswersIsKeptWithinItsBound) {
    Join(101);
    ASSERT_EQ(Register("Ann", 102), "102");
    std::string flood;
    for (int i = 0; i < 20000; ++i) flood += Frame(MessageBytes(101, 4, 101, 0, Le32(i)));
    ASSERT_TRUE(host_.SendBytes(flood + Frame(MessageBytes(3, 3, 102, 7, "end"))));
    // Everything before it has been read: 20,000 messages, a pass's worth at a time,
    // which a sanitizer build on a busy machine takes seconds for.
    ASSERT_EQ(TakeFrom(probe_, "102", 20000), "end");
    const std::string kept = probe_.Call("kept");
    EXPECT_LE(std::atoi(kept.c_str()), kRepliesKept) << kept;

    probe_.Send("count\n");
    ASSERT_EQ(NextMessage(host_).type, 101);
    host_.SendBytes(Frame(MessageBytes(101, 4, 101, 0, Le32(3))));
    EXPECT_EQ(probe_.Answer(), "3");
}

}  // namespace
