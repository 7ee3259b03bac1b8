// Pointer input into script listeners: a display list of rectangle shapes
// under sprites whose display objects are script dispatchers, hit-tested by
// the list and driven through PointerInput on a manual clock. The logs are
// the events the listeners receive, with their targets.

#include "tests/player/events/PointerLogFixture.h"

#include "player/display/surface/RenderSurface.h"
#include "player/display/surface/Surface3D.h"
#include "render/raster/matrix3d/Matrix3DMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace coreplayer::test {
namespace {

using PointerInputTest = PointerLogFixture;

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

// A mouse event's local point is the pointer mapped into the target in
// floats: fractions of a twip survive scaling and rotation.
TEST_F(PointerInputTest, LocalCoordinatesKeepTheirFractions)
{
    SObject* s = sprite("S", pixels(0, 0, 50, 50));
    TestDispatcherObject* object = objects.back();
    double localX = 0, localY = 0;
    add(object, "mouseDown", handleOf(newRecorder([&](EventObject* e) {
        localX = h.core.atomToNumber(get(e, "localX"));
        localY = h.core.atomToNumber(get(e, "localY"));
    })));
    const double r = 30 * M_PI / 180;
    const struct {
        double a, b, c, d;
        int32_t tx, ty;
        double x, y;
    } cases[] = {
        {3, 0, 0, 7, 0, 0, 10, 10},
        {2.5 * std::cos(r), 2.5 * std::sin(r), -2.5 * std::sin(r), 2.5 * std::cos(r), 400, 200, 30, 40},
    };
    for (const auto& c : cases) {
        render::MATRIX m;
        render::MATRIX::setIdentity(m, true);
        render::MATRIX::set(m, c.a, c.b, c.c, c.d, c.tx, c.ty);
        s->setMatrix(m);
        list->calcRender();
        click(c.x, c.y);
        EXPECT_EQ(events(), "mouseDown(S) mouseUp(S) click(S)") << c.a;
        // The inverse in doubles, in pixels.
        const double det = c.a * c.d - c.b * c.c, px = c.x * kPx - c.tx, py = c.y * kPx - c.ty;
        EXPECT_NEAR(localX, (c.d * px - c.c * py) / det / kPx, 1e-4) << c.a;
        EXPECT_NEAR(localY, (c.a * py - c.b * px) / det / kPx, 1e-4) << c.a;
    }
}

// The platform's own double click (code 10) follows doubleClickEnabled as
// the player's counted ones do.
TEST_F(PointerInputTest, APlatformDoubleClickReachesOnlyAnObjectWithDoubleClicksEnabled)
{
    SObject* s = sprite("S", pixels(0, 0, 50, 50));
    for (bool enabled : { false, true }) {
        hooks->peerOf(s)->doubleClickEnabled = enabled;
        EXPECT_EQ(mouseAt(mouse::kDoubleClick, 10, 10, 2), enabled);
        EXPECT_EQ(events(), enabled ? "doubleClick(S)" : "") << enabled;
    }
}

// Over nothing the event node is the list's root: a press and release
// there click the stage, with either button.
TEST_F(PointerInputTest, PressAndReleaseOverNothingClickTheStage)
{
    sprite("A", pixels(0, 0, 50, 50));
    logEvents(stage, "stage");
    struct Case {
        int32_t down, up;
        double x;
        const char* expected;
    };
    for (const Case& c : { Case { mouse::kLeftDown, mouse::kLeftUp, 200, "mouseDown(stage) mouseUp(stage) click(stage)" },
             Case { mouse::kRightDown, mouse::kRightUp, 200, "rightMouseDown(stage) rightMouseUp(stage) rightClick(stage)" },
             Case { mouse::kLeftDown, mouse::kLeftUp, 10, "mouseDown(A) mouseUp(A) click(A)" } }) {
        mouseAt(c.down, c.x, 10, 1);
        mouseAt(c.up, c.x, 10, 1);
        EXPECT_EQ(events(), c.expected) << c.x;
    }
    // Pressed on A, released over nothing: the stage hears the release only.
    mouseAt(mouse::kLeftDown, 10, 10, 1);
    mouseAt(mouse::kLeftUp, 200, 10, 1);
    EXPECT_EQ(events(), "mouseDown(A) mouseUp(stage) releaseOutside(A)");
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
    SObject* c = sprite("C", render::SRECT::empty());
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

// The pointer is over B when script takes B out of C: the next move rolls out of the
// path B had, so C (still under the pointer's new target A, or left for
// nothing) is rolled over or out exactly once.
TEST_F(PointerInputTest, ARemovedRolloverTargetKeepsItsPathForTheNextMove)
{
    struct Case {
        int32_t x, y;
        const char* events;
    };
    for (Case c : {Case {10, 10, "mouseOut(B) rollOut(B) rollOver(A) mouseOver(A)"},
                   Case {250, 150, "mouseOut(B) rollOut(B) rollOut(C)"}}) {
        SObject* container = sprite("C", render::SRECT::empty());
        sprite("A", pixels(0, 0, 50, 50), container, 1);
        SObject* b = sprite("B", pixels(100, 0, 150, 50), container, 2);
        mouseAt(mouse::kMove, 110, 10);
        ASSERT_EQ(DisplayList::removeChildNode(player, b, false), TreeEdit::kDone);
        log.clear();
        mouseAt(mouse::kMove, c.x, c.y);
        EXPECT_EQ(events(), c.events) << c.x << "," << c.y;
        // Off the content again before the next case.
        DisplayList::removeObject(player, list->root(), container->depth());
        mouseAt(mouse::kMove, 250, 150);
        log.clear();
    }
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

// A node turned 60 degrees about y moves on its own plane: the point the
// drag grabbed stays under the pointer, and moving across the screen moves
// the node in depth too. The centre-locked drag puts the node's origin there.
TEST_F(PointerInputTest, ADragOfANodeDrawnIn3DFollowsThePointerOnItsPlane)
{
    for (bool lockCenter : {false, true}) {
        SCOPED_TRACE(lockCenter);
        SObject* s = sprite(lockCenter ? "L" : "S", pixels(0, 0, 100, 100), nullptr, lockCenter ? 2 : 1);
        s->matrix().tx = 60 * kPx;
        s->matrix().ty = 40 * kPx;
        s->make3DContainer();
        render::Matrix44& m = s->aux().cacheSurface->surface3D()->matrix;
        render::Matrix3DMath::prependAxisRotation(m, 1, float(M_PI / 3));
        // The fixture's root is no stage root: the node takes the list's projection itself.
        s->setPerspectiveProjection(&list->defaultProjection());
        ASSERT_TRUE(s->is3D());
        list->calcRender();
        mouseAt(mouse::kMove, 80, 60);
        const render::SPOINT grabbed = s->globalToLocal(TwipsPoint(80 * kPx, 60 * kPx)).p;
        input->startDrag(s, lockCenter, false, 0, 0, 0, 0);
        const float zBefore = m[14];
        mouseAt(mouse::kMove, 130, 90);
        const render::SPOINT watched = lockCenter ? render::SPOINT {0, 0} : grabbed;
        const render::SPOINT at = s->localToGlobal(TwipsPoint(watched)).p;
        EXPECT_NEAR(at.x, 130 * kPx, 2);
        EXPECT_NEAR(at.y, 90 * kPx, 2);
        EXPECT_NE(m[14], zBefore) << "a move across the turned plane goes in depth";
        EXPECT_EQ(s->matrix().tx, 0) << "the 2-D matrix of a 3D node stays the identity";
        input->stopDrag();
    }
}

} // namespace
} // namespace coreplayer::test
