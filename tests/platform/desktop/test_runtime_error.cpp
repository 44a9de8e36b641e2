// Run-time errors, the end record, the shutdown order and the debugger hooks.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "core/string_functions.h"
#include "net/net_session.h"
#include "platform/desktop/host/host_faults.h"
#include "platform/desktop/host/host_system.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

std::string ErrorLogPath() { return host::TempPath() + "ErrorLog.txt"; }

class RuntimeErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::remove(ErrorLogPath().c_str());
        runtime.errorCode = runtime.errorLine = runtime.currentLine = runtime.positionNumber = 0;
        runtime.debugRun = 0;
        host::Faults() = host::HostFaults{};
        host::DebugTextLog().clear();
    }
};

TEST_F(RuntimeErrorTest, SetRuntimeErrorRecordsCodeAndCurrentLine) {
    SetSourcePosition(12, 340);
    EXPECT_EQ(SetRuntimeError(RuntimeError::IndexOutOfRange), 9);
    EXPECT_EQ(runtime.errorCode, 9);
    EXPECT_EQ(runtime.errorLine, 340);
    EXPECT_EQ(runtime.positionNumber, 12);
}

// The end record of a debug run, for the codes the runtime raises and the end statement.
TEST_F(RuntimeErrorTest, EndRecordOfADebugRun) {
    struct Case {
        double code;
        double line;
        double position;
        const char* record;
    };
    const Case cases[] = {
        {0, 0, 0, "-End On Line\r\n0\r\n-1\r\n0\r\n0\r\n"},
        {9, 57, 3, "-End On Line\r\n9\r\n56\r\n57\r\n3\r\n"},
        {20, 1.9, 2.7, "-End On Line\r\n20\r\n0\r\n1\r\n2\r\n"},
        // a line number outside the integer range still gives a readable record
        {7, -3e10, 0, "-End On Line\r\n7\r\n-2147483649\r\n-2147483648\r\n0\r\n"},
    };
    for (const Case& c : cases) {
        std::remove(ErrorLogPath().c_str());
        EXPECT_EXIT(
            {
                runtime.debugRun = 1;
                SetSourcePosition(c.position, c.line);
                RaiseRuntimeError(c.code);
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(glintmaze_test::ReadFile(ErrorLogPath()), c.record) << c.code;
    }
}

TEST_F(RuntimeErrorTest, QuitProgramInADebugRunWritesTheNormalEnd) {
    EXPECT_EXIT(
        {
            runtime.debugRun = 1;
            runtime.errorCode = 3;  // a recorded-only error before the end statement
            QuitProgram();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(glintmaze_test::ReadFile(ErrorLogPath()), "-End On Line\r\n0\r\n-1\r\n0\r\n0\r\n");
}

TEST_F(RuntimeErrorTest, NormalRunWritesNothingAtItsEnd) {
    EXPECT_EXIT(RaiseRuntimeError(RuntimeError::FileAccess), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(glintmaze_test::FileExists(ErrorLogPath()));
}

// In a child process whose address space may grow by 256 MB at most: a width of
// 2^31 blanks cannot be stored.
[[noreturn]] void FormatAnUnstorableWidth() {
    if (!glintmaze_test::LimitAddressSpaceGrowth(256u << 20)) std::exit(2);
    runtime.debugRun = 1;
    SetSourcePosition(4, 31);
    FormatNumber(-3e9, 0, 1);
    std::exit(3);  // not reached: the width cannot be held
}

// Storage that cannot be had ends the program abnormally, with a message: not through
// the program end, so not as a success and without an end record, even in a debug run.
TEST_F(RuntimeErrorTest, AFormatWidthThatCannotBeStoredEndsAbnormallyWithAMessage) {
    if (!glintmaze_test::kAddressLimitUsable) GTEST_SKIP() << "an address-space limit needs a build without ASan";
    EXPECT_EXIT(FormatAnUnstorableWidth(), ::testing::KilledBySignal(SIGABRT), "out of memory");
    EXPECT_FALSE(glintmaze_test::FileExists(ErrorLogPath()));
}

TEST_F(RuntimeErrorTest, ErrorLogAppendsLinesWithCrLf) {
    AppendErrorLog("first");
    AppendErrorLog("second");
    AppendErrorLog(nullptr);
    EXPECT_EQ(glintmaze_test::ReadFile(ErrorLogPath()), "first\r\nsecond\r\nNULL\r\n");
}

TEST_F(RuntimeErrorTest, ErrorLogWaitsForAnotherWriterThenDropsTheLine) {
    AppendErrorLog("kept");
    const int fd = ::open(ErrorLogPath().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // Held for the whole retry period: the line is dropped, nothing else changes.
    AppendErrorLog("dropped");
    EXPECT_EQ(glintmaze_test::ReadFile(ErrorLogPath()), "kept\r\n");
    // Released during the retries: the line gets in.
    std::thread release([fd] {
        host::Sleep(150);
        ::flock(fd, LOCK_UN);
    });
    AppendErrorLog("late");
    release.join();
    ::close(fd);
    EXPECT_EQ(glintmaze_test::ReadFile(ErrorLogPath()), "kept\r\nlate\r\n");
}

TEST_F(RuntimeErrorTest, ErrorLogNeverFollowsAPlantedLink) {
    const std::string target = host::TempPath() + "victim.txt";
    glintmaze_test::WriteFile(target, "precious");
    ASSERT_EQ(::symlink(target.c_str(), ErrorLogPath().c_str()), 0);
    AppendErrorLog("line");
    EXPECT_EQ(glintmaze_test::ReadFile(target), "precious");
}

TEST_F(RuntimeErrorTest, DebuggerHooksSpeakOnlyToAnAttachedDebugger) {
    DebugOutput(RuntimeString("hello"));
    NotifyDebuggerBreakpoint(255);
    EXPECT_EQ(host::DebugTextLog(), "");
    host::Faults().fakeDebugger = true;
    DebugOutput(RuntimeString("hello"));
    EXPECT_EQ(host::DebugTextLog(), "TXhello");
    host::DebugTextLog().clear();
    runtime.paused = 1;
    NotifyDebuggerBreakpoint(255);
    EXPECT_EQ(host::DebugTextLog(), "BPff");
    EXPECT_EQ(runtime.paused, 0);
    host::DebugTextLog().clear();
    NotifyDebuggerBreakpoint(-1);
    EXPECT_EQ(host::DebugTextLog(), "BPffffffff");
}

// Shutdown of the network object: a farewell for every registered local player,
// the network thread stopped through the lock, then sockets and records released.
class NetworkShutdownTest : public RuntimeErrorTest {
protected:
    void SetUp() override {
        RuntimeErrorTest::SetUp();
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        runtime.network = CreateNetSession();
        runtime.network->connection = nl::Adopt(fds[0]);
    }
    void TearDown() override {
        ShutdownNetSession();
        ::close(fds[1]);
    }
    void AddLocalPlayer(std::int32_t id) {
        NetPlayer* p = CreateNetPlayer("p", 0);
        p->id = id;
        AppendMessageCopy(p->messages, NetMessage{});
        AppendPlayer(runtime.network->localPlayers, p);
    }
    std::string Received() {
        std::string all;
        char buf[256];
        ssize_t n;
        while ((n = ::recv(fds[1], buf, sizeof buf, MSG_DONTWAIT)) > 0) all.append(buf, static_cast<size_t>(n));
        return all;
    }
    int fds[2] = {-1, -1};
};

TEST_F(NetworkShutdownTest, FreshSessionHasTheCreationState) {
    const NetSession& s = *runtime.network;
    EXPECT_EQ(s.nextPlayerId, 101);
    EXPECT_EQ(s.controlPlayerId, -1);
    EXPECT_EQ(s.listenSocket, nl::kInvalid);
    EXPECT_EQ(s.stopRequested, 1);
    EXPECT_EQ(s.threadRunning, 0);
    EXPECT_NE(s.lock.impl, nullptr);
    EXPECT_EQ(s.localPlayers.count, 0);
    EXPECT_EQ(s.incoming.count, 0);
}

TEST_F(NetworkShutdownTest, RegisteredPlayersSayFarewellUnregisteredDoNot) {
    AddLocalPlayer(7);
    AddLocalPlayer(-1);
    AddLocalPlayer(0x01020304);
    ShutdownNetSession();
    EXPECT_EQ(runtime.network, nullptr);
    const std::string got = Received();
    // Each farewell is one packet: "NL", its length 17 big-endian, then the header.
    const std::string header7("NL\0\x11" "CRVN\x04\0\0\0\0\0\0\0\0\x07\0\0\0", 21);
    const std::string headerBig("NL\0\x11" "CRVN\x04\0\0\0\0\0\0\0\0\x04\x03\x02\x01", 21);
    EXPECT_EQ(got, header7 + headerBig);
}

TEST_F(NetworkShutdownTest, WaitsForTheNetworkThreadToStop) {
    NetSession* s = runtime.network;
    std::atomic<bool> started{false};
    std::thread worker([s, &started] {
        nl::MutexLock(s->lock);
        s->stopRequested = 0;
        s->threadRunning = 1;
        nl::MutexUnlock(s->lock);
        started = true;
        for (;;) {
            nl::MutexLock(s->lock);
            const bool stop = s->stopRequested != 0;
            if (stop) {
                s->threadRunning = 0;
                s->stopRequested = 1;
            }
            nl::MutexUnlock(s->lock);
            if (stop) return;
            host::Sleep(5);
        }
    });
    while (!started) host::Sleep(1);
    ShutdownNetSession();  // returns only once the thread has finished its pass
    worker.join();
    EXPECT_EQ(runtime.network, nullptr);
}

}  // namespace
}  // namespace corvane
