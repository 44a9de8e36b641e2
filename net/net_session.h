// The network object: players, message queues, sockets and the flags the session
// thread shares with the main thread under one lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "net/net_message.h"
#include "net/socket_layer.h"

namespace corvane {

// Bounds that keep one hostile peer from locking the others out or exhausting memory.
// They are set while no session thread runs; tests shorten them.
struct NetSessionLimits {
    // A client connection over which no player has registered within this time is
    // closed (the host's own connection excepted). A program that joins registers its
    // control player in its first pass, milliseconds after connecting, and gives up
    // itself after 5 s without an id; so only idle or half-open connections reach this.
    // Reopened at once they could keep the socket group full, so a full group also
    // closes the oldest of them for each newcomer.
    int unregisteredConnectionMs = 5000;
    // Messages one local player's queue holds. A message past this is dropped (the
    // newest goes; the queue keeps the oldest in order), so a player whose script does
    // not take its messages costs at most this many message buffers (about 4.4 MB).
    // A script that takes one message per frame empties a full queue in about a minute;
    // ordinary traffic never comes near it.
    std::int32_t playerQueueLength = 4096;
    // Players registered over one connection at a time. A program registers its script
    // players and one control player, and games seat a handful of players on one
    // machine; 32 is room no real program uses, while a connection that registers again
    // and again adds nothing past it. A registration past this or the next bound is not
    // recorded and not answered, like one the host never read: the program's wait for
    // the id gives up.
    std::int32_t playersPerConnection = 32;
    // Players in the session at a time: every connection the socket group holds with
    // its full share, so that the connections of a few peers never fill the session
    // for a newcomer. 4,096 records are under 1 MB, and they are what every lookup
    // of the host walks.
    std::int32_t playersPerSession = nl::kGroupCapacity * playersPerConnection;
};

class NetSession {
public:
    std::int32_t nextPlayerId = 101;
    std::int32_t controlPlayerId = -1;
    std::uint8_t isHost = 0;
    // Atomic: the session thread closes both on a fatal error while a command may be
    // about to write.
    std::atomic<nl::Socket> listenSocket{nl::kInvalid};
    std::atomic<nl::Socket> connection{nl::kInvalid};
    NetPlayerList localPlayers;
    NetPlayerList serverPlayers;
    nl::Network networkType = nl::Network::IP;
    nl::SocketType socketType = nl::SocketType::ReliablePackets;
    std::uint8_t stopRequested = 1;  // no session thread is expected until a session starts one
    std::uint8_t threadRunning = 0;
    nl::Mutex lock;
    NetMessageQueue incoming;
    NetMessageQueue replies;
    NetSessionLimits limits;
};

// The sender of the message TakePlayerMessage took last; 0 at start.
extern std::int32_t lastSenderId;

// Creates the network object of the runtime (empty lists and queues, lock ready).
NetSession* CreateNetSession();
// Says farewell for every registered local player, stops the session thread, closes
// the sockets, ends the socket layer's use and frees the session.
void ShutdownNetSession(NetSession* session);
// The same for the runtime's session; the runtime's `network` becomes null.
void ShutdownNetSession();

}  // namespace corvane
