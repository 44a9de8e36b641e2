// Test main: every test gets a fresh temporary folder of its own, so files the
// runtime or a test writes there ("ErrorLog.txt", extracted members, write-back
// folders) never meet those of another test, whether the tests of a binary run in
// one process or in many.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/test_support.h"

#if GLINTMAZE_TEST_UNDER_ASAN
// The sanitizer runtime of Debian's clang 14 hooks __tls_get_addr to learn where each
// thread's dynamic TLS blocks lie. For a block 16 bytes into a page it reads the two words
// before it as a header glibc once wrote there; under AddressSanitizer's allocator they are
// the allocator's own chunk header, and the leak check at exit then scans memory from the
// address it read and crashes ("Tracer caught signal 11", after every test has passed).
// Without the hook the runtime records no such blocks: they are blocks of its heap,
// reached from the threads' own storage like any other, and the suites report the same
// (no) leaks either way.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace {

// Points TMPDIR at a new folder for each test and removes it afterwards. A death
// test's child keeps the folder of the test that started it, so that what the
// child writes there can be read back by the parent.
class FreshTempDirPerTest : public testing::EmptyTestEventListener {
public:
    explicit FreshTempDirPerTest(std::string processDir) : processDir_(std::move(processDir)) {}

    void OnTestStart(const testing::TestInfo&) override {
        testDir_ = glintmaze_test::MakeFreshTempDirIn(processDir_);
        setenv("TMPDIR", testDir_.c_str(), 1);
        setenv("GLINTMAZE_TEST_TMPDIR", testDir_.c_str(), 1);
    }
    void OnTestEnd(const testing::TestInfo&) override {
        setenv("TMPDIR", processDir_.c_str(), 1);
        setenv("GLINTMAZE_TEST_TMPDIR", processDir_.c_str(), 1);
        glintmaze_test::RemoveTree(testDir_);
    }

private:
    std::string processDir_;
    std::string testDir_;
};

// A test that ends the process (exit, a program end that was not meant to run in
// the test process) would end the whole binary with the status it chose, and the
// tests after it would silently not run: that counts as a failure.
bool allTestsRan = false;
pid_t testProcess = 0;  // children a test forks end as they please

void FailIfEndedEarly() {
    if (allTestsRan || getpid() != testProcess) return;
    std::fputs("\nThe test program ended before all its tests had run (a test ended the process).\n", stderr);
    std::fflush(nullptr);
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Death tests re-run the binary; the thread-safe style keeps fork-after-threads sound.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* inherited = std::getenv("GLINTMAZE_TEST_TMPDIR");
    const bool owner = !(inherited && *inherited);
    const std::string dir = owner ? glintmaze_test::MakeFreshTempDir() : std::string(inherited);
    setenv("TMPDIR", dir.c_str(), 1);
    setenv("GLINTMAZE_TEST_TMPDIR", dir.c_str(), 1);
    if (owner) {
        testing::UnitTest::GetInstance()->listeners().Append(new FreshTempDirPerTest(dir));
        testProcess = getpid();
        std::atexit(FailIfEndedEarly);
    }
    // Under the test harness every test process gets an X server of its own; its death
    // tests' children inherit it.
    const char* privateDisplay = std::getenv("GLINTMAZE_PRIVATE_DISPLAY");
    const int display = owner && privateDisplay && std::string(privateDisplay) == "1"
                            ? glintmaze_test::StartPrivateDisplay()
                            : -1;
    const int rc = RUN_ALL_TESTS();
    allTestsRan = true;
    glintmaze_test::StopPrivateDisplay(display);
    if (owner) glintmaze_test::RemoveTree(dir);
    return rc;
}
