#include "net/http_download.h"

#include <atomic>
#include <cstdio>

#include "core/convert.h"
#include "files/text_file_io.h"
#include "net/socket_layer.h"

namespace corvane {

namespace {

std::atomic<int> inactivityLimitMs{30000};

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

double DownloadHttpFile(const RuntimeString& host, const RuntimeString& path, double port, const RuntimeString& file) {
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
    // existing file whose name differs only in case), which the creation reports.
    if (file.Length() == 0) return 0;
    FileReplacement part(file.CStr(), WriteNotice::Reported);
    if (!part.Opened()) return 0;

    if (nl::Write(socket, request, requestLength) != requestLength) return 0;

    char buffer[kReadBlockSize];
    int lineFeeds = 0;
    bool headerEnded = false;
    for (;;) {
        const std::int32_t n = nl::Read(socket, buffer, kReadBlockSize);
        if (n == 0) continue;
        if (n < 0) break;
        std::int32_t bodyStart = 0;
        if (!headerEnded) {
            bodyStart = n;
            for (std::int32_t i = 0; i < n; ++i) {
                if (buffer[i] == '\n') {
                    if (++lineFeeds == 2) {
                        headerEnded = true;
                        bodyStart = i + 1;
                        break;
                    }
                } else if (buffer[i] != '\r') {
                    lineFeeds = 0;
                }
            }
        }
        if (bodyStart < n && !part.Write(buffer + bodyStart, static_cast<std::size_t>(n - bodyStart))) return 0;
    }
    // Only a server that closed after a whole header has delivered a document.
    if (nl::GetError() != nl::Error::MessageEnd || !headerEnded) return 0;
    return part.Commit() ? 1 : 0;
}

}  // namespace corvane
