#pragma once
// Services of the players of streamed audio: the estimate of how much
// audio a stream keeps buffered, from the spread of its packets' delays
// over the last 15 slots of 10 s each; the in-place linear stretch of
// 16-bit samples to an output length; and the registry of stream players
// the microphone's echo suppression asks whether every incoming stream is
// silent.

#include <cstdint>
#include <mutex>
#include <vector>

namespace media {

class BufferTimeEstimator {
public:
    static constexpr int32_t kSlots = 16;
    static constexpr double kSpanMs = 10000;
    static constexpr int32_t kMinimumMs = 120;
    static constexpr int32_t kMaximumMs = 3000;

    BufferTimeEstimator() { reset(); }
    void reset();
    // A stream's format changed: the current slot starts again.
    void restartSlot();
    // An empty packet: the current run of delays ends; its spread is kept.
    void breakSegment();
    // A packet stamped 'timestamp' (ms) arrived at 'nowMs' (the platform
    // timer) and holds 'durationMs' of audio.
    void record(uint32_t timestamp, double durationMs, uint32_t nowMs);
    // The Fibonacci-weighted spread of the 15 slots before the current one
    // (empty ones count as the minimum), clamped to 120..3000 ms.
    int32_t estimate() const;
    int32_t maximum() const { return kMaximumMs; }
    int32_t slotIndex() const { return m_index; }

private:
    struct Slot {
        double first;
        double latest;
        double carried;
    };
    void clearSlot(Slot& s);

    int32_t m_index = 0;
    double m_msInSlot = 0;
    int32_t m_estimate = kMinimumMs;
    Slot m_slots[kSlots] {};
};

// Stretches the first n samples of 'samples' to m samples in place, by
// linear interpolation (from the end when m ≥ n, from the start when it
// shortens); samples 0 and 1 keep their values and sample m − 1 takes
// sample n − 1. Nothing when n or m is below 1. Reads stay inside the n
// input samples and never see a sample already written.
void linearStretch(int16_t* samples, int32_t n, int32_t m);

// A stream audio player as the registry sees it.
class SpeakerSource {
public:
    // Whether the last packet the player received was empty (read under
    // the player's own lock).
    virtual bool lastPacketEmpty() const = 0;

protected:
    ~SpeakerSource() = default;
};

class SpeakerManager {
public:
    void add(SpeakerSource* source);
    void remove(SpeakerSource* source);
    // True when every registered source's last packet was empty (and when
    // none is registered).
    bool allSilent() const;

private:
    mutable std::mutex m_lock;
    std::vector<SpeakerSource*> m_sources;   // newest first
};

} // namespace media
