/*
 * Reads an HTTP reply incrementally as bytes arrive. Take splits the header into lines and hands
 * each one to EndLine. The first line yields the status through ParseStatusLine, and later lines
 * may raise the promised Content-Length through ParseContentLength. Bytes after the empty line are
 * counted as body, and Delivered compares that count with the promise.
 */
#include "net/http_reply.h"

#include <cctype>
#include <limits>

namespace corvane {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// "HTTP/<version> <three digits>" followed by the end of the line or a blank.
int ParseStatusLine(const std::string& line) {
    // "HTTP/1.1 404 Not Found" gives 404. "HTTP/1.1 2000" gives -1, because the character after
    // the three digits is not a blank.
    if (line.compare(0, 5, "HTTP/") != 0) return -1;
    std::size_t at = line.find(' ', 5);
    if (at == std::string::npos) return -1;
    while (at < line.size() && line[at] == ' ') ++at;
    // Fewer than three characters after the spaces means there is no code.
    if (line.size() - at < 3) return -1;
    int code = 0;
    for (std::size_t i = at; i < at + 3; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(line[i]))) return -1;
        code = code * 10 + (line[i] - '0');
    }
    if (at + 3 < line.size() && !IsBlank(line[at + 3])) return -1;
    return code;
}

// The value of a "Content-Length:" field (name in any case), -1 when the line is no
// such field or its value is no plain decimal number. Values past the int64 range
// count as the largest: more than can ever arrive.
std::int64_t ParseContentLength(const std::string& line) {
    static constexpr char kName[] = "content-length";
    constexpr std::size_t kNameLength = sizeof kName - 1;
    // There must be at least one character after the name for a colon.
    if (line.size() <= kNameLength) return -1;
    for (std::size_t i = 0; i < kNameLength; ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != kName[i]) return -1;
    std::size_t at = kNameLength;
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at >= line.size() || line[at] != ':') return -1;
    ++at;
    while (at < line.size() && IsBlank(line[at])) ++at;
    const std::size_t digits = at;
    std::int64_t value = 0;
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) {
        const int d = line[at] - '0';
        // Saturates instead of overflowing: once another digit would pass the int64 maximum, the
        // value stays at the maximum.
        value = value > (kMax - d) / 10 ? kMax : value * 10 + d;
        ++at;
    }
    if (at == digits) return -1;
    while (at < line.size() && IsBlank(line[at])) ++at;
    // Only blanks may follow the digits: "Content-Length : 42 " gives 42, while "Content-Length:
    // 12abc" gives -1.
    return at == line.size() ? value : -1;
}

}  // namespace

// Trailing CRs are stripped, so lines ending in CR LF and in LF alone parse the same way. line_
// holds at most kLineKept characters of the line.
void HttpReplyReader::EndLine() {
    while (!line_.empty() && line_.back() == '\r') line_.pop_back();
    if (firstLine_) {
        status_ = ParseStatusLine(line_);
        firstLine_ = false;
    } else {
        const std::int64_t length = ParseContentLength(line_);
        // Only a larger value replaces the stored one, so -1 from lines that are not
        // Content-Length never lowers it.
        if (length > contentLength_) contentLength_ = length;
    }
    line_.clear();
}

std::size_t HttpReplyReader::Take(const char* data, std::size_t size) {
    std::size_t bodyStart = 0;
    if (!headerEnded_) {
        bodyStart = size;
        // In "...\r\n\r\nAB" the second LF, at index i, ends the header and the body starts at i +
        // 1. The empty line also passes through EndLine, which finds nothing in it.
        for (std::size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (c == '\n') {
                EndLine();
                if (++lineFeeds_ == 2) {
                    headerEnded_ = true;
                    bodyStart = i + 1;
                    break;
                }
                continue;
            }
            if (c != '\r') lineFeeds_ = 0;
            if (line_.size() < kLineKept) line_ += c;
        }
    }
    // Once the header has ended, every byte of later calls counts as body.
    bodyBytes_ += size - bodyStart;
    return bodyStart;
}

bool HttpReplyReader::Delivered() const {
    if (!headerEnded_ || !StatusIsSuccess()) return false;
    // With no Content-Length, any amount of body, even none, counts as delivered.
    return contentLength_ < 0 || bodyBytes_ >= static_cast<std::uint64_t>(contentLength_);
}

}  // namespace corvane
