// The end record a debug run writes to ErrorLog.txt when the runtime stops the program
// with an error, and a death-test check built on it.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "core/runtime_state.h"

namespace glintmaze_test {

// ErrorLog.txt in the test's own temporary folder.
std::string ErrorLogPath();
// The error code of the last end record in ErrorLog.txt, or -1 when there is none.
int EndRecordCode();
// Before a death test: removes the end records of earlier ones.
void ForgetEndRecords();

}  // namespace glintmaze_test

// Runs `statement` in a child with the end record on; it must end the program with `code`.
#define EXPECT_ENDS_WITH_ERROR(statement, code)                     \
    do {                                                            \
        glintmaze_test::ForgetEndRecords();                         \
        EXPECT_EXIT(                                                \
            {                                                       \
                corvane::runtime.debugRun = 1;                      \
                statement;                                          \
            },                                                      \
            testing::ExitedWithCode(0), "");                        \
        EXPECT_EQ(glintmaze_test::EndRecordCode(), code) << #statement; \
    } while (0)
