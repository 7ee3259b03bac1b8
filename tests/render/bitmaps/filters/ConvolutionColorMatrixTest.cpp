// The convolution and colour matrix kernels against ImageMagick's
// -morphology Convolve and -color-matrix on the same straight pixels, and
// their exact cases.

#include "render/bitmaps/filters/ColorMatrixEffect.h"
#include "render/bitmaps/filters/ConvolutionEffect.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/raster/primitives/PixelOps.h"
#include "tests/render/bitmaps/PixelStoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <sstream>

namespace coreplayer::test {
namespace {

// An opaque or a translucent fixture: smooth ramps with a few sharp edges,
// so that every kernel weight matters.
void fillFixture(render::LockablePixelStore& s, bool translucent)
{
    for (int32_t y = 0; y < s.height(); ++y)
        for (int32_t x = 0; x < s.width(); ++x) {
            uint32_t r = (x * 23 + y * 7) & 0xff, g = (x * 5 + y * 19 + ((x / 4 + y / 3) % 2) * 90) & 0xff;
            uint32_t b = (255 - x * 11 + y * 3) & 0xff;
            uint32_t a = translucent ? uint32_t(40 + (x * 13 + y * 29) % 216) : 255;
            if (translucent && (x + y) % 11 == 0)
                a = 0;
            set32(s, x, y, render::scalePixelByAlpha(0xff000000u | r << 16 | g << 8 | b, a));
        }
}

// The straight pixels the kernels read from a premultiplied store.
std::vector<uint8_t> straightInput(render::LockablePixelStore& s)
{
    std::vector<uint8_t> rgba;
    for (uint32_t p : pixels32(s)) {
        uint32_t u = s.format() == render::kStoreArgb ? render::unpremultiplyPixel(p) : p | 0xff000000u;
        rgba.insert(rgba.end(), { uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u), uint8_t(u >> 24) });
    }
    return rgba;
}

// Runs convert on the fixture's straight pixels; the straight result.
std::vector<uint8_t> imageMagick(const std::vector<uint8_t>& rgba, int32_t w, int32_t h, const std::string& options)
{
    std::string in = tempFile("in.pam"), out = tempFile("out.pam");
    writePamFile(in, rgba, w, h);
    std::string command = "convert-im6.q16 " + in + " " + options + " -depth 8 PAM:" + out;
    EXPECT_TRUE(runCommand(command)) << command;
    std::vector<uint8_t> result;
    int32_t rw = 0, rh = 0;
    EXPECT_TRUE(readPam(out, result, rw, rh));
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    std::remove(in.c_str());
    std::remove(out.c_str());
    return result;
}

// Compares our premultiplied pixel with the oracle's straight one: alpha
// within 1, then the colours premultiplied by our alpha within 1. Answers
// the largest difference.
int32_t difference(uint32_t ours, const uint8_t* theirs)
{
    uint32_t alpha = ours >> 24;
    int32_t worst = std::abs(int32_t(alpha) - int32_t(theirs[3]));
    if (alpha == 0)
        return worst;
    uint32_t expected = render::scalePixelByAlpha(0xff000000u | uint32_t(theirs[0]) << 16 | uint32_t(theirs[1]) << 8 | theirs[2],
                                          alpha);
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(int32_t((ours >> shift) & 0xff) - int32_t((expected >> shift) & 0xff)));
    return worst;
}

std::string number(double v)
{
    std::ostringstream s;
    s << std::setprecision(10) << v;
    return s.str();
}

TEST(ConvolutionOracle, MatchesImageMagickWithinOne)
{
    struct Case {
        const char* name;
        int32_t matrixX, matrixY;
        std::vector<float> matrix;
        float divisor, bias;
        bool preserveAlpha, clamp, translucent;
        uint32_t color = 0;
    };
    const std::vector<float> sharpen { 0, -1, 0, -1, 5, -1, 0, -1, 0 };
    const std::vector<float> skewed { 1, 2, 0, -1, 3, 0.5f, 4, -2, 1, 0, 2, 1, 1, 1, 0.25f };
    const Case cases[] = {
        { "box", 3, 3, std::vector<float>(9, 1), 9, 0, false, true, false },
        { "sharpen", 3, 3, sharpen, 1, 0, true, true, false },
        { "skewed-bias", 5, 3, skewed, 14.75f, 40, false, true, false },
        { "row-divisor0", 3, 1, { 0.25f, 0.5f, 0.25f }, 0, 0, false, true, true },
        { "translucent-box", 3, 3, std::vector<float>(9, 1), 9, 0, false, true, true },
        { "translucent-preserve", 3, 3, sharpen, 1, -20, true, true, true },
        { "column-colour", 1, 5, { 1, 1, 1, 1, 1 }, 5, 0, false, false, true, 0x80204060 },
    };
    Stores stores;
    TestFilterHost host(stores.lock());
    constexpr int32_t W = 29, H = 21;
    for (const Case& c : cases) {
        auto src = stores.make(W, H, render::kStoreArgb);
        fillFixture(*src, c.translucent);
        render::ConvolutionEffect e;
        e.setMatrix(c.matrixX, c.matrixY, c.matrix.data(), int32_t(c.matrix.size()));
        e.divisor = c.divisor;
        e.bias = c.bias;
        e.preserveAlpha = c.preserveAlpha;
        e.clamp = c.clamp;
        e.color = c.color;
        render::SRECT bounds { 0, W, 0, H }, out;
        e.computeBounds(bounds, bounds, out, 1, {});
        auto dst = stores.make(out.xmax - out.xmin, out.ymax - out.ymin, render::kStoreArgb);
        ASSERT_TRUE(e.applyToStores(host, src.get(), bounds, dst.get(), out, bounds, {})) << c.name;

        // The same sums in ImageMagick: a true convolution rotates its
        // kernel, so it gets ours turned half round; weights carry the
        // divisor and the bias is a share of the full range. It convolves
        // opacity (255 - alpha), adding the bias to that, so alpha is
        // convolved negated and negated back.
        float inv = c.divisor == 0 ? 1 : 1 / c.divisor;
        std::string kernel = std::to_string(c.matrixX) + "x" + std::to_string(c.matrixY) + ":";
        for (size_t i = c.matrix.size(); i-- > 0;)
            kernel += " " + number(double(c.matrix[i]) * inv) + (i ? "," : "");
        std::string virtualPixels = "-virtual-pixel edge";
        if (!c.clamp) {
            std::ostringstream colour;
            uint32_t alpha = c.preserveAlpha ? c.color >> 24 : 255 - (c.color >> 24);
            colour << "'rgba(" << ((c.color >> 16) & 0xff) << "," << ((c.color >> 8) & 0xff) << "," << (c.color & 0xff)
                   << "," << number(alpha / 255.0) << ")'";
            virtualPixels = "-background " + colour.str() + " -virtual-pixel background";
        }
        std::string options = std::string(c.preserveAlpha ? "-channel RGB " : "-channel A -negate -channel RGBA ")
                              + virtualPixels + " -define convolve:bias=" + number(c.bias / 255.0 * 100)
                              + "% -morphology Convolve '" + kernel + "'"
                              + (c.preserveAlpha ? "" : " -channel A -negate");
        std::vector<uint8_t> theirs = imageMagick(straightInput(*src), W, H, options);
        ASSERT_EQ(theirs.size(), size_t(W * H * 4));
        int32_t worst = 0, wx = 0, wy = 0;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                int32_t d = difference(get32(*dst, x + (c.matrixX >> 1), y + (c.matrixY >> 1)),
                                       &theirs[size_t(y * W + x) * 4]);
                if (d > worst) {
                    worst = d;
                    wx = x;
                    wy = y;
                }
            }
        EXPECT_LE(worst, 1) << c.name << " at (" << wx << ", " << wy << "): " << std::hex
                            << get32(*dst, wx + (c.matrixX >> 1), wy + (c.matrixY >> 1)) << " vs "
                            << int(theirs[size_t(wy * W + wx) * 4]) << "," << int(theirs[size_t(wy * W + wx) * 4 + 1])
                            << "," << int(theirs[size_t(wy * W + wx) * 4 + 2]) << ","
                            << int(theirs[size_t(wy * W + wx) * 4 + 3]) << std::dec << ": " << options;
    }
}

TEST(ColorMatrixOracle, MatchesImageMagickOnEveryPathWithinOne)
{
    struct Case {
        const char* name;
        std::vector<float> m;
        bool translucent;
        int32_t path;   // 0 alpha-only, 1 fixed, 2 float
    };
    const Case cases[] = {
        // (the alpha-only form multiplies by k / 256 with k = m[18] * 256
        // truncated: a factor that k holds exactly)
        { "alpha-only", { 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0.75f, 0 }, true, 0 },
        { "greyscale", { 0.3f, 0.59f, 0.11f, 0, 0, 0.3f, 0.59f, 0.11f, 0, 0, 0.3f, 0.59f, 0.11f, 0, 0, 0, 0, 0, 1, 0 }, false, 1 },
        { "swap-offsets", { 0, 0, 1, 0, 12, 0, 1, 0, 0, -30, 1, 0, 0, 0, 7.5f, 0, 0, 0, 0.5f, 40 }, true, 1 },
        { "alpha-from-red", { 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0.7f, 0, 0, 0.4f, -10 }, true, 1 },
        { "strong", { 20, 0, 0, 0, -2400, 0, 1.5f, -0.25f, 0, 3, 0, 0, -1, 0, 255, 0, 0, 0, 1, 0 }, false, 2 },
        { "strong-translucent", { 2.5f, -1, 0.75f, 0, 10, 0, 14, 0, 0, -900, 0.3f, 0.3f, 0.3f, 0.1f, 0, 0, 0, 0, 17, -1000 }, true, 2 },
    };
    Stores stores;
    TestFilterHost host(stores.lock());
    constexpr int32_t W = 24, H = 18;
    for (const Case& c : cases) {
        auto src = stores.make(W, H, render::kStoreArgb);
        fillFixture(*src, c.translucent);
        render::ColorMatrixEffect e;
        std::copy(c.m.begin(), c.m.end(), e.matrix);
        e.analyse();
        EXPECT_EQ(c.path == 0, e.alphaOnly != 0) << c.name;
        EXPECT_EQ(c.path == 1, e.fixedReady != 0) << c.name;
        auto dst = stores.make(W, H, render::kStoreArgb);
        render::SRECT bounds { 0, W, 0, H };
        ASSERT_TRUE(e.applyToStores(host, src.get(), bounds, dst.get(), bounds, bounds, {}));

        // Rows red, green, blue, alpha of ImageMagick's 6 x 6 matrix: the
        // four multipliers, black 0, the offset as a share of the range.
        std::string matrix;
        for (int row = 0; row < 4; ++row) {
            for (int k = 0; k < 4; ++k)
                matrix += number(c.m[5 * row + k]) + " ";
            matrix += "0 " + number(c.m[5 * row + 4] / 255.0) + " ";
        }
        matrix += "0 0 0 0 1 0 0 0 0 0 0 1";
        std::vector<uint8_t> theirs = imageMagick(straightInput(*src), W, H, "-color-matrix '" + matrix + "'");
        ASSERT_EQ(theirs.size(), size_t(W * H * 4));
        std::vector<uint32_t> ours = pixels32(*dst);
        int32_t worst = 0;
        size_t where = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            int32_t d = difference(ours[i], &theirs[i * 4]);
            if (d > worst) {
                worst = d;
                where = i;
            }
        }
        EXPECT_LE(worst, 1) << c.name << " at (" << where % W << ", " << where / W << ")";
    }
}

TEST(ConvolutionKernel, ExactCases)
{
    Stores stores;
    TestFilterHost host(stores.lock());
    auto run = [&](render::ConvolutionEffect& e, render::LockablePixelStore& src, int32_t format = render::kStoreArgb) {
        render::SRECT bounds = render::storeBounds(src), out;
        e.computeBounds(bounds, bounds, out, 1, {});
        auto dst = stores.make(out.xmax - out.xmin, out.ymax - out.ymin, format);
        EXPECT_TRUE(e.applyToStores(host, &src, bounds, dst.get(), out, bounds, {}));
        return dst;
    };
    auto uniform = [&](int32_t w, int32_t h, uint32_t pixel) {
        auto s = stores.make(w, h, render::kStoreArgb);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                set32(*s, x, y, pixel);
        return s;
    };
    std::vector<float> ones(9, 1);

    // A 3 x 3 box over opaque grey 0x80 gives 0x80 back (128.0 - 0.499).
    auto grey = uniform(6, 5, 0xff808080);
    render::ConvolutionEffect box;
    box.setMatrix(3, 3, ones.data(), 9);
    box.divisor = 9;
    auto boxed = run(box, *grey);
    for (int32_t y = 0; y < boxed->height(); ++y)
        for (int32_t x = 0; x < boxed->width(); ++x)
            EXPECT_EQ(get32(*boxed, x, y), 0xff808080u) << x << "," << y;

    // The bias of -0.499 lands 10.7 on 10 and 10.9995 on 11; divisor 0 acts as 1.
    auto one = uniform(1, 1, 0xff010101);
    for (auto [weight, expected] : { std::pair { 10.7f, 10u }, std::pair { 10.9995f, 11u } }) {
        render::ConvolutionEffect e;
        e.setMatrix(1, 1, &weight, 1);
        e.divisor = 0;
        e.preserveAlpha = 1;
        EXPECT_EQ(get32(*run(e, *one), 0, 0), 0xff000000u | expected << 16 | expected << 8 | expected) << weight;
    }

    // Without clamp, an opaque red border keeps a red image red at its edges.
    auto red = uniform(5, 4, 0xffff0000);
    render::ConvolutionEffect edge;
    edge.setMatrix(3, 3, ones.data(), 9);
    edge.divisor = 9;
    edge.clamp = 0;
    edge.color = 0xffff0000;
    auto edged = run(edge, *red);
    for (int32_t y = 0; y < edged->height(); ++y)
        for (int32_t x = 0; x < edged->width(); ++x)
            EXPECT_EQ(get32(*edged, x, y), 0xffff0000u) << x << "," << y;

    // preserveAlpha keeps a half-transparent pixel's alpha and premultiplies
    // the new colour by it.
    auto half = uniform(3, 3, render::scalePixelByAlpha(0xff604020, 128));
    render::ConvolutionEffect keep;
    float doubled = 2;
    keep.setMatrix(1, 1, &doubled, 1);
    auto kept = run(keep, *half);
    uint32_t straight = render::unpremultiplyPixel(render::scalePixelByAlpha(0xff604020, 128));
    auto twice = [](uint32_t c) { return std::min<uint32_t>(uint32_t(std::lrint(c * 2.0f - 0.499f)), 255); };
    uint32_t colour = 0xff000000u | twice((straight >> 16) & 0xff) << 16 | twice((straight >> 8) & 0xff) << 8
                      | twice(straight & 0xff);
    EXPECT_EQ(get32(*kept, 1, 1), render::scalePixelByAlpha(colour, 128));

    // matrixX 0 (or matrixY 0) copies the source unchanged to the corner of
    // the working region, the destination's pixel (0, 0).
    auto pattern = stores.make(7, 6, render::kStoreArgb);
    fillFixture(*pattern, true);
    for (auto [mx, my] : { std::pair { 0, 3 }, std::pair { 0, 0 } }) {
        render::ConvolutionEffect empty;
        empty.setMatrixSize(mx, my);
        render::SRECT bounds = render::storeBounds(*pattern), out;
        empty.computeBounds(bounds, bounds, out, 1, {});
        auto copied = stores.make(out.xmax - out.xmin, out.ymax - out.ymin, render::kStoreArgb);
        ASSERT_TRUE(empty.applyToStores(host, pattern.get(), bounds, copied.get(), out, bounds, {}));
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 7; ++x)
                EXPECT_EQ(get32(*copied, x, y), get32(*pattern, x, y)) << mx << "x" << my;
    }

    // A format 1 destination is opaque; other formats are refused.
    auto opaque = run(box, *half, render::kStoreArgbOpaque);
    EXPECT_EQ(get32(*opaque, 2, 2) >> 24, 0xffu);
    auto rgb555 = stores.make(5, 5, render::kStoreRgb555);
    render::SRECT bounds = render::storeBounds(*half);
    EXPECT_FALSE(box.applyToStores(host, half.get(), bounds, rgb555.get(), bounds, bounds, {}));
}

TEST(ConvolutionKernel, InPlaceReadsACopyAndBandsChangeNothing)
{
    Stores stores;
    render::ConvolutionEffect e;
    std::vector<float> kernel { 1, 2, 1, 0, 3, 0, -1, 2, 1 };
    e.setMatrix(3, 3, kernel.data(), 9);
    e.divisor = 8;
    e.bias = 3;
    e.preserveAlpha = 0;
    auto src = stores.make(90, 70, render::kStoreArgb);
    fillFixture(*src, true);
    render::SRECT bounds = render::storeBounds(*src);
    // The source's own store as the destination, the output one pixel in.
    TestFilterHost host(stores.lock());
    auto separate = stores.make(90, 70, render::kStoreArgb);
    render::SRECT inner { -1, 89, -1, 69 };
    ASSERT_TRUE(e.applyToStores(host, src.get(), bounds, separate.get(), inner, bounds, {}));
    auto inPlace = stores.make(90, 70, render::kStoreArgb);
    fillFixture(*inPlace, true);
    ASSERT_TRUE(e.applyToStores(host, inPlace.get(), bounds, inPlace.get(), inner, bounds, {}));
    EXPECT_EQ(host.surfaces, 1);
    EXPECT_EQ(snapshot(*inPlace), snapshot(*separate));
    // Filters leave one worker of the pool: 1, 3 and 7 bands of workers.
    for (int32_t workers : { 2, 4, 8 }) {
        ThreadBandWorkers pool(workers);
        TestFilterHost banded(stores.lock(), &pool);
        auto dst = stores.make(90, 70, render::kStoreArgb);
        ASSERT_TRUE(e.applyToStores(banded, src.get(), bounds, dst.get(), inner, bounds, {}));
        EXPECT_EQ(snapshot(*dst), snapshot(*separate)) << workers;
        EXPECT_EQ(std::count(pool.types.begin(), pool.types.end(), render::BandJobType::Filter), workers - 1);
        ManagerPool background(workers);
        TestFilterHost onManager(stores.lock(), &background.workers);
        auto viaManager = stores.make(90, 70, render::kStoreArgb);
        ASSERT_TRUE(e.applyToStores(onManager, src.get(), bounds, viaManager.get(), inner, bounds, {}));
        EXPECT_EQ(snapshot(*viaManager), snapshot(*separate)) << workers << " background workers";
    }
}

TEST(ColorMatrixKernel, ExactCases)
{
    Stores stores;
    TestFilterHost host(stores.lock());
    auto apply = [&](render::ColorMatrixEffect& e, uint32_t pixel, int32_t format = render::kStoreArgb) {
        auto src = stores.make(2, 1, render::kStoreArgb);
        set32(*src, 0, 0, pixel);
        set32(*src, 1, 0, pixel);
        auto dst = stores.make(2, 1, format);
        render::SRECT r { 0, 2, 0, 1 };
        EXPECT_TRUE(e.applyToStores(host, src.get(), r, dst.get(), r, r, {}));
        return get32(*dst, 1, 0);
    };
    // The identity is the alpha-only form and changes nothing.
    render::ColorMatrixEffect identity;
    identity.analyse();
    EXPECT_TRUE(identity.alphaOnly);
    uint32_t translucent = render::scalePixelByAlpha(0xff336699, 77);
    EXPECT_EQ(apply(identity, translucent), translucent);
    // m[18] = 0.5 halves the four channels of premultiplied pixels (k = 128).
    render::ColorMatrixEffect half;
    half.matrix[18] = 0.5f;
    half.analyse();
    EXPECT_EQ(apply(half, 0xff804020), 0x7f402010u);
    // A multiplier of 20 takes the double path.
    render::ColorMatrixEffect strong;
    strong.matrix[0] = 20;
    strong.analyse();
    EXPECT_FALSE(strong.fixedReady);
    EXPECT_FALSE(strong.alphaOnly);
    EXPECT_EQ(apply(strong, 0xff0a0000), 0xffc80000u);   // 10 * 20 = 200
    // Alpha factors outside 0..1 are not the alpha-only form, however far
    // out: -4e36 makes every alpha negative (transparent), 3 saturates it.
    for (float factor : { -4.12317e36f, 3.0f }) {
        render::ColorMatrixEffect farAlpha;
        farAlpha.matrix[18] = factor;
        farAlpha.analyse();
        EXPECT_FALSE(farAlpha.alphaOnly);
        EXPECT_EQ(apply(farAlpha, 0xff804020), factor < 0 ? 0u : 0xff804020u);
    }
    // A transparent pixel takes the offsets: opaque (10, 20, 30) scaled by 128.
    render::ColorMatrixEffect offsets;
    offsets.matrix[4] = 10;
    offsets.matrix[9] = 20;
    offsets.matrix[14] = 30;
    offsets.matrix[19] = 128;
    offsets.analyse();
    EXPECT_TRUE(offsets.fixedReady);
    EXPECT_EQ(apply(offsets, 0), render::scalePixelByAlpha(0xff0a141e, 128));
    EXPECT_EQ(apply(offsets, 0, render::kStoreArgbOpaque), 0xff0a141eu);
    // The fixed path shifts right: 0.5 * 255 = 127.5 gives 127; the double path rounds to 128.
    render::ColorMatrixEffect fixedHalf;
    fixedHalf.matrix[0] = 0.5f;
    fixedHalf.analyse();
    EXPECT_EQ(apply(fixedHalf, 0xffff0000) >> 16 & 0xff, 127u);
    fixedHalf.fixedReady = 0;
    EXPECT_EQ(apply(fixedHalf, 0xffff0000) >> 16 & 0xff, 128u);
    // 555 stores are refused; the rectangles clip together.
    auto rgb555 = stores.make(2, 1, render::kStoreRgb555);
    auto src = stores.make(4, 4, render::kStoreArgb);
    render::SRECT r { 0, 2, 0, 1 };
    EXPECT_FALSE(render::colorMatrixRect(identity, src.get(), r, rgb555.get(), r));
    auto dst = stores.make(4, 4, render::kStoreArgb);
    fillFixture(*src, true);
    src->lock(nullptr, 0);
    dst->lock(nullptr, 0);
    EXPECT_TRUE(render::colorMatrixRect(half, src.get(), { -2, 2, 3, 9 }, dst.get(), { 1, 5, 0, 6 }));
    src->unlock(false);
    dst->unlock(false);
    // Source columns 0..1 of row 3 reach destination columns 3..4, of which
    // only column 3 exists.
    EXPECT_EQ(get32(*dst, 3, 0), apply(half, get32(*src, 0, 3)));
    EXPECT_EQ(get32(*dst, 3, 1), 0u);
    EXPECT_EQ(get32(*dst, 2, 0), 0u);
}

} // namespace
} // namespace coreplayer::test
