// A display opened on a fresh simulated console for every test, closed again
// (hardware restored) afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/handheld/console/console_sim.h"
#include "platform/handheld/console_display.h"
#include "platform/handheld/upper_memory.h"

namespace corvane::display_test {

using Page = std::vector<std::uint16_t>;
constexpr int W = 320;
constexpr int H = 240;

// A page read straight from simulated physical memory.
inline Page ReadPage(std::uint32_t physical) {
    Page page(W * H);
    std::memcpy(page.data(), console::PhysicalPointer(physical, W * H * 2), W * H * 2);
    return page;
}

inline void WritePage(std::uint32_t physical, const Page& page) {
    std::memcpy(console::PhysicalPointer(physical, W * H * 2), page.data(), W * H * 2);
}

class DisplayTest : public testing::Test {
protected:
    ConsoleDisplay& display = TheConsoleDisplay();

    void SetUp() override {
        CloseUpperMemory();
        console::Reset();
        console::SetAccessLogging(true);  // these tests read the access log
        // Headless and on scripted time, whatever the environment says.
        console::Config().window = false;
        console::Config().scriptedClock = true;
        testing::internal::CaptureStdout();
        opened = display.Open(0, W, H, 0);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(opened);
        console::ClearAccessLog();
    }
    void TearDown() override {
        testing::internal::CaptureStdout();
        RestoreConsoleHardware();
        testing::internal::GetCapturedStdout();
        display.SetAlphaMode(0);
    }

    // The back page as the blitter sees it (physical memory).
    Page Back() const { return ReadPage(UpperPhysicalAddress(display.backBuffer)); }

    bool opened = false;
};

// Pixels of a picture, compared with a readable first difference.
inline ::testing::AssertionResult SamePixels(const Page& expected, const Page& actual) {
    if (expected.size() != actual.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != actual[i]) {
            return ::testing::AssertionFailure() << "first difference at (" << i % W << ", " << i / W
                                                 << "): expected 0x" << std::hex << expected[i] << ", got 0x"
                                                 << actual[i];
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace corvane::display_test
