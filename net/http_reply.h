// What the download command learns from an HTTP reply as its bytes arrive: where the
// header ends and the body begins, the status code, and the body length the header
// promises.
//
// The header ends at its empty line, found with a count of line feeds that lives
// across reads: a line feed adds 1, a carriage return leaves the count as it is, any
// other byte sets it to 0; at 2 the header has ended and the next byte is the body's
// first. So lines may end in CR LF or in LF alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane {

class HttpReplyReader {
public:
    // Takes the next bytes of the reply. Answers the offset in them where the body
    // begins: `size` while the header lasts, 0 once it has ended before them.
    std::size_t Take(const char* data, std::size_t size);

    bool HeaderEnded() const { return headerEnded_; }
    // The code of the status line "HTTP/<version> <three digits> ..."; -1 while the
    // first line has not ended, or when it is no status line.
    int Status() const { return status_; }
    bool StatusIsSuccess() const { return status_ >= 200 && status_ <= 299; }
    // The largest Content-Length the header gave (fields that are no plain decimal
    // number are passed over); -1 when none did.
    std::int64_t ContentLength() const { return contentLength_; }
    // Body bytes taken so far.
    std::uint64_t BodyBytes() const { return bodyBytes_; }
    // The reply holds a document: its header ended, its status is 2xx, and at least as
    // many body bytes arrived as Content-Length says. Meaningful once the server has
    // closed the connection.
    bool Delivered() const;

private:
    void EndLine();

    // Only the start of a header line is kept: enough for the status line and for
    // Content-Length; the rest of a longer line is read past.
    static constexpr std::size_t kLineKept = 256;

    int lineFeeds_ = 0;
    bool headerEnded_ = false;
    bool firstLine_ = true;
    std::string line_;
    int status_ = -1;
    std::int64_t contentLength_ = -1;
    std::uint64_t bodyBytes_ = 0;
};

}  // namespace corvane
