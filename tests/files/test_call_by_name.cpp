/*
 * Checks that CALLBYNAME finds a name in the table set by SetCallByNameTable, calls the first
 * exact match and returns 1, and otherwise returns 0, writing a failure line to the debug text log
 * only while a debugger is faked. The fixture clears the call record and the log first, and
 * afterwards resets the table and the host faults.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/runtime_string.h"
#include "files/call_by_name.h"
#include "platform/desktop/host/host_faults.h"
#include "platform/desktop/host/host_system.h"

using namespace corvane;

namespace {

// Each test function appends its name here, so the order and count of calls can be checked.
std::string calls;

void Start() { calls += "Start;"; }
void StartAgain() { calls += "StartAgain;"; }
void Level2() { calls += "Level2;"; }
void Hidden() { calls += "Hidden;"; }

// The second Start must never run, and Hidden lies past the null end entry.
const CallByNameEntry kTable[] = {
    {&Start, "Start"},
    {&Level2, "Level2"},
    {&StartAgain, "Start"},
    {nullptr, nullptr},
    {&Hidden, "Hidden"},  // past the end entry: never searched
};

class CallByName : public testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        host::DebugTextLog().clear();
        host::Faults().fakeDebugger = true;
    }
    void TearDown() override {
        SetCallByNameTable(nullptr);
        host::Faults() = host::HostFaults{};
    }
};

}  // namespace

TEST_F(CallByName, WithTheGamesEmptyTableEveryCallFailsAndTellsTheDebugger) {
    EXPECT_EQ(CALLBYNAME("Start"), 0.0);
    EXPECT_EQ(CALLBYNAME(""), 0.0);
    EXPECT_EQ(host::DebugTextLog(), "TXCALLBYNAME \"Start\" *** failed ***\nTXCALLBYNAME \"\" *** failed ***\n");

    // Without a debugger the text goes nowhere.
    host::Faults().fakeDebugger = false;
    host::DebugTextLog().clear();
    EXPECT_EQ(CALLBYNAME("Start"), 0.0);
    EXPECT_EQ(host::DebugTextLog(), "");
}

TEST_F(CallByName, TheFirstEntryOfTheExactNameIsCalled) {
    SetCallByNameTable(kTable);
    EXPECT_EQ(CALLBYNAME("Start"), 1.0);
    EXPECT_EQ(CALLBYNAME("Level2"), 1.0);
    EXPECT_EQ(calls, "Start;Level2;");
    EXPECT_EQ(host::DebugTextLog(), "");

    // Matching is exact and case-sensitive, so each of these fails.
    for (const char* name : {"start", "START", "Level", "Level22", "Hidden", ""}) {
        host::DebugTextLog().clear();
        EXPECT_EQ(CALLBYNAME(name), 0.0) << name;
        EXPECT_EQ(host::DebugTextLog(), "TXCALLBYNAME \"" + std::string(name) + "\" *** failed ***\n");
    }
    EXPECT_EQ(calls, "Start;Level2;");
}
