#pragma once
// What the engine's tests share: byte functions over memory (an output that
// keeps each write apart and may accept only part of one, an input that
// hands its bytes out in pieces of chosen sizes), message sources, and the
// peer's handshake bytes that come before any chunk.

#include "media/stream/tags/KmxTag.h"
#include "net/realtime/rtmp/RtmpChunkStream.h"
#include "net/realtime/rtmp/RtmpEvents.h"
#include "net/realtime/rtmp/RtmpReaderState.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace rtmptest {

using media::stream::KmxTag;
using Bytes = std::vector<uint8_t>;

class CollectingOutput final : public qnet::RtmpByteOutput {
public:
    size_t write(const uint8_t* bytes, size_t n) override
    {
        const size_t accepted = std::min(n, room);
        if (accepted)
            writes.emplace_back(bytes, bytes + accepted);
        all.insert(all.end(), bytes, bytes + accepted);
        return accepted;
    }
    void clear()
    {
        writes.clear();
        all.clear();
    }

    size_t room = SIZE_MAX;   // the most one call accepts
    std::vector<Bytes> writes;
    Bytes all;
};

class PieceInput final : public qnet::RtmpByteInput {
public:
    explicit PieceInput(Bytes bytes = {}, std::function<size_t()> piece = {})
        : bytes(std::move(bytes))
        , piece(std::move(piece))
    {
    }
    size_t read(uint8_t* destination, size_t n, bool& more) override
    {
        size_t count = std::min(n, bytes.size() - at);
        if (piece)
            count = std::min(count, std::max<size_t>(piece(), 1));
        if (count)
            std::memcpy(destination, bytes.data() + at, count);
        at += count;
        more = at < bytes.size();
        return count;
    }
    void add(const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

    Bytes bytes;
    std::function<size_t()> piece;
    size_t at = 0;
};

// A peer's S0 (version 3), S1 and S2, all zero past the version.
inline Bytes peerHandshake() { Bytes bytes(1 + 2 * 1536, 0); bytes[0] = 3; return bytes; }

inline KmxTag* makeMessage(uint8_t kind, uint32_t size, uint32_t timestamp, uint32_t streamId = 1, uint8_t fill = 0)
{
    auto* message = new KmxTag(size);
    message->setKind(kind);
    message->setTimestamp(timestamp);
    message->setStreamId(streamId);
    for (uint32_t i = 0; i < size; ++i)
        message->data()[i] = uint8_t(fill + i);
    message->setDataSize(size);
    return message;
}

// Hands out its messages in order; with 'endless', a fresh one each time.
class ListSource final : public qnet::RtmpMessageSource {
public:
    ~ListSource()
    {
        for (KmxTag* message : messages)
            delete message;
    }
    KmxTag* nextMessage(uint32_t, uint32_t& messageStreamId, uint32_t& timestamp) override
    {
        ++asked;
        KmxTag* message = nullptr;
        if (!messages.empty()) {
            message = messages.front();
            messages.pop_front();
        } else if (endless) {
            message = makeMessage(endlessKind, endlessSize, 0);
        }
        if (message) {
            messageStreamId = message->streamId();
            timestamp = message->timestamp();
        }
        return message;
    }

    std::deque<KmxTag*> messages;
    bool endless = false;
    uint8_t endlessKind = KmxTag::kVideo;
    uint32_t endlessSize = 64;
    int asked = 0;
};

// Keeps every event; answers as 'answer' says (true by default).
class RecordingEvents final : public qnet::RtmpEventSink {
public:
    ~RecordingEvents()
    {
        for (KmxTag* message : acknowledgements)
            delete message;
    }
    bool onRtmpEvent(qnet::RtmpEvent event, const qnet::RtmpEventArgument& argument) override
    {
        events.push_back(event);
        values.push_back(argument.value);
        if (event == qnet::RtmpEvent::AcknowledgementDue)
            acknowledgements.push_back(argument.message);
        if (event == qnet::RtmpEvent::S1Complete)
            s1Elapsed = argument.value;
        return answer ? answer(event) : true;
    }

    std::vector<qnet::RtmpEvent> events;
    std::vector<uint32_t> values;
    std::vector<KmxTag*> acknowledgements;
    uint32_t s1Elapsed = 0;
    std::function<bool(qnet::RtmpEvent)> answer;
};

// Every message the reader gives until its input runs dry or it stops.
inline std::vector<std::unique_ptr<KmxTag>> readAll(qnet::RtmpReaderState& reader)
{
    std::vector<std::unique_ptr<KmxTag>> messages;
    for (;;) {
        bool more = false;
        if (KmxTag* message = reader.readerLoop(more)) {
            messages.emplace_back(message);
            continue;
        }
        if (!more || reader.stopped())
            return messages;
    }
}

} // namespace rtmptest
