#include "net/http_download.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "core/convert.h"
#include "files/text_file_io.h"
#include "net/http_reply.h"
#include "net/socket_layer.h"

namespace corvane {

namespace {

std::atomic<int> inactivityLimitMs{30000};
// The whole call, however steadily the bytes come: long enough for tens of megabytes on
// an ordinary line, while the program (whose main thread waits) is not held for ever by
// a server that trickles a byte now and then.
std::atomic<int> timeLimitMs{300000};

constexpr int kRequestBufferSize = 4096;
constexpr int kReadBlockSize = 4095;

// The library is started once per download; it is ended only after a start.
class LayerUse {
public:
    LayerUse() : started_(nl::Init()) {}
    ~LayerUse() {
        if (socket_ != nl::kInvalid) nl::Close(socket_);
        if (started_) nl::Shutdown();
    }
    LayerUse(const LayerUse&) = delete;
    LayerUse& operator=(const LayerUse&) = delete;
    bool Started() const { return started_; }
    nl::Socket& Socket() { return socket_; }

private:
    bool started_;
    nl::Socket socket_ = nl::kInvalid;
};

}  // namespace

void SetDownloadInactivityLimit(int milliseconds) { inactivityLimitMs = milliseconds < 1 ? 1 : milliseconds; }
void SetDownloadTimeLimit(int milliseconds) { timeLimitMs = milliseconds < 1 ? 1 : milliseconds; }

double DownloadHttpFile(const RuntimeString& host, const RuntimeString& path, double port, const RuntimeString& file) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs.load());
    char request[kRequestBufferSize];
    const int requestLength =
        std::snprintf(request, sizeof request,
                      "GET %s HTTP/1.0\r\nHost:%s\r\nAccept: */*\r\nUser-Agent: Corvane game\r\n\r\n", path.CStr(),
                      host.CStr());
    if (requestLength < 0 || requestLength >= kRequestBufferSize) return 0;  // would not fit: nothing is sent

    LayerUse layer;
    if (!layer.Started() || !nl::SelectNetwork(nl::Network::IP)) return 0;
    nl::Address address;
    const auto tcpPort = static_cast<std::uint16_t>(static_cast<std::uint32_t>(WrapToInt32(port)) & 0xFFFF);
    if (!nl::GetAddrFromName(host.CStr(), address) || !nl::SetAddrPort(address, tcpPort)) return 0;
    nl::Socket& socket = layer.Socket();
    socket = nl::Open(0, nl::SocketType::Reliable);
    if (socket == nl::kInvalid) return 0;
    // Blocking for this socket alone: a running session's sockets stay as they are.
    nl::SetBlocking(socket, true);
    nl::SetReadTimeLimit(socket, inactivityLimitMs);
    if (!nl::Connect(socket, address)) return 0;

    // The body goes to a new file beside the one it replaces (on the handheld an
    // existing file whose name differs only in case), which the creation reports. Its
    // name is one RemoveStaleWriteBackFiles knows: left behind by a process that was
    // killed, it is removed like a stale write-back file. A file that cannot be made
    // does not stop the transfer: the body is read and dropped.
    FileReplacement part(file.CStr(), WriteNotice::Reported, kDownloadTempPrefix);

    if (nl::Write(socket, request, requestLength) != requestLength) return 0;

    char buffer[kReadBlockSize];
    HttpReplyReader reply;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return 0;  // past the time limit: the old file stays
        nl::SetReadTimeLimit(socket, static_cast<int>(std::min<long long>(inactivityLimitMs.load(), left)));
        const std::int32_t n = nl::Read(socket, buffer, kReadBlockSize);
        if (n == 0) continue;
        if (n < 0) break;
        const std::size_t bodyStart = reply.Take(buffer, static_cast<std::size_t>(n));
        // An error page, a redirection or anything else that is not 2xx is no document.
        if (reply.HeaderEnded() && !reply.StatusIsSuccess()) return 0;
        if (part.Opened() && bodyStart < static_cast<std::size_t>(n) &&
            !part.Write(buffer + bodyStart, static_cast<std::size_t>(n) - bodyStart))
            return 0;
    }
    // Only a server that closed after a 2xx header and the whole promised body has
    // delivered a document.
    if (nl::GetError() != nl::Error::MessageEnd || !reply.Delivered()) return 0;
    return !part.Opened() || part.Commit() ? 1 : 0;
}

}  // namespace corvane
