#pragma once
// The pitch-keeping shortener: resamples by interval / (interval - 1) with
// the time stretcher. Stereo is stretched as mid and side signals, the
// side cut where the mid was, so the image stays put.

#include "media/video/audio/SampleAdjuster.h"
#include "media/video/audio/SampleRateConverter.h"

#include <memory>
#include <vector>

namespace media {

class SampleResampler final : public SampleAdjuster {
public:
    static constexpr int32_t kMaxFrames = 4096;

    SampleResampler();

    int32_t adjust(int16_t* samples, int32_t frames, int32_t interval, int32_t capacityBytes, uint32_t formatWord) override;
    int32_t takeRemainder(int16_t* destination, int32_t maxSamples) override;

    // The rate the samples are taken as: the rate code's, except the speech
    // codes (Nellymoser 16 kHz and Speex: 16000; Nellymoser 8 kHz and G.711:
    // 8000).
    static int32_t effectiveRate(uint32_t formatWord);

    double ratio() const { return m_ratio; }
    const SampleRateConverter* midConverter() const { return m_mid.get(); }
    const SampleRateConverter* sideConverter() const { return m_side.get(); }

private:
    std::unique_ptr<SampleRateConverter> m_mid;
    std::unique_ptr<SampleRateConverter> m_side;
    int32_t m_rate = 0;
    std::vector<int16_t> m_in;
    std::vector<int16_t> m_midOut;
    std::vector<int16_t> m_sideOut;
    double m_ratio = 1.0;
};

} // namespace media
