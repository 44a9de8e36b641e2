// Test main: each test process works in a fresh temporary folder of its own, so
// files the runtime writes there ("ErrorLog.txt", extracted members) never collide.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/runtime_start.h"
#include "tests/support/test_support.h"

// The project settings a test program starts the runtime with: the game's own.
const corvane::ProjectSettings corvane::kProjectSettings{320, 240, 0, 0, 60, 0, 1, "Glintmaze"};

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Death tests re-run the binary; the thread-safe style keeps fork-after-threads sound.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A death test's child process re-runs this main: it keeps its parent's folder, so
    // that what the child writes there can be read back by the parent.
    const char* inherited = std::getenv("GLINTMAZE_TEST_TMPDIR");
    const bool owner = !(inherited && *inherited);
    const std::string dir = owner ? glintmaze_test::MakeFreshTempDir() : std::string(inherited);
    setenv("TMPDIR", dir.c_str(), 1);
    setenv("GLINTMAZE_TEST_TMPDIR", dir.c_str(), 1);
    // Under the test harness every test process gets an X server of its own; its death
    // tests' children inherit it.
    const char* privateDisplay = std::getenv("GLINTMAZE_PRIVATE_DISPLAY");
    const int display = owner && privateDisplay && std::string(privateDisplay) == "1"
                            ? glintmaze_test::StartPrivateDisplay()
                            : -1;
    const int rc = RUN_ALL_TESTS();
    glintmaze_test::StopPrivateDisplay(display);
    if (owner) glintmaze_test::RemoveTree(dir);
    return rc;
}
