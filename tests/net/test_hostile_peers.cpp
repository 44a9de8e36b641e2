// A host on 127.0.0.1 against clients written with plain POSIX sockets that flood it:
// the host keeps serving everybody else and its memory stays bounded.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/runtime_state.h"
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
    std::string Take(const char* id) {
        std::string text;
        glintmaze_test::WaitUntil([&] { return (text = TakePlayerMessage(id).CStr()) != ""; }, 5000);
        return text;
    }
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

}  // namespace
