#pragma once
// The client side of the WebSocket protocol (RFC 6455), without the VM:
// the address, the opening handshake, client frames and the reading of
// server frames into messages. ClientLink keeps one link's state; the
// script class WebSocket (WebSocketObject) moves its bytes over a Socket.
//
// Invariants of ClientLink:
// - Nothing but the handshake response is read before the link is open,
//   and after it has closed or failed nothing more is read at all.
// - No message grows past kMaxMessageBytes: a frame or a fragmented message
//   that announces more ends the link with a failure before its bytes are
//   awaited. A data frame's payload goes to the message as it arrives, so
//   the pending input never holds more than a frame header and one control
//   frame.
// - Every frame sent is masked, as a client must.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lab::websocket {

// The largest message taken: the XML socket's cap.
constexpr uint64_t kMaxMessageBytes = 16u << 20;
// The most an open link keeps of input it has not taken: a control frame
// (2 header bytes, at most 125 of payload) that is not yet whole.
constexpr size_t kMaxPendingFrameBytes = 2 + 125;
// The largest handshake response taken (status line and headers).
constexpr size_t kMaxHandshakeBytes = 16u << 10;
// The nonce behind a handshake key and a frame's masking key.
constexpr size_t kNonceBytes = 16;
constexpr size_t kMaskBytes = 4;

enum class Opcode : uint8_t { Continuation = 0,
    Text = 1,
    Binary = 2,
    Close = 8,
    Ping = 9,
    Pong = 10 };

// Base64 of SHA-1 of the key followed by the protocol's GUID: what a
// server must answer in Sec-WebSocket-Accept.
std::string acceptFor(std::string_view key);
// The Sec-WebSocket-Key of a nonce: its Base64.
std::string keyFor(const std::array<uint8_t, kNonceBytes>& nonce);

struct Address {
    bool secure = false;    // "wss"
    std::string host;       // without brackets
    uint16_t port = 0;      // 80 or 443 when the address has none
    std::string target;     // the request target: path and query, "/" at least
    std::string hostHeader; // host, and ":port" when one was given
};
// "ws://host[:port][/path][?query]" or "wss://…"; the scheme is compared
// without case. False for another scheme, no host, a port outside 1-65535,
// a fragment, user information, or a space or control character anywhere.
[[nodiscard]] bool parseAddress(std::string_view url, Address& out);

// The opening request: GET of the address's target over HTTP/1.1.
std::string handshakeRequest(const Address& address, std::string_view key, std::string_view origin,
    const std::vector<std::string>& protocols);

// One client frame (FIN set) of 'payload', masked with 'mask'.
std::string clientFrame(Opcode opcode, std::span<const uint8_t> payload, const std::array<uint8_t, kMaskBytes>& mask);

// A frame header at the start of 'bytes'.
struct FrameHeader {
    enum class Status { Incomplete,
        Complete,
        Invalid } status
        = Status::Incomplete;
    bool fin = false;
    bool masked = false;
    Opcode opcode = Opcode::Continuation;
    uint64_t length = 0;    // the payload's announced length
    size_t headerBytes = 0; // 2 to 14
    std::string error;      // why the header is invalid
};
// Invalid: reserved bits (no extension is negotiated), an unknown opcode,
// a control frame that is fragmented or longer than 125 bytes, a length
// whose top bit is set, or a length not in its shortest form.
FrameHeader readFrameHeader(std::span<const uint8_t> bytes);

// Whether 'bytes' is well-formed UTF-8 (no surrogates, no overlong forms,
// nothing above U+10FFFF).
bool isUtf8(std::span<const uint8_t> bytes);

class ClientLink {
public:
    enum class State { Idle,
        Handshaking,
        Open,
        Closing,
        Closed,
        Failed };
    struct Event {
        enum class Kind { Open,
            Text,
            Binary,
            Closed,
            Failed } kind;
        std::string data; // the message, or the failure's text
    };

    // Everything a link keeps between reads, for a holder that cannot keep
    // the link itself (a script object keeps it in its slots).
    struct Saved {
        State state = State::Idle;
        std::string request, accept, protocol;
        std::vector<std::string> protocols;
        std::vector<uint8_t> pending, message;
        Opcode messageOpcode = Opcode::Continuation;
        // The data frame whose payload is arriving: the bytes still to come
        // (0: none) and whether it ends its message.
        uint64_t frameRemaining = 0;
        bool frameFin = false;
    };
    Saved save() const;
    static ClientLink restore(Saved saved);

    // Where a fragmented message gathers between its frames: by default the
    // link's own bytes (Saved::message). A holder that keeps the link in
    // slots gives storage of its own, which the link appends to in place,
    // so that no read copies the message so far in or out.
    class MessageStore {
    public:
        virtual ~MessageStore() = default;
        virtual size_t size() const = 0;
        virtual std::span<const uint8_t> bytes() const = 0;
        virtual void append(std::span<const uint8_t> more) = 0;
        virtual void clear() = 0;
    };
    // 'store' outlives every later call on this link (and its copies);
    // Saved::message then stays empty.
    void useMessageStore(MessageStore* store) { m_external = store; }

    State state() const { return m_state; }
    // The bytes read and not yet taken: once open, at most a frame header
    // or a control frame that is not yet whole (kMaxPendingFrameBytes).
    size_t pendingBytes() const { return m_pending.size(); }
    bool isOpen() const { return m_state == State::Open; }
    // The sub-protocol the server chose ("" when it named none).
    const std::string& protocol() const { return m_protocol; }

    // Starts the handshake; the request to write, which request() keeps.
    const std::string& request() const { return m_request; }
    std::string start(const Address& address, const std::array<uint8_t, kNonceBytes>& nonce, std::string_view origin,
        std::vector<std::string> protocols);
    // Reads bytes from the server. Events are appended in order; 'reply'
    // gets the bytes to write back (pongs, the answer to a close), each
    // frame masked with a key from 'nextMask'.
    using MaskSource = std::function<std::array<uint8_t, kMaskBytes>()>;
    void receive(std::span<const uint8_t> bytes, std::vector<Event>& events, std::string& reply, const MaskSource& nextMask);
    // A text message, masked with 'mask'; "" unless the link is open.
    std::string text(std::string_view utf8, const std::array<uint8_t, kMaskBytes>& mask);
    // Our close (1000); "" unless the link is open. The link is then
    // Closing until the server's close arrives or the connection ends.
    std::string close(const std::array<uint8_t, kMaskBytes>& mask);
    // The connection ended (the peer or our side closed it): Closed after
    // an open link, Failed with 'why' before. Nothing when already over.
    void connectionEnded(std::string_view why, std::vector<Event>& events);
    // Fails the link from outside (a time-out, a socket error).
    void fail(std::string_view why, std::vector<Event>& events);

private:
    bool readHandshake(std::vector<Event>& events);
    // One frame from the start of m_pending; false when more bytes are needed or the link is over.
    bool readFrame(std::vector<Event>& events, std::string& reply, const MaskSource& nextMask);
    // The data frame in progress takes what m_pending has of its payload;
    // false when more is needed or the link is over.
    bool readPayload(std::vector<Event>& events);
    void failWith(std::string_view why, std::vector<Event>& events);

    State m_state = State::Idle;
    std::string m_request;                // the handshake's request
    std::string m_accept;                 // the expected Sec-WebSocket-Accept
    std::vector<std::string> m_protocols; // offered
    std::string m_protocol;               // chosen
    std::vector<uint8_t> m_pending;       // bytes not yet read
    // A fragmented message so far: in m_own, or in the holder's store.
    struct OwnMessage final : MessageStore {
        std::vector<uint8_t> data;
        size_t size() const override { return data.size(); }
        std::span<const uint8_t> bytes() const override { return data; }
        void append(std::span<const uint8_t> more) override { data.insert(data.end(), more.begin(), more.end()); }
        void clear() override { data.clear(); }
    };
    MessageStore& message() { return m_external ? *m_external : m_own; }
    OwnMessage m_own;
    MessageStore* m_external = nullptr;
    Opcode m_messageOpcode = Opcode::Continuation; // Continuation when none is in progress
    uint64_t m_frameRemaining = 0;                 // the data frame in progress (Saved)
    bool m_frameFin = false;
};

} // namespace lab::websocket
