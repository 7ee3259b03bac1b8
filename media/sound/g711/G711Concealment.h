#pragma once
// Packet-loss concealment for decoded G.711 speech: a lost frame is made by
// repeating pitch periods of the recent output, attenuated as the erasure
// goes on and silent from its seventh frame; the first good frame after an
// erasure is cross-faded into the synthetic signal. Every output, good or
// concealed, lags its input by kDelay samples (the room the cross-fades
// need).
//
// Frames hold 1 to kMaxFrameSize samples: the history is sized so that every
// such frame keeps its full delay.

#include <cstdint>

namespace media {

class G711Concealment {
public:
    static constexpr int32_t kDelay = 30;
    static constexpr int32_t kMaxFrameSize = 990;
    static constexpr int32_t kHistoryLength = kMaxFrameSize + kDelay;
    static constexpr int32_t kCorrelationLength = 640;
    static constexpr int32_t kCorrelationBufferLength = 700;
    static constexpr int32_t kPitchSearchRange = 40;
    static constexpr int32_t kMaxPitch = 60;
    static constexpr int32_t kOverlapIncrement = 16;
    static constexpr int32_t kMaxErasures = 6;
    // The least energy a pitch candidate's score divides by.
    static constexpr double kMinPower = 250;

    G711Concealment() { init(1); }

    // Clears all state for frames of 'frameSize' samples (1 to kMaxFrameSize).
    void init(int32_t frameSize);
    int32_t frameSize() const { return m_frameSize; }

    // A frame received intact, replaced in place by the output.
    void goodFrame(int16_t* frame);
    // Writes frameSize() samples standing for a lost frame.
    void concealFrame(int16_t* out);

    // The pitch period the current erasure repeats (0 before any erasure).
    int32_t pitch() const { return m_pitch; }
    int32_t overlap() const { return m_overlap; }
    int32_t eraseCount() const { return m_eraseCount; }

private:
    int32_t findPitch() const;
    void takeSynthetic(int16_t* out, int32_t n);
    void overlapAdd(const int16_t* a, const int16_t* b, int16_t* out, int32_t n) const;
    void scale(int16_t* out) const;
    void pushHistory(int16_t* frame);

    int32_t m_eraseCount = 0;
    int32_t m_overlap = 0;
    int32_t m_offset = 0;
    int32_t m_pitch = 0;
    int32_t m_pitchLength = 0;
    // Indexes into m_pitchBuffer.
    int32_t m_pitchBufferEnd = 0;
    int32_t m_pitchBufferStart = 0;
    int16_t m_pitchBuffer[kHistoryLength] = {};
    int16_t m_lastOverlap[kMaxPitch / 4] = {};
    int16_t m_history[kHistoryLength] = {};
    int32_t m_frameSize = 0;
    double m_attenuationStep = 0;
};

} // namespace media
