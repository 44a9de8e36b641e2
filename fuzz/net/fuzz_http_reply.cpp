// Input: an HTTP reply (status line, header fields, body), served as it stands by a
// server on 127.0.0.1 that reads the request, sends the input and closes. The download
// must answer 1 exactly for a complete 2xx reply, and then hold the body (everything
// after the header's empty line) byte for byte; otherwise answer 0 with the old file
// as it was. No temporary file may stay behind. The reply is also read in pieces of
// every size from 1 to 7 bytes, which must not change what is learnt from it.
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "net/http_download.h"
#include "net/http_reply.h"

namespace {

using corvane::HttpReplyReader;

struct Server {
    int listener = -1;
    int port = 0;
    std::mutex lock;
    std::string reply;  // what the next connection gets
};

void Serve(Server* server) {
    for (;;) {
        const int fd = ::accept(server->listener, nullptr, nullptr);
        if (fd < 0) continue;
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        std::string reply;
        {
            std::lock_guard<std::mutex> guard(server->lock);
            reply = server->reply;
        }
        for (std::size_t at = 0; at < reply.size();) {
            const ssize_t n = ::send(fd, reply.data() + at, reply.size() - at, MSG_NOSIGNAL);
            if (n <= 0) break;  // the download stopped reading: an error status
            at += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
}

Server& Setup() {
    static Server* server = [] {
        auto* s = new Server;
        s->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (::bind(s->listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s->listener, 16) != 0 ||
            ::getsockname(s->listener, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            std::abort();
        s->port = ntohs(a.sin_port);
        std::thread(Serve, s).detach();
        // A fault must not hang the run: a stalled transfer gives up soon.
        corvane::SetDownloadInactivityLimit(2000);
        return s;
    }();
    return *server;
}

// Never freed: the exit handler that removes the folder still needs its name.
const std::string& WorkDir() {
    static const std::string* dir = [] {
        char pattern[] = "/tmp/glintmaze-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        auto* name = new std::string(std::string(pattern) + "/");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(WorkDir(), ec);
        });
        return name;
    }();
    return *dir;
}

std::string ReadWhole(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

void WriteWhole(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
    std::fclose(f);
}

int EntriesIn(const std::string& dir) {
    int count = 0;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.' || (e->d_name[1] != '\0' && (e->d_name[1] != '.' || e->d_name[2] != '\0'))) ++count;
        ::closedir(d);
    }
    return count;
}

// Where the body begins, found on the whole reply at once: after the second of two
// line feeds with only carriage returns between them; npos when the header never ends.
std::size_t BodyStart(const std::string& reply) {
    int lineFeeds = 0;
    for (std::size_t i = 0; i < reply.size(); ++i) {
        if (reply[i] == '\n') {
            if (++lineFeeds == 2) return i + 1;
        } else if (reply[i] != '\r') {
            lineFeeds = 0;
        }
    }
    return std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const std::size_t bodyStart = BodyStart(reply);
    const std::string body = bodyStart == std::string::npos ? std::string() : reply.substr(bodyStart);

    HttpReplyReader whole;
    const std::size_t wholeStart = whole.Take(reply.data(), reply.size());
    if (whole.HeaderEnded() != (bodyStart != std::string::npos)) std::abort();
    if (reply.substr(wholeStart) != body || whole.BodyBytes() != body.size()) std::abort();
    for (std::size_t step = 1; step <= 7; ++step) {
        HttpReplyReader pieces;
        std::string got;
        for (std::size_t at = 0; at < reply.size(); at += step) {
            const std::size_t n = std::min(step, reply.size() - at);
            const std::size_t start = pieces.Take(reply.data() + at, n);
            got.append(reply.data() + at + start, n - start);
        }
        if (got != body || pieces.Status() != whole.Status() || pieces.ContentLength() != whole.ContentLength() ||
            pieces.Delivered() != whole.Delivered())
            std::abort();
    }

    Server& server = Setup();
    {
        std::lock_guard<std::mutex> guard(server.lock);
        server.reply = reply;
    }
    const std::string target = WorkDir() + "target.bin";
    const std::string old = "old contents";
    WriteWhole(target, old);
    const double result = corvane::DownloadHttpFile("127.0.0.1", "/", server.port, target.c_str());
    const std::string stored = ReadWhole(target);
    if (result != (whole.Delivered() ? 1.0 : 0.0)) std::abort();
    if (stored != (result == 1 ? body : old)) std::abort();
    if (EntriesIn(WorkDir()) != 1) std::abort();
    return 0;
}
