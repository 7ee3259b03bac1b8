#pragma once
// The stream engine's fields that its tag queue reads and writes: the
// settings the script made, where playback stands, and the marks the queue
// sets for the engine. The engine owns one and hands it to its queue; both
// touch it under the queue's lock (the engine's own readers on the player
// thread may read the settings without it).
//
// Times are player-clock milliseconds, KmxTag::kNoTime when none.

#include "base/Saturating.h"
#include "media/stream/tags/KmxTag.h"

#include <cstdint>

namespace media::stream {

struct StreamPlayState {
    static constexpr uint32_t kNone = KmxTag::kNoTime;
    // The underrun figures: the first underrun, every later one.
    static constexpr uint32_t kFirstUnderrunBufferTime = 5000;
    static constexpr uint32_t kLaterUnderrunBufferTime = 10000;

    // ---- Settings ----
    uint32_t bufferTime = 0;
    // The buffer time was last set to 0 explicitly: nothing is buffered or
    // posted, and underruns raise nothing.
    bool zeroBuffer = false;
    uint32_t backBufferTime = 3000;
    bool inBufferSeekSwitch = false;
    // The connection's server supports seeking within the client's buffer.
    bool serverInBufferSeek = false;
    int32_t contentVersion = 15;

    // ---- The feed ----
    bool progressive = false;      // fed by a progressive download
    bool appendedBytes = false;    // fed by the script's appended bytes
    bool endOfData = false;        // the source said it has no more
    bool audioOutputFailed = false;
    bool pausedRetainingBuffer = false;
    bool paused = false;
    bool suspended = false;

    // ---- Playback ----
    double streamTime = 0;                // seconds
    bool clockResyncPending = false;
    uint32_t clockTarget = kNone;
    // The newest audio and video timestamps handed to the decoder (0 until
    // one was).
    uint32_t deliveredAudioTime = 0;
    uint32_t deliveredVideoTime = 0;
    bool hasAudio = false;                // an audio decoder was set up
    bool hasVideoCodec = false;           // a video decoder was set up
    uint32_t lastFrameShown = kNone;
    uint32_t audioClockStart = kNone;     // stopped when none
    int64_t audioClockOffset = 0;
    uint32_t underrunCount = 0;
    uint32_t recordedBufferTime = 2000;
    // The feeder's pass limit, all ones when none.
    uint32_t switchPoint = kNone;
    // An in-buffer seek or step runs: the target is reached when its first
    // frame is shown.
    bool seeking = false;
    bool stepping = false;
    uint32_t seekTarget = kNone;
    // The marks the notifications drive (started on a posted Play.Start,
    // stopped on a posted Play.Stop).
    bool started = false;
    bool stopped = false;

    uint32_t streamTimeMs() const { return base::saturatingToUInt32(streamTime * 1000.0); }
    uint32_t playheadMs() const { return clockResyncPending ? clockTarget : streamTimeMs(); }
    void requestClockResync(uint32_t target)
    {
        clockResyncPending = true;
        clockTarget = target;
    }
    void stopAudioClock()
    {
        audioClockStart = kNone;
        audioClockOffset = 0;
    }
    // In-buffer seeking holds for a stream fed by a server that supports it,
    // with a buffer time, and the switch on.
    bool inBufferSeekInEffect() const { return !progressive && bufferTime != 0 && serverInBufferSeek && inBufferSeekSwitch; }
};

// What the queue asks of the player and of the engine's other parts. A
// stream without a feeder or decoder component (the probe, the tests)
// keeps the defaults, which do nothing.
class StreamPlayHost {
public:
    // The player clock in ms.
    virtual uint32_t playerTime() const = 0;
    // The buffer filled: the sound mix may play this player's stream
    // channels again.
    virtual void resumeStreamChannels() { }
    // An AVC sequence header the reset found queued, for the video decoder
    // set-up (content before version 15).
    virtual void adoptVideoConfiguration(std::unique_ptr<KmxTag> header) { (void)header; }
    // The buffer time changed from inside the queue (an underrun raised it):
    // the engine passes it on to its publish queue and statistics.
    virtual void bufferTimeChanged(uint32_t ms) { (void)ms; }
    // A producer queued a tag and asks the feeder to look.
    virtual void wakeFeeder() { }
    // The step command stops the feeder around the seek and resets the
    // decoder component's output to the target.
    virtual void stopFeeder() { }
    virtual void startFeeder() { }
    virtual void resetDecoderOutput(uint32_t target) { (void)target; }

protected:
    ~StreamPlayHost() = default;
};

}
