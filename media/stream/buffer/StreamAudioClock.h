#pragma once
// The clock of a playing stream while its audio drives it: the audio handed
// to the stream's sound channel, counted in 44.1 kHz units (a frame at rate
// r counts 44100 / r), is the master clock; decoded timestamps that drift
// more than 50 ms from it pull it back; past one hour the count wraps
// without moving the clock. A live stream without audio that falls behind
// runs its clock 1 ms fast every 16, 32 or 64 ms until it is back within
// its maximum buffer.
//
// The sound mix's thread calls handed(); the player's thread reads the
// clock. The owner serialises them (the queue lock).

#include <cstdint>

namespace media::stream {

class StreamAudioClock {
public:
    // One hour at 44.1 kHz.
    static constexpr uint32_t kWrapUnits = 158760000;
    static constexpr int64_t kWrapMs = 3600000;
    static constexpr int64_t kDriftMs = 50;

    // 8, 4, 2 or 1: the 44.1 kHz units of one frame of the channel format
    // (rate bits 2-3 of an audio flags nibble).
    static uint32_t rateFactor(uint32_t channelFormat);

    // What sets the catch-up rate of a live stream.
    struct Buffering {
        bool recorded = false;
        bool progressiveDownload = false;
        bool appendedBytes = false;
        int32_t maxBufferMs = 0;
        // The option that keeps buffered mode at buffer time 0.
        bool keepBufferedAtZero = false;
        int32_t bufferTimeMs = 0;
        int32_t bufferLengthMs = 0;
    };
    // 0 (no catch-up), or 16, 32 or 64 ms between 1 ms steps.
    static int32_t catchUpInterval(const Buffering& b);

    // What the stream's time is read from, on the player's thread.
    struct Reading {
        int64_t nowMs = 0;
        bool hasAudio = false;
        bool hasChannel = false;
        bool resyncPending = false;
        bool paused = false;
        bool progressiveDownload = false;
        // The channel's played 44.1 kHz units, and the player times of its
        // last mixing and of its last position report.
        uint32_t channelPlayed = 0;
        int64_t lastMixAt = 0;
        int64_t lastPositionAt = 0;
        // The input ended, the channel played out and no audio is queued.
        bool playedOut = false;
        // Catch-up of a stream without audio: the interval in force and the
        // buffer against the maximum setting.
        int32_t catchUpInterval = 0;
        int32_t maxBufferMs = 0;
        int32_t bufferLengthMs = 0;
        // The stream's own time (s), when the clock does not run.
        double streamTime = 0;
    };
    // The stream time (ms): the channel's played audio while audio drives
    // the clock, the player clock for a stream without audio, the stream's
    // own time otherwise.
    int64_t now(const Reading& r);

    void stop();
    // Restarts the clock at 'offsetMs' as of player time 'nowMs', with
    // 'handedUnits' already handed to the channel and not yet played.
    void restart(int64_t nowMs, int64_t offsetMs, uint32_t handedUnits = 0);
    bool running() const { return m_start >= 0; }

    // 'frames' frames of 'channelFormat' handed to the channel, after the
    // pull that gave them stamped 'newestDecodedMs' (0: none yet). Wraps
    // the channel's played count with the handed count.
    void handed(int32_t frames, uint32_t channelFormat, int64_t newestDecodedMs, uint32_t& channelPlayed);
    // The clock with audio: the channel's played units, plus the ms since
    // it last mixed.
    int64_t audioClock(uint32_t channelPlayed, double sinceMixMs) const;
    // The clock of a stream without audio at player time 'nowMs'.
    int64_t videoOnlyClock(int64_t nowMs) const;
    // The 1 ms step of a falling-behind stream without audio; true when taken.
    bool catchUp(int64_t nowMs, int32_t interval);

    uint32_t samplesHanded() const { return m_handed; }
    int64_t offset() const { return m_offset; }
    void setBase(double baseMs) { m_base = baseMs; }

private:
    uint32_t m_handed = 0;
    double m_base = 0;
    int64_t m_start = -1;
    int64_t m_offset = 0;
    int64_t m_lastCatchUpAt = 0;
    int64_t m_lastClock = 0;
    int64_t m_lastClockAt = 0;
};

}
