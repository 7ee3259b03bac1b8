#pragma once
// Changes how many 16-bit samples speech-like audio takes without changing
// its pitch: each block of inputBlockLength() samples in becomes
// blockLength() samples out. A ratio above 1 plays faster (a pitch period
// is cut out and the seam cross-faded), below 1 slower (one to three pitch
// periods are repeated and cross-faded). The block length follows the
// sample rate (blockLengthForRate).
//
// Stereo callers run one converter on the mid signal and one on the side
// signal and hand the lag the mid converter reports to the side converter,
// so that both cut at the same place.
//
// Every buffer is sized from the configuration (input: inputBlockLength,
// work: twice inputBlockLength + blockLength) once per configure or ratio
// change; processing itself allocates nothing. Ratios are held within
// [kMinimumRatio, kMaximumRatio]: past those ends the period searches would
// reach outside the block.

#include <cstdint>
#include <vector>

namespace media {

class SampleRateConverter {
public:
    static constexpr double kMinimumRatio = 0.4;
    static constexpr double kMaximumRatio = 2.0;

    SampleRateConverter(double ratio, int32_t sampleRate);

    static int32_t blockLengthForRate(int32_t sampleRate);
    // A work value as an output sample: clamped to [-32767, 32767],
    // truncated toward zero.
    static int16_t toSample(double value);

    // Drops every pending and carried sample.
    void configure(double ratio, int32_t sampleRate);
    // Keeps the pending samples unless the staging area has to grow.
    void setRatio(double ratio);

    // Converts 'count' samples into 'destination'. 'capacity' holds the room
    // of 'destination' in samples; when it is too small it receives the size
    // needed and nothing is consumed (false). Otherwise it receives the
    // samples written. With 'flush' the samples still pending are converted
    // too. 'lag' gives the cut position of the matching mid converter (-1:
    // search one) and receives the one this call used for its staged block
    // (-1: none).
    bool process(const int16_t* source, int32_t count, int16_t* destination, int32_t& capacity, bool flush, int32_t& lag);

    double ratio() const { return m_ratio; }
    int32_t sampleRate() const { return m_sampleRate; }
    int32_t blockLength() const { return m_blockLength; }
    int32_t inputBlockLength() const { return m_inputBlockLength; }
    int32_t pending() const { return m_pending; }
    int32_t carried() const { return m_carried; }
    const int16_t* pendingSamples() const { return m_staging.data(); }
    // Removes the first 'n' pending samples.
    void dropPending(int32_t n);

private:
    void setBlockLengths(int32_t outLength, int32_t inLength);
    void sizeBuffers();
    int32_t processBlock(const int16_t* in, int16_t* out, int32_t lagHint);
    void loadInput(const int16_t* in);
    void moveCarriedToFront();
    int32_t shorten(int32_t lagHint);
    void lengthen();
    // Writes the whole input at 'at' in the work buffer over a repeated
    // period of 'period' samples and cross-fades the seam.
    void insertPeriod(int32_t at, int32_t period);
    int32_t bestLag(int32_t from, int32_t below) const;
    void emit(int16_t* out) const;

    int32_t m_sampleRate = 8000;
    int32_t m_outLength = 0;
    int32_t m_inLength = 0;
    int32_t m_carried = 0;
    std::vector<double> m_input;
    std::vector<double> m_work;
    std::vector<int16_t> m_staging;
    // The tail block of a flush.
    std::vector<int16_t> m_tail;
    double m_ratio = 1.0;
    int32_t m_pending = 0;
    int32_t m_blockLength = 0;
    int32_t m_inputBlockLength = 0;
};

} // namespace media
