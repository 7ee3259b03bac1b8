/*
 * Stretches or squeezes audio block by block in a work buffer whose first m_outLength samples are
 * the block going out and whose next m_carried samples are the tail kept for the following one.
 * process cuts the input into blocks and stages what does not fill one; processBlock picks
 * shorten, lengthen or a plain copy by comparing the two block lengths, and emit writes the
 * result. Each new block starts with the carried tail, moved to the front or faded into fresh
 * input, so the output continues where the last block stopped.
 */
#include "media/video/audio/SampleRateConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace media {

namespace {

// Lag searches never pick a period longer than this (60 Hz).
constexpr int32_t kLowestPitchHz = 60;

} // namespace

int16_t SampleRateConverter::toSample(double value)
{
    if (value > 32767.0)
        return 32767;
    if (value < -32767.0)
        return -32767;
    return int16_t(value);
}

SampleRateConverter::SampleRateConverter(double ratio, int32_t sampleRate)
{
    configure(ratio, sampleRate);
}

int32_t SampleRateConverter::blockLengthForRate(int32_t sampleRate)
{
    switch (sampleRate) {
    case 8000:
    case 10000:
        return 270;
    case 11000:
    case 11025:
        return 360;
    case 12000:
        return 370;
    case 16000:
        return 510;
    case 22000:
    case 22050:
        return 730;
    case 44000:
        return 1200;
    case 44100:
        return 1480;
    default:
        // An unlisted rate is divided instead, so 48000 gives 1567; the result is never below 1.
        return std::max(1, int32_t(double(sampleRate) / 30.625));
    }
}

void SampleRateConverter::configure(double ratio, int32_t sampleRate)
{
    m_pending = 0;
    m_ratio = std::clamp(ratio, kMinimumRatio, kMaximumRatio);
    m_carried = 0;
    m_blockLength = blockLengthForRate(sampleRate);
    m_sampleRate = sampleRate;
    m_inputBlockLength = int32_t(m_ratio * m_blockLength);
    setBlockLengths(m_blockLength, m_inputBlockLength);
    sizeBuffers();
}

void SampleRateConverter::setRatio(double ratio)
{
    m_ratio = std::clamp(ratio, kMinimumRatio, kMaximumRatio);
    m_inputBlockLength = int32_t(m_ratio * m_blockLength);
    setBlockLengths(m_blockLength, m_inputBlockLength);
    sizeBuffers();
}

void SampleRateConverter::setBlockLengths(int32_t outLength, int32_t inLength)
{
    // The carried tail is found by its place, right after m_outLength work samples, so a new
    // output length loses it. A ratio change alters only the input length and keeps it.
    if (outLength != m_outLength)
        m_carried = 0;
    m_outLength = outLength;
    m_inLength = inLength;
}

void SampleRateConverter::sizeBuffers()
{
    // A carried tail never exceeds one output block (see shorten and
    // lengthen), so the work buffer holds tail + input + three repeated
    // periods within twice the two block lengths.
    m_input.assign(size_t(m_inputBlockLength), 0.0);
    const size_t work = 2 * size_t(m_inputBlockLength + m_blockLength);
    if (m_work.size() != work) {
        // The old contents are copied over because the carried tail lies among them and has to
        // outlast a ratio change.
        std::vector<double> grown(work, 0.0);
        const size_t keep = std::min(work, m_work.size());
        std::copy_n(m_work.begin(), keep, grown.begin());
        m_work.swap(grown);
    }
    m_tail.assign(size_t(m_blockLength), 0);
    if (m_staging.size() < size_t(m_inputBlockLength)) {
        // The spare 512 samples let the ratio rise later without dropping what is pending: at 8000
        // Hz a ratio of 1.25 allots 337 + 512 = 849, and a ratio of 2.0 needs only 540.
        m_staging.assign(size_t(m_inputBlockLength) + 512, 0);
        m_pending = 0;
    }
}

void SampleRateConverter::dropPending(int32_t n)
{
    n = std::clamp(n, 0, m_pending);
    std::memmove(m_staging.data(), m_staging.data() + n, size_t(m_pending - n) * sizeof(int16_t));
    m_pending -= n;
}

bool SampleRateConverter::process(const int16_t* source, int32_t count, int16_t* destination, int32_t& capacity, bool flush, int32_t& lag)
{
    count = std::max(count, 0);
    const uint32_t total = uint32_t(count) + uint32_t(m_pending);
    const uint32_t blocks = total / uint32_t(m_inputBlockLength);
    // A flushed remainder is scaled by the ratio. At 8000 Hz and 1.25 (337 in, 270 out), 100
    // pending plus 700 new samples make two blocks and 126 left over, so the size is 540 + 100 =
    // 640.
    const int32_t tailLength = flush ? int32_t(double(total - uint32_t(m_inputBlockLength) * blocks) / m_ratio) : 0;
    const int32_t size = int32_t(uint32_t(m_blockLength) * blocks) + tailLength;
    if (capacity < size) {
        capacity = size;
        return false;
    }
    int32_t reported = -1;
    bool first = true;
    // A ratio lowered since the samples were staged can leave more than a
    // block pending: every whole staged block goes out first.
    while (m_pending != 0) {
        // Nothing is taken from the source while a whole block or more is already staged, since
        // the room left would be negative.
        const int32_t moved = std::min(count, std::max(0, m_inputBlockLength - m_pending));
        std::copy_n(source, moved, m_staging.data() + m_pending);
        m_pending += moved;
        source += moved;
        count -= moved;
        if (m_pending < m_inputBlockLength)
            break;
        const int32_t used = processBlock(m_staging.data(), destination, first ? lag : -1);
        if (first)
            reported = used;
        first = false;
        dropPending(m_inputBlockLength);
        destination += m_blockLength;
    }
    // The loop above ends with either nothing pending or nothing left in the source, so the
    // leftover stored here cannot overwrite staged samples.
    while (count > 0) {
        if (count < m_inputBlockLength) {
            std::copy_n(source, count, m_staging.data());
            m_pending = count;
            break;
        }
        processBlock(source, destination, -1);
        source += m_inputBlockLength;
        count -= m_inputBlockLength;
        destination += m_blockLength;
    }
    if (flush && m_pending != 0) {
        // The remainder is padded with silence to a full input block and converted into m_tail,
        // because the destination has room for only tailLength of the samples that come out.
        std::fill(m_staging.begin() + m_pending, m_staging.begin() + m_inputBlockLength, int16_t(0));
        processBlock(m_staging.data(), m_tail.data(), -1);
        std::copy_n(m_tail.data(), tailLength, destination);
        m_pending = 0;
    }
    capacity = size;
    lag = reported;
    return true;
}

void SampleRateConverter::loadInput(const int16_t* in)
{
    for (int32_t i = 0; i < m_inLength; ++i)
        m_input[size_t(i)] = double(in[i]);
}

void SampleRateConverter::moveCarriedToFront()
{
    if (m_carried != 0)
        std::memmove(m_work.data(), m_work.data() + m_outLength, size_t(m_carried) * sizeof(double));
}

int32_t SampleRateConverter::processBlock(const int16_t* in, int16_t* out, int32_t lagHint)
{
    if (m_inLength > m_outLength) {
        loadInput(in);
        const int32_t used = shorten(lagHint);
        emit(out);
        return used;
    }
    if (m_inLength < m_outLength) {
        loadInput(in);
        lengthen();
        emit(out);
        return -1;
    }
    // With equal lengths and no tail the samples pass straight through. A tail left from an
    // earlier ratio has to go out first, and its length then stays the same from block to block.
    if (m_carried == 0) {
        std::copy_n(in, m_outLength, out);
        return -1;
    }
    loadInput(in);
    moveCarriedToFront();
    std::copy_n(m_input.data(), m_inLength, m_work.data() + m_carried);
    emit(out);
    return -1;
}

int32_t SampleRateConverter::shorten(int32_t lagHint)
{
    double* work = m_work.data();
    const double* input = m_input.data();
    // While tail and input together fit in two output blocks nothing is cut, and the surplus is
    // carried. With 337 in and 270 out the tail grows 67, 134, 201, 268; the next block would need
    // 605 samples against 540, so it is cut.
    if (2 * m_outLength >= m_inLength + m_carried) {
        moveCarriedToFront();
        std::copy_n(input, m_inLength, work + m_carried);
        m_carried = m_inLength + m_carried - m_outLength;
        return 0;
    }
    int32_t lag = lagHint;
    if (lag < 0) {
        lag = 0;
        double best = -1e37;
        // The search looks for the input offset that best matches the carried tail. It stops short
        // of the length difference, so a full output block always remains after the cut.
        for (int32_t i = 0; i < m_inLength - m_outLength; ++i) {
            double sum = 0;
            for (int32_t j = 0; j < m_carried; ++j)
                sum += work[m_outLength + j] * input[i + j];
            if (sum > best) {
                best = sum;
                lag = i;
            }
        }
    }
    // A hint from another converter's search stays inside this block.
    lag = std::min(lag, m_inLength - m_outLength);
    // The tail fades out while the input from 'lag' on fades in. The tail is still at m_outLength
    // here and is never longer than that, so writing from the front does not overwrite it before
    // it is read.
    for (int32_t i = 0; i < m_carried; ++i) {
        const double f = (std::cos(std::numbers::pi * i / m_carried) + 1.0) / 2.0;
        work[i] = f * work[m_outLength + i] + (1.0 - f) * input[lag + i];
    }
    std::copy_n(input + m_carried + lag, m_inLength - m_carried - lag, work + m_carried);
    m_carried = m_inLength - lag - m_outLength;
    return lag;
}

void SampleRateConverter::lengthen()
{
    moveCarriedToFront();
    const double r = double(m_inLength) / double(m_outLength);
    int32_t e;
    // 'e' is the shortest period searched. From 0.66 up it equals the shortfall, so one repeat
    // fills the block: 216 in and 270 out with no tail give 54. Lower ratios start shorter and
    // rely on further repeats.
    if (r >= 0.66)
        e = m_outLength - m_inLength - m_carried;
    else if (r >= 0.61)
        e = (2 * m_inLength - m_outLength) / 2;
    else if (r >= 0.55)
        e = int32_t((2.3 * m_inLength - m_outLength) / 3.0);
    else
        e = int32_t((2.8 * m_inLength - m_outLength) / 3.3);
    // The shortfall is zero or less when the tail already covers it, and a lag of 0 would be a
    // zero divisor below.
    e = std::max(e, 1);
    double* work = m_work.data();
    if (m_inLength + m_carried >= m_outLength) {
        std::copy_n(m_input.data(), m_inLength, work + m_carried);
        m_carried = m_carried + m_inLength - m_outLength;
        return;
    }
    int32_t g = bestLag(e, m_inLength);
    // At 8000 Hz a lag of 134 or more gives 59 or less here and is replaced by the shortest one.
    if (m_sampleRate / g < kLowestPitchHz)
        g = e;
    std::copy_n(m_input.data(), g, work + m_carried);
    const int32_t seam = m_carried + g;
    insertPeriod(seam, g);
    // The surplus beyond the output block, or the shortage if negative: 216 in, no tail and a
    // period of 60 leave 276 - 270 = 6 to carry.
    const int32_t m = m_inLength + m_carried + g - m_outLength;
    if (m >= 0) {
        m_carried = m;
        return;
    }
    // Each further repeat searches from a longer minimum. At 8000 Hz and ratio 0.5 (135 in, 270
    // out) the minimums are 32, 41 and 77, which together exceed the 135 missing samples.
    const double t = r >= 0.55 ? e / 2.2 : e * 0.3;
    const int32_t u = int32_t(e + t);
    int32_t g2 = bestLag(u, m_inLength);
    if (m_sampleRate / g2 < kLowestPitchHz)
        g2 = bestLag(u, std::min(m_inLength, u + m_inLength / 2));
    insertPeriod(seam + g2, g2);
    const int32_t m2 = m + g2;
    if (m2 >= 0) {
        m_carried = m2;
        return;
    }
    const int32_t start = r >= 0.55 ? 2 * u : int32_t(u + 0.9 * u);
    const int32_t g3 = bestLag(start, m_inLength);
    insertPeriod(seam + g2 + g3, g3);
    // Three periods may still fall short of a block at the lowest ratios:
    // the block's end then repeats stale work samples rather than reading
    // before the buffer.
    m_carried = std::max(0, m2 + g3);
}

void SampleRateConverter::insertPeriod(int32_t at, int32_t period)
{
    double* work = m_work.data();
    const double* input = m_input.data();
    std::copy_n(input, m_inLength, work + at);
    // A fade of one sample would have weight 1 and take nothing from the repeated start, so the
    // two samples are averaged instead.
    if (period + 1 == m_inLength) {
        work[at] = (input[period] + input[0]) / 2.0;
        return;
    }
    const int32_t fade = m_inLength - period;
    // What followed the period fades out as the start of the input fades in, over all the samples
    // the two copies share.
    for (int32_t i = 0; i < fade; ++i) {
        const double w = (std::cos(std::numbers::pi * i / fade) + 1.0) / 2.0;
        work[at + i] = input[period + i] * w + input[i] * (1.0 - w);
    }
}

int32_t SampleRateConverter::bestLag(int32_t from, int32_t below) const
{
    const double* input = m_input.data();
    int32_t lag = from;
    double best = -1e300;
    // Correlates the input with itself shifted by k. Only a strictly larger sum wins, so ties and
    // silence keep the shorter lag; an empty range returns 'from'.
    for (int32_t k = from; k < below; ++k) {
        double sum = 0;
        for (int32_t j = 0; j < below - k; ++j)
            sum += input[k + j] * input[j];
        if (sum > best) {
            best = sum;
            lag = k;
        }
    }
    return lag;
}

void SampleRateConverter::emit(int16_t* out) const
{
    for (int32_t i = m_outLength - 1; i >= 0; --i)
        out[i] = toSample(m_work[size_t(i)]);
}

} // namespace media
