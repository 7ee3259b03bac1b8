/*
 * Works on raw sample chunks in place: fills silence, converts between formats, applies envelopes
 * and transforms, measures peaks and sums chunks into the output. Samples are either unsigned
 * 8-bit centred on 128 or signed 16-bit, mono or interleaved stereo, and the format word passed in
 * decides which. The functions keep no state of their own; what must survive from one chunk to the
 * next, such as the last frame for rate doubling, is held by the caller. Chunks that grow during
 * conversion need room for the larger result.
 */
#include "media/sound/mixer/SoundSampleOps.h"

#include "media/sound/SoundFormat.h"

#include <algorithm>
#include <cstring>

namespace media {

namespace {
int16_t clamp16(int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); }
uint8_t avg8(uint8_t a, uint8_t b) { return uint8_t((a + b) >> 1); }
// Division rounds toward zero, so -3 and 0 average to -1, where a shift would give -2.
int16_t avg16(int16_t a, int16_t b) { return int16_t((a + b) / 2); }

// Halves the rate of 'frames' frames of samples of type T with 'ch' channels.
template<typename T, typename Avg>
int32_t halve(T* s, int32_t frames, int32_t ch, Avg avg)
{
    // An odd last frame is dropped: 5 frames become 2. Writing forward in place works because
    // frame k is built from frames 2k and 2k + 1, which are never behind it.
    const int32_t out = frames / 2;
    for (int32_t k = 0; k < out; ++k) {
        if (ch == 2) {
            s[2 * k] = avg(s[4 * k], s[4 * k + 2]);
            s[2 * k + 1] = avg(s[4 * k + 1], s[4 * k + 3]);
        } else {
            s[k] = s[2 * k];
        }
    }
    return out;
}

// Doubles the rate in place from the end; 'prev' is the frame before s[0].
template<typename T, typename Avg>
int32_t twice(T* s, int32_t frames, int32_t ch, const T* prev, Avg avg)
{
    // Must run backwards, since frame k is written to 2k and 2k + 1 and a forward pass would
    // overwrite frames not yet read. In mono, 10, 20 with prev 0 become 5, 10, 15, 20.
    for (int32_t k = frames - 1; k >= 0; --k) {
        for (int32_t c = 0; c < ch; ++c) {
            const T cur = s[k * ch + c];
            const T before = k > 0 ? s[(k - 1) * ch + c] : prev[c];
            s[(2 * k + 1) * ch + c] = cur;
            s[2 * k * ch + c] = avg(before, cur);
        }
    }
    return frames * 2;
}
}

void fillSilence(uint32_t format, uint8_t* data, int32_t frames)
{
    // Callers pass whatever is left of a chunk, so zero and negative counts must do nothing.
    // Silence is the midpoint 0x80 for 8-bit samples and 0 for 16-bit ones.
    if (frames > 0)
        std::memset(data, SoundFormat::is16Bit(format) ? 0 : 0x80, size_t(frames) * size_t(SoundFormat::frameSize(format)));
}

int32_t convertChunk(uint8_t* data, int32_t frames, uint32_t from, uint32_t to, uint8_t prevFrame[4], bool& havePrevFrame)
{
    if (frames <= 0)
        return 0;
    const int32_t size = SoundFormat::frameSize(from);
    const int32_t ch = SoundFormat::channels(from);
    const bool wide = SoundFormat::is16Bit(from);
    uint8_t prev[4];
    // Taken before prevFrame is overwritten with this chunk's last source frame, which in turn
    // must be saved before the data is converted. The first chunk has no predecessor and uses its
    // own first frame, so its start is not blended with stray values.
    std::memcpy(prev, havePrevFrame ? prevFrame : data, 4);
    std::memcpy(prevFrame, data + size_t(frames - 1) * size_t(size), size_t(size));
    havePrevFrame = true;

    int32_t n = frames;
    for (int32_t shift = SoundFormat::rateShift(from); shift < SoundFormat::rateShift(to); ++shift)
        n = wide ? halve(reinterpret_cast<int16_t*>(data), n, ch, avg16) : halve(data, n, ch, avg8);
    // Doubling leaves the last source frame unchanged at the end of its output, so the same prev
    // suits a second doubling too.
    for (int32_t shift = SoundFormat::rateShift(from); shift > SoundFormat::rateShift(to); --shift) {
        if (wide) {
            int16_t p[2];
            std::memcpy(p, prev, sizeof p);
            n = twice(reinterpret_cast<int16_t*>(data), n, ch, p, avg16);
        } else {
            n = twice(data, n, ch, prev, avg8);
        }
    }

    const int32_t samples = n * ch;
    bool is16 = wide;
    if (wide && !SoundFormat::is16Bit(to)) {
        const auto* s = reinterpret_cast<const int16_t*>(data);
        // Narrowing runs forward and widening below runs backward, so neither overwrites samples
        // it has yet to read. Here 0 becomes 128, 32767 becomes 255 and -32768 becomes 0.
        for (int32_t i = 0; i < samples; ++i)
            data[i] = uint8_t((uint16_t(s[i]) >> 8) - 128);
        is16 = false;
    } else if (!wide && SoundFormat::is16Bit(to)) {
        auto* s = reinterpret_cast<int16_t*>(data);
        for (int32_t i = samples - 1; i >= 0; --i)
            s[i] = int16_t(data[i] * 256 - 32768);
        is16 = true;
    }

    // Channels come last, when rate and depth already match the output; n counts frames and is
    // unaffected by this step.
    if (ch == 1 && SoundFormat::isStereo(to)) {
        for (int32_t i = n - 1; i >= 0; --i) {
            if (is16) {
                auto* s = reinterpret_cast<int16_t*>(data);
                s[2 * i + 1] = s[2 * i] = s[i];
            } else {
                data[2 * i + 1] = data[2 * i] = data[i];
            }
        }
    } else if (ch == 2 && !SoundFormat::isStereo(to)) {
        for (int32_t i = 0; i < n; ++i) {
            if (is16) {
                auto* s = reinterpret_cast<int16_t*>(data);
                s[i] = int16_t((s[2 * i] + s[2 * i + 1]) / 2);
            } else {
                data[i] = avg8(data[2 * i], data[2 * i + 1]);
            }
        }
    }
    return n;
}

// Splits the chunk into runs that each lie within one envelope segment. Gains are levels times
// 32768, so a level of 32768 leaves samples unchanged. Points must be sorted by position, given in
// 44k frames.
void applyEnvelope(uint32_t format, uint8_t* data, int32_t frames44, int32_t position44, const SoundEnvelope& envelope)
{
    const uint32_t count = envelope.pointCount;
    if (count == 0 || !envelope.points)
        return;
    const SoundEnvelopePoint* pts = envelope.points;
    const int32_t shift = SoundFormat::rateShift(format);
    const int32_t ch = SoundFormat::channels(format);
    const bool wide = SoundFormat::is16Bit(format);
    int32_t frames = frames44 >> shift;
    int32_t at = 0;
    int64_t pos44 = position44;
    while (at < frames) {
        // Finds the first point after the current position; among points sharing a position, the
        // last one begins the segment.
        uint32_t i = 0;
        while (i < count && int64_t(pts[i].position) <= pos44)
            ++i;
        const int32_t left = frames - at;
        int64_t gainL, gainR, slopeL = 0, slopeR = 0;
        int64_t run = left;
        if (i == 0 || i == count) {
            // Before the first point its levels hold; after the last, the last's.
            const SoundEnvelopePoint& p = pts[i == 0 ? 0 : count - 1];
            gainL = int64_t(p.leftLevel) * 32768;
            gainR = int64_t(p.rightLevel) * 32768;
            if (i == 0)
                run = std::clamp<int64_t>((pts[0].position - pos44) >> shift, 1, left);
        } else {
            const SoundEnvelopePoint& p = pts[i - 1];
            const SoundEnvelopePoint& q = pts[i];
            const int64_t span = (int64_t(q.position) - p.position) >> shift;
            // At least one frame per run, even when the next point is less than a frame away at
            // this rate; otherwise the outer loop would never advance.
            run = std::clamp<int64_t>((q.position - pos44) >> shift, 1, left);
            // Points closer than one frame at this rate, say 100 and 102 with a shift of 2, leave
            // no length to divide by, so the later point's levels apply.
            if (span == 0) {
                gainL = int64_t(q.leftLevel) * 32768;
                gainR = int64_t(q.rightLevel) * 32768;
            } else {
                // From level 0 at 0 to 32768 at 1000 with no shift, the slope is 1073741. Frame
                // 500 then has a gain of 16383 after the shift by 15, turning a sample of 10000
                // into 4999.
                slopeL = (int64_t(q.leftLevel) - p.leftLevel) * 32768 / span;
                slopeR = (int64_t(q.rightLevel) - p.rightLevel) * 32768 / span;
                const int64_t into = (pos44 >> shift) - (int64_t(p.position) >> shift);
                gainL = int64_t(p.leftLevel) * 32768 + slopeL * into;
                gainR = int64_t(p.rightLevel) * 32768 + slopeR * into;
            }
        }
        // Mono has one gain, the mean of the left and right levels.
        if (ch == 1) {
            gainL = (gainL + gainR) / 2;
            slopeL = (slopeL + slopeR) / 2;
        }
        for (int64_t k = 0; k < run; ++k, ++at) {
            for (int32_t c = 0; c < ch; ++c) {
                const int64_t g = (c == 0 ? gainL : gainR) >> 15;
                const size_t s = size_t(at) * size_t(ch) + size_t(c);
                if (wide) {
                    auto* p = reinterpret_cast<int16_t*>(data);
                    p[s] = clamp16(int64_t(p[s]) * g >> 15);
                } else {
                    data[s] = uint8_t(std::clamp<int64_t>((g * (int64_t(data[s]) - 128) >> 15) + 128, 0, 255));
                }
            }
            gainL += slopeL;
            gainR += slopeR;
        }
        pos44 += run << shift;
    }
}

bool isIdentity(const SoundXform& xform) { return xform == SoundXform {}; }

void applyXform(uint32_t format, int16_t* data, int32_t frames, const SoundXform& x)
{
    if (SoundFormat::isStereo(format)) {
        for (int32_t i = 0; i < frames; ++i) {
            // Both inputs are read before either is written, as each output side may draw on both.
            // Volume and matrix entries are percentages, hence 10000: volume 50 with leftToLeft
            // 100 and rightToLeft 0 turns 8000 into 4000.
            const int64_t l = data[2 * i], r = data[2 * i + 1];
            data[2 * i] = clamp16(int64_t(x.volume) * (x.leftToLeft * l + x.rightToLeft * r) / 10000);
            data[2 * i + 1] = clamp16(int64_t(x.volume) * (x.leftToRight * l + x.rightToRight * r) / 10000);
        }
    } else {
        for (int32_t i = 0; i < frames; ++i)
            data[i] = clamp16(int64_t(x.volume) * data[i] / 100);
    }
}

// The result is the distance between the lowest and highest sample, not an absolute level: samples
// from -1000 to 3000 give 4000. Mono reports its value on both sides, and an empty chunk gives 0.
void measurePeaks(uint32_t format, const int16_t* data, int32_t frames, int32_t& left, int32_t& right)
{
    const int32_t ch = SoundFormat::channels(format);
    int32_t lo[2] = {32767, 32767}, hi[2] = {-32768, -32768};
    for (int32_t i = 0; i < frames; ++i) {
        for (int32_t c = 0; c < ch; ++c) {
            lo[c] = std::min<int32_t>(lo[c], data[i * ch + c]);
            hi[c] = std::max<int32_t>(hi[c], data[i * ch + c]);
        }
    }
    left = frames > 0 ? hi[0] - lo[0] : 0;
    right = ch == 2 ? (frames > 0 ? hi[1] - lo[1] : 0) : left;
}

void sumChunks(uint32_t format, uint8_t* out, int32_t samples, const uint8_t* const* chunks, int32_t count, int32_t* accumulator)
{
    if (!SoundFormat::is16Bit(format)) {
        if (count == 0) {
            std::memset(out, 0x80, size_t(samples));
        } else if (count == 1) {
            std::memcpy(out, chunks[0], size_t(samples));
        } else {
            for (int32_t i = 0; i < samples; ++i) {
                // Offsets from the midpoint are summed and clamped once at the end.
                int32_t sum = 128;
                for (int32_t c = 0; c < count; ++c)
                    sum += chunks[c][i] - 128;
                out[i] = uint8_t(std::clamp(sum, 0, 255));
            }
        }
        return;
    }
    auto* o = reinterpret_cast<int16_t*>(out);
    if (count == 0) {
        std::memset(out, 0, size_t(samples) * 2);
    } else if (count == 1) {
        std::memcpy(out, chunks[0], size_t(samples) * 2);
    } else if (count == 2) {
        const auto* a = reinterpret_cast<const int16_t*>(chunks[0]);
        const auto* b = reinterpret_cast<const int16_t*>(chunks[1]);
        for (int32_t i = 0; i < samples; ++i)
            o[i] = clamp16(int32_t(a[i]) + b[i]);
    } else {
        // Three or more chunks are summed in 32-bit blocks of kSumBlock samples, the room
        // accumulator must have. Clamping waits for the full sum: 30000, 30000 and -30000 give
        // 30000, whereas clamping after each addition would give 2767.
        for (int32_t base = 0; base < samples; base += kSumBlock) {
            const int32_t n = std::min(kSumBlock, samples - base);
            std::memset(accumulator, 0, size_t(n) * sizeof(int32_t));
            for (int32_t c = 0; c < count; ++c) {
                const auto* s = reinterpret_cast<const int16_t*>(chunks[c]) + base;
                for (int32_t i = 0; i < n; ++i)
                    accumulator[i] += s[i];
            }
            for (int32_t i = 0; i < n; ++i)
                o[base + i] = clamp16(accumulator[i]);
        }
    }
}

} // namespace media
