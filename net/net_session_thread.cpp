#include "net/net_session_thread.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace corvane {

namespace {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class Locked {
public:
    explicit Locked(NetSession& s) : s_(s) { nl::MutexLock(s_.lock); }
    ~Locked() { nl::MutexUnlock(s_.lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    void Release() { nl::MutexUnlock(s_.lock); }
    void Retake() { nl::MutexLock(s_.lock); }

private:
    NetSession& s_;
};

NetPlayer* FirstWithId(const NetPlayerList& list, std::int32_t id) {
    for (NetPlayer* p = list.head; p; p = p->next)
        if (p->id == id) return p;
    return nullptr;
}

// The ids a local player holds before the host has given it one.
bool IsStateMark(std::int32_t id) {
    return id == kPlayerIdNew || id == kPlayerIdGivenUp || id == kPlayerIdWaiting;
}

bool RegisteredOn(const NetPlayerList& list, std::int32_t id, nl::Socket socket) {
    for (const NetPlayer* p = list.head; p; p = p->next)
        if (p->id == id && p->socket == socket) return true;
    return false;
}

// Sends without the lock, as the thread never writes while holding it.
void SendUnlocked(Locked& locked, nl::Socket socket, NetMessage& m) {
    locked.Release();
    SendWholeMessage(socket, m);
    locked.Retake();
}

// Step 2: registrations of new local players; records given up are deleted.
void RegisterNewPlayers(NetSession& s, SessionThreadState& state) {
    Locked locked(s);
    NetPlayer* p = s.localPlayers.head;
    while (p) {
        if (p->id == kPlayerIdGivenUp) {
            NetPlayer* next = p->next;
            DeletePlayer(s.localPlayers, p);
            p = next;
            continue;
        }
        if (p->id == kPlayerIdNew) {
            NetMessage& m = state.buffer;
            m.SetType(NetMessageType::RegisterPlayer);
            m.SetTo(0);
            m.SetFrom(0);
            m.SetTextLength(kPlayerDescriptionSize);
            WritePlayerDescription(*p, m.Text());
            SendUnlocked(locked, s.connection, m);  // a failure is not repeated
            // The main thread may have given up meanwhile: that mark stays.
            if (p->id == kPlayerIdNew) p->id = kPlayerIdWaiting;
        }
        p = p->next;
    }
}

// Step 3: what has arrived on the program's own connection, up to the pass's bound.
void ReadOwnConnection(NetSession& s, SessionThreadState& state) {
    for (int read = 0; read < kOwnReadsPerPass && ReceiveMessage(s.connection, state.buffer); ++read) {
        Locked locked(s);
        AppendMessageCopy(s.incoming, state.buffer, nl::kInvalid);
    }
}

void ForgetUnregistered(SessionThreadState& state, nl::Socket client) {
    auto& list = state.unregistered;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [client](const UnregisteredConnection& c) { return c.socket == client; }),
               list.end());
}

void DropClient(NetSession& s, SessionThreadState& state, nl::Socket client) {
    nl::GroupDeleteSocket(state.group, client);
    nl::Close(client);
    ForgetUnregistered(state, client);
    for (NetPlayer* p = s.serverPlayers.head; p;) {
        NetPlayer* next = p->next;
        if (p->socket == client) DeletePlayer(s.serverPlayers, p);
        p = next;
    }
}

// The accepted end of the host's own connection to itself: it registers players only
// when the host's script asks, so it is never closed for that.
bool IsOwnConnection(const NetSession& s, nl::Socket client) {
    nl::Address own, peer;
    return nl::GetLocalAddr(s.connection, own) && nl::GetRemoteAddr(client, peer) && own.ip == peer.ip &&
           own.port == peer.port;
}

// Closes the connections over which no player has registered within the limit.
void CloseUnregistered(NetSession& s, SessionThreadState& state) {
    const auto limit = std::chrono::milliseconds(s.limits.unregisteredConnectionMs);
    const auto now = std::chrono::steady_clock::now();
    std::vector<nl::Socket> expired;
    for (const UnregisteredConnection& c : state.unregistered)
        if (now - c.accepted >= limit) expired.push_back(c.socket);
    for (nl::Socket client : expired) DropClient(s, state, client);
}

// Adds a new client to the group. A full group makes room by closing the oldest
// connection over which nobody has registered, so that idle connections, however
// quickly reopened, never keep out one that registers.
bool AddToGroup(NetSession& s, SessionThreadState& state, nl::Socket client) {
    if (nl::GroupAddSocket(state.group, client)) return true;
    if (nl::GetError() != nl::Error::GroupFull || state.unregistered.empty()) return false;
    DropClient(s, state, state.unregistered.front().socket);
    return nl::GroupAddSocket(state.group, client);
}

// Takes the pending connections, up to the pass's bound; false on a fatal accept error.
bool AcceptClients(NetSession& s, SessionThreadState& state) {
    for (int accepted = 0; accepted < kAcceptsPerPass; ++accepted) {
        const nl::Socket client = nl::AcceptConnection(s.listenSocket);
        if (client == nl::kInvalid) {
            const nl::Error e = nl::GetError();
            return e != nl::Error::SystemError && e != nl::Error::NotListen;
        }
        if (AddToGroup(s, state, client)) {
            // Answers and relays never wait for a client that does not read.
            nl::SetQueuedWrites(client);
            if (!IsOwnConnection(s, client)) state.unregistered.push_back({client, std::chrono::steady_clock::now()});
        } else {
            nl::Close(client);
        }
    }
    return true;
}

// Step 4: accepting and reading the clients; false on a fatal accept error.
bool ReadClients(NetSession& s, SessionThreadState& state) {
    if (!AcceptClients(s, state)) return false;
    CloseUnregistered(s, state);

    // What earlier passes could not send yet. A client that has fallen too far behind
    // loses the messages that no longer fit (whole ones), not its connection.
    nl::GroupFlushWrites(state.group);
    nl::Socket ready[kPollListSize];
    std::int32_t n = nl::PollGroupRead(state.group, ready, kPollListSize, 0);
    if (n < 0) n = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t readResult = 0;
        if (ReceiveMessage(ready[i], state.buffer, &readResult)) {
            const NetMessage& m = state.buffer;
            // Only registrations may come from someone not registered on this connection.
            if (m.Type() == static_cast<std::uint8_t>(NetMessageType::RegisterPlayer) ||
                RegisteredOn(s.serverPlayers, m.From(), ready[i])) {
                Locked locked(s);
                AppendMessageCopy(s.incoming, m, ready[i]);
            }
        } else if (readResult < 0) {
            const nl::Error e = nl::GetError();
            if (e == nl::Error::MessageEnd || e == nl::Error::SockDisconnect) DropClient(s, state, ready[i]);
        }
    }
    return true;
}

// Step 5: text messages for this program's registered players.
void DeliverTexts(NetSession& s) {
    Locked locked(s);
    for (NetMessageNode* node = s.incoming.head; node;) {
        NetMessageNode* next = node->next;
        const NetMessage& m = node->message;
        // Only ids a host gave: a broadcast (-1) or a state mark never selects a record.
        if (m.Type() == static_cast<std::uint8_t>(NetMessageType::TextMessage) && !IsStateMark(m.To())) {
            if (NetPlayer* p = FirstWithId(s.localPlayers, m.To())) {
                // A full queue keeps its oldest messages: this, the newest, is dropped.
                if (p->messages.count < s.limits.playerQueueLength) AppendMessageCopy(p->messages, m);
                DeleteMessage(s.incoming, node);
            }
        }
        node = next;
    }
}

// Whether one more player may register over the connection: the connection and the
// session each hold a bounded number of players.
bool RoomToRegister(const NetSession& s, nl::Socket connection) {
    if (s.serverPlayers.count >= s.limits.playersPerSession) return false;
    std::int32_t onConnection = 0;
    for (const NetPlayer* p = s.serverPlayers.head; p; p = p->next)
        if (p->socket == connection) ++onConnection;
    return onConnection < s.limits.playersPerConnection;
}

// Step 6, for one message from a client; false when the message is not one to serve.
bool ServeMessage(NetSession& s, SessionThreadState& state, Locked& locked, NetMessageNode* node,
                  NetMessage& answer) {
    NetMessage& m = node->message;
    const auto type = static_cast<NetMessageType>(m.Type());
    if (type == NetMessageType::TextMessage) {
        if (m.To() == -1) {
            for (NetPlayer* r = s.serverPlayers.head; r; r = r->next) {
                if (r->control != 0 || r->id == m.From()) continue;
                answer = m;
                answer.SetTo(r->id);
                SendUnlocked(locked, r->socket, answer);
            }
        } else if (NetPlayer* r = FirstWithId(s.serverPlayers, m.To())) {
            answer = m;
            SendUnlocked(locked, r->socket, answer);
        }
        return true;
    }
    if (m.To() != 0) return false;
    switch (type) {
        case NetMessageType::RegisterPlayer: {
            // Past a bound: not recorded and not answered, like a registration the host
            // never read; the program's wait for the id gives up.
            if (!RoomToRegister(s, node->source)) return true;
            const char* name = reinterpret_cast<const char*>(m.Text() + 10);
            NetPlayer* r = CreateNetPlayer(name, m.Text()[8]);  // cut at 127 bytes
            r->socket = node->source;
            r->id = s.nextPlayerId++;
            AppendPlayer(s.serverPlayers, r);
            ForgetUnregistered(state, node->source);
            answer = NetMessage{};
            answer.SetType(NetMessageType::PlayerRegistered);
            answer.SetTo(r->id);
            SendUnlocked(locked, node->source, answer);
            return true;
        }
        case NetMessageType::PlayerLeft:
            for (NetPlayer* r = s.serverPlayers.head; r;) {
                NetPlayer* next = r->next;
                if (r->id == m.From()) DeletePlayer(s.serverPlayers, r);
                r = next;
            }
            return true;
        case NetMessageType::PlayerCountQuery:
        case NetMessageType::PlayerIdQuery:
        case NetMessageType::PlayerNameQuery:
        case NetMessageType::ServerPing: {
            answer = NetMessage{};
            answer.SetType(type);
            answer.SetTo(m.From());
            answer.SetTextLength(4);
            bool answered = true;
            if (type == NetMessageType::PlayerCountQuery) {
                std::int32_t count = 0;
                for (NetPlayer* r = s.serverPlayers.head; r; r = r->next)
                    if (r->control == 0) ++count;
                answer.SetTextInt32(count);
            } else if (type == NetMessageType::PlayerIdQuery) {
                std::int32_t index = m.TextInt32();
                std::int32_t id = 0;
                for (NetPlayer* r = s.serverPlayers.head; r && index >= 0; r = r->next) {
                    if (r->control != 0) continue;
                    if (index-- == 0) id = r->id;
                }
                answer.SetTextInt32(id);
            } else if (type == NetMessageType::PlayerNameQuery) {
                const NetPlayer* r = FirstWithId(s.serverPlayers, m.TextInt32());
                answered = r && r->name[0] != '\0';
                if (answered) {
                    const std::size_t n = strnlen(r->name, kPlayerNameSize - 1);
                    std::memcpy(answer.Text(), r->name, n);
                    answer.SetTextLength(static_cast<std::int32_t>(n));
                }
            } else {
                answer.SetTextInt32(1);
            }
            const NetPlayer* asker = FirstWithId(s.serverPlayers, m.From());
            if (answered && asker) SendUnlocked(locked, asker->socket, answer);
            return true;
        }
        default:
            return false;
    }
}

void ServeClients(NetSession& s, SessionThreadState& state) {
    Locked locked(s);
    NetMessage answer;
    for (NetMessageNode* node = s.incoming.head; node;) {
        // Only this thread touches `incoming`: the walk survives the unlocked writes.
        NetMessageNode* next = node->next;
        if (node->source != nl::kInvalid && ServeMessage(s, state, locked, node, answer))
            DeleteMessage(s.incoming, node);
        node = next;
    }
}

// Step 7: ids and answers from the host for this program. An id goes to the first
// local player waiting for one. So when a player gave up before its id came, the late
// id goes to the next player waiting, whose own id then finds nobody and is ignored.
void TakeAnswers(NetSession& s) {
    Locked locked(s);
    for (NetMessageNode* node = s.incoming.head; node;) {
        NetMessageNode* next = node->next;
        const NetMessage& m = node->message;
        if (node->source == nl::kInvalid && m.From() == 0) {
            if (m.Type() == static_cast<std::uint8_t>(NetMessageType::PlayerRegistered)) {
                // Every id is taken but the give-up mark: with it the thread would delete
                // the record while its command still waits on it.
                if (m.To() != kPlayerIdGivenUp)
                    if (NetPlayer* waiting = FirstWithId(s.localPlayers, kPlayerIdWaiting)) waiting->id = m.To();
                DeleteMessage(s.incoming, node);
            } else if (m.Type() >= 100) {
                if (s.replies.count < kRepliesKept) AppendMessageCopy(s.replies, m);
                DeleteMessage(s.incoming, node);
            }
        }
        node = next;
    }
}

void CloseOnFatalError(NetSession& s) {
    nl::Close(s.listenSocket);
    nl::Close(s.connection);
    s.listenSocket = nl::kInvalid;
    s.connection = nl::kInvalid;
    Locked locked(s);
    ClearMessages(s.incoming);
}

}  // namespace

bool RunSessionPass(NetSession& s, SessionThreadState& state) {
    {
        // Step 1.
        Locked locked(s);
        if (s.stopRequested) return false;
    }
    RegisterNewPlayers(s, state);
    ReadOwnConnection(s, state);
    const bool host = s.listenSocket != nl::kInvalid;
    if (host && !ReadClients(s, state)) {
        CloseOnFatalError(s);
        return false;
    }
    DeliverTexts(s);
    if (host) ServeClients(s, state);
    TakeAnswers(s);
    // Step 8; the sleep is the thread's.
    Locked locked(s);
    ClearMessages(s.incoming);
    return true;
}

void NetSessionThread(void* argument) {
    auto& s = *static_cast<NetSession*>(argument);
    auto* state = new SessionThreadState;
    state->group = nl::GroupCreate();
    while (RunSessionPass(s, *state)) SleepMs(kSessionPassSleepMs);
    nl::GroupDestroy(state->group);
    delete state;
    // Exit path: after this the main thread may free the session at any moment.
    nl::MutexLock(s.lock);
    s.threadRunning = 0;
    s.stopRequested = 1;
    nl::MutexUnlock(s.lock);
}

bool StartSessionThread(NetSession& s) {
    nl::MutexLock(s.lock);
    s.stopRequested = 0;
    s.threadRunning = 1;
    nl::MutexUnlock(s.lock);
    if (nl::ThreadCreate(NetSessionThread, &s)) return true;
    nl::MutexLock(s.lock);
    s.threadRunning = 0;
    s.stopRequested = 1;
    nl::MutexUnlock(s.lock);
    return false;
}

std::int32_t WaitForPlayerId(NetSession& s, NetPlayer* player) {
    for (int check = 0; check < kWaitChecks; ++check) {
        nl::MutexLock(s.lock);
        const bool present = ListContains(s.localPlayers, player);
        const std::int32_t id = present ? player->id : -1;
        nl::MutexUnlock(s.lock);
        if (!present) return -1;
        if (id >= 0) return id;
        SleepMs(kWaitCheckMs);
    }
    nl::MutexLock(s.lock);
    std::int32_t id = -1;
    if (ListContains(s.localPlayers, player)) {
        if (player->id >= 0)
            id = player->id;  // arrived after the last check
        else
            player->id = kPlayerIdGivenUp;
    }
    nl::MutexUnlock(s.lock);
    return id;
}

void StopSessionThread(NetSession& s) {
    nl::MutexLock(s.lock);
    s.stopRequested = 1;
    nl::MutexUnlock(s.lock);
    for (;;) {
        nl::MutexLock(s.lock);
        const bool running = s.threadRunning != 0;
        nl::MutexUnlock(s.lock);
        if (!running) return;
        SleepMs(kStopCheckMs);
    }
}

}  // namespace corvane
