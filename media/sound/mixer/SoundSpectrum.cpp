/*
 * Turns the mixer's snapshot of its last mix into the 512 numbers script code reads. A caller
 * first copies the snapshot to floats, then computes the values from that copy: plain samples, or
 * logarithms of the real part of a transform. Both ways pick their inputs through the same index
 * rule. The owner check stands apart and reads only the owner tags the mixer keeps.
 */
#include "media/sound/mixer/SoundSpectrum.h"

#include "media/sound/mixer/SoundMix.h"

#include <cmath>
#include <memory>
#include <utility>

namespace media {

namespace {
constexpr float kSampleScale = 1.0f / 32768.0f;
constexpr int32_t kHalf = kSpectrumValues / 2;
constexpr double kPi = 3.14159265358979323846;
}

void copySpectrumSnapshot(const SoundMix& mix, float out[1024])
{
    for (int32_t i = 0; i < SoundMix::kSpectrumFrames; ++i)
        out[i] = float(mix.spectrumLeft(i)) * kSampleScale;
    for (int32_t i = 0; i < SoundMix::kSpectrumFrames; ++i)
        out[SoundMix::kSpectrumFrames + i] = float(mix.spectrumRight(i)) * kSampleScale;
}

int32_t spectrumIndex(int32_t l, int32_t stretchFactor)
{
    // Factor 0 skips every other input: l = 255 reads index 510, still inside the 512 samples. A
    // factor of 5 repeats each input four times, so l = 255 reads 63.
    if (stretchFactor <= 1)
        return l * (2 - stretchFactor);
    if (stretchFactor == 2)
        return l;
    return l / (stretchFactor - 1);
}

void spectrumFft(float* data)
{
    const int32_t n = kSpectrumFftSize;
    // Bit-reversal permutation of the complex values.
    for (int32_t i = 0, j = 0; i < n; ++i) {
        if (j > i) {
            std::swap(data[2 * i], data[2 * j]);
            std::swap(data[2 * i + 1], data[2 * j + 1]);
        }
        // Adds one to j with its bits reversed, the carry running down from the top bit: j goes 0,
        // 1024, 512, 1536.
        int32_t bit = n >> 1;
        while (bit >= 1 && (j & bit)) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
    for (int32_t m = 2; m <= n; m <<= 1) {
        const int32_t half = m / 2;
        const double theta = 2 * kPi / m;
        const double s = std::sin(theta / 2);
        // Equals cos(theta) - 1, in a form that keeps its precision when theta is small.
        const double alpha = -2 * s * s;
        const double beta = std::sin(theta);
        double wr = 1;
        double wi = 0;
        for (int32_t k = 0; k < half; ++k) {
            for (int32_t i = k; i < n; i += m) {
                const int32_t j = i + half;
                const double tr = wr * data[2 * j] - wi * data[2 * j + 1];
                const double ti = wr * data[2 * j + 1] + wi * data[2 * j];
                data[2 * j] = float(data[2 * i] - tr);
                data[2 * j + 1] = float(data[2 * i + 1] - ti);
                data[2 * i] = float(data[2 * i] + tr);
                data[2 * i + 1] = float(data[2 * i + 1] + ti);
            }
            // The update of wi needs the real part from before this step.
            const double oldR = wr;
            wr += alpha * wr - beta * wi;
            wi += alpha * wi + beta * oldR;
        }
    }
}

void computeSpectrumValues(const float snapshot[1024], bool fft, int32_t stretchFactor, float out[kSpectrumValues])
{
    if (!fft) {
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t l = 0; l < kHalf; ++l)
                out[c * kHalf + l] = snapshot[c * SoundMix::kSpectrumFrames + spectrumIndex(l, stretchFactor)];
        return;
    }
    auto buffer = std::make_unique<float[]>(2 * kSpectrumFftSize);
    for (int32_t c = 0; c < 2; ++c) {
        for (int32_t k = 0; k < kSpectrumFftSize; ++k) {
            buffer[size_t(2 * k)] = k < SoundMix::kSpectrumFrames ? snapshot[c * SoundMix::kSpectrumFrames + k] : 0.0f;
            buffer[size_t(2 * k + 1)] = 0.0f;
        }
        spectrumFft(buffer.get());
        for (int32_t l = 0; l < kHalf; ++l) {
            const float v = buffer[size_t(2 * spectrumIndex(l, stretchFactor))];
            // Zero is kept away from the logarithm. Magnitudes up to 1 give 0 as well; -100 gives
            // ln 100 × 0.25, about 1.15.
            const double r = v == 0.0f ? 0.0 : std::log(std::fabs(double(v)));
            out[c * kHalf + l] = r > 0 ? float(r * 0.25) : 0.0f;
        }
    }
}

int32_t firstRefusedSpectrumOwner(const SoundMix& mix, int32_t callerTag, const std::function<bool(int32_t)>& mayAccess)
{
    for (int32_t i = 0; i < SoundMix::kMaxChannels; ++i) {
        const int32_t owner = mix.spectrumOwner(i);
        if (owner != 0 && owner != callerTag && !mayAccess(owner))
            return owner;
    }
    return 0;
}

} // namespace media
