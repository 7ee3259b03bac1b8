// The list's hit test over rectangle shapes: the stage surface edge, depth
// order, the interactivity of TV3 peers, masks and clip layers, buttons of
// both kinds, the near search and the choice between a hit and a near
// candidate, and the cache.

#include "player/display/character/ButtonRecords.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/NearHit.h"
#include "player/display/list/PointerInputGate.h"
#include "player/display/list/StageViewPort.h"
#include "player/display/surface/RenderSurface.h"
#include "tests/player/display/RenderFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

constexpr int32_t kPx = kTwipsPerPixel;

render::SRECT pixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return { x0 * kPx, x1 * kPx, y0 * kPx, y1 * kPx }; }

struct HitScene : RenderFixture {
    explicit HitScene(int32_t version = 10, bool tv3 = true) : RenderFixture(version, tv3)
    {
        player->rootMovie().version = version;
    }
    // A sprite with a peer holding one shape over 'area' (pixels).
    SObject* clip(SObject* parent, int32_t depth, const render::SRECT& area, const char* name)
    {
        SObject* s = sprite(parent, depth, name);
        hooks->attach(s);
        shape(s, 1, area, (std::string(name) + ".shape").c_str());
        return s;
    }
    TestPeer& peer(SObject* node) { return hooks->attach(node); }
    // The hit at a point in pixels (fractions allowed).
    std::string at(double x, double y)
    {
        list->calcRender();
        SObject* hit = list->hitTest({ int32_t(x * kPx), int32_t(y * kPx) });
        return hit ? hit->name() : "-";
    }
};

TEST(HitTest, PointsOutsideTheStageSurfaceGiveNullWithoutAWalk)
{
    HitScene t;
    t.clip(nullptr, 1, pixels(0, 0, 300, 200), "all");
    const render::SRECT bounds = t.list->surface().bounds();
    ASSERT_EQ(bounds, (render::SRECT { 0, 300 * 4, 0, 200 * 4 }));
    t.list->calcRender();
    struct Case {
        render::SPOINT twips;
        bool walks;
    };
    // One sub-sample is 5 twips at factor 4.
    for (const Case& c : { Case { { -5, 100 }, false }, Case { { 100, -5 }, false }, Case { { 6005, 100 }, false },
             Case { { 100, 4005 }, false }, Case { { 0, 0 }, true }, Case { { 6000, 4000 }, true } }) {
        t.drawer.draws.clear();
        t.list->clearHitTestCache();
        t.list->hitTest(c.twips);
        EXPECT_EQ(!t.drawer.draws.empty(), c.walks) << c.twips.x << "," << c.twips.y;
    }
    EXPECT_EQ(t.at(10, 10), "all");
}

// One container C with children A and B overlapping at (15, 15); B above A.
TEST(HitTest, DepthAndTheInteractivityOfPeers)
{
    struct Case {
        const char* name;
        std::function<void(HitScene&, SObject* c, SObject* a, SObject* b, SObject* area)> set;
        double x, y;
        const char* expected;
    };
    const Case cases[] = {
        { "the higher depth wins", nullptr, 15, 15, "B" },
        { "only A under the point", nullptr, 5, 5, "A" },
        { "B not mouseEnabled", [](HitScene& t, SObject*, SObject*, SObject* b, SObject*) { t.peer(b).mouseEnabled = false; }, 15, 15, "A" },
        { "C without mouseChildren takes its children's hits",
          [](HitScene& t, SObject* c, SObject*, SObject*, SObject*) { t.peer(c).mouseChildren = false; }, 15, 15, "C" },
        { "C neither: nothing, not even the stage",
          [](HitScene& t, SObject* c, SObject*, SObject*, SObject*) {
              t.peer(c).mouseChildren = false;
              t.peer(c).mouseEnabled = false;
          },
          15, 15, "-" },
        { "a hit area replaces C's own shapes",
          [](HitScene& t, SObject* c, SObject*, SObject*, SObject* area) {
              t.peer(c).mouseChildren = false;
              t.peer(c).hitArea = area;
          },
          15, 15, "-" },
        { "an invisible hit area still counts",
          [](HitScene& t, SObject* c, SObject*, SObject*, SObject* area) {
              t.peer(c).mouseChildren = false;
              t.peer(c).hitArea = area;
          },
          105, 105, "C" },
    };
    for (const Case& c : cases) {
        HitScene t;
        SObject* container = t.sprite(nullptr, 1, "C");
        t.peer(container);
        SObject* a = t.clip(container, 1, pixels(0, 0, 20, 20), "A");
        SObject* b = t.clip(container, 2, pixels(10, 10, 30, 30), "B");
        SObject* area = t.clip(nullptr, 2, pixels(100, 100, 110, 110), "area");
        area->clearFlags(SObject::kVisible);
        if (c.set)
            c.set(t, container, a, b, area);
        EXPECT_EQ(t.at(c.x, c.y), c.expected) << c.name;
    }
}

// A clip layer at depth 1 masking depths 2 and 3 (left half); masked
// sprites over the whole width, one above the range on the right; a second
// clip layer directly after the first range acting as a button.
TEST(HitTest, MasksAndClipLayers)
{
    struct Case {
        const char* name;
        bool scriptMask;
        double x, y;
        const char* expected;
    };
    const Case cases[] = {
        { "inside the clip the top masked sprite wins", false, 20, 20, "m3" },
        { "outside the clip the masked sprites are hidden", false, 120, 20, "-" },
        { "a sprite above the masked range is searched", false, 220, 20, "after" },
        { "a clip layer acting as a button is found by the second pass", false, 20, 150, "button" },
        { "the clip layer's own shape is not a hit", false, 20, 100, "-" },
        { "a script mask lets the masked sprite through inside", true, 20, 20, "masked" },
        { "and hides it outside", true, 120, 20, "-" },
    };
    for (const Case& c : cases) {
        HitScene t;
        if (c.scriptMask) {
            SObject* mask = t.shape(nullptr, 1, pixels(0, 0, 100, 200), "mask");
            SObject* masked = t.clip(nullptr, 2, pixels(0, 0, 300, 100), "masked");
            masked->setMaskPartner(mask);
            mask->setMaskPartner(masked);
            mask->setFlags(SObject::kIsMask);
        } else {
            SObject* clip = t.shape(nullptr, 1, pixels(0, 0, 100, 50), "clip");
            clip->setClipDepth(3);
            t.clip(nullptr, 2, pixels(0, 0, 300, 50), "m2");
            t.clip(nullptr, 3, pixels(0, 0, 200, 50), "m3");
            SObject* button = t.clip(nullptr, 4, pixels(0, 140, 50, 160), "button");
            button->setClipDepth(5);
            t.peer(button).buttonModeSprite = true;
            t.shape(nullptr, 5, pixels(0, 90, 50, 110), "below the button");
            t.clip(nullptr, 6, pixels(200, 0, 300, 50), "after");
        }
        EXPECT_EQ(t.at(c.x, c.y), c.expected) << c.name;
    }
}

// A first-format button definition whose hit-test record places
// character 'id' at relative depth 1 with a translation.
std::vector<uint8_t> hitRecordButton(uint16_t id, uint8_t states)
{
    // flags, id, layer, MATRIX (no scale, no rotate, a 0-bit translation), end.
    return { states, uint8_t(id), uint8_t(id >> 8), 1, 0, 0x00, 0x00 };
}

TEST(HitTest, LegacyButtonsAndClipsThatActAsButtons)
{
    struct Case {
        const char* name;
        uint8_t states;
        double x, y;
        const char* expected;
    };
    for (const Case& c : { Case { "inside the hit-test record", ButtonRecord::kHitTest, 5, 5, "button" },
             Case { "outside it", ButtonRecord::kHitTest, 50, 50, "-" },
             Case { "a record only shown up is not hit", ButtonRecord::kUp, 5, 5, "-" },
             Case { "a clip with button handlers is one unit", 0, 105, 105, "handlers" },
             Case { "a clip without handlers takes nothing", 0, 155, 155, "-" } }) {
        HitScene t(6, false);
        SCharacter* square = t.character(kCharShape);
        square->bounds = pixels(0, 0, 10, 10);
        std::vector<uint8_t> bytes = hitRecordButton(square->id, c.states);
        t.characters.push_back(std::make_unique<SCharacter>(&t.movie, uint16_t(100), kCharButton, 7));
        SCharacter* definition = t.characters.back().get();
        definition->data = bytes.data();
        definition->dataLength = int32_t(bytes.size());
        t.movie.dictionary.push_back(definition);
        t.place(t.root(), definition, 1, "button");
        SObject* handlers = t.sprite(nullptr, 2, "handlers");
        TreeFixture::timelineOf(handlers)->eventBits = 0x400;
        t.shape(handlers, 1, pixels(100, 100, 110, 110), "h.shape");
        SObject* plain = t.sprite(nullptr, 3, "plain");
        t.shape(plain, 1, pixels(150, 150, 160, 160), "p.shape");
        EXPECT_EQ(t.at(c.x, c.y), c.expected) << c.name;
    }
}

TEST(HitTest, ASimpleButtonIsHitThroughItsHitTestState)
{
    HitScene t;
    SObject* hitState = t.clip(nullptr, 5, pixels(200, 0, 220, 20), "hit state");
    hitState->clearFlags(SObject::kVisible);
    t.characters.push_back(std::make_unique<SCharacter>(&t.movie, uint16_t(100), kCharButton, 34));
    SObject* button = t.place(t.root(), t.characters.back().get(), 1, "button");
    TestPeer& peer = t.peer(button);
    peer.simpleButton = true;
    peer.states[3] = hitState;
    EXPECT_EQ(t.at(210, 10), "button");
    EXPECT_EQ(t.at(100, 100), "-");
    peer.mouseEnabled = false;
    t.list->clearHitTestCache();
    EXPECT_EQ(t.at(210, 10), "-");
}

TEST(HitTest, ATouchBesideASmallSpriteReachesItThroughTheNearSearch)
{
    struct Case {
        double x, y;
        const char* expected;
    };
    // The sprite's shape covers pixels 100..101; the search reaches two pixels.
    for (const Case& c : { Case { 101.5, 100.5, "small" }, Case { 102, 100.5, "small" }, Case { 99, 99, "small" },
             Case { 104, 100.5, "-" }, Case { 100.5, 104, "-" } }) {
        HitScene t;
        t.clip(nullptr, 1, pixels(100, 100, 101, 101), "small");
        EXPECT_EQ(t.at(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
}

// A large sprite R under the point and a small sprite C beside it inside
// R's bounds: C replaces R only when R's area is more than twice C's, the
// point lies less than 20 sub-samples from C, and (from version 17) C is
// drawn above R. The search reaches two pixels: 8 sub-samples at factor 4,
// never 20; 32 at factor 16, where 20 sub-samples are 1.25 pixels.
TEST(HitTest, ANearCandidateAgainstALargeHit)
{
    struct Case {
        const char* name;
        int32_t version;
        int32_t factor;
        render::SRECT large;
        int32_t candidateDepth;
        double x;
        const char* expected;
    };
    const render::SRECT big = pixels(0, 0, 200, 200);
    const Case cases[] = {
        { "more than twice the area", 10, 4, big, 2, 102.25, "C" },
        { "factor 4: a pixel is 4 sub-samples, under 20", 10, 4, big, 2, 103, "C" },
        { "factor 16: 18 sub-samples", 10, 16, big, 2, 103.1875, "C" },
        { "factor 16: 20 sub-samples keep the hit", 10, 16, big, 2, 103.25, "R" },
        { "not twice the area", 10, 4, { 2000, 2050, 2000, 2050 }, 2, 102.25, "R" },
        { "version 17: drawn above", 17, 4, big, 2, 102.25, "C" },
        { "version 17: drawn below", 17, 4, big, 0, 102.25, "R" },
    };
    for (const Case& c : cases) {
        HitScene t(c.version);
        if (c.factor != 4) {
            t.list->setAntialiasFactor(c.factor);
            render::MATRIX::setScaleFloat(float(c.factor) / kPx, float(c.factor) / kPx, t.list->stageMatrix());
            t.list->requestFullUpdate();
        }
        t.clip(nullptr, 1, c.large, "R");
        t.clip(nullptr, c.candidateDepth, pixels(100, 100, 102, 102), "C");
        EXPECT_EQ(t.at(c.x, 100), c.expected) << c.name;
    }
}

// R spans 2^20 × 4096 twips (its area is 2^32: a 32-bit product is 0) at
// factor 16; the candidate is one pixel square, and one of zero width.
TEST(HitTest, AreasOfFarOffNodesDoNotWrapAndZeroAreaCandidatesLose)
{
    for (bool zeroWidth : { false, true }) {
        HitScene t;
        t.list->setAntialiasFactor(16);
        render::MATRIX::setScaleFloat(16.0f / kPx, 16.0f / kPx, t.list->stageMatrix());
        t.list->requestFullUpdate();
        t.clip(nullptr, 1, { 0, 1 << 20, 0, 4096 }, "R");
        t.clip(nullptr, 2, { 2000, zeroWidth ? 2000 : 2020, 2000, 2020 }, "C");
        // One sub-sample (1.25 twips) right of C's top right corner.
        t.list->calcRender();
        SObject* hit = t.list->hitTest({ 2022, 2000 });
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->name(), zeroWidth ? "R" : "C");
    }
}

// A view that answers the client rectangle of the stage and may withhold
// pointer input.
class WithholdingPort final : public StageViewPort, public PointerInputGate {
public:
    void getClientRect(render::SRECT& out) override { out = { 0, 300, 0, 200 }; }
    void getUnscaledClientRect(render::SRECT& out) override { out = { 0, 300, 0, 200 }; }
    bool isFullScreen() override { return false; }
    bool isPointerInputWithheld() const override { return withheld; }
    bool withheld = false;
};

TEST(HitTest, NothingIsHitWhileTheViewWithholdsPointerInput)
{
    HitScene t;
    t.clip(nullptr, 1, pixels(0, 0, 20, 20), "A");
    EXPECT_EQ(t.at(5, 5), "A");   // a list without a view has no one to ask
    WithholdingPort port;
    t.list->setView(&port);
    EXPECT_EQ(t.at(5, 5), "A");
    port.withheld = true;
    t.drawer.draws.clear();
    EXPECT_EQ(t.at(5, 5), "-");
    EXPECT_TRUE(t.drawer.draws.empty()) << "no walk while withheld";
    port.withheld = false;
    EXPECT_EQ(t.at(5, 5), "A");
    t.list->setView(nullptr);
}

TEST(HitTest, TheCacheAnswersARepeatedPointUntilTheHitLeaves)
{
    HitScene t;
    SObject* a = t.clip(nullptr, 1, pixels(0, 0, 20, 20), "A");
    EXPECT_EQ(t.at(5, 5), "A");
    t.drawer.draws.clear();
    EXPECT_EQ(t.at(5, 5), "A");
    EXPECT_TRUE(t.drawer.draws.empty()) << "served from the cache";
    DisplayList::removeObject(t.player, t.root(), a->depth());
    EXPECT_EQ(t.at(5, 5), "-");
}

TEST(HitTest, ShapesAtAPointIgnoreInteractivity)
{
    HitScene t;
    SObject* c = t.clip(nullptr, 1, pixels(0, 0, 20, 20), "C");
    t.peer(c).mouseEnabled = false;
    t.shape(nullptr, 2, pixels(10, 10, 30, 30), "top");
    t.list->calcRender();
    SObject* under = t.list->hitTestShapesAt({ 5 * kPx, 5 * kPx });
    ASSERT_TRUE(under);
    EXPECT_EQ(under->name(), "C.shape");
    under = t.list->hitTestShapesAt({ 15 * kPx, 15 * kPx });
    ASSERT_TRUE(under);
    EXPECT_EQ(under->name(), "top");
    EXPECT_EQ(t.at(15, 15), "-") << "the interactive search finds nothing there";
}

} // namespace
