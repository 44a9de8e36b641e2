/*
 * Creates and tears down the runtime's NetSession. Creation readies the lock; shutdown sends
 * farewells, stops the thread, closes the sockets, ends the socket layer's use and frees every
 * queue and list before deleting the object.
 */
#include "net/net_session.h"

#include <vector>

#include "core/runtime_state.h"
#include "net/net_session_thread.h"

namespace corvane {

// Written only by TakePlayerMessage and read by LastMessageSender.
std::int32_t lastSenderId = 0;

NetSession* CreateNetSession() {
    auto* session = new NetSession;
    nl::MutexInit(session->lock);
    return session;
}

void ShutdownNetSession(NetSession* s) {
    if (!s) return;
    // The farewells go out without the lock: the thread may be writing too.
    std::vector<std::int32_t> ids;
    nl::MutexLock(s->lock);
    for (NetPlayer* p = s->localPlayers.head; p; p = p->next)
        if (p->id >= 0) ids.push_back(p->id);
    nl::MutexUnlock(s->lock);
    for (std::int32_t id : ids) {
        NetMessage leave;
        leave.SetType(NetMessageType::PlayerLeft);
        leave.SetFrom(id);
        SendWholeMessage(s->connection, leave);
    }

    // The thread must have ended before the lists are freed, since it walks them on every pass.
    StopSessionThread(*s);
    if (s->listenSocket != nl::kInvalid) {
        nl::Close(s->listenSocket);
        s->listenSocket = nl::kInvalid;
    }
    if (s->connection != nl::kInvalid) {
        nl::Close(s->connection);
        s->connection = nl::kInvalid;
    }
    nl::Shutdown();
    // Destroyed only after the thread has ended, because the thread takes the lock on its way out.
    nl::MutexDestroy(s->lock);

    ClearMessages(s->replies);
    ClearMessages(s->incoming);
    ClearPlayers(s->serverPlayers);
    ClearPlayers(s->localPlayers);
    delete s;
}

void ShutdownNetSession() {
    NetSession* s = runtime.network;
    if (!s) return;
    ShutdownNetSession(s);
    // Cleared after the free, so no later command reaches the deleted session.
    runtime.network = nullptr;
}

}  // namespace corvane
