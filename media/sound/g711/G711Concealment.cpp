/*
 * Fills lost speech frames from a running history of the output. Each frame, received or made up,
 * goes through pushHistory(), which stores it and returns the delayed signal. The first lost frame
 * copies the history into the pitch buffer and finds the period to repeat; later ones lengthen the
 * repeated stretch, then fade to silence. m_eraseCount selects the stage, and m_offset keeps the
 * read phase between calls, so goodFrame() can continue the same synthetic signal while it fades
 * the real one in.
 */
#include "media/sound/g711/G711Concealment.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media {

namespace {

int16_t saturated(double value)
{
    return int16_t(std::clamp(value, -32768.0, 32767.0));
}

} // namespace

void G711Concealment::init(int32_t frameSize)
{
    m_eraseCount = m_overlap = m_offset = m_pitch = m_pitchLength = 0;
    std::memset(m_pitchBuffer, 0, sizeof m_pitchBuffer);
    std::memset(m_lastOverlap, 0, sizeof m_lastOverlap);
    std::memset(m_history, 0, sizeof m_history);
    m_frameSize = std::clamp(frameSize, 1, kMaxFrameSize);
    // Takes 0.1 off the gain over one frame whatever its size: for 160 samples, 0.000625 a sample.
    m_attenuationStep = 0.2 / (2.0 * m_frameSize);
    m_pitchBufferEnd = kHistoryLength;
    m_pitchBufferStart = m_pitchBufferEnd;
}

// 1. Coarse: every second lag, every second sample; 2. fine: the lags
// around the coarse best, every sample. The score is C × |C| / max(E,
// kMinPower): the correlation keeps its sign, so a candidate in opposite
// phase (half a period away) never wins over one in phase.
int32_t G711Concealment::findPitch() const
{
    const int16_t* reference = m_pitchBuffer + m_pitchBufferEnd - kCorrelationLength;
    // The candidates start 60 samples before the reference, so index k stands for a period of 60 -
    // k: k from 0 to 40 covers periods of 60 down to 20 samples.
    const int16_t* candidates = m_pitchBuffer + m_pitchBufferEnd - kCorrelationBufferLength;
    auto score = [](double correlation, double energy) { return correlation * std::fabs(correlation) / std::max(energy, kMinPower); };

    double energy = 0;
    for (int32_t j = 0; j < kCorrelationLength; j += 2)
        energy += double(candidates[j]) * candidates[j];
    double best = -HUGE_VAL;
    int32_t bestLag = 0;
    for (int32_t k = 0; k <= kPitchSearchRange; k += 2) {
        if (k > 0) {
            // The energy window slides by one coarse step: the sample that leaves is subtracted
            // and the one that enters is added, which saves a full sum for each lag.
            energy -= double(candidates[k - 2]) * candidates[k - 2];
            energy += double(candidates[k + kCorrelationLength - 2]) * candidates[k + kCorrelationLength - 2];
        }
        double correlation = 0;
        for (int32_t j = 0; j < kCorrelationLength; j += 2)
            correlation += double(candidates[k + j]) * reference[j];
        const double s = score(correlation, energy);
        // On a tie the later index, a shorter period, wins here, while the fine pass keeps the
        // first. An all-zero history thus gives 40, then 39, and a pitch of 21.
        if (s >= best) {
            best = s;
            bestLag = k;
        }
    }

    double fineBest = -HUGE_VAL;
    int32_t fineLag = std::max(bestLag - 1, 0);
    for (int32_t k = std::max(bestLag - 1, 0); k <= std::min(kPitchSearchRange, bestLag + 1); ++k) {
        double correlation = 0;
        double fineEnergy = 0;
        for (int32_t j = 0; j < kCorrelationLength; ++j) {
            correlation += double(candidates[k + j]) * reference[j];
            fineEnergy += double(candidates[k + j]) * candidates[k + j];
        }
        const double s = score(correlation, fineEnergy);
        if (s > fineBest) {
            fineBest = s;
            fineLag = k;
        }
    }
    return kMaxPitch - fineLag;
}

// Copies 'n' samples of the repeated part of the pitch buffer, wrapping
// after pitchLength.
void G711Concealment::takeSynthetic(int16_t* out, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        out[i] = m_pitchBuffer[m_pitchBufferStart + m_offset];
        // The offset outlives the call, so the next call goes on in phase where this one stopped.
        if (++m_offset >= m_pitchLength)
            m_offset = 0;
    }
}

// Fades from 'a' to 'b', whose weight runs from 1/n to 1. 'out' may be the same array as either
// input, since each sample is read before its place is written.
void G711Concealment::overlapAdd(const int16_t* a, const int16_t* b, int16_t* out, int32_t n) const
{
    for (int32_t i = 0; i < n; ++i) {
        const double w = double(i + 1) / n;
        out[i] = saturated((1 - w) * a[i] + w * b[i]);
    }
}

void G711Concealment::scale(int16_t* out) const
{
    // m_eraseCount is the number of frames lost before this one: the second lost frame starts at
    // gain 1, the third at 0.8 and the sixth at 0.2.
    double gain = 1 - 0.2 * (m_eraseCount - 1);
    for (int32_t i = 0; i < m_frameSize; ++i) {
        out[i] = int16_t(gain * out[i]);
        gain -= m_attenuationStep;
    }
}

// Shift the history left by a frame, append 'frame', and hand back the
// output kDelay samples behind.
void G711Concealment::pushHistory(int16_t* frame)
{
    // With frames of 160 samples the new frame lands at index 860 of 1020, and the output is read
    // from 830. At 990 samples that read starts at 0, which is why frames can be no longer.
    std::memmove(m_history, m_history + m_frameSize, sizeof(int16_t) * size_t(kHistoryLength - m_frameSize));
    std::memcpy(m_history + kHistoryLength - m_frameSize, frame, sizeof(int16_t) * size_t(m_frameSize));
    std::memcpy(frame, m_history + kHistoryLength - kDelay - m_frameSize, sizeof(int16_t) * size_t(m_frameSize));
}

void G711Concealment::goodFrame(int16_t* frame)
{
    if (m_eraseCount > 0) {
        // Longer erasures get a longer cross-fade: with an overlap of 10 and three lost frames, 10
        // + 2 * 16 = 42 samples, at most the frame.
        const int32_t n = std::min(m_frameSize, m_overlap + kOverlapIncrement * (m_eraseCount - 1));
        int16_t synthetic[kMaxFrameSize];
        takeSynthetic(synthetic, n);
        // The gain at which one more lost frame would have started. After six or more losses it is
        // 0, so the real signal fades in from silence.
        const double gain = std::max(0.0, 1 - 0.2 * (m_eraseCount - 1));
        for (int32_t i = 0; i < n; ++i) {
            const double w = double(i + 1) / n;
            frame[i] = saturated(w * frame[i] + (1 - w) * gain * synthetic[i]);
        }
        m_eraseCount = 0;
    }
    pushHistory(frame);
}

void G711Concealment::concealFrame(int16_t* out)
{
    const int32_t end = m_pitchBufferEnd;
    if (m_eraseCount == 0) {
        // findPitch() reads the pitch buffer, so the copy has to come first.
        std::memcpy(m_pitchBuffer, m_history, sizeof m_history);
        m_pitch = findPitch();
        m_overlap = m_pitch / 4;
        // The tail is saved before it is blended, because each longer stretch blends it afresh
        // from these samples.
        std::memcpy(m_lastOverlap, m_pitchBuffer + end - m_overlap, sizeof(int16_t) * size_t(m_overlap));
        m_offset = 0;
        m_pitchLength = m_pitch;
        m_pitchBufferStart = end - m_pitch;
        // Blends the end of the buffer into the samples just before the repeated stretch, so that
        // the jump from the end back to the start is smooth.
        overlapAdd(m_lastOverlap, m_pitchBuffer + m_pitchBufferStart - m_overlap, m_pitchBuffer + end - m_overlap, m_overlap);
        // The blended tail can still replace the real one in the history: it is at most 15 samples
        // long, and the last 30 have not been output yet.
        std::memcpy(m_history + kHistoryLength - m_overlap, m_pitchBuffer + end - m_overlap, sizeof(int16_t) * size_t(m_overlap));
        takeSynthetic(out, m_frameSize);
    } else if (m_eraseCount <= 2) {
        // The second and third lost frames repeat two and three periods, which sounds less like a
        // buzz than one. With a pitch of 40 the stretch grows from 40 to 80 and 120 samples. This
        // piece continues the old stretch, to be faded out against the new one.
        int16_t faded[kMaxPitch / 4];
        takeSynthetic(faded, m_overlap);
        // Whole periods are taken off the offset, so reading resumes at the same phase within the
        // longer stretch.
        while (m_offset > m_pitch)
            m_offset -= m_pitch;
        m_pitchLength += m_pitch;
        m_pitchBufferStart = end - m_pitchLength;
        overlapAdd(m_lastOverlap, m_pitchBuffer + m_pitchBufferStart - m_overlap, m_pitchBuffer + end - m_overlap, m_overlap);
        takeSynthetic(out, m_frameSize);
        overlapAdd(faded, out, out, m_overlap);
        scale(out);
    } else if (m_eraseCount < kMaxErasures) {
        takeSynthetic(out, m_frameSize);
        scale(out);
    } else {
        std::memset(out, 0, sizeof(int16_t) * size_t(m_frameSize));
    }
    // The count stops at 6, the silent stage, however long the erasure lasts.
    m_eraseCount = std::min(m_eraseCount + 1, kMaxErasures);
    pushHistory(out);
}

} // namespace media
