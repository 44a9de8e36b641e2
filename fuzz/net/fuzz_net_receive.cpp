// Input: the first byte picks the side that receives, the rest is the byte stream
// that arrives: as a run of packets (a big-endian u16 length before each, framed here)
// or, when bit 1 of the first byte is set, as raw bytes that must pass the framing.
//  - even first byte: a client connection of a host, served by the session passes;
//  - odd first byte: the program's own connection, whose answers, ids and texts the
//    passes hand to the local players.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/net_session.h"
#include "net/net_session_thread.h"
#include "net/socket_layer.h"
#include "program/runtime_start.h"

namespace {

using namespace corvane;

struct Sides {
    NetSession* host = nullptr;
    SessionThreadState hostState;
    NetSession* client = nullptr;
    SessionThreadState clientState;
};

// A host listening on loopback and connected to itself, as HostSession leaves it.
Sides& Setup() {
    static Sides* sides = [] {
        auto* s = new Sides;
        nl::Init();
        s->host = CreateNetSession();
        s->host->stopRequested = 0;
        s->host->listenSocket = nl::Open(0, nl::SocketType::ReliablePackets);
        nl::Listen(s->host->listenSocket);
        nl::Address address;
        nl::GetLocalAddr(s->host->listenSocket, address);
        s->host->connection = nl::Open(0, nl::SocketType::ReliablePackets);
        nl::Connect(s->host->connection, address);
        s->hostState.group = nl::GroupCreate();
        for (int i = 0; i < 5; ++i) RunSessionPass(*s->host, s->hostState);
        s->client = CreateNetSession();
        s->client->stopRequested = 0;
        s->clientState.group = nl::GroupCreate();
        return s;
    }();
    return *sides;
}

void Drain(int fd) {
    char buf[65536];
    while (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
}

std::string Stream(const std::uint8_t* data, std::size_t size, bool raw) {
    if (raw) return std::string(reinterpret_cast<const char*>(data), size);
    std::string out;
    std::size_t at = 0;
    while (at + 2 <= size) {
        std::size_t length = (std::size_t{data[at]} << 8) | data[at + 1];
        at += 2;
        if (length > size - at) length = size - at;
        out += "NL";
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(length & 0xFF);
        out.append(reinterpret_cast<const char*>(data + at), length);
        at += length;
    }
    return out;
}

// Players of the receiving program in every state an arriving message can meet.
void AddLocalPlayers(NetSession& s) {
    const std::int32_t ids[] = {kPlayerIdWaiting, 101, kPlayerIdNew, kPlayerIdGivenUp, 102};
    for (std::int32_t id : ids) {
        NetPlayer* p = CreateNetPlayer("local", id == 102 ? 1 : 0);
        p->id = id;
        AppendPlayer(s.localPlayers, p);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 60000) return 0;
    Sides& sides = Setup();
    const bool ownConnection = data[0] & 1;
    const std::string bytes = Stream(data + 1, size - 1, (data[0] & 2) != 0);

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    const nl::Socket socket = nl::Adopt(fds[0]);
    NetSession& s = ownConnection ? *sides.client : *sides.host;
    SessionThreadState& state = ownConnection ? sides.clientState : sides.hostState;
    if (ownConnection) {
        s.connection = socket;
        AddLocalPlayers(s);
    } else {
        nl::GroupAddSocket(state.group, socket);
    }
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::send(fds[1], bytes.data() + at, bytes.size() - at, MSG_DONTWAIT);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
    }
    ::shutdown(fds[1], SHUT_WR);
    // A pass reads one packet per client: enough passes for every packet, and one to
    // see the end of the stream.
    const std::size_t passes = bytes.size() / 4 + 3;
    for (std::size_t i = 0; i < passes; ++i) {
        RunSessionPass(s, state);
        Drain(fds[1]);
        if (!ownConnection) Drain(fds[1]);
    }
    ::close(fds[1]);
    if (ownConnection) {
        nl::Close(socket);
        s.connection = nl::kInvalid;
        ClearPlayers(s.localPlayers);
        ClearMessages(s.replies);
    } else {
        RunSessionPass(s, state);  // sees the end: the client and its players go
        nl::GroupDeleteSocket(state.group, socket);
        nl::Close(socket);
        // Players registered over the host's own connection by relayed messages stay
        // at most as many as the inputs; keep the record small.
        for (NetPlayer* p = s.serverPlayers.head; p;) {
            NetPlayer* next = p->next;
            if (p->socket == socket) DeletePlayer(s.serverPlayers, p);
            p = next;
        }
    }
    return 0;
}
