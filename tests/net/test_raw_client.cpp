// A client written with plain POSIX sockets sends what no well-behaved program
// would; the host drops it and keeps serving the others.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "net/net_commands.h"
#include "tests/net/net_test_support.h"
#include "tests/support/test_support.h"

namespace {

using namespace corvane;
using net_test::Frame;
using net_test::MessageBytes;
using net_test::NextMessage;
using net_test::Probe;
using net_test::RawConnection;
using net_test::WireMessage;

class RawClientTest : public net_test::NetSessionTest {
protected:
    void SetUp() override {
        NetSessionTest::SetUp();
        port_ = net_test::FreePort();
        ASSERT_EQ(HostSession("", std::to_string(port_).c_str()), 1);
        ASSERT_STREQ(RegisterLocalPlayer("Hana").CStr(), "101");
        ASSERT_EQ(probe_.Call("join 127.0.0.1 " + std::to_string(port_)), "1");  // control 102
        ASSERT_EQ(probe_.Call("register Ann"), "103");
        ASSERT_TRUE(raw_.Connect(port_));
        // The raw client registers a player of its own the proper way: 104.
        raw_.SendBytes(Frame(MessageBytes(1, 152, 0, 0, net_test::PlayerDescription("Raw", 0))));
        const WireMessage answer = NextMessage(raw_);
        ASSERT_EQ(answer.type, 2);
        ASSERT_EQ(answer.to, 104);
    }
    // The host still answers and relays for the well-behaved players.
    void ExpectHostServes(const std::string& count) {
        EXPECT_EQ(probe_.Call("count"), count);
        EXPECT_EQ(probe_.Call("send 103 101 still there"), "1");
        std::string text;
        glintmaze_test::WaitUntil([&] { return (text = TakePlayerMessage("101").CStr()) != ""; }, 2000);
        EXPECT_EQ(text, "still there");
    }
    int port_ = 0;
    Probe probe_;
    RawConnection raw_;
};

TEST_F(RawClientTest, MalformedTruncatedOversizedAndForeignMessagesChangeNothing) {
    const std::string junk[] = {
        Frame("CRVX" + std::string(13, '\0')),                                         // wrong tag
        Frame("CRVN\x03"),                                                             // truncated header
        Frame(MessageBytes(3, -5, 101, 104, "abc")),                                   // negative length
        Frame(MessageBytes(3, 5000, 101, 104, "abc")),                                 // length over 1024
        Frame(MessageBytes(3, 900, 101, 104, "short")),                                // length beyond the packet
        Frame(MessageBytes(1, 100, 0, 0, std::string(100, 'r'))),                      // short registration
        Frame(MessageBytes(102, 0, 0, 104, "")),                                       // query without its index
        Frame(MessageBytes(3, 2000, 101, 104, std::string(2000, 'o'))),                // oversized packet
        Frame(""),                                                                     // empty packet
        Frame(MessageBytes(4, 0, 0, 103, "")),                                         // "Ann leaves", from the wrong connection
        Frame(MessageBytes(3, 6, 101, 103, "forged")),                                 // text in Ann's name
        Frame(MessageBytes(101, 0, 0, 103, "")),                                       // query in Ann's name
        Frame(MessageBytes(200, 0, 0, 104, "")),                                       // unknown type
        Frame(MessageBytes(4, 0, 5, 104, "")),                                         // leaving, not to the host
    };
    for (const std::string& j : junk) ASSERT_TRUE(raw_.SendBytes(j));
    ExpectHostServes("3");
    EXPECT_STREQ(TakePlayerMessage("101").CStr(), "");  // the forged text never arrived
    WireMessage stray = NextMessage(raw_, 200);
    EXPECT_EQ(stray.type, -1);  // and nothing was answered to the raw client
    // A proper message of the raw client's own player still goes through.
    raw_.SendBytes(Frame(MessageBytes(3, 5, 103, 104, "hello")));
    std::string text;
    glintmaze_test::WaitUntil([&] { return (text = probe_.Call("take 103")) != ""; }, 2000);
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(probe_.Call("sender"), "104");
}

TEST_F(RawClientTest, AHalfSentPacketHoldsUpNobodyElse) {
    const std::string whole = Frame(MessageBytes(3, 100, 101, 104, std::string(100, 'h')));
    raw_.SendBytes(whole.substr(0, 50));
    ExpectHostServes("3");
    raw_.SendBytes(whole.substr(50));
    std::string text;
    glintmaze_test::WaitUntil([&] { return (text = TakePlayerMessage("101").CStr()) != ""; }, 2000);
    EXPECT_EQ(text, std::string(100, 'h'));
}

TEST_F(RawClientTest, BrokenFramingEndsOnlyThatConnection) {
    raw_.SendBytes("this is not a packet at all");
    EXPECT_TRUE(raw_.WaitForClose(2000));
    EXPECT_TRUE(glintmaze_test::WaitUntil([&] { return probe_.Call("count") == "2"; }, 2000));
    ExpectHostServes("2");
}

}  // namespace
