/*
 * Encodes and decodes the fixed NetMessage buffer and maintains the doubly linked message queues
 * and player lists built from it. Header fields are little-endian int32 at fixed offsets,
 * assembled byte by byte, so the layout does not depend on the machine's byte order. Queues and
 * lists own their nodes: appending allocates with new, and deleting or clearing frees.
 * SendWholeMessage stamps the tag and writes the header plus text; ReceiveMessage reads one packet
 * and accepts it only after MessageIsWellFormed.
 */
#include "net/net_message.h"

#include <cstdlib>
#include <cstring>

#include "core/convert.h"

namespace corvane {

std::int32_t NetMessage::GetField(int offset) const {
    std::uint32_t u = 0;
    // Builds the value from the highest byte down: bytes 01 00 00 00 at the offset give 1.
    for (int i = 3; i >= 0; --i) u = (u << 8) | bytes[offset + i];
    return static_cast<std::int32_t>(u);
}

void NetMessage::SetField(int offset, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    // Writes the lowest byte first; -1 becomes four 0xFF bytes.
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t NetMessage::TextInt32() const { return GetField(kNetMessageHeaderSize); }
void NetMessage::SetTextInt32(std::int32_t value) { SetField(kNetMessageHeaderSize, value); }

NetMessageNode* AppendMessageCopy(NetMessageQueue& queue, const NetMessage& message, nl::Socket source) {
    auto* node = new NetMessageNode;
    // The whole buffer is copied, so the caller may reuse its message at once.
    node->message = message;
    node->source = source;
    node->prev = queue.tail;
    (queue.tail ? queue.tail->next : queue.head) = node;
    queue.tail = node;
    ++queue.count;
    return node;
}

// The node must belong to this queue; each neighbour, or the queue's end when there is none, is
// relinked around it.
void DeleteMessage(NetMessageQueue& queue, NetMessageNode* node) {
    (node->prev ? node->prev->next : queue.head) = node->next;
    (node->next ? node->next->prev : queue.tail) = node->prev;
    --queue.count;
    delete node;
}

bool TakeHeadMessage(NetMessageQueue& queue, NetMessage& out) {
    if (!queue.head) return false;
    out = queue.head->message;
    DeleteMessage(queue, queue.head);
    return true;
}

void ClearMessages(NetMessageQueue& queue) {
    for (NetMessageNode* n = queue.head; n;) {
        NetMessageNode* next = n->next;
        delete n;
        n = next;
    }
    // Resets head, tail and count together once every node is freed.
    queue = {};
}

NetPlayer* CreateNetPlayer(const char* name, std::uint8_t control) {
    auto* player = new NetPlayer;
    player->control = control;
    if (name) {
        // A longer name is cut to kPlayerNameSize - 1 (127) bytes and terminated; a null name
        // leaves the name empty.
        const std::size_t n = strnlen(name, kPlayerNameSize - 1);
        std::memcpy(player->name, name, n);
        player->name[n] = '\0';
    }
    return player;
}

void AppendPlayer(NetPlayerList& list, NetPlayer* player) {
    player->next = nullptr;
    player->prev = list.tail;
    (list.tail ? list.tail->next : list.head) = player;
    list.tail = player;
    ++list.count;
}

void DeletePlayer(NetPlayerList& list, NetPlayer* player) {
    (player->prev ? player->prev->next : list.head) = player->next;
    (player->next ? player->next->prev : list.tail) = player->prev;
    --list.count;
    ClearMessages(player->messages);
    delete player;
}

void ClearPlayers(NetPlayerList& list) {
    for (NetPlayer* p = list.head; p;) {
        NetPlayer* next = p->next;
        ClearMessages(p->messages);
        delete p;
        p = next;
    }
    list = {};
}

bool ListContains(const NetPlayerList& list, const NetPlayer* player) {
    for (const NetPlayer* p = list.head; p; p = p->next)
        if (p == player) return true;
    return false;
}

void WritePlayerDescription(const NetPlayer& player, std::uint8_t out[kPlayerDescriptionSize]) {
    // The zeroing leaves the name terminated in the buffer: 10 + 127 bytes is less than 152. The
    // host reads the control flag at byte 8 and the name at byte 10.
    std::memset(out, 0, kPlayerDescriptionSize);
    std::memset(out, 0xFF, 8);  // socket and id: -1
    out[8] = player.control;
    out[9] = 0;
    const std::size_t n = strnlen(player.name, kPlayerNameSize - 1);
    std::memcpy(out + 10, player.name, n);
}

bool SendWholeMessage(nl::Socket socket, NetMessage& message) {
    // The tag is stamped on every send, so callers never set it.
    std::memcpy(message.bytes, "CRVN", 4);
    std::int32_t textLength = message.TextLength();
    if (textLength < 0 || textLength > kNetMessageMaxText) return false;  // never read past the buffer
    // For example, a query with a 4-byte text sends 17 + 4 = 21 bytes.
    std::int32_t remaining = kNetMessageHeaderSize + textLength;
    const std::uint8_t* at = message.bytes;
    while (remaining > 0) {
        // A write may take only part of the bytes; the loop sends the rest from where it stopped.
        const std::int32_t n = nl::Write(socket, at, remaining);
        if (n < 0) {
            nl::Write(socket, at, remaining);
            return false;
        }
        if (n == 0) return false;  // the layer took nothing: no progress to wait for
        at += n;
        remaining -= n;
    }
    return true;
}

bool MessageIsWellFormed(const NetMessage& message, std::int32_t size) {
    // `size` is what the read answered, so a failed read (negative) is rejected here.
    if (size < kNetMessageHeaderSize || size > kNetMessageMaxSize) return false;
    if (std::memcmp(message.bytes, "CRVN", 4) != 0) return false;
    const std::int32_t textLength = message.TextLength();
    // The length must fit both the buffer and the bytes actually read, which keeps Text()[length]
    // inside the buffer.
    if (textLength < 0 || textLength > kNetMessageMaxText || textLength > size - kNetMessageHeaderSize) return false;
    // Queries come from a player, answers from the host (`from` 0).
    const bool answer = message.From() == 0;
    std::int32_t needed = 0;
    switch (static_cast<NetMessageType>(message.Type())) {
        case NetMessageType::RegisterPlayer:
            needed = kPlayerDescriptionSize;
            break;
        case NetMessageType::PlayerIdQuery:
            needed = 4;  // the index asked for, or the id answered
            break;
        case NetMessageType::PlayerNameQuery:
            needed = answer ? 0 : 4;  // the id asked for; the answer is the name
            break;
        case NetMessageType::PlayerCountQuery:
        case NetMessageType::ServerPing:
            // Count and ping answers carry an int32; their queries carry no text. Types without a
            // case here, such as TextMessage, need no text.
            needed = answer ? 4 : 0;
            break;
        default:
            break;
    }
    return textLength >= needed;
}

bool ReceiveMessage(nl::Socket socket, NetMessage& message, std::int32_t* readResult) {
    message.bytes[0] = 0;
    message.SetTextLength(0);
    const std::int32_t n = nl::Read(socket, message.bytes, kNetMessageMaxSize);
    if (readResult) *readResult = n;
    if (!MessageIsWellFormed(message, n)) return false;
    // The buffer's spare byte makes this write valid even with 1024 bytes of text.
    message.Text()[message.TextLength()] = 0;
    return true;
}

// A null or non-numeric text reads as 0; "2.9" gives 2 and "-1.5" gives -1.
std::int32_t ReadIdText(const char* text) { return TruncToInt32(std::atof(text ? text : "")); }

std::uint16_t ReadPortText(const char* text) {
    const double value = std::atof(text ? text : "");
    // Written as !(value > 0) so that a NaN also falls back to the session port.
    if (!(value > 0)) return static_cast<std::uint16_t>(kSessionPort);
    // For a value within int32 range, only the low 16 bits are kept: 70000 gives 4464.
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(WrapToInt32(value)) & 0xFFFF);
}

}  // namespace corvane
