/*
 * Brings script samples of any rate to 44100 Hz 16-bit stereo, and widens decoded frames to 16-bit
 * stereo. A caller can work out the output length and test it against the limit before it makes
 * room for the result. resamplePcm then builds the coefficients for its rate and alternates
 * between pulling input frames into a ring and writing output frames. The long-input flag is the
 * only state that lasts between calls.
 */
#include "media/sound/pcm/PcmImport.h"

#include "media/sound/SoundFormat.h"
#include "media/sound/SoundVersionRules.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace media {

namespace {

// The value the filter's design uses, kept as it is so the coefficients
// stay the same on every platform.
constexpr double kPi = 3.14159265;
constexpr int32_t kRing = PcmSincTable::kTaps;

// Rounds to the nearest integer, then compares as float before the cast, since casting a float
// outside the int16 range is undefined. 40000 gives 32767.
int16_t saturate(float v)
{
    const float r = std::nearbyint(v);
    if (r >= 32767.0f)
        return 32767;
    if (r <= -32768.0f)
        return -32768;
    return int16_t(r);
}

} // namespace

double besselI0(double z)
{
    const double half = z / 2;
    double sum = 1;
    double term = 1;   // (half^j / j!), squared when added
    // Each term comes from the one before, so no factorial is formed. For z = 0 the first term is
    // 0 and the sum stays 1.
    for (int j = 1; j < 1000; ++j) {
        term *= half / j;
        const double t = term * term;
        sum += t;
        if (t <= 1e-21 * sum)
            break;
    }
    return sum;
}

PcmSincTable makePcmSincTable(double sampleRate)
{
    PcmSincTable table;
    // Rounded only to choose the phase count: 44100.2 counts as 44100 and gets no filter. At 11025
    // an output step is a quarter of an input frame, so four phases meet every position exactly.
    const long r = std::lrint(sampleRate);
    if (r == 11025 || r == 22050 || r == 88200)
        table.phases = 4;
    else if (r == 44100)
        table.phases = 0;
    else
        table.phases = 64;
    const int32_t rows = table.phases + 1;
    const int32_t designed = std::max(table.phases, 1);
    table.rows.assign(size_t(rows) * kRing, 0.0f);
    // Input above 44100 Hz is also low-passed to what the output rate can carry: 88200 gives 0.5.
    const double cutoff = std::min(1.0, 44100.0 / sampleRate);
    for (int32_t k = 0; k < designed; ++k) {
        const double d = table.phases ? double(k) / table.phases : 0.0;
        float* row = table.rows.data() + size_t(k) * kRing;
        double sum = 0;
        for (int32_t i = 0; i < kRing; ++i) {
            const double x = (i - 15) - d;
            const double a = kPi * cutoff * x;
            const double sinc = std::fabs(a) < 1.8e-8 ? 1.0 : std::sin(a) / a;
            const double u = x / 16;
            // A Kaiser window with shape value 16, left unscaled because the row is normalised
            // below.
            const double window = besselI0(16 * std::sqrt(std::max(0.0, 1 - u * u)));
            row[i] = float(sinc * window);
            sum += row[i];
        }
        const double scale = 1 / sum;
        for (int32_t i = 0; i < kRing; ++i)
            row[i] = float(row[i] * scale);
    }
    // resamplePcm rounds its phase, so it can ask for the row after the last designed one: with 64
    // phases and acc = -100, 64 × 44000 / 44100 rounds to 64.
    if (table.phases)
        std::memcpy(table.rows.data() + size_t(table.phases) * kRing, table.rows.data(), sizeof(float) * kRing);
    return table;
}

int64_t pcmOutputFrames(uint32_t samples, double sampleRate)
{
    return int64_t(std::floor(double(samples) * 44100.0 / sampleRate));
}

bool pcmOutputWithinLimit(int64_t outFrames, bool refuseLongInput)
{
    const int64_t bytes = outFrames * 4;
    if (bytes < 0 || bytes > int64_t(UINT32_MAX))
        return false;
    return refuseLongInput ? bytes < 317520000 : bytes < 536870911;
}

bool notePcmImportCaller(int32_t contentVersion)
{
    static std::atomic<bool> refuseLongInput {false};
    if (versions::refusesLongSampleInput(contentVersion))
        refuseLongInput.store(true, std::memory_order_relaxed);
    return refuseLongInput.load(std::memory_order_relaxed);
}

void resamplePcm(PcmFrameSource& in, double sampleRate, int16_t* out, int64_t outFrames)
{
    const bool exact = sampleRate == 44100.0;
    PcmSincTable table;
    if (!exact)
        table = makePcmSincTable(sampleRate);
    const bool filtered = table.phases > 0;
    const double z = double(table.phases) / 44100.0;
    float ringL[kRing] = {};
    float ringR[kRing] = {};
    uint64_t n = 0;
    double acc = 0;
    int64_t produced = 0;
    bool inputLeft = true;
    while (produced < outFrames && inputLeft) {
        // An output frame needs acc below 0. At 22050 Hz acc runs -44100, -22050, 0, giving two
        // outputs per input; at 88200 Hz it climbs to 44100 and takes two inputs per output.
        if (acc >= 0) {
            while (acc >= 0) {
                float l = 0, r = 0;
                if (!in.next(l, r)) {
                    inputLeft = false;
                    break;
                }
                acc -= 44100;
                ringL[n % kRing] = l;
                ringR[n % kRing] = r;
                ++n;
            }
            // The input ended before this output frame was due; the rest is zeroed below.
            if (acc >= 0)
                break;
        }
        float l, r;
        if (filtered) {
            const float* row = table.row(int32_t(std::lrint(z * (acc + 44100))));
            l = 0;
            r = 0;
            for (int32_t t = 0; t < kRing; ++t) {
                // n is already past the newest frame, so n % 32 is the oldest slot: row[0] weighs
                // the oldest frame and row[31] the newest.
                const uint64_t at = (n + uint64_t(t)) % kRing;
                l += row[t] * ringL[at];
                r += row[t] * ringR[at];
            }
        } else {
            l = ringL[n % kRing];
            r = ringR[n % kRing];
        }
        out[2 * produced] = saturate(l);
        out[2 * produced + 1] = saturate(r);
        ++produced;
        acc += sampleRate;
    }
    if (produced < outFrames)
        std::memset(out + 2 * produced, 0, size_t(outFrames - produced) * 4);
}

void decodedFrameAsStereo(const void* buffer, int32_t i, uint32_t format, int16_t& left, int16_t& right)
{
    if (SoundFormat::is16Bit(format)) {
        const auto* s = static_cast<const int16_t*>(buffer);
        if (SoundFormat::isStereo(format)) {
            left = s[2 * i];
            right = s[2 * i + 1];
        } else {
            left = right = s[i];
        }
        return;
    }
    const auto* b = static_cast<const uint8_t*>(buffer);
    auto widen = [](uint8_t v) { return int16_t(int32_t(v) * 256 - 32768); };
    if (SoundFormat::isStereo(format)) {
        left = widen(b[2 * i]);
        right = widen(b[2 * i + 1]);
    } else {
        left = right = widen(b[i]);
    }
}

} // namespace media
