// The eight file channels of both programs over the program's file layer. Where the
// programs differ (how a number becomes an integer field, which counts read nothing,
// the flush after a close) the file layer says (platform/host_file.h,
// platform/host_system.h).
#include "files/file_channels.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/convert.h"
#include "core/runtime_error.h"
#include "core/string_operators.h"
#include "platform/host_file.h"
#include "platform/host_system.h"

namespace corvane {

FileChannel fileChannels[kFileChannelCount];

namespace {

constexpr std::uint32_t kLineMax = 1024;
constexpr std::uint32_t kLineChunk = 64;

// Channels written since their open: a failed close loses data there.
bool channelWritten[kFileChannelCount] = {};

// Tested on the double before truncation, so 7.9 is channel 7 and -0.5 is an error.
int ChannelNumber(double channel) {
    if (!(channel >= 0.0 && channel < kFileChannelCount)) RaiseRuntimeError(RuntimeError::BadArgument);
    return TruncToInt32(channel);
}

FileChannel& ChannelAt(double channel) { return fileChannels[ChannelNumber(channel)]; }

void ReadField(double channel, void* dst, std::uint32_t count) {
    if (!ChannelAt(channel).Read(dst, count)) RaiseRuntimeError(RuntimeError::FileAccess);
}

// Writes all bytes or ends the program; size and position stay as they are.
void WriteField(double channel, const void* src, std::uint32_t count) {
    const int n = ChannelNumber(channel);
    FileChannel& ch = fileChannels[n];
    if (ch.handle == host::kNoFile) RaiseRuntimeError(RuntimeError::FileAccess);
    channelWritten[n] = true;
    std::uint32_t written = 0;
    if (!host::WriteFile(ch.handle, src, count, &written) || written != count)
        RaiseRuntimeError(RuntimeError::FileAccess);
}

std::uint64_t LoadLittleEndian(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

void StoreLittleEndian(std::uint8_t* p, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

double ReadUnsigned(double channel, int bytes) {
    std::uint8_t b[4];
    ReadField(channel, b, static_cast<std::uint32_t>(bytes));
    return static_cast<double>(LoadLittleEndian(b, bytes));
}

// The low bits of the number as the file layer makes it an integer.
void WriteUnsigned(double channel, double value, int bytes) {
    std::uint8_t b[4];
    StoreLittleEndian(b, host::ChannelFieldBits(value), bytes);
    WriteField(channel, b, static_cast<std::uint32_t>(bytes));
}

// Closes the channel's file; false when data written to it may not have reached it
// (its close failed).
bool CloseNumbered(int n) {
    FileChannel& ch = fileChannels[n];
    bool ok = true;
    if (ch.handle != host::kNoFile) ok = host::CloseFile(ch.handle) || !channelWritten[n];
    ch.handle = host::kNoFile;
    ch.size = 0;
    ch.position = 0;
    channelWritten[n] = false;
    return ok;
}

}  // namespace

double OpenChannel(double channel, const RuntimeString& fileName, double readOnly) {
    const int n = ChannelNumber(channel);
    FileChannel& ch = fileChannels[n];
    if (!CloseNumbered(n)) RaiseRuntimeError(RuntimeError::FileAccess);
    if (readOnly == 0.0) {
        host::DeleteFile(fileName.CStr());
        ch.Create(fileName.CStr());
    } else {
        ch.OpenForReading(fileName.CStr());
    }
    return ch.handle != host::kNoFile ? 1.0 : 0.0;
}

void CloseChannel(double channel) {
    const bool ok = CloseNumbered(ChannelNumber(channel));
    host::FlushFileSystem();
    if (!ok) RaiseRuntimeError(RuntimeError::FileAccess);
}

double IsChannelAtEnd(double channel) {
    const FileChannel& ch = ChannelAt(channel);
    return ch.position >= ch.size ? 1.0 : 0.0;
}

double ReadChannelByte(double channel) { return ReadUnsigned(channel, 1); }
double ReadChannelWord(double channel) { return ReadUnsigned(channel, 2); }
double ReadChannelLong(double channel) { return ReadUnsigned(channel, 4); }

double ReadChannelDouble(double channel) {
    std::uint8_t b[8];
    ReadField(channel, b, 8);
    const std::uint64_t bits = LoadLittleEndian(b, 8);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

RuntimeString ReadChannelBytes(double channel, double count) {
    if (host::ChannelCountReadsNothing(count)) return RuntimeString();
    FileChannel& ch = ChannelAt(channel);
    const auto wanted = static_cast<std::uint32_t>(SaturateToInt32(count));
    ch.position += wanted;
    if (ch.handle == host::kNoFile) RaiseRuntimeError(RuntimeError::FileAccess);
    // Read in bounded chunks: a huge count must not reserve memory the file cannot fill.
    std::vector<char> bytes;
    std::uint32_t total = 0;
    while (total < wanted) {
        const std::uint32_t chunk = std::min<std::uint32_t>(wanted - total, 1u << 16);
        bytes.resize(total + chunk);
        std::uint32_t got = 0;
        if (!host::ReadFile(ch.handle, bytes.data() + total, chunk, &got) || got != chunk)
            RaiseRuntimeError(RuntimeError::FileAccess);
        total += got;
    }
    bytes.push_back('\0');
    return RuntimeString(bytes.data());
}

RuntimeString ReadChannelLine(double channel) {
    FileChannel& ch = ChannelAt(channel);
    // Room for a whole 1024-byte line and the zero byte that ends it.
    char line[kLineMax + 1] = {};
    if (ch.handle == host::kNoFile) RaiseRuntimeError(RuntimeError::FileAccess);
    std::uint32_t have = 0;
    while (have < kLineMax) {
        const std::uint32_t ask = std::min(kLineChunk, kLineMax - have);
        std::uint32_t got = 0;
        const bool ok = host::ReadFile(ch.handle, line + have, ask, &got);
        ch.position += got;
        if (!ok || (got == 0 && have == 0)) RaiseRuntimeError(RuntimeError::FileAccess);
        for (std::uint32_t i = have; i < have + got; ++i) {
            if (line[i] != '\n') continue;
            // Give back what was read past the line feed, so the next read starts there.
            const std::uint32_t ahead = have + got - (i + 1);
            if (ahead > 0) {
                if (host::SeekFile(ch.handle, -static_cast<std::int64_t>(ahead), host::FileOrigin::Current) < 0)
                    RaiseRuntimeError(RuntimeError::FileAccess);
                ch.position -= ahead;
            }
            line[i] = '\0';
            if (i > 0 && line[i - 1] == '\r') line[i - 1] = '\0';
            return RuntimeString(line);
        }
        have += got;
        if (got < ask) break;  // the file has ended
    }
    line[have] = '\0';
    return RuntimeString(line);
}

void WriteChannelByte(double channel, double value) { WriteUnsigned(channel, value, 1); }
void WriteChannelWord(double channel, double value) { WriteUnsigned(channel, value, 2); }
void WriteChannelLong(double channel, double value) { WriteUnsigned(channel, value, 4); }

void WriteChannelDouble(double channel, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::uint8_t b[8];
    StoreLittleEndian(b, bits, 8);
    WriteField(channel, b, 8);
}

void WriteChannelBytes(double channel, const RuntimeString& text) { WriteField(channel, text.CStr(), text.Length()); }

void WriteChannelLine(double channel, const RuntimeString& text) {
    std::string bytes(text.CStr(), text.Length());
    bytes += "\r\n";
    WriteField(channel, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

void CloseAllFileChannels() {
    for (int i = kFileChannelCount - 1; i >= 0; --i) CloseNumbered(i);
}

}  // namespace corvane
