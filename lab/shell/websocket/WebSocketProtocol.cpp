/*
 * Turns a ws or wss address into an opening request, and the bytes that come back into events,
 * with no I/O of its own. start() builds the request and the accept key the answer must carry;
 * receive() then gathers input in m_pending, reads the handshake once and after it frame after
 * frame until a read returns false. Replies go into a string for the caller to write out. m_state
 * gates each step: text() and close() yield frames only while Open, and a Closed or Failed link
 * ignores input until start() is called again.
 */
#include "lab/shell/websocket/WebSocketProtocol.h"

#include <nettle/base64.h>
#include <nettle/sha1.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace lab::websocket {

namespace {

constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr uint16_t kNormalClosure = 1000;

// base64_encode_raw writes the padding but no terminating NUL, so the string has exactly the size
// written: 16 nonce bytes give 24 characters, a 20-byte digest 28.
std::string base64(const uint8_t* bytes, size_t length)
{
    std::string out(BASE64_ENCODE_RAW_LENGTH(length), '\0');
    base64_encode_raw(out.data(), length, bytes);
    return out;
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Whether the comma-separated header value has 'token' among its items.
bool hasToken(std::string_view value, std::string_view token)
{
    while (!value.empty()) {
        const size_t comma = value.find(',');
        if (sameText(trimmed(value.substr(0, comma)), token))
            return true;
        if (comma == std::string_view::npos)
            break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

bool isControl(Opcode opcode) { return static_cast<uint8_t>(opcode) >= 8; }

} // namespace

std::string acceptFor(std::string_view key)
{
    sha1_ctx ctx;
    sha1_init(&ctx);
    sha1_update(&ctx, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
    sha1_update(&ctx, kGuid.size(), reinterpret_cast<const uint8_t*>(kGuid.data()));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&ctx, sizeof digest, digest);
    return base64(digest, sizeof digest);
}

std::string keyFor(const std::array<uint8_t, kNonceBytes>& nonce) { return base64(nonce.data(), nonce.size()); }

bool parseAddress(std::string_view url, Address& out)
{
    // Authority and target are later copied unchanged into the request, where a space or line
    // break would end the field early.
    for (char c : url) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return false;
    }
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos)
        return false;
    const std::string_view scheme = url.substr(0, colon);
    // secure is written before the remaining checks, so it may have changed even when the result
    // is false; the other fields are written only once everything has passed.
    if (sameText(scheme, "ws"))
        out.secure = false;
    else if (sameText(scheme, "wss"))
        out.secure = true;
    else
        return false;
    std::string_view rest = url.substr(colon + 3);
    if (rest.find('#') != std::string_view::npos)
        return false;
    const size_t end = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, end);
    const std::string_view target = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    if (authority.find('@') != std::string_view::npos)
        return false;
    std::string_view host = authority;
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return false;
            port = after.substr(1);
            if (port.empty())
                return false;
        }
    } else if (const size_t c = authority.rfind(':'); c != std::string_view::npos) {
        host = authority.substr(0, c);
        port = authority.substr(c + 1);
        if (port.empty())
            return false;
    }
    if (host.empty())
        return false;
    uint32_t number = out.secure ? 443 : 80;
    if (!port.empty()) {
        // Five digits at most keep the value at 99999 or below, so number cannot overflow before
        // the range check.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        number = 0;
        for (char c : port)
            number = number * 10 + static_cast<uint32_t>(c - '0');
        if (number < 1 || number > 65535)
            return false;
    }
    out.host = std::string(host);
    out.port = static_cast<uint16_t>(number);
    out.hostHeader = std::string(authority);
    // "ws://host?query" asks for the root: the target starts with "/".
    out.target = target.empty() || target.front() != '/' ? "/" + std::string(target) : std::string(target);
    return true;
}

std::string handshakeRequest(const Address& address, std::string_view key, std::string_view origin,
    const std::vector<std::string>& protocols)
{
    std::string request = "GET " + address.target + " HTTP/1.1\r\n";
    request += "Host: " + address.hostHeader + "\r\n";
    request += "Upgrade: websocket\r\nConnection: Upgrade\r\n";
    request += "Sec-WebSocket-Key: " + std::string(key) + "\r\n";
    request += "Sec-WebSocket-Version: 13\r\n";
    if (!origin.empty())
        request += "Origin: " + std::string(origin) + "\r\n";
    if (!protocols.empty()) {
        request += "Sec-WebSocket-Protocol: ";
        for (size_t i = 0; i < protocols.size(); ++i)
            request += (i ? ", " : "") + protocols[i];
        request += "\r\n";
    }
    request += "\r\n";
    return request;
}

std::string clientFrame(Opcode opcode, std::span<const uint8_t> payload, const std::array<uint8_t, kMaskBytes>& mask)
{
    std::string frame;
    frame.reserve(payload.size() + 14);
    frame.push_back(static_cast<char>(0x80 | static_cast<uint8_t>(opcode)));
    const uint64_t length = payload.size();
    // The length takes the shortest of three forms, big-endian: 5 gives 0x85, 300 gives 0xfe 0x01
    // 0x2c, and 70000 gives 0xff and eight bytes ending in 0x01 0x11 0x70. The 0x80 bit marks the
    // frame as masked.
    if (length < 126) {
        frame.push_back(static_cast<char>(0x80 | length));
    } else if (length <= 0xffff) {
        frame.push_back(static_cast<char>(0x80 | 126));
        frame.push_back(static_cast<char>(length >> 8));
        frame.push_back(static_cast<char>(length & 0xff));
    } else {
        frame.push_back(static_cast<char>(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.push_back(static_cast<char>((length >> shift) & 0xff));
    }
    frame.append(reinterpret_cast<const char*>(mask.data()), mask.size());
    for (size_t i = 0; i < payload.size(); ++i)
        frame.push_back(static_cast<char>(payload[i] ^ mask[i % kMaskBytes]));
    return frame;
}

// Incomplete is the default status, so an early return without an error asks for more bytes. The
// fields filled by then still count: headerBytes is 0 until two bytes are there, and length is set
// even when only the masking key is missing, which lets readFrame judge the size early.
FrameHeader readFrameHeader(std::span<const uint8_t> bytes)
{
    FrameHeader header;
    auto invalid = [&](const char* why) {
        header.status = FrameHeader::Status::Invalid;
        header.error = why;
        return header;
    };
    if (bytes.size() < 2)
        return header;
    header.fin = (bytes[0] & 0x80) != 0;
    if (bytes[0] & 0x70)
        return invalid("reserved bits set");
    const uint8_t opcode = bytes[0] & 0x0f;
    if ((opcode > 2 && opcode < 8) || opcode > 10)
        return invalid("unknown opcode");
    header.opcode = static_cast<Opcode>(opcode);
    header.masked = (bytes[1] & 0x80) != 0;
    const uint8_t shortLength = bytes[1] & 0x7f;
    // 126 and 127 announce 2 or 8 further length bytes. 0x81 0x7e 0x01 0x2c thus reads as a final
    // text frame with headerBytes 4 and length 300.
    size_t extra = shortLength == 126 ? 2 : shortLength == 127 ? 8
                                                               : 0;
    header.headerBytes = 2 + extra + (header.masked ? kMaskBytes : 0);
    // The short length is enough here: 126 and 127 are over the limit whatever follows, so no
    // extended length is awaited for a control frame.
    if (isControl(header.opcode) && (!header.fin || shortLength > 125))
        return invalid("a control frame that is fragmented or too long");
    if (bytes.size() < 2 + extra)
        return header;
    uint64_t length = shortLength;
    if (extra) {
        length = 0;
        for (size_t i = 0; i < extra; ++i)
            length = (length << 8) | bytes[2 + i];
        if (extra == 8 && (length >> 63))
            return invalid("a length above 2^63");
        if ((extra == 2 && length < 126) || (extra == 8 && length <= 0xffff))
            return invalid("a length not in its shortest form");
    }
    header.length = length;
    if (bytes.size() < header.headerBytes)
        return header;
    header.status = FrameHeader::Status::Complete;
    return header;
}

bool isUtf8(std::span<const uint8_t> bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // count is the number of continuation bytes; cp starts with the lead's own bits and gains
        // six per byte, so 0xe2 0x82 0xac goes 0x2, 0x82, 0x20ac. Leads 0x80 to 0xc1 are refused,
        // being continuation bytes or overlong two-byte forms.
        size_t count;
        uint32_t cp;
        if (lead >= 0xc2 && lead <= 0xdf) {
            count = 1;
            cp = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            count = 2;
            cp = lead & 0x0f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            count = 3;
            cp = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the input is malformed, so readPayload checks whole
        // messages, not single fragments, which may split a character.
        if (bytes.size() - i <= count)
            return false;
        for (size_t k = 1; k <= count; ++k) {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            cp = (cp << 6) | (bytes[i + k] & 0x3f);
        }
        // The lead byte alone does not exclude these: 0xe0 0x80 0x80 decodes to 0, which fits in
        // fewer bytes, and 0xf4 0x90 0x80 0x80 to 0x110000.
        if ((count == 2 && cp < 0x800) || (count == 3 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
        i += count + 1;
    }
    return true;
}

// The initializers follow the order of Saved's fields, so the two must change together. A message
// held in an external store is left out; the store's owner keeps it.
ClientLink::Saved ClientLink::save() const
{
    return {m_state, m_request, m_accept, m_protocol, m_protocols, m_pending, m_external ? std::vector<uint8_t>() : m_own.data,
        m_messageOpcode, m_frameRemaining, m_frameFin};
}

// The new link has no external store: a holder that uses one must call useMessageStore() again
// before feeding bytes, or the rest of a message would gather in m_own.
ClientLink ClientLink::restore(Saved saved)
{
    ClientLink link;
    link.m_state = saved.state;
    link.m_request = std::move(saved.request);
    link.m_accept = std::move(saved.accept);
    link.m_protocol = std::move(saved.protocol);
    link.m_protocols = std::move(saved.protocols);
    link.m_pending = std::move(saved.pending);
    link.m_own.data = std::move(saved.message);
    link.m_messageOpcode = saved.messageOpcode;
    link.m_frameRemaining = saved.frameRemaining;
    link.m_frameFin = saved.frameFin;
    return link;
}

std::string ClientLink::start(const Address& address, const std::array<uint8_t, kNonceBytes>& nonce, std::string_view origin,
    std::vector<std::string> protocols)
{
    const std::string key = keyFor(nonce);
    m_accept = acceptFor(key);
    m_protocols = std::move(protocols);
    // What an earlier connection left is dropped, so a link can be started again from any state.
    // m_frameFin needs no reset, since readFrame sets it with each data frame.
    m_protocol.clear();
    m_pending.clear();
    message().clear();
    m_messageOpcode = Opcode::Continuation;
    m_frameRemaining = 0;
    m_state = State::Handshaking;
    m_request = handshakeRequest(address, key, origin, m_protocols);
    return m_request;
}

// Does not look at the current state; fail() adds the check that keeps an ended link from
// reporting twice. The read steps return false straight after calling it, which ends the loop in
// receive().
void ClientLink::failWith(std::string_view why, std::vector<Event>& events)
{
    m_state = State::Failed;
    m_pending.clear();
    m_frameRemaining = 0;
    message().clear();
    events.push_back({Event::Kind::Failed, std::string(why)});
}

void ClientLink::fail(std::string_view why, std::vector<Event>& events)
{
    if (m_state == State::Closed || m_state == State::Failed || m_state == State::Idle)
        return;
    failWith(why, events);
}

// An end after Open or Closing is reported as Closed even when no close frame came, and a
// half-received message is dropped without an event. While Handshaking, fail() reports it as
// Failed; in the other states nothing is added.
void ClientLink::connectionEnded(std::string_view why, std::vector<Event>& events)
{
    if (m_state == State::Open || m_state == State::Closing) {
        m_state = State::Closed;
        m_pending.clear();
        m_frameRemaining = 0;
        message().clear();
        events.push_back({Event::Kind::Closed, {}});
        return;
    }
    fail(why, events);
}

void ClientLink::receive(std::span<const uint8_t> bytes, std::vector<Event>& events, std::string& reply, const MaskSource& nextMask)
{
    if (m_state != State::Handshaking && m_state != State::Open && m_state != State::Closing)
        return;
    // The first frames may arrive in the same read as the handshake response. readHandshake
    // removes only the response, so the loop goes straight on with the rest.
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    if (m_state == State::Handshaking && !readHandshake(events))
        return;
    while (readFrame(events, reply, nextMask)) {
    }
}

bool ClientLink::readHandshake(std::vector<Event>& events)
{
    static constexpr std::string_view kEnd = "\r\n\r\n";
    auto end = std::search(m_pending.begin(), m_pending.end(), kEnd.begin(), kEnd.end());
    if (end == m_pending.end()) {
        if (m_pending.size() > kMaxHandshakeBytes)
            failWith("the handshake response is too long", events);
        return false;
    }
    const size_t headBytes = static_cast<size_t>(end - m_pending.begin());
    // Covers a response whose end arrived in the same read that took it past the limit; the check
    // above sees only responses still without an end.
    if (headBytes + kEnd.size() > kMaxHandshakeBytes) {
        failWith("the handshake response is too long", events);
        return false;
    }
    // A copy, because status, rest, name and value are views into it while m_pending is erased
    // next.
    const std::string head(m_pending.begin(), end);
    m_pending.erase(m_pending.begin(), end + kEnd.size());
    std::string_view rest = head;
    size_t lineEnd = rest.find("\r\n");
    const std::string_view status = rest.substr(0, lineEnd);
    rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 2);
    // "HTTP/1.1 101 …"
    const size_t space = status.find(' ');
    // The code must be followed by a space or the end of the line: "HTTP/1.1 101" passes,
    // "HTTP/1.1 1010" does not.
    const bool switching = status.substr(0, 5) == "HTTP/" && space != std::string_view::npos && status.substr(space + 1, 3) == "101"
        && (status.size() == space + 4 || status[space + 4] == ' ');
    if (!switching) {
        failWith("the server refused the upgrade: " + std::string(status), events);
        return false;
    }
    // A missing header leaves its flag false and fails the check after the loop. Names, the
    // Upgrade value and the Connection tokens are compared without case, the accept key exactly,
    // as case matters in Base64.
    bool upgrade = false, connection = false, accepted = false;
    while (!rest.empty()) {
        lineEnd = rest.find("\r\n");
        const std::string_view line = rest.substr(0, lineEnd);
        rest = lineEnd == std::string_view::npos ? std::string_view() : rest.substr(lineEnd + 2);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            failWith("a malformed header in the handshake response", events);
            return false;
        }
        const std::string_view name = trimmed(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (sameText(name, "Upgrade"))
            upgrade = sameText(value, "websocket");
        else if (sameText(name, "Connection"))
            connection = hasToken(value, "upgrade");
        else if (sameText(name, "Sec-WebSocket-Accept"))
            accepted = value == m_accept;
        else if (sameText(name, "Sec-WebSocket-Protocol"))
            m_protocol = std::string(value);
        else if (sameText(name, "Sec-WebSocket-Extensions") && !value.empty()) {
            failWith("the server chose an extension that was not offered", events);
            return false;
        }
    }
    if (!upgrade || !connection || !accepted) {
        failWith(!accepted ? "the server's accept key does not match" : "the response is not a WebSocket upgrade", events);
        return false;
    }
    if (!m_protocol.empty() && std::find(m_protocols.begin(), m_protocols.end(), m_protocol) == m_protocols.end()) {
        failWith("the server chose a sub-protocol that was not offered", events);
        return false;
    }
    m_state = State::Open;
    events.push_back({Event::Kind::Open, {}});
    return true;
}

bool ClientLink::readFrame(std::vector<Event>& events, std::string& reply, const MaskSource& nextMask)
{
    if (m_state != State::Open && m_state != State::Closing)
        return false;
    if (m_frameRemaining > 0)
        return readPayload(events);
    // The message so far does not count against a control frame, which may come between two
    // fragments and never joins the message. headerBytes less the mask is the point where the
    // length itself has been read.
    const FrameHeader header = readFrameHeader(m_pending);
    if (header.status == FrameHeader::Status::Invalid) {
        failWith(header.error, events);
        return false;
    }
    // The announced length is judged as soon as it is known, before its bytes are awaited.
    if (header.headerBytes && header.length + (isControl(header.opcode) ? 0 : message().size()) > kMaxMessageBytes
        && m_pending.size() >= header.headerBytes - (header.masked ? kMaskBytes : 0)) {
        failWith("a message longer than 16 MiB", events);
        return false;
    }
    if (header.status == FrameHeader::Status::Incomplete)
        return false;
    if (header.masked) {
        failWith("the server masked a frame", events);
        return false;
    }
    if (!isControl(header.opcode)) {
        const bool inMessage = m_messageOpcode != Opcode::Continuation;
        // Continuation in m_messageOpcode means no message is in progress, so a Continuation frame
        // is valid exactly when one is under way, and Text or Binary exactly when none is.
        if ((header.opcode == Opcode::Continuation) != inMessage) {
            failWith(inMessage ? "a new message inside a fragmented one" : "a continuation without a message", events);
            return false;
        }
        if (!inMessage)
            m_messageOpcode = header.opcode;
        // The header goes at once, while m_frameRemaining and m_frameFin carry the frame over to
        // later calls. An empty frame also passes through readPayload, which finishes the message
        // when fin is set.
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(header.headerBytes));
        m_frameRemaining = header.length;
        m_frameFin = header.fin;
        return readPayload(events);
    }
    // Unlike data, a control frame stays in m_pending until it is whole, and its header is read
    // again on each call. The subtraction cannot wrap, as a Complete header means headerBytes
    // bytes are there.
    if (m_pending.size() - header.headerBytes < header.length)
        return false;
    // Points into m_pending, so the reply must be built before the erase below or the clear on
    // close.
    const auto* payload = m_pending.data() + header.headerBytes;
    const size_t length = static_cast<size_t>(header.length);
    switch (header.opcode) {
    case Opcode::Ping:
        // No frame may follow our own close, so pings go unanswered while Closing.
        if (m_state == State::Open)
            reply += clientFrame(Opcode::Pong, {payload, length}, nextMask());
        break;
    case Opcode::Close: {
        if (length == 1 || (length > 2 && !isUtf8({payload + 2, length - 2}))) {
            failWith("a malformed close frame", events);
            return false;
        }
        // The server's close is answered with its own status code.
        if (m_state == State::Open)
            reply += clientFrame(Opcode::Close, {payload, std::min<size_t>(length, 2)}, nextMask());
        // While Closing, this frame answers our own close and gets no reply. Either way, bytes
        // after it are discarded unread.
        m_state = State::Closed;
        m_pending.clear();
        message().clear();
        events.push_back({Event::Kind::Closed, {}});
        return false;
    }
    default: // Pong
        break;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(header.headerBytes + length));
    return true;
}

bool ClientLink::readPayload(std::vector<Event>& events)
{
    const size_t take = static_cast<size_t>(std::min<uint64_t>(m_frameRemaining, m_pending.size()));
    message().append({m_pending.data(), take});
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(take));
    m_frameRemaining -= take;
    // True for a finished fragment, so that the next frame is read; false when the input ran out.
    // With 10 bytes announced and 4 pending, 4 are taken, 6 remain and the result is false.
    if (m_frameRemaining > 0 || !m_frameFin)
        return m_frameRemaining == 0;
    const bool text = m_messageOpcode == Opcode::Text;
    m_messageOpcode = Opcode::Continuation;
    if (text && !isUtf8(message().bytes())) {
        failWith("a text message that is not UTF-8", events);
        return false;
    }
    // Messages that arrive after our close are no longer delivered.
    if (m_state == State::Open) {
        const std::span<const uint8_t> whole = message().bytes();
        events.push_back({text ? Event::Kind::Text : Event::Kind::Binary, std::string(whole.begin(), whole.end())});
    }
    message().clear();
    return true;
}

std::string ClientLink::text(std::string_view utf8, const std::array<uint8_t, kMaskBytes>& mask)
{
    if (m_state != State::Open)
        return {};
    return clientFrame(Opcode::Text, {reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()}, mask);
}

std::string ClientLink::close(const std::array<uint8_t, kMaskBytes>& mask)
{
    if (m_state != State::Open)
        return {};
    m_state = State::Closing;
    const uint8_t code[2] = {static_cast<uint8_t>(kNormalClosure >> 8), static_cast<uint8_t>(kNormalClosure & 0xff)};
    return clientFrame(Opcode::Close, code, mask);
}

} // namespace lab::websocket
