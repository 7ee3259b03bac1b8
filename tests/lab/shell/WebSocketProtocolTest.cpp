// The WebSocket client's protocol side: the handshake's key and accept
// value, addresses and request targets, the example frames of the
// protocol's framing section, and how a link reads (or refuses) what a
// server sends.

#include "lab/shell/websocket/WebSocketProtocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace lab::websocket;
using Kind = ClientLink::Event::Kind;

std::vector<uint8_t> bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> out;
    for (int b : list)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

std::string asText(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

constexpr std::array<uint8_t, kMaskBytes> kExampleMask {0x37, 0xfa, 0x21, 0x3d};
constexpr std::array<uint8_t, kNonceBytes> kSampleNonce {'t', 'h', 'e', ' ', 's', 'a', 'm', 'p', 'l', 'e', ' ', 'n', 'o', 'n', 'c', 'e'};

TEST(WebSocketHandshake, KeyAndAcceptOfTheProtocolsExample)
{
    // The key of the nonce "the sample nonce" and the server's answer to it.
    EXPECT_EQ(keyFor(kSampleNonce), "dGhlIHNhbXBsZSBub25jZQ==");
    EXPECT_EQ(acceptFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocketAddress, TargetsHostsAndRefusals)
{
    struct Case {
        const char* url;
        bool ok;
        bool secure;
        const char* host;
        int port;
        const char* target;
        const char* hostHeader;
    };
    const Case cases[] = {
        {"ws://127.0.0.1:8080?longitude=8.5&latitude=47.25", true, false, "127.0.0.1", 8080, "/?longitude=8.5&latitude=47.25", "127.0.0.1:8080"},
        {"ws://relay.test/chat/room?x=1", true, false, "relay.test", 80, "/chat/room?x=1", "relay.test"},
        {"WSS://relay.test", true, true, "relay.test", 443, "/", "relay.test"},
        {"ws://[::1]:9000/", true, false, "::1", 9000, "/", "[::1]:9000"},
        {"http://relay.test/", false, false, "", 0, "", ""},
        {"ws://:8080/", false, false, "", 0, "", ""},
        {"ws://relay.test:0/", false, false, "", 0, "", ""},
        {"ws://relay.test:65536/", false, false, "", 0, "", ""},
        {"ws://relay.test:80x/", false, false, "", 0, "", ""},
        {"ws://relay.test:/", false, false, "", 0, "", ""},
        {"ws://user@relay.test/", false, false, "", 0, "", ""},
        {"ws://relay.test/#frag", false, false, "", 0, "", ""},
        {"ws://relay.test/a b", false, false, "", 0, "", ""},
        {"ws://relay.test/\r\nX: y", false, false, "", 0, "", ""},
        {"relay.test:8080", false, false, "", 0, "", ""},
    };
    for (const Case& c : cases) {
        Address a;
        ASSERT_EQ(parseAddress(c.url, a), c.ok) << c.url;
        if (!c.ok)
            continue;
        EXPECT_EQ(a.secure, c.secure) << c.url;
        EXPECT_EQ(a.host, c.host) << c.url;
        EXPECT_EQ(a.port, c.port) << c.url;
        EXPECT_EQ(a.target, c.target) << c.url;
        EXPECT_EQ(a.hostHeader, c.hostHeader) << c.url;
    }
}

TEST(WebSocketHandshake, RequestCarriesKeyOriginAndProtocol)
{
    Address a;
    ASSERT_TRUE(parseAddress("ws://127.0.0.1:8080?longitude=8.5&latitude=47.25", a));
    const std::string request = handshakeRequest(a, "dGhlIHNhbXBsZSBub25jZQ==", "*", {"echo-protocol"});
    EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /?longitude=8.5&latitude=47.25 HTTP/1.1");
    for (const char* line : {"\r\nHost: 127.0.0.1:8080\r\n", "\r\nUpgrade: websocket\r\n", "\r\nConnection: Upgrade\r\n",
             "\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n", "\r\nSec-WebSocket-Version: 13\r\n", "\r\nOrigin: *\r\n",
             "\r\nSec-WebSocket-Protocol: echo-protocol\r\n"})
        EXPECT_NE(request.find(line), std::string::npos) << line;
    EXPECT_EQ(request.substr(request.size() - 4), "\r\n\r\n");
}

TEST(WebSocketFrames, ClientFramesOfTheProtocolsExamples)
{
    const std::string hello = "Hello";
    const std::span<const uint8_t> payload(reinterpret_cast<const uint8_t*>(hello.data()), hello.size());
    // A masked text frame of "Hello" and a masked pong of the same body.
    EXPECT_EQ(clientFrame(Opcode::Text, payload, kExampleMask), asText(bytes({0x81, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58})));
    EXPECT_EQ(clientFrame(Opcode::Pong, payload, kExampleMask), asText(bytes({0x8a, 0x85, 0x37, 0xfa, 0x21, 0x3d, 0x7f, 0x9f, 0x4d, 0x51, 0x58})));
    // 256 bytes take the 16-bit length, 64 KiB the 64-bit one.
    const std::vector<uint8_t> mid(256, 0), big(65536, 0);
    EXPECT_EQ(clientFrame(Opcode::Binary, mid, kExampleMask).substr(0, 4), asText(bytes({0x82, 0xfe, 0x01, 0x00})));
    EXPECT_EQ(clientFrame(Opcode::Binary, big, kExampleMask).substr(0, 10), asText(bytes({0x82, 0xff, 0, 0, 0, 0, 0, 1, 0, 0})));
    EXPECT_EQ(clientFrame(Opcode::Binary, big, kExampleMask).size(), 65536u + 14);
}

// A link whose handshake the server has answered; masks count up from 1.
struct OpenLink {
    ClientLink link;
    std::vector<ClientLink::Event> events;
    std::string reply;
    uint8_t nextMask = 1;

    explicit OpenLink(const std::string& response = "")
    {
        Address a;
        EXPECT_TRUE(parseAddress("ws://127.0.0.1:9/", a));
        link.start(a, kSampleNonce, "*", {"echo-protocol"});
        feed(response.empty() ? std::string("HTTP/1.1 101 Switching Protocols\r\nUpgrade: WebSocket\r\nConnection: keep-alive, Upgrade\r\n"
                                            "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\nSec-WebSocket-Protocol: echo-protocol\r\n\r\n")
                              : response);
    }
    void feed(const std::string& data) { feed(std::vector<uint8_t>(data.begin(), data.end())); }
    void feed(const std::vector<uint8_t>& data)
    {
        link.receive(data, events, reply, [&] {
            const uint8_t m = nextMask++;
            return std::array<uint8_t, kMaskBytes> {m, m, m, m};
        });
    }
    // The kinds and data of the events so far, as one text.
    std::string seen() const
    {
        std::string out;
        for (const auto& e : events) {
            const char* names[] = {"open", "text", "binary", "closed", "failed"};
            out += std::string(names[static_cast<int>(e.kind)]) + (e.data.empty() ? "" : ":" + e.data) + ";";
        }
        return out;
    }
};

TEST(WebSocketLink, ReadsTheProtocolsExampleFrames)
{
    OpenLink s;
    ASSERT_EQ(s.seen(), "open;");
    EXPECT_EQ(s.link.protocol(), "echo-protocol");
    // A single unmasked text frame; a fragmented one, fed a byte at a time;
    // a ping between them, answered by a masked pong of the same body.
    s.feed(bytes({0x81, 0x05, 0x48, 0x65, 0x6c, 0x6c, 0x6f}));
    for (uint8_t b : bytes({0x01, 0x03, 0x48, 0x65, 0x6c, 0x89, 0x05, 0x48, 0x65, 0x6c, 0x6c, 0x6f, 0x80, 0x02, 0x6c, 0x6f}))
        s.feed(std::vector<uint8_t> {b});
    EXPECT_EQ(s.seen(), "open;text:Hello;text:Hello;");
    EXPECT_EQ(s.reply, asText(bytes({0x8a, 0x85, 1, 1, 1, 1, 0x48 ^ 1, 0x65 ^ 1, 0x6c ^ 1, 0x6c ^ 1, 0x6f ^ 1})));
    // 256 and 65536 byte binary messages, the second in two pieces.
    std::vector<uint8_t> mid = bytes({0x82, 0x7e, 0x01, 0x00});
    mid.resize(4 + 256, 'm');
    s.feed(mid);
    std::vector<uint8_t> big = bytes({0x82, 0x7f, 0, 0, 0, 0, 0, 1, 0, 0});
    big.resize(10 + 65536, 'b');
    s.feed(std::vector<uint8_t>(big.begin(), big.begin() + 30000));
    EXPECT_EQ(s.events.size(), 4u);
    s.feed(std::vector<uint8_t>(big.begin() + 30000, big.end()));
    ASSERT_EQ(s.events.size(), 5u);
    EXPECT_EQ(s.events[3].kind, Kind::Binary);
    EXPECT_EQ(s.events[3].data, std::string(256, 'm'));
    EXPECT_EQ(s.events[4].data, std::string(65536, 'b'));
}

TEST(WebSocketLink, HandshakeResponsesThatFail)
{
    const std::string good = "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n";
    struct Case {
        std::string response;
        const char* why;
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", "the server refused the upgrade: HTTP/1.1 200 OK"},
        {"HTTP/1.1 1010 X\r\n\r\n", "the server refused the upgrade: HTTP/1.1 1010 X"},
        {"HTTP/1.1 101 S\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: AAAA\r\n\r\n", "the server's accept key does not match"},
        {"HTTP/1.1 101 S\r\nConnection: Upgrade\r\n" + good + "\r\n", "the response is not a WebSocket upgrade"},
        {"HTTP/1.1 101 S\r\nUpgrade: websocket\r\n" + good + "\r\n", "the response is not a WebSocket upgrade"},
        {"HTTP/1.1 101 S\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + good + "Sec-WebSocket-Protocol: chat\r\n\r\n",
            "the server chose a sub-protocol that was not offered"},
        {"HTTP/1.1 101 S\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" + good + "Sec-WebSocket-Extensions: x\r\n\r\n",
            "the server chose an extension that was not offered"},
        {"HTTP/1.1 101 S\r\nno colon here\r\n\r\n", "a malformed header in the handshake response"},
        {"HTTP/1.1 101 S\r\nX: " + std::string(kMaxHandshakeBytes, 'x'), "the handshake response is too long"},
    };
    for (const Case& c : cases) {
        OpenLink s(c.response);
        EXPECT_EQ(s.seen(), std::string("failed:") + c.why + ";") << c.response.substr(0, 80);
        EXPECT_EQ(s.link.state(), ClientLink::State::Failed);
        // Nothing more is read once the link has failed.
        s.feed(bytes({0x81, 0x01, 'x'}));
        EXPECT_EQ(s.events.size(), 1u);
    }
}

TEST(WebSocketLink, FramesAfterTheHandshakeInOneRead)
{
    OpenLink s("HTTP/1.1 101 S\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n"
               "\x81\x06paired");
    EXPECT_EQ(s.seen(), "open;text:paired;");
    EXPECT_EQ(s.link.protocol(), "");
}

TEST(WebSocketLink, FramesThatEndTheLink)
{
    struct Case {
        std::vector<uint8_t> frame;
        const char* why;
    };
    const Case cases[] = {
        {bytes({0xc1, 0x01, 'x'}), "reserved bits set"},
        {bytes({0x83, 0x00}), "unknown opcode"},
        {bytes({0x8b, 0x00}), "unknown opcode"},
        {bytes({0x09, 0x00}), "a control frame that is fragmented or too long"},
        {bytes({0x89, 0x7e, 0x00, 0x80}), "a control frame that is fragmented or too long"},
        {bytes({0x81, 0x81, 1, 2, 3, 4, 'x' ^ 1}), "the server masked a frame"},
        {bytes({0x82, 0x7f, 0x80, 0, 0, 0, 0, 0, 0, 0}), "a length above 2^63"},
        {bytes({0x82, 0x7e, 0x00, 0x05}), "a length not in its shortest form"},
        {bytes({0x82, 0x7f, 0, 0, 0, 0, 0, 0, 0xff, 0xff}), "a length not in its shortest form"},
        // Announced lengths over 16 MiB fail at once, before any payload.
        {bytes({0x81, 0x7f, 0, 0, 0, 0, 0x01, 0x40, 0, 0}), "a message longer than 16 MiB"},
        {bytes({0x82, 0x7f, 0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}), "a message longer than 16 MiB"},
        {bytes({0x80, 0x01, 'x'}), "a continuation without a message"},
        {bytes({0x01, 0x01, 'a', 0x81, 0x01, 'b'}), "a new message inside a fragmented one"},
        {bytes({0x81, 0x02, 0xc3, 0x28}), "a text message that is not UTF-8"},
        {bytes({0x81, 0x03, 0xed, 0xa0, 0x80}), "a text message that is not UTF-8"},
        {bytes({0x88, 0x01, 0x03}), "a malformed close frame"},
    };
    for (const Case& c : cases) {
        OpenLink s;
        s.feed(c.frame);
        EXPECT_EQ(s.seen(), std::string("open;failed:") + c.why + ";") << c.why;
        EXPECT_FALSE(s.link.isOpen());
        EXPECT_EQ(s.link.text("after", kExampleMask), "");
    }
}

// The review's reproducer: 64 KiB continuation frames without FIN, the
// link saved and restored around every read as the script object keeps it,
// the message in the holder's own store. Each frame only appends to the
// store (nothing of the message is in the saved state), and the frame that
// would pass 16 MiB fails the link before its payload is awaited.
// A holder's message store that counts its appends.
struct CountingStore final : ClientLink::MessageStore {
    std::vector<uint8_t> data;
    size_t appends = 0;
    size_t size() const override { return data.size(); }
    std::span<const uint8_t> bytes() const override { return data; }
    void append(std::span<const uint8_t> more) override
    {
        ++appends;
        data.insert(data.end(), more.begin(), more.end());
    }
    void clear() override { data.clear(); }
};

TEST(WebSocketLink, AHoldersStoreTakesFragmentsInPlaceUntilTheCap)
{
    CountingStore store;
    OpenLink s;
    s.link.useMessageStore(&store);
    constexpr size_t kFragment = 64 << 10;
    std::vector<uint8_t> frame = bytes({0x02, 0x7e, 0x00, 0x00});   // binary, no FIN, 16-bit length
    frame[2] = uint8_t((kFragment - 1) >> 8);                      // 65535: the largest 16-bit length
    frame[3] = uint8_t((kFragment - 1) & 0xff);
    frame.resize(4 + kFragment - 1, 'f');
    size_t sent = 0;
    for (int n = 0; n < 400 && s.link.isOpen(); ++n) {
        ClientLink::Saved saved = s.link.save();
        EXPECT_TRUE(saved.message.empty());
        s.link = ClientLink::restore(std::move(saved));
        s.link.useMessageStore(&store);
        s.feed(frame);
        if (n == 0) {
            frame[0] = 0x00;   // continuations from here on
        }
        sent += kFragment - 1;
    }
    EXPECT_EQ(s.seen(), "open;failed:a message longer than 16 MiB;");
    const size_t taken = kMaxMessageBytes / (kFragment - 1);
    EXPECT_EQ(store.appends, taken) << "every fragment within the cap was appended, none after";
    EXPECT_EQ(sent, (taken + 1) * (kFragment - 1)) << "the link failed at the first fragment past the cap";
    EXPECT_TRUE(store.data.empty()) << "the failure clears the store";
}

// One frame of 16 MiB read 64 KiB at a time, the link saved and restored
// around every read as the script object keeps it: each piece goes to the
// holder's store as it comes, so the saved state never holds more than a
// frame header, and the message arrives whole at the last piece.
TEST(WebSocketLink, ALargeFramesPayloadGoesToTheStoreAsItArrives)
{
    CountingStore store;
    OpenLink s;
    s.link.useMessageStore(&store);
    std::vector<uint8_t> frame = bytes({0x82, 0x7f, 0, 0, 0, 0, 0x01, 0, 0, 0});   // binary, FIN, 64-bit length
    ASSERT_EQ(uint64_t(frame[6]) << 24, kMaxMessageBytes);
    frame.resize(10 + kMaxMessageBytes);
    for (size_t i = 10; i < frame.size(); ++i)
        frame[i] = uint8_t(i * 7);
    constexpr size_t kPiece = 64 << 10;
    size_t largestPending = 0;
    for (size_t at = 0; at < frame.size(); at += kPiece) {
        ClientLink::Saved saved = s.link.save();
        largestPending = std::max(largestPending, saved.pending.size());
        s.link = ClientLink::restore(std::move(saved));
        s.link.useMessageStore(&store);
        s.feed(std::vector<uint8_t>(frame.begin() + std::ptrdiff_t(at), frame.begin() + std::ptrdiff_t(std::min(at + kPiece, frame.size()))));
    }
    EXPECT_EQ(largestPending, 0u);
    EXPECT_EQ(store.appends, frame.size() / kPiece + 1) << "one append a piece (the first holds the header too)";
    ASSERT_EQ(s.events.size(), 2u);
    EXPECT_EQ(s.events[1].kind, ClientLink::Event::Kind::Binary);
    EXPECT_TRUE(std::equal(s.events[1].data.begin(), s.events[1].data.end(), frame.begin() + 10, frame.end(),
        [](char a, uint8_t b) { return uint8_t(a) == b; }));
    EXPECT_TRUE(store.data.empty()) << "the delivered message leaves the store";

    // A header split across reads waits in the pending bytes until whole.
    OpenLink split;
    split.feed(bytes({0x81}));
    EXPECT_EQ(split.link.save().pending.size(), 1u);
    split.feed(bytes({0x02, 'h'}));
    EXPECT_EQ(split.link.save().pending.size(), 0u);
    EXPECT_EQ(split.link.save().frameRemaining, 1u);
    split.feed(bytes({'i'}));
    EXPECT_EQ(split.seen(), "open;text:hi;");
}

TEST(WebSocketLink, FragmentsAddUpToTheCap)
{
    // 16 MiB in two fragments is taken; one byte more is refused when the
    // last fragment announces it.
    for (uint64_t extra : {0, 1}) {
        OpenLink s;
        const uint64_t half = kMaxMessageBytes / 2;
        std::vector<uint8_t> first = bytes({0x02, 0x7f, 0, 0, 0, 0, 0, 0x80, 0, 0});
        first.resize(10 + half, 'a');
        s.feed(first);
        const uint64_t rest = half + extra;
        std::vector<uint8_t> last = bytes({0x80, 0x7f, 0, 0, 0, 0, 0, 0x80, 0, static_cast<int>(extra)});
        ASSERT_EQ(last.size(), 10u);
        s.feed(last);
        if (extra) {
            EXPECT_EQ(s.seen(), "open;failed:a message longer than 16 MiB;");
            continue;
        }
        last.assign(rest, 'b');
        s.feed(last);
        ASSERT_EQ(s.events.size(), 2u);
        EXPECT_EQ(s.events[1].data.size(), kMaxMessageBytes);
    }
}

TEST(WebSocketLink, ClosingFromEitherSide)
{
    {
        // The server closes: the answer echoes its code, and the link is over.
        OpenLink s;
        s.feed(bytes({0x88, 0x04, 0x03, 0xe9, 'b', 'y'}));
        EXPECT_EQ(s.seen(), "open;closed;");
        EXPECT_EQ(s.reply, asText(bytes({0x88, 0x82, 1, 1, 1, 1, 0x03 ^ 1, 0xe9 ^ 1})));
        s.link.connectionEnded("gone", s.events);
        EXPECT_EQ(s.events.size(), 2u);
    }
    {
        // We close: 1000, no more messages delivered, and the server's close
        // ends it without an answer.
        OpenLink s;
        EXPECT_EQ(s.link.close(kExampleMask), asText(bytes({0x88, 0x82, 0x37, 0xfa, 0x21, 0x3d, 0x03 ^ 0x37, 0xe8 ^ 0xfa})));
        EXPECT_EQ(s.link.state(), ClientLink::State::Closing);
        s.feed(bytes({0x81, 0x01, 'x', 0x88, 0x00}));
        EXPECT_EQ(s.seen(), "open;closed;");
        EXPECT_EQ(s.reply, "");
    }
    {
        // The connection drops: closed after an open link, failed before one.
        OpenLink s;
        s.link.connectionEnded("gone", s.events);
        EXPECT_EQ(s.seen(), "open;closed;");
        ClientLink fresh;
        Address a;
        ASSERT_TRUE(parseAddress("ws://127.0.0.1:9/", a));
        fresh.start(a, kSampleNonce, "*", {});
        std::vector<ClientLink::Event> events;
        fresh.connectionEnded("the connection closed during the handshake", events);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, Kind::Failed);
        EXPECT_EQ(fresh.text("x", kExampleMask), "");
    }
}

TEST(WebSocketText, Utf8Table)
{
    struct Case {
        std::vector<uint8_t> b;
        bool ok;
    };
    const Case cases[] = {
        {bytes({'a', 'b'}), true},
        {bytes({0xc3, 0xa9}), true},              // é
        {bytes({0xe2, 0x82, 0xac}), true},        // €
        {bytes({0xf0, 0x9f, 0x98, 0x80}), true},  // U+1F600
        {bytes({0xc0, 0xaf}), false},             // overlong
        {bytes({0xe0, 0x80, 0xaf}), false},       // overlong
        {bytes({0xed, 0xbf, 0xbf}), false},       // surrogate
        {bytes({0xf4, 0x90, 0x80, 0x80}), false}, // above U+10FFFF
        {bytes({0xe2, 0x82}), false},             // cut short
        {bytes({0x80}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isUtf8(c.b), c.ok) << c.b.size();
}

} // namespace
