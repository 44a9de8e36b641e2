/*
 * Implements the language's network commands on the shared NetSession in `runtime.network`. Each
 * command first checks that the session exists. HostSession, JoinSession and ListLocalAddresses
 * then restart it with StopNetSession followed by ResetNetSession; the other commands use the
 * running session. The commands only write to sockets. The session thread fills in player ids,
 * player queues and the replies queue, which the commands poll under the session lock. Queries to
 * the host go through SendServerQuery, which registers a control player on first use and takes the
 * first reply. Failures answer 0, an empty string, -1 or NO_DATA.
 */
#include "net/net_commands.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/convert.h"
#include "core/runtime_state.h"
#include "net/net_session_thread.h"

namespace corvane {

namespace {

// Closes only an open socket and then marks it invalid, so a second call, or a call on a socket
// never opened, does nothing.
void CloseSocket(std::atomic<nl::Socket>& socket) {
    if (socket != nl::kInvalid) {
        nl::Close(socket);
        socket = nl::kInvalid;
    }
}

// Appends a player under the lock and waits for the id the host gives it.
std::int32_t AddAndRegister(NetSession& s, const char* name, std::uint8_t control) {
    // The record starts as kPlayerIdNew; the session thread sends its registration on its next
    // pass, so an id can arrive only while that thread runs.
    NetPlayer* player = CreateNetPlayer(name, control);
    nl::MutexLock(s.lock);
    AppendPlayer(s.localPlayers, player);
    nl::MutexUnlock(s.lock);
    // Answers the host's id, or -1 when the record vanished or the wait ran out; after a timeout
    // the record is marked given up and the thread deletes it.
    return WaitForPlayerId(s, player);
}

}  // namespace

// The thread is stopped first, so it no longer walks the lists or uses the sockets while they are
// closed and freed; `incoming` and `replies` are not cleared here.
void StopNetSession(NetSession& s) {
    StopSessionThread(s);
    CloseSocket(s.listenSocket);
    CloseSocket(s.connection);
    nl::MutexLock(s.lock);
    ClearPlayers(s.localPlayers);
    ClearPlayers(s.serverPlayers);
    nl::MutexUnlock(s.lock);
}

// Only overwrites the socket handles, so it must follow StopNetSession or open sockets are lost
// unclosed. A controlPlayerId of -1 makes the next query register a new control player; isHost is
// left as it was.
void ResetNetSession(NetSession& s) {
    s.listenSocket = nl::kInvalid;
    s.connection = nl::kInvalid;
    s.networkType = nl::Network::IP;
    s.socketType = nl::SocketType::ReliablePackets;
    s.nextPlayerId = 101;
    s.controlPlayerId = -1;
    nl::Shutdown();
    if (nl::Init()) nl::SelectNetwork(s.networkType);
}

bool SendServerQuery(NetSession& s, NetMessage& message) {
    if (s.controlPlayerId < 0) {
        // Control flag 1 keeps this player out of the host's player count, index lookup and
        // broadcasts; its id is the sender the host answers.
        s.controlPlayerId = AddAndRegister(s, "", 1);
        // A failed registration leaves controlPlayerId at -1, so the next query tries again.
        if (s.controlPlayerId == -1) return false;
    }
    message.SetFrom(s.controlPlayerId);
    // Addressee 0 is the host; apart from texts, the host serves only messages addressed to 0.
    message.SetTo(0);
    nl::MutexLock(s.lock);
    ClearMessages(s.replies);  // answers that came too late for earlier queries
    nl::MutexUnlock(s.lock);
    // A failed send is not reported; the loop then just polls until it runs out.
    SendWholeMessage(s.connection, message);
    // The first answer is taken, whatever its type.
    for (int poll = 0; poll < kWaitChecks; ++poll) {
        nl::MutexLock(s.lock);
        const bool answered = TakeHeadMessage(s.replies, message);
        nl::MutexUnlock(s.lock);
        if (answered) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitCheckMs));
    }
    return false;
}

double HostSession(const RuntimeString& /*sessionName*/, const RuntimeString& portText) {
    NetSession* s = runtime.network;
    if (!s) return 0;
    const std::uint16_t port = ReadPortText(portText.CStr());
    StopNetSession(*s);
    ResetNetSession(*s);
    // The listening socket comes first, so that the program's own connection below has something
    // to connect to.
    s->listenSocket = nl::Open(port, s->socketType);
    if (s->listenSocket == nl::kInvalid) return 0;
    if (!nl::Listen(s->listenSocket)) {
        CloseSocket(s->listenSocket);
        return 0;
    }
    s->connection = nl::Open(0, s->socketType);
    if (s->connection == nl::kInvalid) return 0;
    nl::Address address;
    // The fresh socket's local address with the listening port in it is the host's own endpoint,
    // so the host's players register and query over the same path as a joining program's.
    if (!nl::GetLocalAddr(s->connection, address) || !nl::SetAddrPort(address, port) ||
        !nl::Connect(s->connection, address)) {
        CloseSocket(s->connection);
        return 0;
    }
    // The thread tells a host from a client by whether listenSocket is open, not by this flag.
    s->isHost = 1;
    if (!StartSessionThread(*s)) {
        CloseSocket(s->listenSocket);
        CloseSocket(s->connection);
        return 0;
    }
    return 1;
}

double JoinSession(const RuntimeString& /*playerName*/, const RuntimeString& host, const RuntimeString& portText) {
    NetSession* s = runtime.network;
    if (!s) return 0;
    const std::uint16_t port = ReadPortText(portText.CStr());
    StopNetSession(*s);
    ResetNetSession(*s);
    s->connection = nl::Open(0, s->socketType);
    if (s->connection == nl::kInvalid) return 0;
    nl::Address address;
    // A name that does not resolve must not turn into a zeroed address, which the
    // system would take for this machine.
    const bool found = host.Length() == 0 ? nl::GetLocalAddr(s->connection, address)
                                          : nl::GetAddrFromName(host.CStr(), address);
    if (!found || !nl::SetAddrPort(address, port) || !nl::Connect(s->connection, address)) {
        CloseSocket(s->connection);
        return 0;
    }
    s->isHost = 0;
    if (!StartSessionThread(*s)) {
        CloseSocket(s->connection);
        return 0;
    }
    // The ping registers the control player and also shows that the host answers; without an
    // answer in time, the join is undone.
    NetMessage ping;
    ping.SetType(NetMessageType::ServerPing);
    ping.SetTextLength(0);
    if (SendServerQuery(*s, ping)) return 1;
    // A join never opens listenSocket, so closing it does nothing here.
    StopSessionThread(*s);
    CloseSocket(s->listenSocket);
    CloseSocket(s->connection);
    return 0;
}

RuntimeString ListLocalAddresses() {
    NetSession* s = runtime.network;
    if (!s) return RuntimeString();
    StopNetSession(*s);
    ResetNetSession(*s);
    // This socket on the session port is open only while the addresses are read; any running
    // session has already been ended.
    const nl::Socket probe = nl::Open(static_cast<std::uint16_t>(kSessionPort), s->socketType);
    if (probe == nl::kInvalid) return RuntimeString();
    const std::vector<nl::Address> addresses = nl::GetAllLocalAddr();
    nl::Close(probe);
    // Built as in a 4096-byte buffer: it stops once past 4064 bytes.
    std::string text;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        text += nl::AddrToString(addresses[i]);
        // Addresses are joined by '|': two addresses give "a|b", with no bar at the end.
        if (i + 1 < addresses.size()) text += '|';
        // The size check comes after the append, so the text can pass 4064 bytes by one address;
        // when the break follows a separator, the text ends with '|'.
        if (text.size() > 4064) break;
    }
    return RuntimeString(text.c_str());
}

RuntimeString RegisterLocalPlayer(const RuntimeString& name) {
    NetSession* s = runtime.network;
    if (!s) return RuntimeString(std::int32_t{-1});
    // Control flag 0 makes this a player the host counts and lists; the answer is its id as text,
    // or -1.
    return RuntimeString(AddAndRegister(*s, name.CStr(), 0));
}

double SendTextMessage(const RuntimeString& sender, const RuntimeString& addressee, const RuntimeString& text) {
    NetSession* s = runtime.network;
    if (!s) return 0;
    const std::size_t length = std::strlen(text.CStr());
    // A longer text does not fit a message: refused rather than cut.
    if (length > static_cast<std::size_t>(kNetMessageMaxText)) return 0;
    std::int32_t to = ReadIdText(addressee.CStr());
    // No player has id 0, so an addressee of 0 becomes -1, the broadcast to every non-control
    // player except the sender.
    if (to == 0) to = -1;
    NetMessage m;
    m.SetType(NetMessageType::TextMessage);
    m.SetTo(to);
    // The host relays a text only when its sender is registered over this connection, so an
    // unknown sender's text is dropped there.
    m.SetFrom(ReadIdText(sender.CStr()));
    m.SetTextLength(static_cast<std::int32_t>(length));
    // The zero byte is not sent; the receiver terminates the text itself.
    std::memcpy(m.Text(), text.CStr(), length);
    return SendWholeMessage(s->connection, m) ? 1 : 0;
}

// Takes the oldest text queued for the local player with this id. An unknown id or an empty queue
// answers an empty string and leaves lastSenderId as it was.
RuntimeString TakePlayerMessage(const RuntimeString& idText) {
    NetSession* s = runtime.network;
    if (!s) return RuntimeString();
    const std::int32_t id = ReadIdText(idText.CStr());
    NetMessage m;
    bool taken = false;
    nl::MutexLock(s->lock);
    for (NetPlayer* p = s->localPlayers.head; p; p = p->next) {
        if (p->id != id) continue;
        taken = TakeHeadMessage(p->messages, m);
        break;
    }
    nl::MutexUnlock(s->lock);
    if (!taken) return RuntimeString();
    lastSenderId = m.From();
    // TextString stops at the first zero byte, so a text with an embedded zero comes back cut.
    return RuntimeString(m.TextString());
}

// Answers 0 before any message has been taken.
RuntimeString LastMessageSender() { return RuntimeString(lastSenderId); }

double SendLeaveMessage(const RuntimeString& idText) {
    NetSession* s = runtime.network;
    const std::int32_t id = ReadIdText(idText.CStr());
    // Answers 1 in every case, and a failed send is not reported. The local record stays in
    // localPlayers; only the host deletes its record for this id.
    if (!s || id < 0) return 1;
    NetMessage leave;
    leave.SetType(NetMessageType::PlayerLeft);
    leave.SetFrom(id);
    SendWholeMessage(s->connection, leave);
    return 1;
}

double QueryPlayerCount() {
    NetSession* s = runtime.network;
    if (!s) return 0;
    NetMessage q;
    q.SetType(NetMessageType::PlayerCountQuery);
    q.SetTextLength(0);
    if (!SendServerQuery(*s, q)) return 0;
    // The first int32 of the answer: the host's count of non-control players. A missing answer
    // also gives 0.
    return q.TextInt32();
}

RuntimeString QueryPlayerIdByIndex(double index) {
    NetSession* s = runtime.network;
    if (!s) return RuntimeString(std::int32_t{0});
    NetMessage q;
    q.SetType(NetMessageType::PlayerIdQuery);
    q.SetTextLength(4);
    // The host answers the id of the index-th non-control player, counting from 0 in registration
    // order. An index out of range or negative gives 0, as does a missing answer.
    q.SetTextInt32(TruncToInt32(index));
    if (!SendServerQuery(*s, q)) return RuntimeString(std::int32_t{0});
    return RuntimeString(q.TextInt32());
}

RuntimeString QueryPlayerName(const RuntimeString& idText) {
    NetSession* s = runtime.network;
    if (!s) return RuntimeString("NO_DATA");
    NetMessage q;
    q.SetType(NetMessageType::PlayerNameQuery);
    q.SetTextLength(4);
    q.SetTextInt32(ReadIdText(idText.CStr()));
    // The host does not answer an unknown id or an empty name, so those cases wait out the full
    // time and give NO_DATA.
    if (!SendServerQuery(*s, q)) return RuntimeString("NO_DATA");
    return RuntimeString(q.TextString());
}

}  // namespace corvane
