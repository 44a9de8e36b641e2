// The container codec: a block of bytes to a stored block and back.
//
// Mode 1 stores a u32 length and an LZO1X stream (the form of every member of a
// packed resource container). Any other mode is the codec's own LZ77 format: groups
// of a flag byte (bit 7 first, set = reference) and up to 8 items, a literal byte or
// a two-byte reference into the last 2047 output bytes; a reference byte of 0 ends it.
#pragma once

#include <cstdint>

namespace corvane {

class LzCodec {
public:
    LzCodec() = default;
    ~LzCodec();
    LzCodec(const LzCodec&) = delete;
    LzCodec& operator=(const LzCodec&) = delete;

    // Releases the output; output length and ring position := 0.
    void ClearOutput();
    // Appends to the output and to the ring.
    void AppendByte(std::uint8_t value);
    // Makes `position` the newest entry of the chain of (a & 63, b & 63).
    void InsertChain(std::uint8_t a, std::uint8_t b, std::int32_t position);
    // Answers the number of stored bytes, left in `output`.
    std::int32_t Compress(const std::uint8_t* data, std::int32_t length);
    // Answers the number of bytes produced, left in `output`; 0 when the stream is
    // damaged (then `decodeFailed` is set and `output` keeps what was decoded).
    std::uint32_t Decompress(const std::uint8_t* data, std::int32_t storedSize);

    // For each pair (first byte & 63, second byte & 63) the 16 newest input
    // positions where it starts, newest first; -1 = empty. Own-mode compression only.
    std::int32_t chainHeads[64][64][16] = {};
    std::uint8_t* output = nullptr;
    std::int32_t outputLength = 0;
    std::uint8_t ring[2048] = {};
    std::int16_t ringPosition = 0;
    std::int32_t mode = 0;
    // Set by Decompress when the stream was damaged, so a zero-length result can be
    // told from a failure.
    std::uint8_t decodeFailed = 0;

private:
    // Bytes allocated for `output`; grows geometrically, so appending is linear.
    std::int32_t outputCapacity = 0;

    // Makes room for `bytes` bytes of output, keeping what is there.
    void ReserveOutput(std::int64_t bytes);
    // The ring and its position as appending every output byte would leave them.
    void SyncRingWithOutput();
    // The chain heads as own-mode compression of these n bytes leaves them.
    void FillChainHeads(const std::uint8_t* data, std::int32_t n);

    std::int32_t CompressLzo(const std::uint8_t* data, std::int32_t length);
    std::uint32_t DecompressLzo(const std::uint8_t* data, std::int32_t storedSize);
    std::int32_t CompressOwn(const std::uint8_t* data, std::int32_t length);
    std::uint32_t DecompressOwn(const std::uint8_t* data, std::int32_t storedSize);
};

}  // namespace corvane
