// The message format on the wire and the checks a received packet must pass.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "net/net_message.h"
#include "net/socket_layer.h"
#include "tests/net/net_test_support.h"

namespace {

using namespace corvane;
using net_test::Frame;
using net_test::Le32;
using net_test::MessageBytes;

// One end of a socket pair as a packet socket of the layer, the other end raw.
class WireTest : public ::testing::Test {
protected:
    // Adopt hands fds[0] to the packet layer, so SendWholeMessage and ReceiveMessage run on it,
    // while the test writes and reads plain bytes on fds[1].
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        socket_ = nl::Adopt(fds[0]);
        raw_ = fds[1];
    }
    void TearDown() override {
        nl::Close(socket_);
        ::close(raw_);
    }
    // MSG_DONTWAIT stops the loop at the first empty read instead of blocking. It returns only
    // what has already arrived, which suffices because the layer's send has completed before the
    // call.
    std::string RawReceived() {
        std::string all;
        char buf[4096];
        ssize_t n;
        while ((n = ::recv(raw_, buf, sizeof buf, MSG_DONTWAIT)) > 0) all.append(buf, static_cast<size_t>(n));
        return all;
    }
    // The assertion requires the whole frame to go out in a single send call.
    void RawSend(const std::string& bytes) { ASSERT_EQ(::send(raw_, bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }
    nl::Socket socket_ = nl::kInvalid;
    int raw_ = -1;
};

// Every message is a 17-byte header followed by exactly TextLength bytes of text. The four cases
// give 22, 17, 21 and 1041 bytes, each in one frame.
TEST_F(WireTest, SentMessagesAreHeaderAndTextInOnePacket) {
    struct Case {
        NetMessageType type;
        std::int32_t to, from;
        std::string text;
    };
    const Case cases[] = {
        {NetMessageType::TextMessage, -1, 101, "hello"},
        {NetMessageType::PlayerLeft, 0, 0x01020304, ""},
        {NetMessageType::PlayerIdQuery, 0, 102, Le32(7)},
        {NetMessageType::TextMessage, 103, 104, std::string(1024, 'x')},
    };
    for (const Case& c : cases) {
        NetMessage m;
        m.SetType(c.type);
        m.SetTo(c.to);
        m.SetFrom(c.from);
        m.SetTextLength(static_cast<std::int32_t>(c.text.size()));
        std::memcpy(m.Text(), c.text.data(), c.text.size());
        // Since the expected bytes stop at the text length, a 'Z' in the frame would show that the
        // sender read past it.
        m.Text()[c.text.size()] = 'Z';  // past the text: must not be sent
        ASSERT_TRUE(SendWholeMessage(socket_, m));
        const std::string expected =
            MessageBytes(static_cast<std::uint8_t>(c.type), static_cast<std::int32_t>(c.text.size()), c.to, c.from, c.text);
        EXPECT_EQ(expected.size(), 17 + c.text.size());
        EXPECT_EQ(RawReceived(), Frame(expected)) << "type " << int(c.type);
    }
}

// The buffer is prefilled with 'Z' so that only a terminator written by ReceiveMessage can pass.
// For a 1024-byte text that zero lands at index 1041, so the buffer has room for at least 1042
// bytes.
TEST_F(WireTest, ReceivedMessagesAreTerminatedAfterTheirText) {
    RawSend(Frame(MessageBytes(3, 0, 101, 102, "")));
    RawSend(Frame(MessageBytes(3, 1024, 101, 102, std::string(1024, 'q'))));
    RawSend(Frame(MessageBytes(3, 5, 101, 102, std::string("ab\0cd", 5))));
    NetMessage m;
    std::memset(m.bytes, 'Z', sizeof m.bytes);
    ASSERT_TRUE(ReceiveMessage(socket_, m));
    EXPECT_EQ(m.TextLength(), 0);
    EXPECT_STREQ(m.TextString(), "");
    ASSERT_TRUE(ReceiveMessage(socket_, m));
    EXPECT_EQ(m.TextLength(), 1024);
    EXPECT_EQ(std::string(m.TextString()), std::string(1024, 'q'));
    EXPECT_EQ(m.bytes[17 + 1024], 0);
    ASSERT_TRUE(ReceiveMessage(socket_, m));
    // TextString is read as a C string, so the zero inside "ab\0cd" cuts it short.
    EXPECT_STREQ(m.TextString(), "ab");  // a zero byte ends the text
    EXPECT_EQ(m.To(), 101);
    EXPECT_EQ(m.From(), 102);
}

// Every bad packet is dropped, and the good one behind it still arrives.
TEST_F(WireTest, MalformedPacketsAreNoMessage) {
    // Each entry fails one check. They are: fewer than 17 header bytes, a tag other than "CRVN", a
    // length below 0 or above 1024, or a length past the bytes received. The rest fall short of
    // their type's minimum text: a registration needs 152 bytes, an index query more than 3, a
    // name query an id, and a ping answer more than 2. Type 101 addressed to 101 from 0 needs a
    // count.
    const std::string bad[] = {
        std::string("CRVN\x03", 5) + Le32(0) + Le32(1) + std::string("\x01\x00\x00", 3),  // 16 bytes
        MessageBytes(3, 0, 1, 2, "").replace(0, 4, "CRVX"),                                 // another tag
        MessageBytes(3, -1, 101, 102, "abc"),                                                // negative length
        MessageBytes(3, 1025, 101, 102, std::string(1024, 'a')),                             // over 1024
        MessageBytes(3, 10, 101, 102, "short"),                                              // beyond the bytes read
        MessageBytes(1, 151, 0, 0, std::string(151, '\0')),                                  // registration too short
        MessageBytes(102, 3, 0, 101, "abc"),                                                 // index query too short
        MessageBytes(103, 0, 0, 101, ""),                                                    // name query without id
        MessageBytes(101, 0, 101, 0, ""),                                                    // count answer without count
        MessageBytes(104, 2, 101, 0, "ab"),                                                  // ping answer too short
    };
    for (const std::string& b : bad) {
        RawSend(Frame(b));
        RawSend(Frame(MessageBytes(3, 2, 101, 102, "ok")));
        NetMessage m;
        std::int32_t readResult = 0;
        EXPECT_FALSE(ReceiveMessage(socket_, m, &readResult));
        // The read itself succeeded, so readResult is the packet size and the stream stays in step
        // for the "ok" frame.
        EXPECT_EQ(readResult, static_cast<std::int32_t>(b.size()));  // read fine, just not a message
        ASSERT_TRUE(ReceiveMessage(socket_, m));
        EXPECT_STREQ(m.TextString(), "ok");
    }
    // What the types need is enough: a count query has no text, a name answer any.
    RawSend(Frame(MessageBytes(101, 0, 0, 101, "")));
    RawSend(Frame(MessageBytes(103, 3, 101, 0, "Ann")));
    NetMessage m;
    EXPECT_TRUE(ReceiveMessage(socket_, m));
    EXPECT_TRUE(ReceiveMessage(socket_, m));
    EXPECT_STREQ(m.TextString(), "Ann");
}

// The frame is 17 + 1024 + 5 = 1046 bytes, more than the largest valid message of 1041. The read
// reports -1 with BufferSize, yet the frame is consumed, so the next one still arrives.
TEST_F(WireTest, OversizedPacketIsDroppedAndTheStreamGoesOn) {
    RawSend(Frame(MessageBytes(3, 1024, 101, 102, std::string(1024, 'a')) + "extra"));  // 1046 bytes
    RawSend(Frame(MessageBytes(3, 2, 101, 102, "ok")));
    NetMessage m;
    std::int32_t readResult = 0;
    EXPECT_FALSE(ReceiveMessage(socket_, m, &readResult));
    EXPECT_EQ(readResult, -1);
    EXPECT_EQ(nl::GetError(), nl::Error::BufferSize);
    ASSERT_TRUE(ReceiveMessage(socket_, m));
    EXPECT_STREQ(m.TextString(), "ok");
}

// With the peer closed, sending must report failure rather than succeed.
TEST_F(WireTest, ARefusedSendIsTriedOnceMoreAndFails) {
    ::shutdown(raw_, SHUT_RDWR);
    ::close(raw_);
    raw_ = -1;
    NetMessage m;
    m.SetType(NetMessageType::TextMessage);
    EXPECT_FALSE(SendWholeMessage(socket_, m));
    m.SetTextLength(2000);  // never read past the buffer
    EXPECT_FALSE(SendWholeMessage(socket_, m));
}

// A 200-character name is cut to 127 characters plus a zero. The description is 152 bytes: two -1
// fields, the control flag at 8, a zero at 9, a 128-byte name at 10 to 137 and 14 zeros up to 151.
// The 0xAA prefill shows every byte gets written.
TEST(PlayerDescription, HoldsControlFlagAndTerminatedName) {
    const std::string longName(200, 'n');
    NetPlayer* p = CreateNetPlayer(longName.c_str(), 1);
    EXPECT_EQ(std::strlen(p->name), 127u);  // cut, and terminated
    std::uint8_t d[kPlayerDescriptionSize];
    std::memset(d, 0xAA, sizeof d);
    WritePlayerDescription(*p, d);
    const std::string bytes(reinterpret_cast<char*>(d), sizeof d);
    EXPECT_EQ(bytes.substr(0, 8), Le32(-1) + Le32(-1));
    EXPECT_EQ(d[8], 1);
    EXPECT_EQ(d[9], 0);
    EXPECT_EQ(bytes.substr(10, 128), std::string(127, 'n') + '\0');
    EXPECT_EQ(bytes.substr(138), std::string(14, '\0'));
    // The player goes into a list so ClearPlayers can dispose of it along with the list.
    NetPlayerList list;
    AppendPlayer(list, p);
    ClearPlayers(list);
}

// ReadIdText keeps the leading number cut toward zero, so "-3.7" gives -3, and yields 0 when none
// can be read. ReadPortText falls back to 26000 for zero, negative, empty or "nan". 65537 comes
// out as 1, which matches wrapping modulo 65536.
TEST(IdAndPortText, ReadAsTruncatedNumbers) {
    const std::pair<const char*, std::int32_t> ids[] = {{"101.9", 101}, {"-3.7", -3}, {"", 0}, {"abc", 0}, {"102abc", 102}};
    for (auto [text, id] : ids) EXPECT_EQ(ReadIdText(text), id) << text;
    const std::pair<const char*, int> ports[] = {{"0", 26000},     {"-5", 26000}, {"", 26000},  {"26001.9", 26001},
                                                 {"65535", 65535}, {"65537", 1},  {"nan", 26000}};
    for (auto [text, port] : ports) EXPECT_EQ(ReadPortText(text), port) << text;
}

// Removing the middle of three leaves 0 and 2 in order. After the last take, TakeHeadMessage
// returns false, and the count and tail are both reset to empty.
TEST(MessageQueue, IsFirstInFirstOut) {
    NetMessageQueue q;
    for (int i = 0; i < 3; ++i) {
        NetMessage m;
        m.SetFrom(i);
        AppendMessageCopy(q, m);
    }
    DeleteMessage(q, q.head->next);  // from the middle
    NetMessage out;
    ASSERT_TRUE(TakeHeadMessage(q, out));
    EXPECT_EQ(out.From(), 0);
    ASSERT_TRUE(TakeHeadMessage(q, out));
    EXPECT_EQ(out.From(), 2);
    EXPECT_FALSE(TakeHeadMessage(q, out));
    EXPECT_EQ(q.count, 0);
    EXPECT_EQ(q.tail, nullptr);
}

}  // namespace
