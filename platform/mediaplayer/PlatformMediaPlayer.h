#pragma once
// The platform's media player for what the system does not decode itself:
// H.264 video with AAC or MP3 audio in the MP4 family, and HTTP live
// streaming playlists. libavformat demuxes and libavcodec decodes on a
// thread of the player's own; every byte is read through the owner's
// MediaInputOpener (MediaIoBridge).
//
// One item at a time: open() starts it and close() ends it (the thread is
// joined; an input read gives up at once). The item's status goes from
// unknown to ready to play, or to failed (an input that cannot be opened
// or demuxed, or no H.264, AAC or MP3 track). The owner sees what happens
// through events it takes on its own thread (takeEvents), in the order
// they happened: a status change, the buffer full, likely to keep up, the
// buffer empty, and the end of the item reached.
//
// Time: the playback position follows the owner's clock (milliseconds)
// while the rate is 1; play(), pause() and seek() move it. The thread keeps
// a few pictures ahead of the position and about a second of audio ahead of
// what was taken (audio behind the position is let go);
// videoFrameAt() answers the newest picture due at a time (waiting a
// bounded while for the thread to get there).

#include "platform/mediaplayer/MediaIoBridge.h"
#include "platform/mediaplayer/VideoPicture.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class PlatformMediaPlayer {
public:
    enum class Status { Unknown, ReadyToPlay, Failed };
    enum class Event { StatusChanged, BufferFull, LikelyToKeepUp, BufferEmpty, PlayedToEnd };
    // Pictures decoded ahead of the position.
    static constexpr size_t kPicturesAhead = 6;
    // Audio decoded ahead: 44100 Hz stereo, 16 bits.
    static constexpr uint32_t kAudioRate = 44100;
    static constexpr size_t kAudioAheadFrames = kAudioRate;

    // The owner's clock in milliseconds; the player's thread reads it too,
    // so it must be safe to read from any thread.
    using Clock = std::function<double()>;

    PlatformMediaPlayer(MediaInputOpener& opener, Clock clockMs);
    ~PlatformMediaPlayer();
    PlatformMediaPlayer(const PlatformMediaPlayer&) = delete;
    PlatformMediaPlayer& operator=(const PlatformMediaPlayer&) = delete;

    // Starts the item of 'url' (any open one is closed first); paused at 0.
    void open(const std::string& url);
    void close();
    bool hasItem() const { return m_thread.joinable(); }

    Status status() const;
    // Waits at most 'waitMs' for the item to settle: failed, or ready with
    // its buffer filled once (the end reached counts); the status.
    Status waitUntilSettled(int32_t waitMs) const;
    std::string errorText() const;
    // Known once ready to play: 0 before and for a live playlist.
    double durationMs() const;
    int32_t width() const;
    int32_t height() const;
    bool hasVideo() const;
    bool hasAudio() const;
    // The bytes of the item's track samples (the indexed sizes of its
    // tracks; for a playlist, of the samples demuxed so far).
    int64_t totalSampleBytes() const;
    // The item's inputs (null without an item): bytes read, opens, refusals.
    const MediaIoBridge* io() const { return m_io.get(); }

    void play();
    void pause();
    float rate() const;
    // Moves the position to 'ms' (clamped to the duration): the thread
    // decodes from the keyframe at or before it and drops what comes before.
    // False without a ready item or for a negative time.
    bool seek(double ms);
    double currentTimeMs() const;

    // The newest picture whose time is at or before 'ms', waiting at most
    // 'waitMs' for the thread to decode that far. False when none is due
    // (before the first picture, or no video). Pictures before the answer
    // are let go.
    bool videoFrameAt(double ms, VideoPicture& out, int32_t waitMs);
    // Up to 'frames' stereo frames of 16-bit audio from the position the
    // audio reached; the count given.
    size_t takeAudio(int16_t* out, size_t frames);
    // The time of the next audio frame takeAudio gives, -1 without audio.
    double audioTimeMs() const;

    // The earliest picture held, waiting at most 'waitMs' for one; false
    // when there is none (no video, or nothing decoded yet).
    bool firstPicture(VideoPicture& out, int32_t waitMs);

    std::vector<Event> takeEvents();

private:
    struct Demux;
    void run(std::string url);
    bool openItem(Demux& demux, const std::string& url);
    void decodeLoop(Demux& demux);
    // Under the lock: lets go of what lies before the position and tells
    // whether the thread may decode more.
    bool roomAhead();
    bool endReachedLocked() const;
    void post(Event event);
    void fail(const std::string& text);
    double positionLocked() const;

    MediaInputOpener& m_opener;
    Clock m_clock;
    std::unique_ptr<MediaIoBridge> m_io;
    std::thread m_thread;
    std::atomic<bool> m_running { false };

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    Status m_status = Status::Unknown;
    std::string m_error;
    double m_duration = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_hasVideo = false;
    bool m_hasAudio = false;
    int64_t m_indexedBytes = 0;
    int64_t m_demuxedBytes = 0;
    bool m_indexed = false;
    std::deque<VideoPicture> m_pictures;
    std::deque<int16_t> m_audio;   // interleaved stereo
    double m_audioTime = -1;       // of m_audio's first frame
    bool m_ended = false;          // the thread decoded everything
    bool m_bufferReported = false;
    bool m_emptyReported = false;
    bool m_endReported = false;
    // The position: m_base at clock m_startedAt while playing.
    bool m_playing = false;
    double m_base = 0;
    double m_startedAt = 0;
    // A seek the thread has still to make (-1: none), and its generation.
    double m_seekTo = -1;
    uint64_t m_seekGeneration = 0;
    double m_dropBefore = -1;
    std::vector<Event> m_events;
};

} // namespace platform
