#include "net/net_session.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "core/runtime_state.h"

namespace corvane {

namespace {

void FreeQueue(NetMessageQueue& queue) {
    for (NetMessage* m = queue.head; m;) {
        NetMessage* next = m->next;
        delete m;
        m = next;
    }
    queue = {};
}

void FreePlayers(NetPlayerList& list) {
    for (NetPlayer* p = list.head; p;) {
        NetPlayer* next = p->next;
        FreeQueue(p->messages);
        delete p;
        p = next;
    }
    list = {};
}

void PutLe32(std::uint8_t* out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// Sends all of the header; a write that fails is tried once more with the rest.
void SendFarewell(nl::Socket connection, std::int32_t playerId) {
    std::uint8_t header[kNetMessageHeaderSize];
    EncodePlayerLeftHeader(playerId, header);
    std::int32_t sent = 0;
    bool retried = false;
    while (sent < kNetMessageHeaderSize) {
        const std::int32_t n = nl::Write(connection, header + sent, kNetMessageHeaderSize - sent);
        if (n < 0) {
            if (retried) return;
            retried = true;
            continue;
        }
        if (n == 0) return;  // the peer takes nothing more: do not spin
        sent += n;
    }
}

}  // namespace

NetSession* CreateNetSession() {
    auto* session = new NetSession;
    nl::MutexInit(session->lock);
    return session;
}

void EncodePlayerLeftHeader(std::int32_t playerId, std::uint8_t out[kNetMessageHeaderSize]) {
    std::memcpy(out, "CRVN", 4);
    out[4] = static_cast<std::uint8_t>(NetMessageType::PlayerLeft);
    PutLe32(out + 5, 0);  // text length
    PutLe32(out + 9, 0);  // to: the server
    PutLe32(out + 13, playerId);
}

void ShutdownNetSession() {
    NetSession* s = runtime.network;
    if (!s) return;
    for (NetPlayer* p = s->localPlayers.head; p; p = p->next)
        if (p->id >= 0) SendFarewell(s->connection, p->id);

    nl::MutexLock(s->lock);
    s->stopRequested = 1;
    nl::MutexUnlock(s->lock);
    for (;;) {
        nl::MutexLock(s->lock);
        const bool running = s->threadRunning != 0;
        nl::MutexUnlock(s->lock);
        if (!running) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    if (s->listenSocket != nl::kInvalid) {
        nl::Close(s->listenSocket);
        s->listenSocket = nl::kInvalid;
    }
    if (s->connection != nl::kInvalid) {
        nl::Close(s->connection);
        s->connection = nl::kInvalid;
    }
    nl::Shutdown();
    nl::MutexDestroy(s->lock);

    FreeQueue(s->replies);
    FreeQueue(s->incoming);
    FreePlayers(s->serverPlayers);
    FreePlayers(s->localPlayers);
    delete s;
    runtime.network = nullptr;
}

}  // namespace corvane
