// What the object-file tests share: files in the test's own folder, the error log,
// and little-endian bytes assembled field by field from the file layout.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/test_support.h"

namespace objfile_test {

inline std::string Dir() { return glintmaze_test::TempDir(); }

// Folders on the way are made.
inline std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = Dir() + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    glintmaze_test::WriteFile(path, bytes);
    return path;
}

inline std::string ErrorLog() { return glintmaze_test::ReadFile(Dir() + "ErrorLog.txt"); }

// Bytes of a binary object file, field by field.
class Bytes {
public:
    Bytes& U8(std::uint8_t v) {
        s_.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
    Bytes& U64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& F32(float f) {
        std::uint32_t b;
        std::memcpy(&b, &f, 4);
        return U32(b);
    }
    // The magic as the layout gives it (17 B3 C6 00) and the version's bit pattern.
    Bytes& Header(std::int32_t frames, std::int32_t colours, std::int32_t pairs) {
        U8(0x17).U8(0xB3).U8(0xC6).U8(0x00);
        U64(0x3FF051EB851EB852ull);
        return I32(frames).I32(colours).I32(pairs);
    }
    Bytes& Frame(std::int32_t vertices, const float offset[3], const float scale[3]) {
        I32(vertices);
        for (int k = 0; k < 3; ++k) F32(offset[k]);
        for (int k = 0; k < 3; ++k) F32(scale[k]);
        return *this;
    }
    Bytes& Vertex(std::uint8_t qx, std::uint8_t qy, std::uint8_t qz, std::uint8_t normal, std::uint8_t colour) {
        return U8(qx).U8(qy).U8(qz).U8(normal).U8(colour);
    }
    const std::string& str() const { return s_; }
    std::size_t size() const { return s_.size(); }

private:
    std::string s_;
};

}  // namespace objfile_test
