// Distance-field text through a GPU renderer (quads in the colour as it
// is, the run's images handed over and released; rotated glyphs cached
// when the main display renders on the GPU), against the software path,
// and the switches around it: the node that forces advanced text and the
// sub-pixel frame of fields that grow from their centre or right edge.

#include "tests/text/classic/GlyphContextTestSupport.h"

#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/list/SObjectAuxiliaryData.h"
#include "render/raster/color/RColor.h"
#include "render/raster/edges/EdgeBuilder.h"
#include "render/raster/glyphs/GlyphGpu.h"
#include "render/raster/glyphs/GlyphImage.h"
#include "render/raster/glyphs/GlyphImageRun.h"
#include "render/raster/primitives/ColorTransform.h"
#include "tests/render/raster/context/RasterTestSupport.h"
#include "text/classic/engine/SSaffronRenderer.h"
#include "text/classic/fonts/GlyphSettings.h"
#include "text/classic/fonts/Saffron.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace coreplayer::test {
namespace {

using text::RichEdit;
using text::Saffron;

constexpr int32_t kWidth = 420, kHeight = 60;
constexpr double kPi = 3.14159265358979323846;

// A GPU renderer of the test: its atlas lays each quad's coverage over a
// white BGRA frame in the quad's colour with straight alpha, as a GPU
// blends, and keeps the colours it was given.
class BlendingGpu final : public render::GlyphGpuRenderer, public render::GpuQuadAtlas {
public:
    BlendingGpu() : pixels(size_t(kWidth) * kHeight * 4, 0xff) { }
    render::GpuQuadAtlas* quadAtlas() override { return this; }
    void drawOutlineGlyph(const render::OutlineGlyph&) override { ++outlines; }
    void addQuad(render::GlyphImage* image, render::GlyphRasterContext*, const render::GlyphQuadBounds& b, uint32_t argb) override
    {
        colours.push_back(argb);
        const double alpha = double(argb >> 24) / 255;
        const double source[3] = { double(argb & 0xff), double((argb >> 8) & 0xff), double((argb >> 16) & 0xff) };
        for (int32_t row = 0; row < image->height; ++row) {
            const int32_t y = b.ymin + row;
            const uint8_t* coverage = image->greyRow(image->height - 1 - row);
            for (int32_t col = 0; col < image->width && y >= 0 && y < kHeight; ++col) {
                const int32_t x = b.xmin + col;
                if (x < 0 || x >= kWidth)
                    continue;
                const double k = alpha * coverage[col] / 255;
                uint8_t* p = &pixels[(size_t(y) * kWidth + size_t(x)) * 4];
                for (int c = 0; c < 3; ++c)
                    p[c] = uint8_t(std::lround(p[c] + (source[c] - p[c]) * k));
            }
        }
    }

    std::vector<uint8_t> pixels;
    std::vector<uint32_t> colours;
    int32_t outlines = 0;
};

// The field's glyph-image source among the node's colours, or null.
render::GlyphImageRun* glyphRunOf(const NodeEdges& node)
{
    for (render::RColor* c = node.colors; c; c = c->next)
        if (c->kind == render::ColorKind::GreyGlyphs)
            return static_cast<render::GlyphImageRun*>(c->kindData);
    return nullptr;
}

// An advanced-text field of the DejaVu-made font holding 'text', drawn at
// one device pixel per 20 twips into a canvas of 'node'.
class AdvancedField {
public:
    explicit AdvancedField(const std::u16string& text, const std::string& settings = "renderer=1 gridFit=1")
        : movie(10, "DefineEditText id=3 bounds=0,8000,0,2000 font=1 height=240 flags=0x100\n"
                    "CSMTextSettings id=3 " + settings + "\nPlaceObject depth=1 id=3\n")
    {
        if (!movie.node)
            return;
        field = movie.field();
        aa = DisplayList::antialiasFactorOf(movie.node->getDisplayList());
        if (field && !field->insertText(text.data(), int32_t(text.size()), false, true))
            field = nullptr;
    }

    void draw(NodeEdges& node, render::GlyphGpuRenderer* gpu = nullptr, render::RasterContext* context = nullptr,
        const render::RasterHost* host = nullptr)
    {
        node.context = context;
        render::EdgeDisplayState display;
        display.antialias = aa;
        text::GlyphCanvas canvas;
        canvas.node = &node;
        canvas.field = &node;
        canvas.host = host;
        canvas.display = &display;
        canvas.gpu = gpu;
        render::MATRIX::setScaleFloat(float(aa) / 20.0f, float(aa) / 20.0f, canvas.layoutToDevice);
        field->draw(&canvas, nullptr, nullptr);
    }

    FieldMovie movie;
    RichEdit* field = nullptr;
    int32_t aa = 1;
};

using DistanceFieldGpu = FieldTest;

// The same translucent text drawn in software (premultiplied colour, the
// run's images composited by the raster) and through a GPU renderer (the
// colour as it is, blended by the renderer) gives the same pixels; the
// GPU run hands its glyphs over at once and keeps no images.
TEST_F(DistanceFieldGpu, QuadsMatchTheSoftwareRunAndAreReleased)
{
    AdvancedField f(u"Hi there");
    ASSERT_NE(f.field, nullptr);
    // Black text through a transform to half-transparent red.
    f.field->colorTransform.kind = render::ColorTransform::kMultiply | render::ColorTransform::kAdd;
    f.field->colorTransform.terms = { 128, 0, 256, 255, 256, 0, 256, 0 };

    coreplayer::testing::Target target(kWidth, kHeight, render::kStoreArgb, f.aa);
    std::memset(target.store.getPixels(), 0xff, size_t(target.store.getRowBytes()) * kHeight);
    NodeEdges software;
    f.draw(software, nullptr, &target.context, &target.host);
    ASSERT_TRUE(f.field->useDistanceField);
    render::GlyphImageRun* run = glyphRunOf(software);
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->count, 7);
    EXPECT_EQ(run->records[0].colour, 0x7f7f0000u) << "software colours are premultiplied";
    target.context.addShape(software.edges, software.colors, 0, nullptr);
    target.context.flush();

    BlendingGpu gpu;
    NodeEdges onGpu;
    f.draw(onGpu, &gpu);
    ASSERT_EQ(gpu.colours.size(), 7u) << "one quad per inked glyph";
    for (uint32_t c : gpu.colours)
        EXPECT_EQ(c, 0x7fff0000u) << "the GPU blends the colour as it is";
    EXPECT_EQ(gpu.outlines, 0);
    render::GlyphImageRun* gpuRun = glyphRunOf(onGpu);
    ASSERT_NE(gpuRun, nullptr);
    EXPECT_EQ(gpuRun->count, 0) << "the run's glyphs were handed over and their images released";

    int32_t inked = 0, worst = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        const uint8_t* row = target.store.getPixels() + int64_t(y) * target.store.getRowBytes();
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t* want = row + x * 4;
            const uint8_t* got = &gpu.pixels[(size_t(y) * kWidth + size_t(x)) * 4];
            inked += want[1] < 200;
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int32_t(want[c]) - int32_t(got[c])));
        }
    }
    EXPECT_GT(inked, 60);
    // The raster's blend rounds each step down; the test's rounds to nearest.
    EXPECT_LE(worst, 3);
}

// The images of rotated glyphs are made for their place alone in software;
// with the main display on the GPU they are cached like upright ones.
class RotatedGlyphs : public GlyphContextTest {
protected:
    // Two glyphs a whole device pixel apart on a line turned a quarter turn;
    // the images made for them.
    uint64_t imagesForTwoQuarterTurnedGlyphs(bool onGpu)
    {
        makeContext({});
        saffron->setMainDisplayOnGpu(onGpu);
        render::MATRIX m;
        const double angle = kPi / 2, s = double(renderer->aaFactor()) / 20;
        render::MATRIX::setScaleFloat(1, 1, m);   // the float form
        render::MATRIX::set(m, std::cos(angle) * s, std::sin(angle) * s, -std::sin(angle) * s, std::cos(angle) * s, 4000, 4000);
        renderer->setUp(saffron.get(), field, m);
        for (double x : { 400.0, 420.0 })
            if (!record(font, hash, 'e', x, 400, 240))
                ADD_FAILURE() << "nothing recorded at " << x;
        return saffron->imagesRendered();
    }
};

TEST_F(RotatedGlyphs, AreCachedOnlyWhenTheMainDisplayIsOnTheGpu)
{
    EXPECT_EQ(imagesForTwoQuarterTurnedGlyphs(false), 2u);
    EXPECT_EQ(saffron->imageCounts().entries, 0u);
    EXPECT_EQ(imagesForTwoQuarterTurnedGlyphs(true), 1u);
    EXPECT_EQ(saffron->imageCounts().entries, 1u);
    EXPECT_EQ(saffron->imageCounts().hits, 1u);
    ASSERT_EQ(run->count, 2);
    EXPECT_EQ(run->records[0].image, run->records[1].image);
}

using DistanceFieldSwitches = FieldTest;

// A node that forces advanced text draws distance-field glyphs whatever
// its field's settings ask, and without grid fitting.
TEST_F(DistanceFieldSwitches, ANodeForcingAdvancedTextDrawsUnfittedGlyphs)
{
    struct Case {
        const char* name;
        const char* settings;
        bool forced;
        bool wantDistanceField;
        int32_t wantGridFit;
    } cases[] = {
        { "normal", "renderer=0 gridFit=1", false, false, -1 },
        { "normal, forced", "renderer=0 gridFit=1", true, true, 0 },
        { "advanced, pixel", "renderer=1 gridFit=1", false, true, 1 },
        { "advanced, pixel, forced", "renderer=1 gridFit=1", true, true, 0 },
    };
    for (const Case& c : cases) {
        AdvancedField f(u"ee", c.settings);
        ASSERT_NE(f.field, nullptr) << c.name;
        if (c.forced) {
            // The option bit as whatever sets it will: nothing in the
            // player does yet.
            f.movie.node->ensurePrivateAuxData();
            const_cast<SObjectAuxiliaryData&>(f.movie.node->aux()).optionBits |= SObjectAuxiliaryData::kAdvancedTextAntialias;
        }
        NodeEdges node;
        f.draw(node);
        EXPECT_EQ(f.field->useDistanceField, c.wantDistanceField) << c.name;
        render::GlyphImageRun* run = glyphRunOf(node);
        if (!c.wantDistanceField) {
            EXPECT_TRUE(!run || run->count == 0) << c.name;
            continue;
        }
        ASSERT_NE(run, nullptr) << c.name;
        ASSERT_EQ(run->count, 2) << c.name;
        EXPECT_EQ(run->records[0].render.options[0], c.wantGridFit) << c.name;
        EXPECT_EQ(f.field->glyphRenderer()->gridFitType(), c.wantGridFit) << c.name;
    }
}

// Fields that grow from their centre or right edge draw a frame with
// sub-pixel fitting where they ask for pixel fitting, and ask for pixel
// fitting again afterwards; other fields and other fittings keep theirs.
TEST_F(DistanceFieldSwitches, CentredAndRightGrowingFieldsDrawWithSubpixelFitting)
{
    struct Case {
        const char* name;
        RichEdit::AutoSize autoSize;
        const char* settings;
        int32_t want;
    } cases[] = {
        { "none", RichEdit::AutoSize::None, "renderer=1 gridFit=1", 1 },
        { "left", RichEdit::AutoSize::Left, "renderer=1 gridFit=1", 1 },
        { "center", RichEdit::AutoSize::Center, "renderer=1 gridFit=1", 2 },
        { "right", RichEdit::AutoSize::Right, "renderer=1 gridFit=1", 2 },
        { "right, no fitting", RichEdit::AutoSize::Right, "renderer=1 gridFit=0", 0 },
    };
    for (const Case& c : cases) {
        AdvancedField f(u"ee", c.settings);
        ASSERT_NE(f.field, nullptr) << c.name;
        f.field->setAutoSize(c.autoSize);
        NodeEdges node;
        f.draw(node);
        render::GlyphImageRun* run = glyphRunOf(node);
        ASSERT_NE(run, nullptr) << c.name;
        ASSERT_EQ(run->count, 2) << c.name;
        EXPECT_EQ(run->records[0].render.options[0], c.want) << c.name;
        const int32_t before = c.want == 0 ? 0 : 1;
        EXPECT_EQ(f.field->glyphRenderer()->gridFitType(), before) << c.name << ": restored after the frame";
    }
}

} // namespace
} // namespace coreplayer::test
