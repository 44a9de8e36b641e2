// Helpers of the files tests: Python checks and packed resource containers built on the spot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace files_test {

// Runs a Python 3 script; answers its standard output.
std::string Python(const std::string& script);

// One member of a container: its directory name and its stored bytes (u32 length
// and LZO1X stream).
struct Member {
    std::string name;
    std::string stored;
};

// u32 length + LZO1X-1 stream of `data`, made by liblzo2 itself.
std::string PackLzo1(const std::string& data);
// The same with liblzo2's slow, best compressor LZO1X-999.
std::string PackLzo999(const std::string& data);
// u32 length + an LZO1X stream of one uncompressed literal run, built by hand.
std::string PackPlain(const std::string& data);

// A container: `prefix`, the members' data, the directory and the trailer. With
// fromEnd the directory offset and every member offset count from the file's end.
std::string BuildContainer(const std::vector<Member>& members, bool fromEnd, const std::string& prefix = "HDR!");

}  // namespace files_test
