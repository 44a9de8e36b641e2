/*
 * Builds packed files for file-reader tests: LZO streams from liblzo or written by hand, each
 * behind a 4-byte length, and containers of members with a trailing directory; Python runs outside
 * checks in python3.
 */
#include "tests/support/files_test_support.h"

#include <lzo/lzo1x.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/test_support.h"

namespace files_test {

namespace {

std::string LengthField(std::size_t n) {
    std::string s(4, '\0');
    // Little-endian, low byte first: 300 becomes 2C 01 00 00.
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
    return s;
}

// Through uint32_t a negative value keeps its two's-complement bytes, so -1 becomes FF FF FF FF.
std::string I32(std::int32_t v) { return LengthField(static_cast<std::uint32_t>(v)); }

}  // namespace

std::string Python(const std::string& script) {
    const std::string path = glintmaze_test::TempDir() + "check.py";
    glintmaze_test::WriteFile(path, script);
    int rc = 0;
    const std::string out = glintmaze_test::RunCommand("python3 '" + path + "'", &rc);
    std::remove(path.c_str());
    // A non-zero exit status prefixes the output, so a comparison with the expected text fails and
    // shows it.
    return rc == 0 ? out : "python failed: " + out;
}

std::string PackLzo1(const std::string& data) {
    if (lzo_init() != LZO_E_OK) throw std::runtime_error("lzo_init");
    // Work memory is rounded up to whole lzo_align_t units; the output buffer leaves room for
    // input that grows.
    std::vector<lzo_align_t> work((LZO1X_1_MEM_COMPRESS + sizeof(lzo_align_t) - 1) / sizeof(lzo_align_t));
    std::string out(data.size() + data.size() / 16 + 64 + 3, '\0');
    lzo_uint n = 0;
    lzo1x_1_compress(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                     reinterpret_cast<unsigned char*>(out.data()), &n, work.data());
    return LengthField(data.size()) + out.substr(0, n);
}

std::string PackLzo999(const std::string& data) {
    if (lzo_init() != LZO_E_OK) throw std::runtime_error("lzo_init");
    std::vector<lzo_align_t> work((LZO1X_999_MEM_COMPRESS + sizeof(lzo_align_t) - 1) / sizeof(lzo_align_t));
    std::string out(data.size() + data.size() / 16 + 64 + 3, '\0');
    lzo_uint n = 0;
    lzo1x_999_compress(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                       reinterpret_cast<unsigned char*>(out.data()), &n, work.data());
    return LengthField(data.size()) + out.substr(0, n);
}

std::string PackPlain(const std::string& data) {
    // One literal run: a first byte 17 + n for up to 238 bytes; else 0, a zero byte
    // per 255 and a final count; then the end marker 17 0 0.
    std::string stream;
    const std::size_t n = data.size();
    if (n > 0 && n <= 238) {
        stream += static_cast<char>(17 + n);
    } else if (n > 238) {
        stream += '\0';
        // For n = 300: one zero byte, zeros = 281 / 255 = 1, then count 300 - 18 - 255 = 27; n =
        // 239 gives no extra zeros and count 221; n = 0 writes only the end marker.
        const std::size_t zeros = (n - 19) / 255;
        stream.append(zeros, '\0');
        stream += static_cast<char>(n - 18 - 255 * zeros);
    }
    stream += data;
    stream += std::string("\x11\0\0", 3);
    return LengthField(n) + stream;
}

std::string BuildContainer(const std::vector<Member>& members, bool fromEnd, const std::string& prefix) {
    std::size_t dataSize = 0;
    // The directory ends with one zero byte; each entry is a length byte, the name and two 4-byte
    // fields.
    std::size_t dirSize = 1;
    for (const Member& m : members) {
        dataSize += m.stored.size();
        dirSize += 1 + m.name.size() + 8;
    }
    // The whole size is needed first because end-relative offsets subtract it; 7 covers sbX and
    // the directory offset. One 10-byte member named a, no prefix: 10 + 11 + 7 = 28, member offset
    // -28, directory offset -18.
    const std::int64_t fileSize = static_cast<std::int64_t>(prefix.size() + dataSize + dirSize + 7);
    std::string file = prefix;
    std::string directory;
    for (const Member& m : members) {
        const std::int64_t at = static_cast<std::int64_t>(file.size());
        file += m.stored;
        directory += static_cast<char>(m.name.size());
        directory += m.name;
        directory += I32(static_cast<std::int32_t>(fromEnd ? at - fileSize : at));
        directory += I32(static_cast<std::int32_t>(m.stored.size()));
    }
    directory += '\0';
    const std::int64_t dirAt = static_cast<std::int64_t>(file.size());
    file += directory;
    file += "sbX";
    file += I32(static_cast<std::int32_t>(fromEnd ? dirAt - fileSize : dirAt));
    return file;
}

}  // namespace files_test
