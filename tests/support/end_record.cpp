/*
 * Finds the error code in the last end record of ErrorLog.txt, and deletes that file between death
 * tests.
 */
#include "tests/support/end_record.h"

#include <cstdio>
#include <cstdlib>

#include "tests/support/test_support.h"

namespace glintmaze_test {

std::string ErrorLogPath() { return TempDir() + "ErrorLog.txt"; }

int EndRecordCode() {
    const std::string log = ReadFile(ErrorLogPath());
    const std::string head = "-End On Line\r\n";
    const auto at = log.rfind(head);
    if (at == std::string::npos) return -1;
    // atoi reads the digits after the header, giving 0 if there are none.
    return std::atoi(log.c_str() + at + head.size());
}

void ForgetEndRecords() { std::remove(ErrorLogPath().c_str()); }

}  // namespace glintmaze_test
