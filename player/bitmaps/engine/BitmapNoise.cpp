// BitmapDataImpl::noise and BitmapDataImpl::perlinNoise: pixels from the
// seeded generator, drawn in a fixed order so that a seed always gives the
// same pixels.
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/engine/MinimalStandardRandom.h"

#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/raster/primitives/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace coreplayer {

namespace {

// Bits of channelOptions; they can be combined.
constexpr uint32_t kRed = 1, kGreen = 2, kBlue = 4, kAlpha = 8;

// The store locked for a rectangle, with the rectangle's first pixel.
class NoiseLock {
public:
    NoiseLock(render::LockablePixelStore* store, const render::SRECT& rect)
        : m_store(store)
    {
        if (!store || !store->isValid())
            return;
        render::PixelRect r { rect.xmin, rect.xmax, rect.ymin, rect.ymax };
        if (!store->lock(&r, 0))
            return;
        m_locked = true;
        m_first = render::pixelAddress(*store, rect, &m_stride);
    }
    // Keyed to the lock and not to ok(): a locked store whose pixel address came back null must
    // still be unlocked.
    ~NoiseLock()
    {
        if (m_locked)
            m_store->unlock(false);
    }
    // The stride is in bytes and is applied before the cast to words; the product is taken in 64
    // bits. 'y' counts from the rectangle's top, not the store's.
    uint32_t* row(int32_t y) const { return reinterpret_cast<uint32_t*>(m_first + int64_t(y) * m_stride); }
    bool ok() const { return m_first != nullptr; }

private:
    render::LockablePixelStore* m_store;
    bool m_locked = false;
    uint8_t* m_first = nullptr;
    int32_t m_stride = 0;
};

constexpr int32_t kLattice = 256;
// Moves sample positions up so that moderately negative offsets still give positive lattice
// indices. Being a multiple of 256, it vanishes when the indices are masked with 0xff.
constexpr double kPerlinOffset = 4096;

// The lattice selector and one gradient table per computed channel.
struct PerlinTables {
    // The tables are longer than the lattice because a selector value plus a masked index, at most
    // 255 + 255 = 510, is looked up without another mask.
    int32_t selector[kLattice + kLattice + 2];
    double gradient[4][kLattice + kLattice + 2][2];

    // Uses up the generator in a fixed order: all four gradient tables, needed or not, then the
    // shuffle. The tables thus depend on the seed alone and not on the channels asked for.
    explicit PerlinTables(int32_t seed)
    {
        int32_t s = prepareNoiseSeed(seed);
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < kLattice; ++i) {
                selector[i] = i;
                double* g = gradient[k][i];
                for (int j = 0; j < 2; ++j) {
                    s = nextNoiseValue(s);
                    // Maps the value to -1 up to just under 1: a remainder of 384 gives (384 -
                    // 256) / 256 = 0.5.
                    g[j] = double(s % (kLattice + kLattice) - kLattice) / kLattice;
                }
                double length = std::sqrt(g[0] * g[0] + g[1] * g[1]);
                // A zero vector has no direction and is kept as it is, which avoids a division by
                // zero.
                if (length != 0) {
                    g[0] /= length;
                    g[1] /= length;
                }
            }
        for (int i = kLattice - 1; i > 0; --i) {
            s = nextNoiseValue(s);
            // The partner is picked from all 256 entries, not only from those up to i. Narrowing
            // the choice would change the pixels of every seed.
            std::swap(selector[i], selector[s % kLattice]);
        }
        for (int i = 0; i < kLattice + 2; ++i) {
            selector[kLattice + i] = selector[i];
            for (int k = 0; k < 4; ++k) {
                gradient[k][kLattice + i][0] = gradient[k][i][0];
                gradient[k][kLattice + i][1] = gradient[k][i][1];
            }
        }
    }
};

// Stitch periods and wrap limits. They double per octave; past 2^52
// they stay there (lattice indices never reach them).
struct Stitch {
    int64_t width = 0, height = 0, wrapX = 0, wrapY = 0;

    void nextOctave()
    {
        constexpr int64_t kCap = int64_t(1) << 52;
        width = std::min(2 * width, kCap);
        height = std::min(2 * height, kCap);
        // Keeps wrap = period + 4096 below the cap: a period of 4 with wrap 4100 becomes 8 with 2
        // * 4100 - 4096 = 4104.
        wrapX = std::min(2 * wrapX - int64_t(kPerlinOffset), kCap);
        wrapY = std::min(2 * wrapY - int64_t(kPerlinOffset), kCap);
    }
};

// Eases from 0 to 1 with zero slope at both ends, so neighbouring lattice cells join without a
// crease; 0.25 gives 0.15625.
double sCurve(double t) { return t * t * (3. - 2. * t); }

} // namespace

void BitmapDataImpl::noise(const render::SRECT& rect, int32_t seed, uint32_t low, uint32_t high, uint32_t channelOptions,
                           bool grayScale)
{
    NoiseLock lock(m_store.get(), rect);
    if (!lock.ok())
        return;
    const bool alphaStore = m_store->format() == render::kStoreArgb;
    // The bounds are inclusive: low 10 and high 20 give a range of 11 and values 10 to 20. 'high'
    // must not be below 'low', and values above 255 would spill into the next channel.
    const uint32_t range = high - low + 1;
    int32_t s = prepareNoiseSeed(seed);
    auto draw = [&] {
        s = nextNoiseValue(s);
        return uint32_t(s) % range + low;
    };
    const int32_t width = rect.xmax - rect.xmin;
    for (int32_t y = 0; y < rect.ymax - rect.ymin; ++y) {
        uint32_t* out = lock.row(y);
        for (int32_t x = 0; x < width; ++x) {
            uint32_t red = 0, green = 0, blue = 0;
            // Grey takes one draw per pixel whatever colour bits are set. Otherwise only selected
            // channels draw, in the order red, green, blue, so a different selection shifts the
            // whole sequence.
            if (grayScale) {
                red = green = blue = draw();
            } else {
                if (channelOptions & kRed)
                    red = draw();
                if (channelOptions & kGreen)
                    green = draw();
                if (channelOptions & kBlue)
                    blue = draw();
            }
            uint32_t word = 0xff000000u | red << 16 | green << 8 | blue;
            // Alpha is drawn last, and only for a store with alpha; an opaque store ignores the
            // alpha bit and draws nothing for it.
            if (alphaStore) {
                uint32_t alpha = (channelOptions & kAlpha) ? draw() : 255;
                word = render::scalePixelByAlpha(word, alpha);
            }
            out[x] = word;
        }
    }
}

int32_t BitmapDataImpl::perlinNoise(const render::SRECT& rect, double baseX, double baseY, int32_t numOctaves, int32_t seed,
                                    bool stitch, bool fractalNoise, uint32_t channelOptions, bool grayScale,
                                    const double* offsetsX, const double* offsetsY)
{
    // A base of 0 gives frequency 0, which makes the noise constant along that axis; the sign of a
    // base has no effect.
    double fx = baseX != 0 ? 1 / std::fabs(baseX) : 0;
    double fy = baseY != 0 ? 1 / std::fabs(baseY) : 0;
    NoiseLock lock(m_store.get(), rect);
    if (!lock.ok())
        return 0;
    auto tables = std::make_unique<PerlinTables>(seed);
    const int32_t* selector = tables->selector;
    const int32_t width = rect.xmax - rect.xmin;
    const int32_t height = rect.ymax - rect.ymin;

    Stitch start;
    const bool stitching = stitch && width != 0 && height != 0;
    if (stitching) {
        // Picks the nearby frequency, by ratio, that puts a whole number of cells across the size.
        // For size 100 and base 30, 3.33 cells lie between 0.03 and 0.04, and 0.03 wins with 1.11
        // against 1.2. If 'lo' is 0, the ratio is infinite and 'hi' is taken.
        auto fit = [](double f, int32_t size) {
            if (f == 0)
                return f;
            double lo = std::floor(size * f) / size, hi = std::ceil(size * f) / size;
            return f / lo < hi / f ? lo : hi;
        };
        fx = fit(fx, width);
        fy = fit(fy, height);
        start.width = std::lrint(width * fx);
        start.height = std::lrint(height * fy);
        start.wrapX = start.width + int64_t(kPerlinOffset);
        start.wrapY = start.height + int64_t(kPerlinOffset);
    }

    const bool alphaComputed = m_store->format() == render::kStoreArgb && (channelOptions & kAlpha);
    // Computed channels are packed: with blue alone selected, blue uses gradient table 0. Alpha,
    // if computed, comes after the colours.
    int32_t channels = grayScale ? 1 : __builtin_popcount(channelOptions & (kRed | kGreen | kBlue));
    channels += alphaComputed ? 1 : 0;

    for (int32_t y = 0; y < height; ++y) {
        uint32_t* out = lock.row(y);
        for (int32_t x = 0; x < width; ++x) {
            double sums[4] = { 0, 0, 0, 0 };
            double amplitude = 255;
            double px = fx, py = fy;
            Stitch st = start;
            for (int32_t o = 0; o < numOctaves; ++o) {
                // Pixels are counted from the rectangle's corner, so the pattern moves with the
                // rectangle. Both offset arrays need numOctaves entries.
                double tx = px * (x + offsetsX[o]) + kPerlinOffset;
                double ty = py * (y + offsetsY[o]) + kPerlinOffset;
                // Acts as a floor, except that ties round to even: 4097 gives cell 4096 with a
                // fraction of 1. The result is the same, as the blend then rests entirely on the
                // corner at 4097.
                int64_t bx = std::lrint(tx - 0.5);
                int64_t by = std::lrint(ty - 0.5);
                double rx0 = tx - bx, ry0 = ty - by;
                double rx1 = rx0 - 1, ry1 = ry0 - 1;
                int64_t bx0 = bx, bx1 = bx + 1, by0 = by, by1 = by + 1;
                if (stitching) {
                    // Wrapping comes before the masking: with a period of 4, index 4100 goes back
                    // to 4096, so the right edge meets the left one.
                    if (bx0 >= st.wrapX)
                        bx0 -= st.width;
                    if (bx1 >= st.wrapX)
                        bx1 -= st.width;
                    if (by0 >= st.wrapY)
                        by0 -= st.height;
                    if (by1 >= st.wrapY)
                        by1 -= st.height;
                }
                bx0 &= 0xff;
                bx1 &= 0xff;
                by0 &= 0xff;
                by1 &= 0xff;
                int32_t i = selector[bx0], j = selector[bx1];
                int32_t b00 = selector[i + by0], b10 = selector[j + by0];
                int32_t b01 = selector[i + by1], b11 = selector[j + by1];
                double sx = sCurve(rx0), sy = sCurve(ry0);
                for (int32_t c = 0; c < channels; ++c) {
                    const double(*g)[2] = tables->gradient[c];
                    double u = rx0 * g[b00][0] + ry0 * g[b00][1];
                    double v = rx1 * g[b10][0] + ry0 * g[b10][1];
                    double a = u + sx * (v - u);
                    u = rx0 * g[b01][0] + ry1 * g[b01][1];
                    v = rx1 * g[b11][0] + ry1 * g[b11][1];
                    double b = u + sx * (v - u);
                    double n = a + sy * (b - a);
                    // Without fractalNoise each octave adds its absolute value, so the sums cannot
                    // go below zero.
                    sums[c] += fractalNoise ? amplitude * n : amplitude * std::fabs(n);
                }
                if (stitching)
                    st.nextOctave();
                amplitude /= 2;
                px *= 2;
                py *= 2;
            }
            int32_t v[4];
            for (int32_t c = 0; c < channels; ++c)
                v[c] = fractalNoise ? int32_t(std::lrint(sums[c] + 255)) >> 1 : int32_t(std::lrint(sums[c]));
            int32_t red = 0, green = 0, blue = 0, alpha = 255;
            int32_t next = 0;
            if (grayScale) {
                red = green = blue = v[next++];
            } else {
                if (channelOptions & kRed)
                    red = v[next++];
                if (channelOptions & kGreen)
                    green = v[next++];
                if (channelOptions & kBlue)
                    blue = v[next++];
            }
            if (alphaComputed)
                alpha = std::clamp(v[next], 0, 255);
            // Stores hold premultiplied colour, so no channel may exceed alpha. The channels are
            // cut off, not scaled: at alpha 100 a value of 180 becomes 100 and one of 60 stays.
            auto colour = [alpha](int32_t c) { return uint32_t(c < 0 ? 0 : std::min(c, alpha)); };
            out[x] = uint32_t(alpha) << 24 | colour(red) << 16 | colour(green) << 8 | colour(blue);
        }
    }
    return 1;
}

} // namespace coreplayer
