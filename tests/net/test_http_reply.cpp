// What the download reads from a reply's header: status, promised length, where the
// body begins, whatever the reads' boundaries.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "net/http_reply.h"

namespace {

using corvane::HttpReplyReader;

// Each row pairs a header with the status and promised length the reader should report. A value of
// -1 means the status line was rejected or no usable length was found.
struct Reply {
    std::string header;  // up to and with the empty line
    int status;
    long long contentLength;
};

// The rows pin down the parsing rules. The status needs upper-case "HTTP", extra spaces are
// allowed, and it must be exactly three digits. The length name matches in any case and may have
// spaces around the colon. A value like "1x" or an empty value counts as no length. Of the lengths
// 5, 9 and 6 the reader keeps 9, and a length too large for 64 bits becomes INT64_MAX.
const Reply kReplies[] = {
    {"HTTP/1.0 200 OK\r\n\r\n", 200, -1},
    {"HTTP/1.1 204\r\n\r\n", 204, -1},
    {"HTTP/1.1 404 Not Found\nContent-Length: 12\n\n", 404, 12},
    {"HTTP/1.0  301 Moved\r\nLocation: /x\r\n\r\n", 301, -1},
    {"HTTP/1.0 2000 OK\r\n\r\n", -1, -1},
    {"HTTP/1.0 20\r\n\r\n", -1, -1},
    {"HTTP/1.0 2x0 OK\r\n\r\n", -1, -1},
    {"http/1.0 200 OK\r\n\r\n", -1, -1},
    {"HTTP/1.0\r\n\r\n", -1, -1},
    {"\r\n\r\n", -1, -1},
    {"HTTP/1.0 200 OK\r\ncontent-LENGTH:7\r\n\r\n", 200, 7},
    {"HTTP/1.0 200 OK\r\nContent-Length : 8 \r\n\r\n", 200, 8},
    {"HTTP/1.0 200 OK\r\nContent-Length: 1x\r\nContent-Length:\r\n\r\n", 200, -1},
    {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\nContent-Length: 9\r\nContent-Length: 6\r\n\r\n", 200, 9},
    {"HTTP/1.0 200 OK\r\nX-Content-Length: 5\r\n\r\n", 200, -1},
    {"HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", 200, INT64_MAX},
    {"HTTP/1.0 200 OK\r\nX-Long: " + std::string(5000, 'l') + "\r\nContent-Length: 3\r\n\r\n", 200, 3},
    // Carriage returns alone do not end a line; between the two line feeds they count
    // for nothing.
    {"HTTP/1.0 200 OK\r\r\n\r\r\n", 200, -1},
};

// Pieces of 1, 2, 3 and 4095 bytes make the blank line fall across every possible read boundary.
// The body holds its own blank line, so only the first one may end the header.
TEST(HttpReplyReader, StatusLengthAndBodyStartInEveryReadSize) {
    const std::string body = "body\r\n\r\nafter";
    for (const Reply& r : kReplies) {
        const std::string whole = r.header + body;
        for (std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4095}}) {
            HttpReplyReader reader;
            std::string got;
            for (std::size_t at = 0; at < whole.size(); at += step) {
                const std::string piece = whole.substr(at, step);
                // Take returns the offset in this piece where body bytes begin. A piece lying
                // wholly inside the header must yield its full length, so the substr below adds
                // nothing.
                const std::size_t start = reader.Take(piece.data(), piece.size());
                got += piece.substr(start);
            }
            SCOPED_TRACE(r.header.substr(0, 60) + " in reads of " + std::to_string(step));
            EXPECT_TRUE(reader.HeaderEnded());
            EXPECT_EQ(reader.Status(), r.status);
            EXPECT_EQ(reader.ContentLength(), r.contentLength);
            EXPECT_EQ(got, body);
            // BodyBytes counts only bytes after the header: 13 for this body.
            EXPECT_EQ(reader.BodyBytes(), body.size());
        }
    }
}

// Delivered needs a 2xx status and a finished header. If a length was promised, at least that many
// body bytes must have arrived, so "abcd" against 3 passes but "ab" fails. Without a length, any
// body, even an empty one, passes.
TEST(HttpReplyReader, DeliveredOnlyWithASuccessStatusAndTheWholePromisedBody) {
    struct Case {
        std::string reply;
        bool delivered;
    };
    const Case cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\nanything", true},
        {"HTTP/1.0 299 Odd\r\n\r\n", true},
        {"HTTP/1.0 199 Odd\r\n\r\nx", false},
        {"HTTP/1.0 300 Multiple\r\n\r\nx", false},
        {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabc", true},
        {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabcd", true},
        {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nab", false},
        {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", true},
        {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n", false},  // the header never ended
        {"garbage\r\n\r\nbody", false},
    };
    for (const Case& c : cases) {
        HttpReplyReader reader;
        reader.Take(c.reply.data(), c.reply.size());
        EXPECT_EQ(reader.Delivered(), c.delivered) << c.reply;
    }
}

}  // namespace
