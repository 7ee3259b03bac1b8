// Fills drawn by the renderer on Mesa's software rasteriser against the
// same fills painted by the software rasteriser into a CPU store (the
// scene painter), compared as framediff compares frames: interior pixels
// within 2 per channel, edge pixels within 64.

#include "player/display/renderpass/TransformState.h"
#include "render/bitmaps/core/SBitmapCore.h"
#include "render/gpu/context/FrameCompare.h"
#include "render/gpu/renderer/GpuFillStyles.h"
#include "tests/render/gpu/renderer/SoftwareFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace render::gpu {
namespace {

using namespace softdiff;

// The largest interior and edge differences of two frames (each sized
// kSize x kSize; a failure when not).
FrameComparison largestDifferences(const std::vector<uint32_t>& software, const std::vector<uint32_t>& gpu)
{
    FrameComparison result;
    std::string error;
    EXPECT_TRUE(software.size() == gpu.size() && compareFrames({kSize, kSize, software}, {kSize, kSize, gpu}, 0, 0, result, error))
        << error;
    return result;
}

TEST(SoftwareDiffTest, SolidFillsUnderColourTransforms)
{
    struct Case {
        const char* name;
        uint32_t color;
        ColorTransform::Terms terms;
        int32_t blend; // 0 normal, else a blend mode both painters take
        bool shows = true;
    } cases[] = {
        {"identity", 0xffcc3311u, {256, 0, 256, 0, 256, 0, 256, 0}, 0},
        {"translucent colour", 0x80ff8000u, {256, 0, 256, 0, 256, 0, 256, 0}, 0},
        {"alpha multiplier one half", 0xff10c0f0u, {128, 0, 256, 0, 256, 0, 256, 0}, 0},
        {"negative alpha offset", 0xff10c0f0u, {256, -64, 256, 0, 256, 0, 256, 0}, 0},
        {"colour multipliers and offsets", 0xff808080u, {256, 0, 128, 10, 384, -20, 0, 200}, 0},
        {"clamped offsets", 0xc0404040u, {256, 100, 512, 255, 256, -255, 256, 0}, 0},
        {"alpha zero under add", 0xff405060u, {0, 0, 256, 0, 256, 0, 256, 0}, 8, false},
        {"add", 0xff405060u, {256, 0, 256, 0, 256, 0, 256, 0}, 8},
    };
    const Rect r {5, 3, 21, 28};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GpuFrame frame;
        ASSERT_TRUE(frame.started);
        coreplayer::TransformState state = coreplayer::TransformState::identity(false);
        state.colorTransform.terms = c.terms;
        ColorTransform::updateKind(state.colorTransform);
        SolidColorFill fill(c.color);
        if (frame.s.renderer->prepareFill(state, nullptr, 0, fill, nullptr, c.blend, nullptr))
            frame.s.renderer->drawQuad(float(r.x0), float(r.y0), float(r.x1), float(r.y1));
        const std::vector<uint32_t> gpu = frame.finish();
        // The display list hands solid colours to the rasteriser through
        // the transform.
        const std::vector<uint32_t> software = softwareFrame({blended(rectangle(r, ColorTransform::applyToColor(state.colorTransform, c.color)), c.blend)});
        // The comparison is of a picture with the fill in it.
        EXPECT_EQ(software[size_t(10 * kSize + 10)] != kBackground, c.shows);
        EXPECT_EQ(difference(software, gpu), "");
    }
}

// The two-tone background of the blend comparisons, and a rectangle of
// 'over' drawn over it in 'mode' (empty when no frame could start).
const Rect kLeft {0, 0, 16, kSize};
const Rect kMiddle {6, 4, 26, 28};
constexpr uint32_t kUnder = 0xffd0a030u;

std::vector<uint32_t> drawnOverTwoTones(bool fetch, uint32_t over, int32_t mode)
{
    GpuFrame frame(fetch);
    EXPECT_TRUE(frame.started);
    if (!frame.started)
        return {};
    const coreplayer::TransformState state = coreplayer::TransformState::identity(false);
    SolidColorFill first(kUnder);
    EXPECT_TRUE(frame.s.renderer->prepareFill(state, nullptr, 0, first, nullptr, 0, nullptr));
    frame.s.renderer->drawQuad(float(kLeft.x0), float(kLeft.y0), float(kLeft.x1), float(kLeft.y1));
    SolidColorFill second(over);
    EXPECT_TRUE(frame.s.renderer->prepareFill(state, nullptr, 0, second, nullptr, mode, nullptr));
    EXPECT_EQ(frame.s.renderer->blendingEnabled(), !fetch);
    frame.s.renderer->drawQuad(float(kMiddle.x0), float(kMiddle.y0), float(kMiddle.x1), float(kMiddle.y1));
    return frame.finish();
}

// Blend modes over a two-tone background against the software
// rasteriser's blend groups: with the GL blend unit the modes its table
// gives exactly (normal, layer, multiply, add, subtract, invert; the
// others are its approximations), and every mode with the shader reading
// the destination through the EXT fetch spelling. "alpha" and "erase" (11
// and 12) act on the layer they are drawn into; straight onto the stage
// the software painter leaves the stage as it is, so they are compared
// only inside layers.
TEST(SoftwareDiffTest, BlendModesWithTheBlendUnitAndThroughFetch)
{
    const std::vector<int32_t> exactInTheTable {1, 2, 3, 8, 9, 10};
    const std::vector<int32_t> everyMode {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14};
    forEachBlendCase(exactInTheTable, everyMode, [&](bool fetch, uint32_t over, int32_t mode) {
        const std::vector<uint32_t> gpu = drawnOverTwoTones(fetch, over, mode);
        EXPECT_EQ(difference(softwareFrame({rectangle(kLeft, kUnder), blended(rectangle(kMiddle, over), mode)}), gpu),
            "");
    });
}

// The blend unit's stand-ins for the modes it cannot give: "screen" and
// "lighten" draw as "add", "darken" and "overlay" as "multiply", "hard
// light" as normal, each compared with the software frame of the mode it
// stands in for. "Difference" draws src·(1 − dst) + dst·(1 − src), which
// no software mode gives: it is compared with that sum worked out over
// the software frame of the background.
TEST(SoftwareDiffTest, BlendUnitStandInsForTheModesItCannotGive)
{
    const std::vector<std::pair<int32_t, int32_t>> standIns {{4, 8}, {5, 8}, {6, 3}, {13, 3}, {14, 1}, {7, -1}};
    for (uint32_t over : {0xff3080c0u, 0xa0c04020u}) {
        for (const auto& [mode, drawnAs] : standIns) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << " colour " << std::hex << over);
            const std::vector<uint32_t> gpu = drawnOverTwoTones(false, over, mode);
            if (drawnAs >= 0) {
                EXPECT_EQ(difference(softwareFrame({rectangle(kLeft, kUnder), blended(rectangle(kMiddle, over), drawnAs)}), gpu), "");
                continue;
            }
            std::vector<uint32_t> expected = softwareFrame({rectangle(kLeft, kUnder)});
            const double sa = double(over >> 24) / 255.0;
            for (int32_t y = kMiddle.y0; y < kMiddle.y1; ++y) {
                for (int32_t x = kMiddle.x0; x < kMiddle.x1; ++x) {
                    uint32_t& pixel = expected[size_t(y) * kSize + x];
                    uint32_t out = 0;
                    for (int32_t shift : {0, 8, 16}) {
                        const double s = double((over >> shift) & 0xff) / 255.0 * sa;
                        const double d = double((pixel >> shift) & 0xff) / 255.0;
                        const double v = std::min(1.0, s * (1.0 - d) + d * (1.0 - s));
                        out |= uint32_t(std::lround(v * 255.0)) << shift;
                    }
                    const double da = double(pixel >> 24) / 255.0;
                    pixel = out | uint32_t(std::lround(std::min(1.0, sa + da * (1.0 - sa)) * 255.0)) << 24;
                }
            }
            EXPECT_EQ(difference(expected, gpu), "");
        }
    }
}

// A 32-bit bitmap of 'w' x 'h' premultiplied pixels from 'pixel(x, y)'.
template<typename Pixel>
void fillBitmap(SBitmapCore& bitmap, int32_t w, int32_t h, Pixel pixel)
{
    ASSERT_TRUE(bitmap.setup(kBitmap32, w, h, nullptr, false, true));
    bitmap.setHasAlpha(true);
    bitmap.lockBits(true);
    for (int32_t y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bitmap.getBits() + size_t(y) * size_t(bitmap.rowBytes()));
        for (int32_t x = 0; x < w; ++x)
            row[x] = pixel(x, y);
    }
    bitmap.unlockBits();
}

// 'area' filled with 'picture' placed by 'm' (bitmap pixels to target
// pixels), for the software painter.
rasterscene::Item bitmapItem(const Rect& area, SBitmapCore& picture, const FillMatrix& m, bool repeat, bool smooth)
{
    rasterscene::Item item = rectangle(area, 0);
    item.paint.kind = rasterscene::Paint::Kind::Bitmap;
    item.paint.bitmap = &picture;
    const double placement[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    std::memcpy(item.paint.matrix, placement, sizeof placement);
    item.paint.repeat = repeat;
    item.paint.smooth = smooth;
    return item;
}

// Two pictures for the fills. The contrasting one steps by about a
// quarter of the range from texel to texel and has a translucent column,
// so that a seam, a wrong wrap or a wrong nearest texel shows well over
// the edge bound. The gentle one steps by 12 a texel, so that magnified
// three times and smoothed its inside is interior to the comparison and a
// shift of a fraction of a texel shows; its last row is translucent.
uint32_t contrastingPixel(int32_t x, int32_t y)
{
    if (x == 2)
        return 0x80402000u + uint32_t(y * 8);
    return 0xff000000u | uint32_t((x * 60) & 0xff) << 16 | uint32_t((y * 50) & 0xff) << 8 | uint32_t(((x + y) * 30) & 0xff);
}

uint32_t gentlePixel(int32_t x, int32_t y)
{
    if (y == 3)
        return 0x80000000u | uint32_t(30 + 6 * x) << 16 | uint32_t(40 + 6 * y) << 8 | uint32_t(75 - 6 * x);
    return 0xff000000u | uint32_t(60 + 12 * x) << 16 | uint32_t(80 + 12 * y) << 8 | uint32_t(150 - 12 * x);
}

// The two pictures, 5 x 4.
struct Pictures {
    Pictures()
    {
        fillBitmap(contrasting, 5, 4, contrastingPixel);
        fillBitmap(gentle, 5, 4, gentlePixel);
    }
    SBitmapCore contrasting;
    SBitmapCore gentle;
};

struct BitmapCase {
    const char* name;
    SBitmapCore* picture;
    bool repeat, smooth;
    FillMatrix matrix; // bitmap pixels to target pixels
};

// The bitmap fill cases over the whole frame, repeated or clamped,
// smoothed or not, under a scale with a rotation and under a plain
// magnification, of the two pictures.
std::vector<BitmapCase> bitmapCases(Pictures& p)
{
    SBitmapCore& contrasting = p.contrasting;
    SBitmapCore& gentle = p.gentle;
    return {
        {"clamped nearest", &contrasting, false, false, {5, 0, 0, 5, 3.3f, 2.2f}},
        {"repeated nearest", &contrasting, true, false, {5, 0, 0, 5, 3.3f, 2.2f}},
        {"repeated smooth, the seam", &contrasting, true, true, {3, 0, 0, 3, 8.3f, 9.2f}},
        {"rotated repeated nearest", &contrasting, true, false, {2.4f, 1.2f, -1.2f, 2.4f, 14, 3}},
        {"clamped smooth", &gentle, false, true, {3, 0, 0, 3, 8.3f, 9.2f}},
        {"repeated smooth", &gentle, true, true, {3, 0, 0, 3, 8.3f, 9.2f}},
        {"rotated clamped smooth", &gentle, false, true, {2.4f, 1.2f, -1.2f, 2.4f, 14, 3}},
    };
}

// The case drawn by the renderer and painted by the rasteriser, in that
// order (the first empty when no frame could start).
std::pair<std::vector<uint32_t>, std::vector<uint32_t>> bitmapFrames(const BitmapCase& c)
{
    std::vector<uint32_t> gpu;
    {
        GpuFrame frame;
        EXPECT_TRUE(frame.started);
        if (!frame.started)
            return {};
        BitmapFill fill(c.picture, true);
        fill.repeat = c.repeat;
        fill.smooth = c.smooth;
        fill.setMatrixFloat(c.matrix);
        const coreplayer::TransformState state = coreplayer::TransformState::identity(false);
        EXPECT_TRUE(frame.s.renderer->prepareFill(state, nullptr, 0, fill, nullptr, 0, nullptr));
        frame.s.renderer->drawQuad(0, 0, float(kSize), float(kSize));
        gpu = frame.finish();
    }
    return {gpu, softwareFrame({bitmapItem({0, 0, kSize, kSize}, *c.picture, c.matrix, c.repeat, c.smooth)})};
}

// The renderer's texture matrix, wraps and filters against the software
// rasteriser's bitmap spans, within framediff's bounds.
TEST(SoftwareDiffTest, BitmapFills)
{
    Pictures pictures;
    for (const BitmapCase& c : bitmapCases(pictures)) {
        SCOPED_TRACE(c.name);
        const auto [gpu, software] = bitmapFrames(c);
        EXPECT_EQ(difference(software, gpu), "");
    }
}

// The renderer samples a bitmap fill where and as the rasteriser does:
// one point for the whole pixel (its corner moved by the rasteriser's
// offset for the fill), the texel under it or the four around it weighted
// in 1/256 rounded down, the sum rounded down; so the pixels away from the
// picture's texel edges (framediff's interior) equal the rasteriser's, and
// its edges, where a texel edge crosses the pixel, stay within the
// largest measured (llvmpipe). Measured: interior 0 in every case, edges
// up to 1; while the renderer sampled at each of its fragments through
// the texture's own filter, rounding: interior 1 and edges 2 in the
// smoothed cases. (In a movie, where each pixel is four fragments of a
// layer at twice the size, the bitmap-filled shapes of the demo tests went
// from interior 3 to 1.)
TEST(SoftwareDiffTest, BitmapFillsSampleWhereTheRasteriserDoes)
{
    Pictures pictures;
    for (const BitmapCase& c : bitmapCases(pictures)) {
        SCOPED_TRACE(c.name);
        const auto [gpu, software] = bitmapFrames(c);
        const FrameComparison result = largestDifferences(software, gpu);
        EXPECT_EQ(result.maxInteriorDelta, 0);
        EXPECT_LE(result.maxEdgeDelta, 1);
    }
}

// The wrap is the fill's, not the texture's last one: a clamped fill of a
// picture drawn after a repeated fill of it in the same frame does not
// blend its opposite edges.
TEST(SoftwareDiffTest, ClampedFillAfterARepeatedOne)
{
    SBitmapCore picture;
    fillBitmap(picture, 5, 4, contrastingPixel);
    const FillMatrix repeated {3, 0, 0, 3, 1.3f, 2.2f};
    const FillMatrix clamped {3, 0, 0, 3, 16.3f, 9.2f};
    GpuFrame frame;
    ASSERT_TRUE(frame.started);
    const coreplayer::TransformState state = coreplayer::TransformState::identity(false);
    std::vector<rasterscene::Item> items;
    for (const auto& [matrix, repeat, area] : {std::tuple {repeated, true, Rect {0, 0, 16, kSize}},
             std::tuple {clamped, false, Rect {16, 0, kSize, kSize}}}) {
        BitmapFill fill(&picture, true);
        fill.repeat = repeat;
        fill.smooth = true;
        fill.setMatrixFloat(matrix);
        ASSERT_TRUE(frame.s.renderer->prepareFill(state, nullptr, 0, fill, nullptr, 0, nullptr));
        frame.s.renderer->drawQuad(float(area.x0), float(area.y0), float(area.x1), float(area.y1));
        items.push_back(bitmapItem(area, picture, matrix, repeat, true));
    }
    EXPECT_EQ(difference(softwareFrame(std::move(items)), frame.finish()), "");
}

// A picture in the top left corner of a larger texture (as a padded video
// frame's): the bitmap holds the whole allocation, the source reports the
// part in use.
class PartlyUsedTexture final : public TextureSource {
public:
    PartlyUsedTexture(SBitmapCore& allocation, int32_t usedWidth, int32_t usedHeight)
        : m_allocation(allocation)
        , m_usedWidth(usedWidth)
        , m_usedHeight(usedHeight)
    {
    }
    bool bindTexture(render::GpuDisplayRenderer* renderer, int unit, int levels, int filter) override
    {
        return m_allocation.bindTexture(renderer, unit, levels, filter);
    }
    void unbindTexture(render::GpuDisplayRenderer* renderer, int unit) override { m_allocation.unbindTexture(renderer, unit); }
    void releaseTexture(render::GpuDisplayRenderer* renderer, bool keepName) override
    {
        m_allocation.releaseTexture(renderer, keepName);
    }
    int32_t width() const override { return m_usedWidth; }
    int32_t height() const override { return m_usedHeight; }
    int32_t textureWidth() const override { return m_allocation.width(); }
    int32_t textureHeight() const override { return m_allocation.height(); }
    uint32_t textureFormatFlags(render::GpuDisplayRenderer* renderer) override
    {
        return m_allocation.textureFormatFlags(renderer) | 0x40;
    }

private:
    SBitmapCore& m_allocation;
    int32_t m_usedWidth, m_usedHeight;
};

// A partly used texture drawn as a bitmap, at its size and magnified,
// against the software rasteriser drawing the picture alone: the texture
// coordinates reach exactly the used part, and the unused part (a colour
// the picture does not have) never shows.
TEST(SoftwareDiffTest, PartlyUsedTextures)
{
    constexpr int32_t w = 5, h = 4;
    SBitmapCore picture;
    fillBitmap(picture, w, h, gentlePixel);
    SBitmapCore allocation;
    fillBitmap(allocation, 8, 8, [](int32_t x, int32_t y) { return x < w && y < h ? gentlePixel(x, y) : 0xffff00ffu; });
    PartlyUsedTexture source(allocation, w, h);
    struct Case {
        const char* name;
        double scale, tx, ty;
    } cases[] = {
        {"one to one", 1, 11, 13},
        {"magnified", 3, 7, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GpuFrame frame;
        ASSERT_TRUE(frame.started);
        coreplayer::TransformState state = coreplayer::TransformState::identity(false);
        state.matrix.fx = {int32_t(c.scale * 65536), 0, 0, int32_t(c.scale * 65536)};
        state.matrix.tx = int32_t(c.tx);
        state.matrix.ty = int32_t(c.ty);
        ASSERT_TRUE(frame.s.renderer->drawBitmap(&source, state, 1, false));
        const std::vector<uint32_t> gpu = frame.finish();

        const Rect area {int32_t(c.tx), int32_t(c.ty), int32_t(c.tx + c.scale * w), int32_t(c.ty + c.scale * h)};
        const FillMatrix placement {float(c.scale), 0, 0, float(c.scale), float(c.tx), float(c.ty)};
        EXPECT_EQ(difference(softwareFrame({bitmapItem(area, picture, placement, false, true)}), gpu), "");
    }
}

// Copies of a texture rectangle: positioned ones (two tiles of one
// rectangle, each vertex carrying where the rectangle's origin lands and
// its corner within the rectangle) and surface copies, from a whole
// texture and from a partly used one, against the software rasteriser
// drawing the picture placed so that the same texels land there. The
// sources hold the picture as the renderer's own targets do, bottom row
// first (the layer test shows a drawn layer copied the right way up). The
// picture is a checkerboard of light and dark texels: at 1:1 every texel
// centre falls on a pixel centre, and a texture matrix off by a fraction
// of a texel mixes neighbours that differ by some 200 per channel, well
// over the edge bound by a third of a texel.
uint32_t checkerPixel(int32_t x, int32_t y) { return (x + y) % 2 ? 0xfff0e0d0u : 0xff102030u; }

TEST(SoftwareDiffTest, PositionedAndSurfaceCopies)
{
    constexpr int32_t w = 5, h = 4;
    SBitmapCore picture;
    fillBitmap(picture, w, h, checkerPixel);
    SBitmapCore surface;
    fillBitmap(surface, w, h, [](int32_t x, int32_t y) { return checkerPixel(x, h - 1 - y); });
    SBitmapCore allocation;
    fillBitmap(allocation, 8, 8, [](int32_t x, int32_t y) { return x < w && y < h ? checkerPixel(x, h - 1 - y) : 0xffff00ffu; });
    PartlyUsedTexture partlyUsed(allocation, w, h);
    struct Case {
        const char* name;
        TextureSource* source;
        SRECT rect; // texture pixels
    } cases[] = {
        {"whole texture, inner rectangle", &surface, {1, 4, 1, 4}},
        {"whole texture, all of it", &surface, {0, w, 0, h}},
        {"partly used texture, all the picture", &partlyUsed, {0, w, 0, h}},
        {"partly used texture, inner rectangle", &partlyUsed, {1, 4, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t cw = c.rect.xmax - c.rect.xmin;
        const int32_t ch = c.rect.ymax - c.rect.ymin;
        const std::pair<int32_t, int32_t> tiles[2] = {{3, 2}, {17, 21}};
        {
            GpuFrame frame;
            ASSERT_TRUE(frame.started);
            ASSERT_TRUE(frame.s.renderer->flipY()) << "the sources are stored as for a flipped target";
            ASSERT_TRUE(frame.s.renderer->buildPositionedBitmapProgram(*c.source, c.rect, nullptr, 1));
            std::vector<float> vertices;
            for (const auto& [x, y] : tiles)
                for (const auto& [u, v] : {std::pair {0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}})
                    vertices.insert(vertices.end(), {float(x), float(y), float(u), float(v)});
            frame.s.renderer->drawTrianglesXYUV(vertices.data(), int32_t(vertices.size() / 4));
            const std::vector<uint32_t> gpu = frame.finish();
            std::vector<rasterscene::Item> items;
            for (const auto& [x, y] : tiles)
                items.push_back(bitmapItem({x, y, x + cw, y + ch}, picture,
                    {1, 0, 0, 1, float(x - c.rect.xmin), float(y - c.rect.ymin)}, false, true));
            EXPECT_EQ(difference(softwareFrame(std::move(items)), gpu), "") << "positioned";
        }
        {
            GpuFrame frame;
            ASSERT_TRUE(frame.started);
            const auto [x, y] = tiles[1];
            ASSERT_TRUE(frame.s.renderer->prepareSurfaceCopy(c.source, c.rect, {x, x + cw, y, y + ch}, nullptr));
            ASSERT_TRUE(frame.s.renderer->drawStripQuad());
            const std::vector<uint32_t> gpu = frame.finish();
            EXPECT_EQ(difference(softwareFrame({bitmapItem({x, y, x + cw, y + ch}, picture,
                                     {1, 0, 0, 1, float(x - c.rect.xmin), float(y - c.rect.ymin)}, false, true)}),
                          gpu),
                "")
                << "surface copy";
        }
    }
}

// A gradient over the whole frame: linear from x = 10 to 22, or radial
// (and focal) with its centre at (16, 16) and radius 12: the movie's
// gradient square of +-16384 units onto those pixels.
struct GradientCase {
    const char* name;
    int32_t type;   // 0 linear, 1 radial, 2 focal
    int32_t spread; // 0 pad, 1 repeat, 2 reflect
    bool linearRgb;
    float focal;
};

// The case drawn by the renderer and painted by the rasteriser, in that
// order (the first empty when no frame could start). Both take each pixel
// at its top left corner.
std::pair<std::vector<uint32_t>, std::vector<uint32_t>> gradientFrames(const GradientCase& c,
    const std::vector<std::pair<uint8_t, uint32_t>>& stops)
{
    std::vector<uint32_t> colors;
    std::vector<uint8_t> ratios;
    for (const auto& [ratio, color] : stops) {
        ratios.push_back(ratio);
        colors.push_back(color);
    }
    GradientFill fill;
    fill.setType(c.type);
    fill.setSpread(c.spread);
    fill.setInterpolation(c.linearRgb ? 1 : 0);
    fill.setFocalRatio(c.focal);
    fill.setStops(int32_t(stops.size()), colors.data(), ratios.data());
    MATRIX m;
    const int32_t scale = c.type == 0 ? 24 : 48; // 12 / 32768 (linear) or 24 / 32768 (radial) in 16.16
    m.fx = {scale, 0, 0, scale};
    m.tx = 16;
    m.ty = 16;
    fill.setMatrix(m);

    std::vector<uint32_t> gpu;
    {
        GpuFrame frame;
        EXPECT_TRUE(frame.started);
        if (!frame.started)
            return {};
        const coreplayer::TransformState state = coreplayer::TransformState::identity(false);
        EXPECT_TRUE(frame.s.renderer->prepareFill(state, nullptr, 0, fill, nullptr, 0, nullptr));
        frame.s.renderer->drawQuad(0, 0, float(kSize), float(kSize));
        gpu = frame.finish();
    }
    rasterscene::Item item = rectangle({0, 0, kSize, kSize}, 0);
    rasterscene::Paint& paint = item.paint;
    paint.kind = c.type == 0 ? rasterscene::Paint::Kind::Linear : rasterscene::Paint::Kind::Radial;
    if (c.type == 0) {
        paint.geometry[0] = 10;
        paint.geometry[1] = 16;
        paint.geometry[2] = 22;
        paint.geometry[3] = 16;
    } else {
        paint.geometry[0] = 16;
        paint.geometry[1] = 16;
        paint.geometry[2] = 12;
    }
    paint.focal = c.focal;
    paint.spread = uint8_t(c.spread == 2 ? 4 : c.spread == 1 ? 8
                                                             : 0);
    paint.linearRGB = c.linearRgb;
    for (const auto& [ratio, color] : stops)
        paint.stops.push_back({ratio, color});
    return {gpu, softwareFrame({item})};
}

// Gradients over the whole frame: linear, radial and focal with the pad,
// repeat and reflect spreads, a focal point on either side of the centre,
// and linear-RGB interpolation, the renderer's ramp and texture matrix
// against the software rasteriser's gradient spans. (While the renderer
// took each pixel at its centre from a ramp it blended, the rasteriser's
// gradient had to be moved half a pixel to pass; in place, 8 of the 10
// failed, with up to 64 edge pixels over 64 and interiors up to 6.)
TEST(SoftwareDiffTest, Gradients)
{
    const GradientCase cases[] = {
        {"linear pad", 0, 0, false, 0},
        {"linear reflect", 0, 2, false, 0},
        {"linear repeat", 0, 1, false, 0},
        {"radial repeat", 1, 1, false, 0},
        {"linear RGB", 0, 0, true, 0},
        {"radial pad", 1, 0, false, 0},
        {"radial reflect", 1, 2, false, 0},
        {"focal", 2, 0, false, 0.5f},
        {"focal reflect", 2, 2, false, 0.25f},
        {"focal behind the centre, reflect", 2, 2, false, -0.25f},
    };
    for (const GradientCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [gpu, software] = gradientFrames(c, {{0, 0xff2040c0u}, {120, 0x80f0e010u}, {255, 0xff10a060u}});
        EXPECT_EQ(difference(software, gpu), "");
    }
}

// Pad gradients, the movies' usual kind, on steep ramps (about 21 entries
// a pixel, two or three levels each; a translucent stop): the renderer
// reads the rasteriser's entry for each pixel, the one at its corner, so
// every pixel, edge or not, is within a level of the rasteriser's, or
// (radial) within one entry where a corner's coordinate lies exactly on a
// whole sixteenth of a pixel and the two mappings' last bits fall on either
// side (rows and columns 3 pixels apart here). Measured 0, 1 and 3; while
// the renderer read at the pixel's centre and blended its own ramp's
// texels, 22, 80 and 32.
TEST(SoftwareDiffTest, PadGradientsTakeTheRasterisersEntryForEachPixel)
{
    const struct {
        GradientCase gradient;
        int largest;
    } cases[] = {
        {{"linear", 0, 0, false, 0}, 1},
        {{"linear RGB", 0, 0, true, 0}, 1},
        {{"radial", 1, 0, false, 0}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gradient.name);
        const auto [gpu, software] = gradientFrames(c.gradient, {{0, 0xff000000u}, {128, 0xc0ffffffu}, {255, 0xff2040ffu}});
        const FrameComparison result = largestDifferences(software, gpu);
        EXPECT_LE(std::max(result.maxInteriorDelta, result.maxEdgeDelta), c.largest);
    }
}

} // namespace
} // namespace render::gpu
