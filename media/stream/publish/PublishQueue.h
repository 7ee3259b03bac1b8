#pragma once
// The queue of a publishing stream: encoded audio and video messages wait
// here until the connection's writer pulls them. It is bounded by the
// stream's buffer time: when the connection falls behind it drops media in
// a fixed order (disposable frames, then all video up to the next key
// frame, then everything) and raises "NetStream.Buffer.Full"; when the
// writer has emptied it, "NetStream.Buffer.Empty". Both are posted from the
// player's frame, at most once a second.
//
// The queue is the source of two chunk streams of the connection's RTMP
// engine, audio (weight 100) and video (weight 1), which the writer pulls.
//
// Threads: the publishing path pushes (player or capture thread), the
// writer pulls, the player posts; all under the queue's lock (taken inside
// the engine's when the writer asks).

#include "media/stream/tags/KmxTag.h"
#include "media/stream/tags/TagList.h"
#include "net/realtime/rtmp/RtmpChunkStream.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace qnet {
class RtmpProtocolEngine;
}

namespace media::stream {

class PublishQueue final : public qnet::RtmpMessageSource {
public:
    struct Host {
        virtual ~Host() = default;
        // The player's time in milliseconds.
        virtual uint32_t nowMillis() const = 0;
        // The connection's writer has messages to send.
        virtual void wakeWriter() = 0;
    };

    // Posts a status event (code, level) on the stream; called with the
    // queue's lock held.
    using StatusPost = std::function<void(const char* code, const char* level)>;

    static constexpr uint32_t kNotPending = 0xFFFFFFFF;
    static constexpr uint32_t kMinBufferTime = 500;
    static constexpr uint32_t kPostInterval = 1000;
    static constexpr uint32_t kAudioWeight = 100;
    static constexpr uint32_t kVideoWeight = 1;

    explicit PublishQueue(Host& host);
    // Closes its records with the engine it was registered with (which must
    // still exist); deletes every queued tag.
    ~PublishQueue();
    PublishQueue(const PublishQueue&) = delete;
    PublishQueue& operator=(const PublishQueue&) = delete;

    // 0 turns the queue off; anything else is at least 500 ms.
    void setBufferTime(uint32_t ms);
    uint32_t bufferTime() const;
    bool isActive() const { return bufferTime() != 0; }
    void setStreamId(uint32_t id);

    // Takes the tag: queued, or deleted by the drop rules.
    void push(std::unique_ptr<KmxTag> tag);

    // Registers the audio and the video chunk stream with the connection's
    // engine; false (nothing registered) when it has no chunk stream id left
    // or the queue is registered already.
    bool registerWith(qnet::RtmpProtocolEngine& engine);
    // Closes both records with the engine they were registered with (which
    // must still exist); the queue may register again afterwards.
    void unregister();

    // The writer's pulls: the head of the audio or video list, with the
    // stream id set, while a buffer time and a stream id are set.
    std::unique_ptr<KmxTag> pullAudio() { return pull(KmxTag::kAudioTrack); }
    std::unique_ptr<KmxTag> pullVideo() { return pull(KmxTag::kVideoTrack); }

    // Deletes every queued tag, forgets pending reports and waits for a key frame.
    void reset();

    // Largest tail timestamp less smallest head timestamp of the two lists
    // (1 when equal, 0 when both are empty).
    uint32_t span() const;
    uint32_t trackBytes(int track) const;
    uint32_t trackSpan(int track) const;
    bool waitingForKeyframe() const;

    // From the stream's per-frame step: posts the pending reports, at most
    // one run a second.
    void postPending(const StatusPost& post);

private:
    // The engine's question for the record of 'ownerTag' (the track).
    KmxTag* nextMessage(uint32_t ownerTag, uint32_t& messageStreamId, uint32_t& timestamp) override;

    std::unique_ptr<KmxTag> pull(int track);
    TagList& listOf(int track) { return track == KmxTag::kAudioTrack ? m_audio : m_video; }
    const TagList& listOf(int track) const { return track == KmxTag::kAudioTrack ? m_audio : m_video; }
    uint32_t spanLocked() const;

    Host& m_host;
    mutable std::recursive_mutex m_lock;
    TagList m_audio;
    TagList m_video;
    uint32_t m_bufferTime = 0;
    uint32_t m_streamId = 0;
    bool m_waitForKeyframe = true;
    uint32_t m_emptyRaisedAt = kNotPending;
    uint32_t m_fullRaisedAt = kNotPending;
    uint32_t m_lastNotifyAt;
    qnet::RtmpProtocolEngine* m_engine = nullptr;
    qnet::RtmpChunkStream* m_records[2] = {};   // audio, video: the engine's once registered
};

}
