// The network object: players, message queues, sockets and the flags the network
// thread shares with the main thread under one lock.
#pragma once

#include <cstdint>

#include "net/socket_layer.h"

namespace corvane {

enum class NetMessageType : std::uint8_t { PlayerLeft = 4 };

// Size of a message header on the wire: tag, type, text length, to, from.
inline constexpr int kNetMessageHeaderSize = 17;

struct NetMessage {
    NetMessage* next = nullptr;
};

struct NetMessageQueue {
    NetMessage* head = nullptr;
    NetMessage* tail = nullptr;
    std::int32_t count = 0;
};

struct NetPlayer {
    std::int32_t id = -1;  // 0 or more once the server has registered the player
    NetPlayer* next = nullptr;
    NetMessageQueue messages;
};

struct NetPlayerList {
    NetPlayer* head = nullptr;
    NetPlayer* tail = nullptr;
    std::int32_t count = 0;
};

class NetSession {
public:
    std::int32_t nextPlayerId = 101;
    std::int32_t controlPlayerId = -1;
    nl::Socket listenSocket = nl::kInvalid;
    nl::Socket connection = nl::kInvalid;
    NetPlayerList localPlayers;
    NetPlayerList serverPlayers;
    std::uint8_t stopRequested = 1;  // no network thread is expected until a game starts one
    std::uint8_t threadRunning = 0;
    nl::Mutex lock;
    NetMessageQueue incoming;
    NetMessageQueue replies;
};

// Creates the network object of the runtime (empty lists and queues, lock ready).
NetSession* CreateNetSession();
// The header of the farewell a leaving player sends to the server.
void EncodePlayerLeftHeader(std::int32_t playerId, std::uint8_t out[kNetMessageHeaderSize]);
// Says farewell for every registered local player, stops the network thread, closes
// the sockets and frees the session; the runtime's `network` becomes null.
void ShutdownNetSession();

}  // namespace corvane
