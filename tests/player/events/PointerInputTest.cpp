// Pointer input into script listeners: a display list of rectangle shapes
// under sprites whose display objects are script dispatchers, hit-tested by
// the list and driven through PointerInput on a manual clock. The logs are
// the events the listeners receive, with their targets.

#include "base/SpinLock.h"
#include "player/core/platform/TestPlayer.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/list/DisplayList.h"
#include "player/display/surface/RenderSurface.h"
#include "player/events/event/InputEventObjects.h"
#include "player/events/pointer/PointerInput.h"
#include "tests/player/core/GlobalsFixture.h"
#include "tests/player/display/DisplayTreeTestSupport.h"
#include "tests/player/display/RenderTestSupport.h"
#include "tests/player/events/EventTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using namespace qorex;

constexpr int32_t kPx = kTwipsPerPixel;

SRECT pixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1) { return { x0 * kPx, x1 * kPx, y0 * kPx, y1 * kPx }; }

struct TestHost final : PointerInput::Host {
    int64_t nowMs() const override { return now; }
    int32_t contentVersion() const override { return version; }
    bool closing() const override { return false; }
    int64_t now = 1000;
    int32_t version = 32;
};

class PointerInputTest : public EventFixture {
protected:
    PointerInputTest()
        : movie(32, true)
    {
        globals = std::make_unique<CTGlobals>(sandbox.options(false, false));
        globals->startup();
        globals->setPlayerFactory(&makePlayer);
        globals->initialize();
        player = globals->createPlayer(nullptr, nullptr);
        hooks = std::make_unique<RecordingHooks>(&h.gc);
        player->displayTree().scriptHooks = hooks.get();
        player->displayTree().drawer = &drawer;
        list = std::make_unique<DisplayList>(player, &h.gc);
        player->displayTree().rootList = list.get();
        list->setAntialiasFactor(4);
        MATRIX::setScaleFloat(4.0f / kPx, 4.0f / kPx, list->stageMatrix());
        list->setRenderTarget(&context);
        list->root()->setTimeline(&movie, false);
        stage = newDispatcher();
        stage->attach(list->root());
        stage->stage = true;
        stage->m_list = list.get();
        input = std::make_unique<PointerInput>(&h.gc, host);
        for (const char* type : { "mouseDown", "mouseUp", "click", "doubleClick", "releaseOutside", "mouseOver", "mouseOut",
                 "rollOver", "rollOut", "touchBegin", "touchMove", "touchEnd", "touchTap", "touchOver", "touchOut",
                 "touchRollOver", "touchRollOut", "gestureZoom" })
            types.push_back(type);
    }
    ~PointerInputTest() override
    {
        input.reset();
        for (TestDispatcherObject* o : objects)
            o->m_list = nullptr;
        stage->m_list = nullptr;
        player->displayTree() = DisplayTreeState();
        list->setRenderTarget(nullptr);
        list.reset();
        hooks.reset();
        delete player;
        globals->shutdown();
        globals->terminate();
    }

    // A sprite named 'name' under 'parent' (the stage by default) holding a
    // shape over 'area' (pixels; empty: none), its display object logging
    // every pointer event it receives at its target.
    SObject* sprite(const char* name, const SRECT& area, SObject* parent = nullptr, int32_t depth = 1)
    {
        SObject* node = SObject::create(&h.gc, player);
        keep(node);
        node->setName(name);
        node->setCharacter(newCharacter(kCharSprite, SRECT::empty()), false);
        timelines.push_back(std::make_unique<TestTimeline>(32, true));
        node->setTimeline(timelines.back().get(), false);
        node->setFlags(SObject::kVisible);
        (parent ? parent : list->root())->insertChild(node, depth);
        if (!area.isEmpty()) {
            SObject* shape = keep(SObject::create(&h.gc, player));
            shape->setCharacter(newCharacter(kCharShape, area), false);
            shape->setTimeline(timelines.back().get(), false);
            shape->setFlags(SObject::kVisible);
            node->insertChild(shape, 1);
        }
        hooks->attach(node);
        TestDispatcherObject* object = newDispatcher();
        object->attach(node);
        object->m_list = list.get();
        objects.push_back(object);
        // Entries of other phases (an ancestor hearing a bubbling event) stay unnamed.
        for (const char* type : types)
            add(object, type, logger(name, [this, name](EventObject* e) {
                    if (e->get_eventPhase() == 2)
                        log.back() = utf8(e->get_type()) + "(" + name + ")";
                }));
        return node;
    }
    SCharacter* newCharacter(int32_t kind, const SRECT& bounds)
    {
        characters.push_back(std::make_unique<SCharacter>(&movie, uint16_t(characters.size() + 1), kind, 0));
        characters.back()->bounds = bounds;
        return characters.back().get();
    }

    bool mouseAt(int32_t code, double x, double y, int32_t clickCount = 0)
    {
        list->clearHitTestCache();
        return input->handleMouseEvent(list.get(), code, int32_t(x * kPx), int32_t(y * kPx), clickCount, nullptr);
    }
    bool touchAt(uint32_t phases, double x, double y, int32_t id = 1)
    {
        TouchEventData sample;
        sample.id = id;
        sample.primaryPoint = true;
        sample.x = float(x * kPx);
        sample.y = float(y * kPx);
        sample.stage = phases;
        list->clearHitTestCache();
        return input->handleTouchEvent(list.get(), sample, nullptr);
    }
    // The events received at their targets, in order.
    std::string events()
    {
        std::string out;
        for (const std::string& entry : log) {
            if (entry.find('(') == std::string::npos)
                continue;
            out += (out.empty() ? "" : " ") + entry;
        }
        log.clear();
        return out;
    }
    void click(double x, double y)
    {
        mouseAt(mouse::kLeftDown, x, y, -1);
        mouseAt(mouse::kLeftUp, x, y, -1);
    }

    static CorePlayer* makePlayer(CTGlobals& g, KKgc::GC* gc, CorePlayer* parent, bool owns)
    {
        return new TestPlayer(g, gc, parent, owns);
    }

    GlobalsSandbox sandbox;
    std::unique_ptr<CTGlobals> globals;
    CorePlayer* player = nullptr;
    TestTimeline movie;
    std::vector<std::unique_ptr<TestTimeline>> timelines;
    std::vector<std::unique_ptr<SCharacter>> characters;
    std::unique_ptr<RecordingHooks> hooks;
    RectangleDrawer drawer;
    base::SpinLock storeLock;
    SoftwareDisplayContext context { nullptr, storeLock, 300, 200 };
    std::unique_ptr<DisplayList> list;
    TestDispatcherObject* stage = nullptr;
    std::vector<TestDispatcherObject*> objects;
    std::vector<const char*> types;
    TestHost host;
    std::unique_ptr<PointerInput> input;
};

TEST_F(PointerInputTest, TwoClicksMakeADoubleClickOnlyQuicklyAndWithoutAMoveBetween)
{
    SObject* s = sprite("S", pixels(0, 0, 50, 50));
    hooks->peerOf(s)->doubleClickEnabled = true;
    struct Case {
        const char* name;
        int64_t gap;
        bool moveBetween;
        bool enabled;
        const char* second;
    };
    for (const Case& c : { Case { "400 ms apart", 400, false, true, "mouseDown(S) mouseUp(S) doubleClick(S)" },
             Case { "600 ms apart", 600, false, true, "mouseDown(S) mouseUp(S) click(S)" },
             Case { "a move between", 400, true, true, "mouseDown(S) mouseUp(S) click(S)" },
             Case { "double clicks not enabled", 400, false, false, "mouseDown(S) mouseUp(S) click(S)" } }) {
        hooks->peerOf(s)->doubleClickEnabled = c.enabled;
        host.now += 10000;
        click(10, 10);
        EXPECT_EQ(events(), "mouseDown(S) mouseUp(S) click(S)") << c.name;
        host.now += c.gap;
        if (c.moveBetween) {
            mouseAt(mouse::kMove, 11, 10);
            log.clear();
        }
        click(10, 10);
        EXPECT_EQ(events(), c.second) << c.name;
    }
}

TEST_F(PointerInputTest, ReleasingOverAnotherNodeSendsReleaseOutsideAndNoClick)
{
    sprite("A", pixels(0, 0, 50, 50), nullptr, 1);
    sprite("B", pixels(100, 0, 150, 50), nullptr, 2);
    mouseAt(mouse::kLeftDown, 10, 10, 1);
    mouseAt(mouse::kLeftUp, 110, 10, 1);
    EXPECT_EQ(events(), "mouseDown(A) mouseUp(B) releaseOutside(A)");
    host.version = 15;
    mouseAt(mouse::kLeftDown, 10, 10, 1);
    mouseAt(mouse::kLeftUp, 110, 10, 1);
    EXPECT_EQ(events(), "mouseDown(A) mouseUp(B)") << "not before version 16";
}

TEST_F(PointerInputTest, RollOverPathsBetweenSiblingsAndOffTheContent)
{
    SObject* c = sprite("C", SRECT::empty());
    sprite("A", pixels(0, 0, 50, 50), c, 1);
    sprite("B", pixels(100, 0, 150, 50), c, 2);
    mouseAt(mouse::kMove, 10, 10);
    EXPECT_EQ(events(), "rollOver(A) rollOver(C) mouseOver(A)");
    mouseAt(mouse::kMove, 110, 10);
    EXPECT_EQ(events(), "mouseOut(A) rollOut(A) rollOver(B) mouseOver(B)");
    mouseAt(mouse::kMove, 250, 150);
    EXPECT_EQ(events(), "mouseOut(B) rollOut(B) rollOut(C)") << "the whole path but the stage";
    // Before version 10 the new path is rolled over from the outside in.
    host.version = 9;
    mouseAt(mouse::kMove, 10, 10);
    mouseAt(mouse::kMove, 110, 10);
    log.clear();
    mouseAt(mouse::kMove, 250, 150);
    EXPECT_EQ(events(), "mouseOut(B) rollOut(C) rollOut(B)");
}

TEST_F(PointerInputTest, TouchPhases)
{
    sprite("A", pixels(0, 0, 50, 50), nullptr, 1);
    sprite("B", pixels(100, 0, 150, 50), nullptr, 2);
    touchAt(TouchEventData::kBegin | TouchEventData::kMove, 10, 10);
    EXPECT_EQ(events(), "touchBegin(A)") << "a begin and a move together send no touchMove";
    touchAt(TouchEventData::kEnd, 10, 10);
    EXPECT_EQ(events(), "touchEnd(A) touchTap(A) touchOut(A) touchRollOut(A)");
    EXPECT_FALSE(input->touchPointLive(1));

    touchAt(TouchEventData::kBegin, 10, 10, 2);
    touchAt(TouchEventData::kMove, 110, 10, 2);
    touchAt(TouchEventData::kEnd, 110, 10, 2);
    // The point's node follows it, so the end over B taps B.
    EXPECT_EQ(events(), "touchBegin(A) touchMove(B) touchOut(A) touchRollOut(A) touchRollOver(B) touchOver(B) touchEnd(B) "
                        "touchTap(B) touchOut(B) touchRollOut(B)");

    EXPECT_TRUE(touchAt(TouchEventData::kMove, 10, 10, 7)) << "a move without a begin ends quietly";
    EXPECT_EQ(events(), "");
}

TEST_F(PointerInputTest, AGestureKeepsItsFirstTarget)
{
    sprite("A", pixels(0, 0, 50, 50), nullptr, 1);
    sprite("B", pixels(100, 0, 150, 50), nullptr, 2);
    GestureData g;
    g.type = "gestureZoom";
    g.x = 10 * kPx;
    g.y = 10 * kPx;
    EXPECT_TRUE(input->handleGestureEvent(list.get(), g, nullptr));
    g.phase = 1;
    g.x = 110 * kPx;
    input->handleGestureEvent(list.get(), g, nullptr);
    g.phase = 0;
    list->clearHitTestCache();
    input->handleGestureEvent(list.get(), g, nullptr);
    EXPECT_EQ(events(), "gestureZoom(A) gestureZoom(A) gestureZoom(B)");
}

TEST_F(PointerInputTest, ADragWithBoundsStaysInsideThem)
{
    SObject* s = sprite("S", pixels(0, 0, 10, 10));
    SObject* under = sprite("under", pixels(0, 0, 300, 200), nullptr, 0);
    mouseAt(mouse::kMove, 5, 5);
    input->startDrag(s, false, true, 100, 100, 0, 0);
    struct Step {
        double x, y;
        int32_t tx, ty;
    };
    // The bounds are given in either order; a drag past them is held at their edge.
    for (const Step& step : { Step { 55, 25, 1000, 400 }, Step { 255, 185, 2000, 2000 }, Step { 205, 105, 2000, 2000 },
             Step { -100, -100, 0, 0 }, Step { 60, 60, 1100, 1100 }, Step { 160, 160, 2000, 2000 } }) {
        mouseAt(mouse::kMove, step.x, step.y);
        EXPECT_EQ(s->matrix().tx, step.tx) << step.x << "," << step.y;
        EXPECT_EQ(s->matrix().ty, step.ty) << step.x << "," << step.y;
        EXPECT_GE(s->matrix().tx, 0);
        EXPECT_LE(s->matrix().tx, 2000);
    }
    input->stopDrag();
    ASSERT_TRUE(input->dropTarget());
    EXPECT_TRUE(input->dropTarget()->isDescendantOf(under)) << "the dragged node is not its own drop target";
    EXPECT_EQ(input->draggedNode(), nullptr);
}

} // namespace
} // namespace coreplayer::test
