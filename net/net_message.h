// Network messages and the player and message lists built from them.
//
// A message on the wire: the tag "CRVN", the type byte, then text length, addressee
// and sender as little-endian int32, then the text without a terminating zero. In
// memory it sits in a fixed buffer with one byte more, so that a received text can
// always be terminated.
#pragma once

#include <cstdint>

#include "net/socket_layer.h"

namespace corvane {

enum class NetMessageType : std::uint8_t {
    RegisterPlayer = 1,
    PlayerRegistered = 2,
    TextMessage = 3,
    PlayerLeft = 4,
    PlayerCountQuery = 101,
    PlayerIdQuery = 102,
    PlayerNameQuery = 103,
    ServerPing = 104,
};

inline constexpr int kNetMessageHeaderSize = 17;
inline constexpr int kNetMessageMaxText = 1024;
inline constexpr int kNetMessageMaxSize = kNetMessageHeaderSize + kNetMessageMaxText;
// The player description a registration carries, and its name field.
inline constexpr int kPlayerDescriptionSize = 152;
inline constexpr int kPlayerNameSize = 128;
inline constexpr int kSessionPort = 26000;

struct NetMessage {
    // Header, text and room for the terminating zero byte of the longest text.
    std::uint8_t bytes[kNetMessageMaxSize + 1] = {};

    std::uint8_t Type() const { return bytes[4]; }
    void SetType(NetMessageType type) { bytes[4] = static_cast<std::uint8_t>(type); }
    std::int32_t TextLength() const { return GetField(5); }
    void SetTextLength(std::int32_t n) { SetField(5, n); }
    std::int32_t To() const { return GetField(9); }
    void SetTo(std::int32_t id) { SetField(9, id); }
    std::int32_t From() const { return GetField(13); }
    void SetFrom(std::int32_t id) { SetField(13, id); }
    std::uint8_t* Text() { return bytes + kNetMessageHeaderSize; }
    const std::uint8_t* Text() const { return bytes + kNetMessageHeaderSize; }
    // The text read as a C string: up to its first zero byte or its length.
    const char* TextString() const { return reinterpret_cast<const char*>(Text()); }
    // The int32 at the start of the text (queries and answers).
    std::int32_t TextInt32() const;
    void SetTextInt32(std::int32_t value);

    std::int32_t GetField(int offset) const;
    void SetField(int offset, std::int32_t value);
};

struct NetMessageNode {
    NetMessageNode* prev = nullptr;
    NetMessageNode* next = nullptr;
    // The client connection a message came on at the host; -1 for the program's own
    // connection.
    nl::Socket source = nl::kInvalid;
    NetMessage message;
};

// First in, first out.
struct NetMessageQueue {
    NetMessageNode* head = nullptr;
    NetMessageNode* tail = nullptr;
    std::int32_t count = 0;
};

// Appends a copy of the message; answers the new node.
NetMessageNode* AppendMessageCopy(NetMessageQueue& queue, const NetMessage& message,
                                  nl::Socket source = nl::kInvalid);
// Unlinks the node and deletes it.
void DeleteMessage(NetMessageQueue& queue, NetMessageNode* node);
// Copies the oldest message into `out` and deletes it; false when the queue is empty.
bool TakeHeadMessage(NetMessageQueue& queue, NetMessage& out);
void ClearMessages(NetMessageQueue& queue);

// The ids a local player has before the host has given it one; the host hands out
// ids from 101 on.
inline constexpr std::int32_t kPlayerIdNew = -1;      // registration not yet sent
inline constexpr std::int32_t kPlayerIdGivenUp = -2;  // the waiting command timed out; the thread deletes it
inline constexpr std::int32_t kPlayerIdWaiting = -3;  // registration sent, waiting for PlayerRegistered

struct NetPlayer {
    NetPlayer* prev = nullptr;
    NetPlayer* next = nullptr;
    nl::Socket socket = nl::kInvalid;
    // Local players: one of the states above, otherwise the id the host handed out.
    std::int32_t id = kPlayerIdNew;
    std::uint8_t control = 0;
    std::uint8_t reserved = 0;
    char name[kPlayerNameSize] = {};
    NetMessageQueue messages;
};

struct NetPlayerList {
    NetPlayer* head = nullptr;
    NetPlayer* tail = nullptr;
    std::int32_t count = 0;
};

// A new record (socket -1, id -1) with the name cut to 127 bytes.
NetPlayer* CreateNetPlayer(const char* name, std::uint8_t control);
void AppendPlayer(NetPlayerList& list, NetPlayer* player);
// Unlinks the record and deletes it with its messages.
void DeletePlayer(NetPlayerList& list, NetPlayer* player);
void ClearPlayers(NetPlayerList& list);
bool ListContains(const NetPlayerList& list, const NetPlayer* player);

// The 152-byte description a registration carries: socket and id -1, the control
// flag, the name; the reserved bytes are 0.
void WritePlayerDescription(const NetPlayer& player, std::uint8_t out[kPlayerDescriptionSize]);

// Writes the message's header and text as one packet; a failed write is tried once
// more and the send then counts as failed.
bool SendWholeMessage(nl::Socket socket, NetMessage& message);
// Reads one packet. True when it is a well-formed message: at least a header, the
// tag, a text length within the packet and as long as the message's type needs. The
// text is then followed by a zero byte. `readResult` receives what the read answered
// (-1 only when the read itself failed).
bool ReceiveMessage(nl::Socket socket, NetMessage& message, std::int32_t* readResult = nullptr);
// The checks ReceiveMessage applies to a packet of `size` bytes in `message`.
bool MessageIsWellFormed(const NetMessage& message, std::int32_t size);

// An id or index given as text: its number, truncated toward zero.
std::int32_t ReadIdText(const char* text);
// A port given as text: 0 or less is the session port; otherwise the low 16 bits.
std::uint16_t ReadPortText(const char* text);

}  // namespace corvane
