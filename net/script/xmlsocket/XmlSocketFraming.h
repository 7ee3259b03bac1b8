#pragma once
// The receiving side of an XML socket: incoming bytes are cut into messages
// at each zero byte and every message is decoded to UTF-8 (a UTF-16 byte-
// order mark chooses UTF-16, else the code-page switch the system code page,
// else the bytes are UTF-8 already). A message that grows past the cap
// without its zero ends the stream: the socket closes with an ioError.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {

// One message's bytes (without the zero) as UTF-8.
std::string decodeXmlSocketMessage(std::string_view bytes, bool useCodePage);

// The script XML socket's scan of its receive buffer. The buffer holds the
// unfinished message's bytes from its start, then the bytes just received;
// 'scanned' of them were scanned before (the message's length so far). The
// result names every complete message (its start and its length with the
// zero) and what stays: the bytes from 'keepFrom' to the end, 'scanned' of
// them. 'overflowed': the unfinished message is longer than the cap.
struct ScriptFrameScan {
    struct Message {
        size_t start;
        size_t length;
    };
    std::vector<Message> messages;
    size_t keepFrom = 0;
    size_t scanned = 0;
    bool overflowed = false;
};
ScriptFrameScan scanScriptFrames(const uint8_t* buffer, size_t length, size_t scanned,
                                 size_t maxMessageBytes = size_t(16) << 20);

class XmlSocketFraming {
public:
    static constexpr size_t kMaxMessageBytes = size_t(16) << 20;

    using MessageSink = std::function<void(const std::string& utf8)>;
    explicit XmlSocketFraming(MessageSink sink, size_t maxMessageBytes = kMaxMessageBytes)
        : m_sink(std::move(sink)), m_maxMessageBytes(maxMessageBytes) { }

    // Hands each completed message to the sink; the bytes after the last
    // zero wait for the next feed. False once the pending message passed
    // the cap: it is dropped and every later feed is refused.
    bool feed(const uint8_t* bytes, size_t count, bool useCodePage);

    // Messages go to the sink as received, without any decoding (content
    // before version 6).
    void setUndecoded(bool undecoded) { m_undecoded = undecoded; }

    bool overflowed() const { return m_overflowed; }
    size_t pendingBytes() const { return m_pending.size(); }

private:
    MessageSink m_sink;
    size_t m_maxMessageBytes;
    std::string m_pending;
    bool m_overflowed = false;
    bool m_undecoded = false;
};

} // namespace coreplayer
