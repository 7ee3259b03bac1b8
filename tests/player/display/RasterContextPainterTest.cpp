// The display list painting through a real RasterContext: the render
// pass's background, the walk's shapes and its blend groups as the
// context's layer stack, read back as pixels; a repaint of part of the
// stage against a repaint of all of it.

#include "player/display/hooks/TextFields.h"
#include "player/display/list/RasterContextPainter.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/blend/BlendMode.h"
#include "render/raster/blend/FilterList.h"
#include "render/raster/context/RasterContext.h"
#include "tests/player/display/RenderFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

constexpr uint32_t kBackground = 0xffc86432; // (200, 100, 50)
constexpr uint32_t kRed = 0xffff0000;
constexpr uint32_t kPaleGreen = 0xff80ff80; // (128, 255, 128)

// A square of 'pixels' at the origin, in twips.
render::SRECT square(int32_t pixels) { return { 0, pixels * kTwipsPerPixel, 0, pixels * kTwipsPerPixel }; }

struct PaintedScene : RenderFixture {
    PaintedScene()
        : raster(nullptr)
        , realPainter(raster)
    {
        list->setPainter(&realPainter);
        list->setBackgroundColour(kBackground);
    }
    ~PaintedScene() { list->setPainter(nullptr); }

    SObject* filled(SObject* parent, int32_t depth, const render::SRECT& bounds, uint32_t fill, int32_t x, int32_t y)
    {
        SObject* s = shape(parent, depth, bounds, "s", x * kTwipsPerPixel, y * kTwipsPerPixel);
        drawer.fills[s] = fill;
        return s;
    }
    SObject* group(int32_t depth, uint8_t mode, int32_t x, int32_t y)
    {
        SObject* g = sprite(nullptr, depth, "g", x * kTwipsPerPixel, y * kTwipsPerPixel);
        g->setBlendMode(mode);
        return g;
    }
    uint32_t pixelAt(int32_t x, int32_t y)
    {
        render::LockablePixelStore* store = context.getScreenSurface();
        if (!store->lock(nullptr, 0))
            return 0;
        const uint32_t p = reinterpret_cast<const uint32_t*>(store->getPixels() + size_t(y) * store->getRowBytes())[x];
        store->unlock(false);
        return p;
    }

    render::RasterContext raster;
    RasterContextPainter realPainter;
};

void expectNear(uint32_t pixel, int r, int g, int b, const char* where)
{
    const int pr = int((pixel >> 16) & 0xff), pg = int((pixel >> 8) & 0xff), pb = int(pixel & 0xff);
    EXPECT_LE(std::abs(pr - r), 2) << where << " red " << pr;
    EXPECT_LE(std::abs(pg - g), 2) << where << " green " << pg;
    EXPECT_LE(std::abs(pb - b), 2) << where << " blue " << pb;
}

TEST(RasterContextPainter, ShapesAndBlendGroupsReachThePixels)
{
    // A red square; a multiply group of two squares to its right; another
    // multiply group below; the bottom right only background.
    PaintedScene t;
    t.filled(nullptr, 1, square(100), kRed, 0, 0);
    SObject* m = t.group(2, render::kBlendMultiply, 100, 0);
    SObject* b = t.filled(m, 1, { 0, 50 * kTwipsPerPixel, 0, 100 * kTwipsPerPixel }, kPaleGreen, 0, 0);
    SObject* c = t.filled(m, 2, { 0, 50 * kTwipsPerPixel, 0, 100 * kTwipsPerPixel }, kPaleGreen, 50, 0);
    SObject* n = t.group(3, render::kBlendMultiply, 0, 100);
    SObject* b2 = t.filled(n, 1, square(100), kPaleGreen, 0, 0);
    t.list->invalidateAll();
    t.list->render();

    expectNear(t.pixelAt(50, 50), 255, 0, 0, "normal shape");
    // Multiply: 200 * 128 / 255, 100 * 255 / 255, 50 * 128 / 255.
    for (auto [x, y, where] : { std::tuple { 125, 50, "first group, first shape" }, { 175, 50, "first group, second shape" },
             { 50, 150, "second group" } })
        expectNear(t.pixelAt(x, y), 100, 100, 25, where);
    expectNear(t.pixelAt(250, 150), 200, 100, 50, "background");

    // The colours keep the stacks they were painted under: one level of
    // the group's mode, numbered per group.
    const render::FilterList* inB = t.drawer.colourOf(b)->layerStack;
    const render::FilterList* inC = t.drawer.colourOf(c)->layerStack;
    const render::FilterList* inB2 = t.drawer.colourOf(b2)->layerStack;
    ASSERT_TRUE(inB && inC && inB2);
    for (const render::FilterList* s : { inB, inC, inB2 }) {
        ASSERT_GE(s->count, 1);
        EXPECT_EQ(s->modes[0], render::kBlendMultiply);
    }
    EXPECT_EQ(inB->layerIds[0], inC->layerIds[0]) << "one group";
    EXPECT_NE(inB->layerIds[0], inB2->layerIds[0]) << "sibling groups";
    EXPECT_EQ(t.realPainter.layers().count, 0) << "emptied at detach";
}

TEST(RasterContextPainter, TheLayerStackFollowsTheWalkInAndOutOfNestedGroups)
{
    // outer (screen) > inner (multiply) > shape x; then shape y in outer
    // alone; then shape z outside both.
    PaintedScene t;
    SObject* outer = t.group(1, render::kBlendScreen, 0, 0);
    SObject* inner = t.sprite(outer, 1, "inner");
    inner->setBlendMode(render::kBlendMultiply);
    SObject* x = t.filled(inner, 1, square(20), kPaleGreen, 0, 0);
    SObject* y = t.filled(outer, 2, square(20), kPaleGreen, 40, 0);
    SObject* z = t.filled(nullptr, 2, square(20), kRed, 80, 0);
    t.list->invalidateAll();
    t.list->render();

    const render::FilterList* inX = t.drawer.colourOf(x)->layerStack;
    const render::FilterList* inY = t.drawer.colourOf(y)->layerStack;
    ASSERT_TRUE(inX && inY);
    // x: outer, inner, x's own level; y: outer and its own level.
    ASSERT_GE(inX->count, 3);
    ASSERT_GE(inY->count, 2);
    EXPECT_EQ(inX->modes[0], render::kBlendScreen);
    EXPECT_EQ(inX->modes[1], render::kBlendMultiply);
    EXPECT_EQ(inY->modes[0], render::kBlendScreen);
    EXPECT_NE(inY->modes[1], render::kBlendMultiply) << "the inner group was left";
    EXPECT_EQ(inX->layerIds[0], inY->layerIds[0]) << "both in the outer group";
    EXPECT_EQ(t.drawer.colourOf(z)->layerStack, nullptr) << "outside every group";
}

// A field of device text that draws nothing itself: drawing it paints what
// the raster holds first.
class BlankField final : public RichEditView {
public:
    uint32_t flags() const override { return 0; }
    render::SRECT bounds() override { return { 0, 1600, 0, 400 }; }
    int32_t textLength() const override { return 4; }
    std::u16string getTextRange(int32_t, int32_t, const char16_t*) override { return u"text"; }
    void setDrawColorTransform(const render::ColorTransform&) override { }
    void drawToCanvas(TextCanvas&, const BlendStack*, const render::SRECT*) override { ++draws; }
    void addGlyphOutlines(const TransformState&, SObject&, render::RColor*) override { }
    void buildEdges(const NodeDrawRequest&, NodeEdges&) override { }
    bool setBoundsSize(bool, int32_t) override { return false; }
    int draws = 0;
};

class BlankFields final : public TextFields {
public:
    RichEditView* richEditOf(const SObject& node) override { return node.characterType() == kCharEditText ? &field : nullptr; }
    BlankField field;
};

// Translucent squares whose edges share pixels, with a field of device
// text between them in depth and far from them on the stage: the field
// paints what lies below it before its text, so the square above it is
// composited over the painted pixels. A repaint of the squares alone (the
// field outside it) makes the same paints and the same bytes.
TEST(RasterContextPainter, ARepaintOfPartOfTheStageDrawsWhatARepaintOfAllOfItDraws)
{
    // The fields outlive the player that points at them, even when an
    // assertion below ends the test early.
    BlankFields fields;
    PaintedScene t;
    t.player->displayTree().textFields = &fields;
    // Edges at quarter pixels (5 twips): the squares' sides meet inside pixels.
    t.filled(nullptr, 1, { 0, 1010, 0, 1010 }, 0x90e04020, 0, 0);
    SObject* field = t.node(nullptr, kCharEditText, 2, { 0, 1600, 0, 400 }, "field", 200 * kTwipsPerPixel, 150 * kTwipsPerPixel);
    ASSERT_NE(field, nullptr);
    t.filled(nullptr, 3, { 0, 1005, 0, 1015 }, 0x7030a0f0, 45, 20);
    t.filled(nullptr, 4, { 0, 605, 0, 395 }, 0xc0f0f040, 20, 45);
    auto pixels = [&] {
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < 110; ++y)
            for (int32_t x = 0; x < 110; ++x)
                out.push_back(t.pixelAt(x, y));
        return out;
    };
    t.list->invalidateAll();
    t.list->render();
    ASSERT_GT(fields.field.draws, 0) << "the field is drawn in a whole repaint";
    const std::vector<uint32_t> whole = pixels();
    // Repaints of the squares' corner of the stage, in sub-samples (the
    // factor is 4), none reaching the field.
    for (render::SRECT part : { render::SRECT { 0, 440, 0, 440 }, render::SRECT { 100, 300, 120, 260 }, render::SRECT { 200, 204, 0, 440 } }) {
        const int drawsBefore = fields.field.draws;
        t.list->invalidateRect(part);
        t.list->render();
        EXPECT_EQ(fields.field.draws, drawsBefore) << "the field lies outside the repaint";
        const std::vector<uint32_t> repainted = pixels();
        int differ = 0;
        for (size_t i = 0; i < whole.size(); ++i)
            differ += whole[i] != repainted[i];
        EXPECT_EQ(differ, 0) << "pixels differ after a repaint of sub-samples " << part.xmin << ".." << part.xmax << " x " << part.ymin << ".."
                             << part.ymax;
    }
    t.player->displayTree().textFields = nullptr;
}

} // namespace
