#pragma once
// A stream's connection for the core tests: it records every control and
// command sent to it, answers the player clock from 'now', and opens its
// queues' gate so the channels' messages can be drained; a core that
// keeps the codes of the statuses it delivers; and a device's message.

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "media/stream/core/NetStreamCore.h"
#include "media/stream/core/StreamConnectionLink.h"
#include "net/realtime/rtmp/RtmpHandoff.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace media::stream::test {

struct Record {
    uint8_t kind;
    uint32_t streamId;
    std::vector<uint8_t> bytes;
    uint32_t timestamp = 0;   // kept for peer messages
};

// A connection that records what goes to it; its queues' gate is open.
class Link final : public StreamConnectionLink, public qnet::RtmpQueueConnection {
public:
    explicit Link(legacy::ScriptHeap& heap) : m_heap(heap) { m_handoff.open(); }

    legacy::ScriptHeap& heap() override { return m_heap; }
    bool connectedToNull() const override { return toNull; }
    uint32_t playerTime() const override { return now; }
    uint32_t capabilities() const override { return caps; }
    std::string uri() const override { return toNull ? "null" : "rtmp://example.test/app"; }
    uint32_t objectEncoding() const override { return encoding; }
    qnet::RtmpQueueConnection* queueConnection() override { return this; }
    qnet::RtmpProtocolEngine* writer() override { return nullptr; }
    uint32_t addPendingCall(legacy::ScriptObject*) override { return nextCall++; }
    void sendConnectionCommand(std::span<const uint8_t> payload) override { sent.push_back({20, 0, {payload.begin(), payload.end()}}); }
    void sendUserControl(std::span<const uint8_t> payload) override { sent.push_back({4, 0, {payload.begin(), payload.end()}}); }
    StreamSoundOutput* soundOutput() override { return sound; }
    bool statisticsLogOn() const override { return statisticsOn; }
    void writeStatisticsLine(const std::string& line) override { statisticsLines.push_back(line); }
    void processFigures(double& cpuSeconds, double& memoryBytes) const override
    {
        cpuSeconds = cpu;
        memoryBytes = memory;
    }
    void linkStream(NetStreamCore& stream) override
    {
        ++linked;
        streams.push_back(&stream);
    }
    void unlinkStream(NetStreamCore& stream) override
    {
        --linked;
        std::erase(streams, &stream);
    }
    std::vector<NetStreamCore*> linkedStreams() override { return streams; }
    // Peer streams: every message recorded with its stream; video refused
    // while 'refuseVideo' is set.
    bool sendPeerMessage(NetStreamCore& stream, uint8_t kind, std::span<const uint8_t> bytes, uint32_t timestamp) override
    {
        if (kind == 9 && refuseVideo)
            return false;
        peerBytes += bytes.size();
        if (keepPeerMessages)
            peerSent.push_back({&stream, {kind, stream.streamId(), {bytes.begin(), bytes.end()}, timestamp}});
        return true;
    }
    uint32_t newPeerStreamId() override { return nextPeerStream++; }
    // Replies to pending calls: kept, answered 'replyRan'.
    int answerPendingCall(uint32_t transaction, bool isResult, const legacy::ScriptAtom&) override
    {
        replies.emplace_back(transaction, isResult);
        return replyRan;
    }

    qnet::RtmpHandoff& handoff() override { return m_handoff; }
    void wakeWriter() override { }
    KmxTag* takeOrphans(uint32_t) override { return nullptr; }

    bool toNull = false;
    // Read by the feeder thread too (the decode-input meters' time).
    std::atomic<uint32_t> now {0};
    uint32_t caps = 0;
    uint32_t encoding = 0;
    uint32_t nextCall = 2;
    int linked = 0;
    // Where the streams' sound plays; null: nowhere.
    StreamSoundOutput* sound = nullptr;
    std::vector<Record> sent;
    // The statistics log: on or off, its lines; the process figures given.
    bool statisticsOn = false;
    std::vector<std::string> statisticsLines;
    double cpu = 0;
    double memory = 0;
    std::vector<NetStreamCore*> streams;
    std::vector<std::pair<NetStreamCore*, Record>> peerSent;
    bool refuseVideo = false;
    // Off: the peer messages are only counted (peerBytes).
    bool keepPeerMessages = true;
    uint64_t peerBytes = 0;
    std::vector<std::pair<uint32_t, bool>> replies;
    int replyRan = -1;
    uint32_t nextPeerStream = 65536;

private:
    legacy::ScriptHeap& m_heap;
    qnet::RtmpHandoff m_handoff;
};

// The NetStream class's host over one recording connection: each core it
// makes is a Core, and the prototype's native properties run the
// dispatcher.
template<class Core> class RecordingHost final : public NetStreamHost, public legacy::NativeHandler {
public:
    explicit RecordingHost(StreamConnectionLink& link) : m_link(link) { }
    StreamConnectionLink* linkOf(legacy::ScriptObject*) override { return &m_link; }
    std::unique_ptr<NetStreamCore> makeCore(legacy::ScriptHeap& heap, StreamConnectionLink& connection, legacy::NativeCall&) override
    {
        return std::make_unique<Core>(heap, connection);
    }
    legacy::NativeHandler& propertyHandler() override { return *this; }
    void call(legacy::NativeCall& call) override { NetStreamCore::invoke(call, *this); }

private:
    StreamConnectionLink& m_link;
};

// A core that keeps the code of every status it delivers.
class StatusCore final : public NetStreamCore {
public:
    using NetStreamCore::NetStreamCore;
    std::vector<std::string> codes;

protected:
    bool deliverStatus(const legacy::ScriptAtom& info) override
    {
        const legacy::ScriptAtom code = info.objectValue()->getMember("code");
        codes.push_back(code.isString() ? std::string(code.stringValue()) : "?");
        return true;
    }
};

// A message as a camera or microphone hands it to its stream.
inline std::unique_ptr<KmxTag> deviceMessage(uint8_t kind, uint32_t time, const std::vector<uint8_t>& bytes)
{
    auto tag = std::make_unique<KmxTag>(uint32_t(bytes.size()));
    tag->setKind(kind);
    tag->setDataSize(uint32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), tag->data());
    tag->setTimestamp(time);
    return tag;
}

} // namespace media::stream::test
