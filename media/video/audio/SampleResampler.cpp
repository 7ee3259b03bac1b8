/*
 * Shortens PCM through one converter for mono or a mid and side pair for stereo, created on the
 * first call that asks for shortening. adjust turns the interval into a ratio, rebuilds or retunes
 * the converters when the format or ratio changes, and writes the result back over the caller's
 * samples. Input that does not fill a block stays in the converters until a later adjust or
 * takeRemainder.
 */
#include "media/video/audio/SampleResampler.h"

#include <algorithm>

namespace media {

namespace {

int16_t clampSample(int32_t value)
{
    return int16_t(std::clamp(value, -32767, 32767));
}

} // namespace

SampleResampler::SampleResampler()
    : m_in(size_t(kMaxFrames))
    , m_midOut(size_t(kMaxFrames))
    , m_sideOut(size_t(kMaxFrames))
{
}

int32_t SampleResampler::effectiveRate(uint32_t formatWord)
{
    switch (adjuster_format::formatCode(formatWord)) {
    case 4:
    case 11:
        return 16000;
    case 5:
    case 7:
    case 8:
        return 8000;
    default:
        return adjuster_format::rateFromCode(formatWord);
    }
}

int32_t SampleResampler::adjust(int16_t* samples, int32_t frames, int32_t interval, int32_t capacityBytes, uint32_t formatWord)
{
    const int32_t rate = effectiveRate(formatWord);
    if (interval == 0 && !m_mid)
        return frames;
    // Interval 16 gives 16/15, about 1.067. Once converters exist, interval 0 runs them at 1.0
    // rather than skipping them, so samples still held come out in order.
    const double ratio = interval >= 2 ? double(interval) / double(interval - 1) : 1.0;
    const bool stereo = adjuster_format::isStereo(formatWord);
    // A new rate or channel layout starts over and drops what was held; a new ratio alone goes
    // through setRatio.
    if (!m_mid || rate != m_rate || stereo != bool(m_side)) {
        m_mid.reset();
        m_side.reset();
        m_mid = std::make_unique<SampleRateConverter>(ratio, rate);
        if (stereo)
            m_side = std::make_unique<SampleRateConverter>(ratio, rate);
        m_rate = rate;
        m_ratio = ratio;
    } else if (ratio != m_ratio) {
        m_mid->setRatio(ratio);
        if (m_side)
            m_side->setRatio(ratio);
        m_ratio = ratio;
    }
    if (frames > kMaxFrames)
        return 0;
    if (frames <= 0)
        return 0;
    // The output never goes past the work buffers, whatever room the caller has.
    const int32_t room = std::min(capacityBytes / (stereo ? 4 : 2), kMaxFrames);
    int32_t lag = -1;
    if (!stereo) {
        // The input is copied because the output goes into 'samples', and samples held from
        // earlier calls can put the writing ahead of the reading.
        std::copy_n(samples, frames, m_in.data());
        int32_t out = room;
        if (!m_mid->process(m_in.data(), frames, samples, out, false, lag))
            return frames;
        return out;
    }
    // Summed in 32 bits to avoid overflow, and halved so that mid and side each fit in 16 bits.
    for (int32_t i = 0; i < frames; ++i)
        m_in[size_t(i)] = int16_t((int32_t(samples[2 * i]) + samples[2 * i + 1]) / 2);
    int32_t midCount = room;
    // Too little room: nothing was consumed and the frames pass unshortened.
    if (!m_mid->process(m_in.data(), frames, m_midOut.data(), midCount, false, lag))
        return frames;
    // 'samples' is still intact here, since the mid output went to its own buffer.
    for (int32_t i = 0; i < frames; ++i)
        m_in[size_t(i)] = int16_t((int32_t(samples[2 * i]) - samples[2 * i + 1]) / 2);
    int32_t sideCount = room;
    if (!m_side->process(m_in.data(), frames, m_sideOut.data(), sideCount, false, lag))
        return frames;
    const int32_t out = std::min(midCount, sideCount);
    for (int32_t i = 0; i < out; ++i) {
        const int32_t mid = m_midOut[size_t(i)];
        const int32_t side = m_sideOut[size_t(i)];
        // Mid plus side is left and mid minus side is right; the stretched signals can add up past
        // 16 bits.
        samples[2 * i] = clampSample(mid + side);
        samples[2 * i + 1] = clampSample(mid - side);
    }
    return out;
}

int32_t SampleResampler::takeRemainder(int16_t* destination, int32_t maxSamples)
{
    if (!m_mid)
        return 0;
    const int32_t held = m_mid->pending();
    if (!destination)
        return held;
    const int32_t n = std::clamp(maxSamples, 0, held);
    std::copy_n(m_mid->pendingSamples(), n, destination);
    // The side gives up as many samples as the mid, so that both stay in step.
    m_mid->dropPending(n);
    if (m_side)
        m_side->dropPending(n);
    return n;
}

} // namespace media
