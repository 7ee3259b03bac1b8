#pragma once
// The per-stream buffer between the producers of media messages (the
// real-time reader, the progressive reader, the appended bytes) and their
// consumers (the decode feeder, the player frame): one forward queue of
// tags per track, the rules that decide which tags are kept, how much is
// buffered, and the buffering state behind Buffer.Empty, Buffer.Full and
// Buffer.Flush (posted by postPending, BufferNotices.h).
//
// The same queue keeps the played tags in a back buffer per track, trimmed
// to the stream's back-buffer window at keyframes, so that a seek into the
// recent past or a frame step is served from memory (seekInBuffer, step).
//
// Invariants: the queue owns every tag it holds; a tag offered to intake is
// kept or deleted, never lost. Forward queues and back buffers run oldest
// first. Every operation takes the queue's recursive lock; the engine takes
// it around compound reads (lock()). Lock order inside a stream: the decoder
// component's lock, then the direct queue's, then this one.
//
// Life cycle: made with the stream (empty, buffering); reset at every play,
// seek through the server and close; destroyed with the stream.

#include "media/stream/buffer/StreamPlayState.h"
#include "media/stream/tags/KmxTag.h"
#include "media/stream/tags/TagList.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

namespace media::stream {

class KmxTagQueue;
// The name the playing stream's set-up and commands know the queue by.
using PlaybackBuffer = KmxTagQueue;

// The first byte of an audio tag of sound formats 0 to 8, 10 and 11 (the
// sound engine decodes them, or the AAC decoder takes them).
bool isDecodableSoundByte(uint8_t first);

class KmxTagQueue {
public:
    static constexpr uint32_t kNone = KmxTag::kNoTime;
    // A live stream whose audio ended counts as full from this length on.
    static constexpr uint32_t kLiveAudioEndLength = 40;

    KmxTagQueue(StreamPlayState& state, StreamPlayHost& host);
    ~KmxTagQueue();
    KmxTagQueue(const KmxTagQueue&) = delete;
    KmxTagQueue& operator=(const KmxTagQueue&) = delete;

    std::recursive_mutex& lock() { return m_lock; }

    // ---- Intake ----
    // Offers one tag: kept under the intake rules, else deleted. 'force'
    // passes the acceptance rule (buffer time, retained pause) and leaves
    // the taken-in times alone; the other rules hold. May end buffering.
    void intake(std::unique_ptr<KmxTag> tag, bool force = false);
    // A data message of kind 18 onto the data track, without the rules; a
    // media source's other data kinds (15, 50) are deleted. True when kept.
    bool appendData(std::unique_ptr<KmxTag> tag);
    // What the producers call: the same, then with 'signal' the feeder is
    // woken.
    void receiveTag(std::unique_ptr<KmxTag> tag, bool signal);
    bool receiveData(std::unique_ptr<KmxTag> tag, bool signal);

    // ---- Taking ----
    // The head of a track's forward queue, unlinked; null when empty.
    // popNextLocked takes the lock, popNext expects the caller to hold it.
    std::unique_ptr<KmxTag> popNext(int track) { return m_forward[track].popFront(); }
    std::unique_ptr<KmxTag> popNextLocked(int track);
    // What the feeder does with a tag: the earliest head of the forward
    // queues (audio first on a tie), its time recorded as delivered, and a
    // copy kept in the back buffer while in-buffer seeking is in effect.
    // Null when every track is empty.
    std::unique_ptr<KmxTag> takeForDecoder();
    // The track whose head takeForDecoder would take; -1 when all are empty.
    int earliestTrack() const;

    // ---- Lengths ----
    // The span buffered in ms: over the whole queue, or from the playhead
    // (relativeToPlayhead) to the newest queued or delivered tag. A single
    // tag, or a span of 0, gives 1; nothing gives 0.
    uint32_t bufferLength(bool relativeToPlayhead) const;
    uint32_t bufferLengthLocked(bool relativeToPlayhead);
    uint32_t trackLength(int track) const;
    uint64_t trackBytes(int track) const;
    size_t trackCount(int track) const { return m_forward[track].count(); }
    uint32_t newestQueuedTime() const;
    // The lists themselves: read them under lock() while other threads may
    // use the queue.
    const TagList& forward(int track) const { return m_forward[track]; }

    // ---- Buffering ----
    bool isBufferFull(const KmxTag& tag) const;
    void checkBufferFull(const KmxTag& tag);
    // The decoder ran dry: buffering starts again with a raised buffer time.
    void startBuffering();
    bool buffering() const { return m_buffering; }
    void setBufferTime(uint32_t ms);
    uint32_t bufferTime() const { return m_bufferTime; }
    void markEndOfInput();
    // More input came after the end (the script appends again).
    void clearEndOfInput();
    bool endOfInput() const { return m_endOfInput; }
    bool recorded() const { return m_recorded; }
    void setRecorded(bool recorded);
    // Restarts the queue: with 'keepQueues' the data stays and only the
    // notifications are settled ('flag': a flush follows); without, every
    // tag goes and the stream is paused with retained buffer when 'flag'.
    void reset(bool flag, bool keepQueues);

    // ---- Back buffer ----
    // A copy of a tag just handed to the decoder (or dispatched, for data),
    // then the trim to the back-buffer window.
    void keepPlayed(const KmxTag& tag);
    const TagList& back(int track) const { return m_back[track]; }
    const KmxTag* savedSequenceHeader() const { return m_savedSequenceHeader.get(); }
    const KmxTag* savedMetadata() const { return m_savedMetadata.get(); }
    uint32_t backBufferLength() const;
    size_t maxBackCount() const;
    // The head of the video back buffer while in-buffer seeking is in
    // effect, else of the audio one; null when empty.
    const KmxTag* firstBackTag() const;
    // 'time' lies within the video or the audio buffered (back buffer and
    // forward queue together).
    bool isBuffered(uint32_t time) const;
    // Re-splits back buffer and forward queues at 'time' (ms); false, with
    // nothing changed, when the target is not buffered.
    bool seekInBuffer(uint32_t time);
    // The composition time a step of 'frames' lands on; kNone when there are
    // not enough frames.
    uint32_t stepTarget(int32_t frames) const;
    // The step command: false when refused or when there are not enough
    // frames; 'result' receives the target when given.
    bool step(int32_t frames, uint32_t* result = nullptr);
    // Cuts every forward queue before its first tag at or after 'time'
    // (streams of a server only); with 'endSequence' an AVC video track
    // gets an end-of-sequence tag at 'time'.
    void truncateAt(uint32_t time, bool endSequence);
    void setTruncateTime(uint32_t time) { m_truncateTime = time; }
    bool dropAudioBefore() const { return m_dropAudioBefore; }

    // ---- Pending notifications ----
    void markPauseNotify();
    // The engine's resume: Unpause.Notify and Play.Start.
    void markUnpauseNotify();
    void markSeekNotify(uint32_t time);
    void markStepNotify();
    // The server's own play notices: Play.Stop sets it, Play.Start clears it.
    void setStopFollowsStart(bool stop);

    // What one posting run takes out of the pending state.
    struct PendingNotices {
        bool pause = false, unpause = false, seek = false, step = false, start = false, stop = false;
        bool empty = false, full = false, emptyFirst = false, flush = false;
        uint32_t seekTime = 0;
    };
    // Runs at most once per 100 ms of player time: false, nothing taken,
    // when the last run was less than 100 ms ago.
    bool takePending(uint32_t now, PendingNotices& out);

    uint32_t emptyRaisedAt() const { return m_emptyRaisedAt; }
    uint32_t fullRaisedAt() const { return m_fullRaisedAt; }
    bool fullPosted() const { return m_fullPosted; }
    bool flushPending() const { return m_flushPending; }
    bool waitForKeyframe() const { return m_waitForKeyframe; }
    void clearWaitForKeyframe() { m_waitForKeyframe = false; }
    uint32_t lastTakenTime() const { return m_lastTakenTime; }
    uint32_t lastVideoTime() const { return m_lastVideoTime; }

    // ---- The names the playing stream's other callers use ----
    // flush(mark, keep): reset(mark, keep).
    void flush(bool mark, bool keep) { reset(mark, keep); }
    // Under the queue's lock: the connection's threads queue while the
    // player's thread reads it.
    uint32_t length() const
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        return bufferLength(false);
    }
    const KmxTag* head(int track) const { return m_forward[track].head(); }
    // Decoding starts again: the video before the next keyframe goes, and
    // with 'toAudio' that keyframe takes the audio head's time when audio
    // is queued. Returns the video tags deleted.
    int trimVideoToKeyframe(bool toAudio);
    std::unique_ptr<KmxTag> take(int track) { return popNextLocked(track); }
    void keepForReplay(const KmxTag& data) { keepPlayed(data); }
    bool canSeekTo(uint32_t time) const { return isBuffered(time); }
    bool seekTo(uint32_t time) { return seekInBuffer(time); }
    const KmxTag* oldestBuffered() const { return firstBackTag(); }
    uint32_t endTime() const { return newestQueuedTime(); }

private:
    using Tracks = std::array<TagList, KmxTag::kTrackCount>;
    class StepWalk;

    bool accepts(const KmxTag& tag, bool force) const;
    bool passesKindRules(const KmxTag& tag);
    bool isDuplicate(const KmxTag& tag, const TagList& list) const;
    void trimBackBuffer(const KmxTag& kept, bool stale);
    template<class Trim>
    void trimAudio(Trim trimHead);
    void keepAacHeaderOf(std::unique_ptr<KmxTag> header);
    template<class Trim>
    void trimData(Trim trimHead);
    void seekVideo(uint32_t time);
    void resplitAt(int track, uint32_t time, bool (*isConfiguration)(const KmxTag&), const KmxTag* fallback);
    void seekAudio(uint32_t time);
    void seekData(uint32_t time);
    static bool inRange(const TagList& back, const TagList& forward, uint32_t time);

    StreamPlayState& m_state;
    StreamPlayHost& m_host;
    mutable std::recursive_mutex m_lock;
    Tracks m_forward;
    Tracks m_back;
    std::unique_ptr<KmxTag> m_savedSequenceHeader;
    std::unique_ptr<KmxTag> m_savedMetadata;
    uint32_t m_truncateTime = 0;

    bool m_endOfInput = false;
    bool m_recorded = false;
    bool m_fullPosted = false;
    bool m_buffering = true;
    uint32_t m_emptyRaisedAt = kNone;
    uint32_t m_fullRaisedAt = kNone;
    bool m_flushPending = false;
    bool m_pauseNotify = false;
    bool m_unpauseNotify = false;
    bool m_startNotify = false;
    bool m_stopFollowsStart = false;
    bool m_seekNotify = false;
    uint32_t m_seekNotifyTime = 0;
    bool m_stepNotify = false;
    uint32_t m_bufferTime = 0;
    uint32_t m_lastNotifyAt = 0;
    uint32_t m_lastTakenTime = kNone;
    uint32_t m_lastVideoTime = kNone;
    bool m_waitForKeyframe = false;
    bool m_dropAudioBefore = false;
};

}
