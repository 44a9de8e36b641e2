// WAV files written by the tests, and a sound device opened for a real window.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/runtime_state.h"
#include "platform/desktop/host/host_audio.h"
#include "platform/desktop/host/host_faults.h"
#include "platform/desktop/host/host_window.h"
#include "platform/desktop/sound_device.h"
#include "tests/support/test_support.h"

namespace corvane::testing_support {

inline void PutU16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void PutU32(std::string& s, std::uint32_t v) {
    PutU16(s, v & 0xFFFF);
    PutU16(s, v >> 16);
}

struct WaveLayout {
    std::uint16_t channels = 1;
    std::uint32_t rate = 22050;
    std::uint16_t bits = 16;
    std::uint32_t formatLength = 16;  // 18 adds two extra bytes to the format chunk
    int factLength = -1;              // -1: no "fact" chunk
    std::string extraChunk;           // a whole chunk put before the data ("LIST"...)
    std::int64_t dataLength = -1;     // -1: the real length
    const char* riff = "RIFF";
    const char* wave = "WAVE";
    const char* fmt = "fmt ";
};

// A WAV file as the loader reads it: header, format chunk, optional chunks, data.
inline std::string WaveBytes(const WaveLayout& w, const std::string& pcm) {
    std::string body;
    body += w.wave;
    body += w.fmt;
    PutU32(body, w.formatLength);
    PutU16(body, 1);
    PutU16(body, w.channels);
    PutU32(body, w.rate);
    const std::uint32_t align = w.channels * w.bits / 8;
    PutU32(body, w.rate * align);
    PutU16(body, align);
    PutU16(body, w.bits);
    if (w.formatLength > 16) body += std::string(w.formatLength - 16, '\0');
    if (w.factLength >= 0) {
        body += "fact";
        PutU32(body, static_cast<std::uint32_t>(w.factLength));
        body += std::string(static_cast<std::size_t>(w.factLength), '\x11');
    }
    body += w.extraChunk;
    body += "data";
    PutU32(body, w.dataLength >= 0 ? static_cast<std::uint32_t>(w.dataLength) : static_cast<std::uint32_t>(pcm.size()));
    body += pcm;
    std::string file = w.riff;
    PutU32(file, static_cast<std::uint32_t>(body.size()));
    return file + body;
}

// `frames` frames of 16-bit samples, every channel at `value`.
inline std::string ConstantPcm16(std::uint32_t frames, int channels, std::int16_t value) {
    std::string pcm;
    for (std::uint32_t i = 0; i < frames * static_cast<std::uint32_t>(channels); ++i)
        PutU16(pcm, static_cast<std::uint16_t>(value));
    return pcm;
}

// Bytes 0, 1, 2 ... (mod 251): any slip in the copy shows.
inline std::string CountingPcm(std::size_t bytes) {
    std::string pcm(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) pcm[i] = static_cast<char>(i % 251);
    return pcm;
}

inline std::string WriteWave(const std::string& name, const WaveLayout& w, const std::string& pcm) {
    const std::string path = glintmaze_test::TempDir() + name;
    glintmaze_test::WriteFile(path, WaveBytes(w, pcm));
    return path;
}

// A hidden window of our own, for the device's cooperative level.
inline host::WindowHandle MakeSoundTestWindow() {
    host::RegisterWindowClass("SoundTestWindow", host::DefWindowProc);
    return host::CreateWindow("SoundTestWindow", "sound", host::WindowStyle::Hidden, 0, 0, 64, 64, 0);
}

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        host::Faults() = host::HostFaults{};
        host::RefuseBufferControls() = false;
        window = MakeSoundTestWindow();
        ASSERT_NE(window, host::kNoWindow);
        ASSERT_EQ(device.Open(window), 1);
    }
    void TearDown() override {
        for (auto& slot : slots) slot.Release();
        device.Close();
        host::DestroyWindow(window);
        host::RefuseBufferControls() = false;
        host::Faults() = host::HostFaults{};
    }

    // The byte position copy `copy` of `slot` plays at.
    static std::uint32_t PlayPosition(const SoundSlot& slot, int copy) {
        std::uint32_t play = 0;
        slot.copies[copy]->GetCurrentPosition(&play, nullptr);
        return play;
    }

    host::WindowHandle window = host::kNoWindow;
    SoundDevice device;
    SoundSlot slots[4];
};

}  // namespace corvane::testing_support
