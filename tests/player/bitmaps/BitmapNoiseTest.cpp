// BitmapData.noise, perlinNoise and pixelDissolve through the bound script
// layer: the generator against the standard library's minimal standard
// engine, the documented drawing order, the argument clamps, the dissolve
// order and its continuation, and fixed seeds against checked-in pictures
// (PNG files of the system's encoder, compared after decoding with libpng;
// un-premultiplying is one-to-one on stored words, so equal decodes mean
// equal pixels). QX_UPDATE_FIXTURES=1 rewrites the pictures.

#include "tests/player/bitmaps/BitmapScript.h"

#include "player/bitmaps/engine/MinimalStandardRandom.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/encoders/PngEncoder.h"
#include "render/raster/primitives/PixelOps.h"

#include <png.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using Words = std::vector<uint32_t>;

Atom boolean(bool v) { return qorex::booleanAtom(v); }

// The call goes through the script method by name, so the seed and the range limits are handed
// over exactly as given and any clamping happens on the called side. In these tests the channel
// bits 1, 2, 4 and 8 select red, green, blue and alpha; with gray set, one number serves all three
// colours.
void noise(DisplayWorld& w, Atom bd, int32_t seed, uint32_t low, uint32_t high, uint32_t channels, bool gray)
{
    w.call(bd, "noise", { w.num(seed), w.num(low), w.num(high), w.num(channels), boolean(gray) });
}

// The base sizes stay doubles, so fractional ones such as 9.5 reach the method unrounded. Leaving
// out offsets passes null, which must give another picture than an array with a non-zero point.
void perlin(DisplayWorld& w, Atom bd, double bx, double by, uint32_t octaves, int32_t seed, bool stitch, bool fractal,
            uint32_t channels, bool gray, Atom offsets = qorex::kNullObjectAtom)
{
    w.call(bd, "perlinNoise", { w.num(bx), w.num(by), w.num(octaves), w.num(seed), boolean(stitch), boolean(fractal),
                                w.num(channels), boolean(gray), offsets });
}

// The result is the seed a later call can continue from, hence the conversion back to the signed
// type of the seed argument. Passing the same bitmap as to and from fills with the fill colour;
// with two different bitmaps, pixels are copied and the fill colour does not show.
int32_t dissolve(DisplayWorld& w, Atom to, Atom from, Atom rect, Atom at, int32_t seed, int32_t count, uint32_t fill)
{
    return int32_t(w.core.atomToNumber(w.call(to, "pixelDissolve", { from, rect, at, w.num(seed), w.num(count), w.num(fill) })));
}

TEST(NoiseGenerator, IsTheMinimalStandardEngineWithTheSeedRule)
{
    // The seeds are both ends of the engine's state range, 1 to 2147483646, and one value between.
    // Each state comes from the one before, so the ASSERT stops at the first wrong step instead of
    // reporting all that follow.
    for (int32_t seed : { 1, 12345, 2147483646 }) {
        std::minstd_rand0 reference(static_cast<uint32_t>(seed));
        int32_t s = seed;
        for (int i = 0; i < 10000; ++i) {
            s = nextNoiseValue(s);
            ASSERT_EQ(uint32_t(s), reference()) << "seed " << seed << " step " << i;
        }
        if (seed == 1) {
            EXPECT_EQ(s, 1043618065);
        }
    }
    // A multiplicative generator with modulus 2147483647 stays at 0 once its state is 0 or the
    // modulus, so preparation must yield neither. A negative seed becomes its magnitude modulo
    // 2147483646, plus 1: -5 gives 6, -2147483646 gives 0 + 1 = 1, and INT_MIN gives 2 + 1 = 3.
    const struct {
        int32_t seed, prepared;
    } seeds[] = { { 0, 1 }, { -5, 6 }, { 1, 1 }, { 2147483647, 2147483646 }, { INT_MIN, 3 }, { -2147483646, 1 } };
    for (const auto& c : seeds)
        EXPECT_EQ(prepareNoiseSeed(c.seed), c.prepared) << c.seed;
}

TEST(BitmapDataNoise, DrawsOneNumberPerSelectedChannelInOrder)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // Blue only on an opaque bitmap: one number per pixel.
        Atom blue = bitmapData(w, 5, 3, false, 0);
        noise(w, blue, 77, 10, 200, 4, false);
        std::minstd_rand0 r(77);
        Words expected;
        // The range 10 to 200 holds 191 values, so a number maps to number % 191 + 10. The 15
        // draws cover 5 x 3 pixels row by row; a number spent on an unselected channel would shift
        // all later pixels.
        for (int i = 0; i < 15; ++i)
            expected.push_back(0xff000000u | (uint32_t(r()) % 191 + 10));
        EXPECT_EQ(wordsOf(blue), expected);

        // Grey and alpha on a transparent bitmap: grey, then alpha, premultiplied.
        Atom grey = bitmapData(w, 4, 4, true, 0);
        // No colour bit is set here, only alpha, yet the grey value is still drawn, because gray
        // takes the place of the three colour bits.
        noise(w, grey, 5, 0, 255, 8, true);
        std::minstd_rand0 g(5);
        expected.clear();
        for (int i = 0; i < 16; ++i) {
            uint32_t v = uint32_t(g()) % 256;
            uint32_t a = uint32_t(g()) % 256;
            expected.push_back(render::scalePixelByAlpha(0xff000000u | v * 0x10101u, a));
        }
        EXPECT_EQ(wordsOf(grey), expected);

        // Red, green and blue in that order; alpha 255 in a transparent store.
        Atom rgb = bitmapData(w, 2, 2, true, 0);
        noise(w, rgb, 9, 0, 255, 7, false);
        std::minstd_rand0 c(9);
        expected.clear();
        for (int i = 0; i < 4; ++i) {
            // The three draws are separate declarators, which C++ evaluates from left to right.
            // Written inside one expression, their order would be unspecified and the channels
            // could swap.
            uint32_t red = uint32_t(c()) % 256, green = uint32_t(c()) % 256, b = uint32_t(c()) % 256;
            expected.push_back(0xff000000u | red << 16 | green << 8 | b);
        }
        EXPECT_EQ(wordsOf(rgb), expected);
    });
}

TEST(BitmapDataNoise, SeedsAndRangesAreNormalised)
{
    DisplayWorld::run([](DisplayWorld& w) {
        auto noiseOf = [&](int32_t seed, uint32_t low, uint32_t high) {
            Atom bd = bitmapData(w, 6, 4, false, 0);
            noise(w, bd, seed, low, high, 7, false);
            return wordsOf(bd);
        };
        EXPECT_EQ(noiseOf(0, 0, 255), noiseOf(1, 0, 255));
        EXPECT_EQ(noiseOf(-5, 0, 255), noiseOf(6, 0, 255));
        EXPECT_EQ(noiseOf(2147483647, 0, 255), noiseOf(2147483646, 0, 255));
        EXPECT_NE(noiseOf(2, 0, 255), noiseOf(1, 0, 255));
        // Both limits are capped at 255 first and then the range holds one value, so whatever the
        // generator returns, all 24 pixels are white.
        EXPECT_EQ(noiseOf(3, 300, 100), Words(24, 0xffffffffu)) << "low 300 and high 100 use 255";
        EXPECT_EQ(noiseOf(3, 10, 5), Words(24, 0xff0a0a0au)) << "high below low uses low";

        // Perlin noise must prepare its seed by the same rule as plain noise: 0 acts as 1 and -5
        // as 6.
        auto perlinOf = [&](int32_t seed) {
            Atom bd = bitmapData(w, 8, 8, false, 0);
            perlin(w, bd, 4, 4, 2, seed, false, true, 7, false);
            return wordsOf(bd);
        };
        EXPECT_EQ(perlinOf(0), perlinOf(1));
        EXPECT_EQ(perlinOf(-5), perlinOf(6));
        EXPECT_NE(perlinOf(2), perlinOf(1));
    });
}

TEST(BitmapDataPerlinNoise, ChannelsOctavesAndOffsets)
{
    DisplayWorld::run([](DisplayWorld& w) {
        auto perlinOf = [&](bool transparent, uint32_t octaves, bool fractal, uint32_t channels, bool gray,
                            Atom offsets = qorex::kNullObjectAtom) {
            Atom bd = bitmapData(w, 24, 16, transparent, 0);
            perlin(w, bd, 9.5, 6, octaves, 42, false, fractal, channels, gray, offsets);
            return wordsOf(bd);
        };
        // Blue alone draws from the first gradient table, as red alone does.
        Words red = perlinOf(false, 3, true, 1, false), blue = perlinOf(false, 3, true, 4, false);
        for (size_t i = 0; i < red.size(); ++i)
            ASSERT_EQ((red[i] >> 16) & 0xff, blue[i] & 0xff) << i;
        // A uniform picture would satisfy the loop above without showing anything, so the red
        // result must vary.
        EXPECT_NE(red, Words(red.size(), red[0]));

        // With no octaves the sum is 0 at all 24 x 16 = 384 pixels. Fractal noise is centred,
        // which puts 0 at 0x7f, while turbulence starts from black.
        EXPECT_EQ(perlinOf(false, 0, true, 7, false), Words(384, 0xff7f7f7fu));
        EXPECT_EQ(perlinOf(false, 0, false, 7, false), Words(384, 0xff000000u));

        for (bool fractal : { true, false })
            for (uint32_t word : perlinOf(true, 4, fractal, 15, false)) {
                // Stored words are premultiplied, so no colour may exceed its alpha. Alpha has
                // noise of its own here, and a missing multiplication would soon break this bound.
                uint32_t a = word >> 24;
                ASSERT_TRUE(((word >> 16) & 0xff) <= a && ((word >> 8) & 0xff) <= a && (word & 0xff) <= a)
                    << std::hex << word;
            }

        EXPECT_EQ(perlinOf(false, 300, false, 7, false), perlinOf(false, 255, false, 7, false));

        // Offsets: missing and non-Point elements count as (0, 0).
        Atom one = w.make("Array", { point(w, 5, 7), w.num(0) });
        Atom two = w.make("Array", { point(w, 5, 7), point(w, 0, 0) });
        Atom shortOne = w.make("Array", { point(w, 5, 7) });
        Words withOffsets = perlinOf(false, 2, true, 7, false, two);
        EXPECT_EQ(perlinOf(false, 2, true, 7, false, one), withOffsets);
        EXPECT_EQ(perlinOf(false, 2, true, 7, false, shortOne), withOffsets);
        // Without this check the two equalities above would also hold if the offsets were ignored
        // altogether.
        EXPECT_NE(perlinOf(false, 2, true, 7, false), withOffsets);
    });
}

TEST(BitmapDataPixelDissolve, OrderContinuationAndEnd)
{
    DisplayWorld::run([](DisplayWorld& w) {
        const uint32_t fill = 0xff336699;
        // Seed 0 on 4 x 4 starts at mask 0xC: (0, 0), then state 0xC is
        // pixel (0, 3), and the state after it, 6, is returned.
        Atom self = bitmapData(w, 4, 4, false, 0xff000000);
        // A count of 1 writes two pixels here, because seed 0 also writes the corner that no
        // generator state stands for. State 0xC is 12 = 3 * 4 + 0, hence row 3, column 0 and index
        // 12 below.
        EXPECT_EQ(dissolve(w, self, self, rectangle(w, 0, 0, 4, 4), point(w, 0, 0), 0, 1, fill), 6);
        Words one(16, 0xff000000u);
        one[0] = one[12] = fill;
        EXPECT_EQ(wordsOf(self), one);

        // Two calls of 5 chained by the returned seed equal one call of 10.
        Atom chained = bitmapData(w, 4, 4, false, 0xff000000);
        Atom whole = bitmapData(w, 4, 4, false, 0xff000000);
        // The returned seed has to be passed on unchanged. Starting the second call from 0 again
        // would repeat the same pixels.
        int32_t s = dissolve(w, chained, chained, rectangle(w, 0, 0, 4, 4), point(w, 0, 0), 0, 5, fill);
        s = dissolve(w, chained, chained, rectangle(w, 0, 0, 4, 4), point(w, 0, 0), s, 5, fill);
        EXPECT_EQ(dissolve(w, whole, whole, rectangle(w, 0, 0, 4, 4), point(w, 0, 0), 0, 10, fill), s);
        EXPECT_EQ(wordsOf(chained), wordsOf(whole));
        // Ten steps must leave part of the bitmap untouched; two completely filled bitmaps would
        // be equal whatever the order.
        EXPECT_NE(wordsOf(whole), Words(16, fill));

        // More pixels than the bitmap holds: one period, then it ends.
        for (int32_t count : { 300 * 200, INT_MAX }) {
            Atom big = bitmapData(w, 300, 200, false, 0xff000000);
            dissolve(w, big, big, rectangle(w, 0, 0, 300, 200), point(w, 0, 0), 17, count, fill);
            EXPECT_EQ(wordsOf(big), Words(60000, fill)) << count;
        }

        // A one-pixel-wide rectangle changes nothing and returns the seed.
        Atom thin = bitmapData(w, 4, 4, false, 0xff000000);
        EXPECT_EQ(dissolve(w, thin, thin, rectangle(w, 1, 0, 1, 4), point(w, 1, 0), 1234, 10, fill), 1234);
        EXPECT_EQ(wordsOf(thin), Words(16, 0xff000000u));

        // From another bitmap the source pixels are copied, at the destination point.
        Atom source = bitmapData(w, 8, 8, false, 0xff00ff00);
        Atom target = bitmapData(w, 8, 8, false, 0xff000000);
        // The count of 100 exceeds the 16 pixels of the rectangle, so the whole block is copied.
        // The fill colour must not appear anywhere in the result.
        dissolve(w, target, source, rectangle(w, 0, 0, 4, 4), point(w, 4, 4), 0, 100, fill);
        Words words = wordsOf(target);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(words[size_t(y * 8 + x)], x >= 4 && y >= 4 ? 0xff00ff00u : 0xff000000u) << x << "," << y;

        // A transparent bitmap takes the fill colour premultiplied.
        Atom clear = bitmapData(w, 2, 2, true, 0);
        dissolve(w, clear, clear, rectangle(w, 0, 0, 2, 2), point(w, 0, 0), 0, 10, 0x80ff0000);
        EXPECT_EQ(wordsOf(clear), Words(4, 0x80800000u));

        EXPECT_EQ(w.raised([&] { dissolve(w, self, self, rectangle(w, 0, 0, 4, 4), point(w, 0, 0), 0, -1, fill); }),
                  "RangeError #2027");
        EXPECT_EQ(w.raised([&] { dissolve(w, self, self, qorex::kNullObjectAtom, point(w, 0, 0), 0, 1, fill); }),
                  "TypeError #2007");
        EXPECT_EQ(w.raised([&] { dissolve(w, self, qorex::kNullObjectAtom, rectangle(w, 0, 0, 1, 1), point(w, 0, 0), 0, 1, fill); }),
                  "TypeError #2007");
    });
    // Content before version 10 passes the fill colour as it is.
    DisplayWorld::run([](DisplayWorld& w) {
        // The version belongs to the world's movie, so it is set before the bitmap is made and put
        // back at the end.
        const int32_t version = w.player->rootMovie().version;
        w.player->rootMovie().version = 9;
        Atom clear = bitmapData(w, 2, 2, true, 0);
        dissolve(w, clear, clear, rectangle(w, 0, 0, 2, 2), point(w, 0, 0), 0, 10, 0x80ff0000);
        EXPECT_EQ(wordsOf(clear), Words(4, 0x80ff0000u));
        w.player->rootMovie().version = version;
    });
}

// ---- Fixture pictures ----

struct Decoded {
    // A width of 0 marks a failed decode. Equality covers the size too, so pictures with the same
    // bytes but other dimensions differ.
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool operator==(const Decoded&) const = default;
};

Decoded decodePng(const std::vector<uint8_t>& bytes)
{
    Decoded d;
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return d;
    // The format must be set before PNG_IMAGE_SIZE is used, since the macro derives the buffer
    // size from it: four bytes a pixel for RGBA.
    image.format = PNG_FORMAT_RGBA;
    d.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, d.rgba.data(), 0, nullptr))
        return Decoded();
    // The size is filled in only after the pixels have been read, so a picture that breaks off
    // halfway still reports width 0.
    d.width = image.width;
    d.height = image.height;
    return d;
}

// The ASSERT macros leave only this helper, so after a failure the calling test goes on with its
// next picture.
void expectFixture(Atom bd, const char* name)
{
    std::vector<uint8_t> png;
    ASSERT_TRUE(render::encodeStorePng(*engineOf(bd)->store(), false, png));
    const std::string path = std::string(QX_BITMAP_FIXTURES) + "/" + name + ".png";
    // Only the first character is looked at. In this mode the picture is written and nothing is
    // compared.
    if (const char* update = std::getenv("QX_UPDATE_FIXTURES"); update && *update == '1') {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::vector<uint8_t> fixture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Decoded expected = decodePng(fixture);
    // Two failed decodes would compare equal, so an unreadable fixture has to be caught before the
    // comparison.
    ASSERT_NE(expected.width, 0u) << path;
    EXPECT_TRUE(decodePng(png) == expected) << name;
}

TEST(BitmapDataNoise, FixedSeedsReproduceTheFixturePictures)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // This bitmap is also the source of the dissolve at the end, so nothing may change it in
        // between.
        Atom rgb = bitmapData(w, 64, 48, false, 0);
        noise(w, rgb, 12345, 0, 255, 7, false);
        expectFixture(rgb, "noise-rgb");

        Atom greyAlpha = bitmapData(w, 64, 48, true, 0);
        noise(w, greyAlpha, -7, 20, 230, 8, true);
        expectFixture(greyAlpha, "noise-grey-alpha");

        Atom fractal = bitmapData(w, 96, 64, false, 0);
        perlin(w, fractal, 40, 30, 4, 9, false, true, 7, false);
        expectFixture(fractal, "perlin-fractal");

        // Three octaves get two offsets, so the last octave uses (0, 0). The fractional base, the
        // stitching and the negative offset are covered by this one picture.
        Atom stitched = bitmapData(w, 96, 64, true, 0);
        perlin(w, stitched, 25.5, 17, 3, 3, true, false, 15, false,
               w.make("Array", { point(w, 10, 3), point(w, -4.5, 2) }));
        expectFixture(stitched, "perlin-turbulence-stitched");

        Atom grey = bitmapData(w, 64, 64, true, 0);
        perlin(w, grey, 16, 16, 2, 1234, true, true, 8, true);
        expectFixture(grey, "perlin-grey-alpha");

        Atom dissolved = bitmapData(w, 64, 48, false, 0xffffffff);
        // With 1200 steps for 64 x 48 = 3072 pixels the picture stays a mix of white and noise, so
        // it records the order of the dissolve and not just its end.
        dissolve(w, dissolved, rgb, rectangle(w, 0, 0, 64, 48), point(w, 0, 0), 99, 1200, 0);
        expectFixture(dissolved, "dissolve-from-noise");
    });
}

} // namespace
} // namespace coreplayer::test
