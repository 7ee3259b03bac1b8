// The View's mouse pipeline, filters, lock, panning, cursor, and the touch
// and gesture entries, over the headless client and a logging dispatch.

#include "tests/player/events/view/ViewWorld.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using Lines = std::vector<std::string>;

// One press gives two lines, "move 5 6 0" and "down 5 6 1". In the log the last number of a wheel
// line is the delta, here -3.
TEST(ViewMouse, APressIsAForcedMoveThenADownAndARepeatedPointIsIgnoredUnlessForced)
{
    ViewWorld w;
    w.inside([&] {
        EXPECT_TRUE(w.shell->press(5, 6));
        EXPECT_FALSE(w.view->mouseMove(5, 6, false, false));   // same point
        // The third argument forces the move although the point is unchanged; the fourth makes it
        // arrive as "synthetic" and not as "move".
        EXPECT_TRUE(w.view->mouseMove(5, 6, true, true));      // forced, synthetic
        EXPECT_TRUE(w.shell->move(7, 8));
        EXPECT_TRUE(w.shell->release(7, 8));
        EXPECT_TRUE(w.shell->doubleClick(7, 8));
        EXPECT_TRUE(w.shell->wheel(7, 8, -3));
    });
    EXPECT_EQ(w.dispatched(), (Lines {"move 5 6 0", "down 5 6 1", "synthetic 5 6 0", "move 7 8 0", "up 7 8 1", "double 7 8 2", "wheel 7 8 -3"}));
    // The release clears the button state in both places that keep it, the globals and the
    // player's input state.
    EXPECT_FALSE(w.player->globals().mouseButtonDown());
    EXPECT_FALSE(w.player->input().mouseIsDown);
}

// The globals hold a button state beyond the single view, so it can be set without this view
// having seen a press.
TEST(ViewMouse, ButtonDownStateFollowsPressAndReleaseAndAReleaseWithoutPressDispatchesNothing)
{
    ViewWorld w;
    w.inside([&] {
        w.player->globals().setMouseButtonDown(true);   // left over from another view
        // Nothing is dispatched and the result is false, but the stale flag in the globals is
        // still cleared.
        EXPECT_FALSE(w.shell->release(3, 3));
        EXPECT_FALSE(w.player->globals().mouseButtonDown());
        w.shell->press(3, 3);
        EXPECT_TRUE(w.player->input().mouseButtonDown);
        EXPECT_TRUE(w.player->input().mouseIsDown);
        EXPECT_TRUE(w.player->globals().mouseButtonDown());
        EXPECT_EQ(w.player->input().lastPressState, PlayerInputState::kPressed);
    });
    EXPECT_EQ(w.dispatched(), (Lines {"move 3 3 0", "down 3 3 1"}));
}

// A release, a double click, Enter going down and any key going up are
// user actions while their handlers run (what needs one, such as full
// screen or a file dialog, is allowed there); a press, a move and other
// keys going down are not, and the flag is off again after each event.
TEST(ViewInput, ReleasesDoubleClicksEnterAndKeyUpsAreUserActionsWhileTheyAreHandled)
{
    ViewWorld w;
    // With the security state at hand, the host notes for each handler whether a user action is
    // running, as the suffix " user".
    w.host.security = &w.player->security();
    w.inside([&] {
        w.shell->press(3, 3);
        w.shell->move(4, 4);
        w.shell->release(4, 4);
        w.shell->doubleClick(4, 4);
        w.view->keyDown(ZolvoKey('a', false));
        w.view->keyUp(ZolvoKey('a', false));
        w.view->keyDown(ZolvoKey(ZolvoKey::kEnter, true));
        w.view->keyUp(ZolvoKey(ZolvoKey::kEnter, true));
        EXPECT_FALSE(w.player->security().handlingUserAction());
    });
    // A press brings its move first, and both run without the flag. The double click has no
    // "Mouse." line before it, unlike the press, the moves and the release. For 'a' only the key
    // up carries the flag, while Enter has it both ways.
    EXPECT_EQ(w.host.userActions, (Lines {"Mouse.onMouseMove", "move", "Mouse.onMouseDown", "down", "Mouse.onMouseMove", "move",
                                          "Mouse.onMouseUp user", "up user", "double user", "Key.onKeyDown", "Key.onKeyUp user",
                                          "Key.onKeyDown user", "Key.onKeyUp user"}));
}

// The lock exists only in full screen, so the test enters it, presses under the lock, leaves and
// presses again.
TEST(ViewMouse, WithTheMouseLockedPressAndReleaseReportTheOrigin)
{
    ViewWorld w;
    w.inside([&] {
        w.view->setMouseLock(true);   // not in full screen: refused
        EXPECT_FALSE(w.view->isMouseLocked());
        w.client->setFullScreen(true, true);
        w.view->setMouseLock(true);
        EXPECT_TRUE(w.view->isMouseLocked());
        EXPECT_EQ(w.view->updateCursor(), View::kCursorHidden);
        // The move that comes with the press still reports 40 50. The down and the up report 0 0.
        w.shell->press(40, 50);
        w.shell->release(41, 51);
        w.client->setFullScreen(false, false);   // leaving full screen drops the lock
        EXPECT_FALSE(w.view->isMouseLocked());
        // With the lock gone the same press reports its real point again.
        w.shell->press(40, 50);
    });
    EXPECT_EQ(w.dispatched(), (Lines {"move 40 50 0", "down 0 0 1", "up 0 0 1", "move 40 50 0", "down 40 50 1"}));
    ASSERT_FALSE(w.player->cursorCodes.empty());
    // The first code comes from the update under the lock, the last from after it was dropped.
    EXPECT_EQ(w.player->cursorCodes.front(), View::kCursorHidden);
    EXPECT_EQ(w.player->cursorCodes.back(), View::kCursorArrow);
}

TEST(ViewMouse, RefusedInputDispatchesNothing)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*refuse)(TestPlayer&);
    };
    const Case cases[] = {
        {"closing", [](TestPlayer& p) { p.setClosing(true); }},
        {"modal", [](TestPlayer& p) { p.input().modal = true; }},
        {"mouse input off", [](TestPlayer& p) { p.input().mouseInputEnabled = false; }},
        {"content aborted", [](TestPlayer& p) { p.setContentAborted(); }},
    };
    for (const Case& c : cases) {
        ViewWorld w;
        // A touch without a listener is refused anyway. With one registered, the false result
        // below must come from the state under test.
        w.list->eventLists()->touchListeners = 1;
        c.refuse(*w.player);
        w.inside([&] {
            EXPECT_FALSE(w.shell->press(1, 1)) << c.name;
            EXPECT_FALSE(w.shell->move(2, 2)) << c.name;
            EXPECT_FALSE(w.shell->release(2, 2)) << c.name;
            TouchSample t;
            t.stage = TouchSample::kBegin;
            EXPECT_FALSE(w.view->touchEvent(t)) << c.name;
        });
        EXPECT_EQ(w.dispatched(), Lines {}) << c.name;
        w.player->setClosing(false);
    }
}

TEST(ViewMouse, FiltersSeeEventsInOrderAndTheFirstThatConsumesEndsThem)
{
    // Filters write to one shared log, so the order in which they are asked can be read from it.
    struct Filter final : View::EventListener {
        Filter(std::vector<std::string>& log, const char* name, bool consume) : log(log), name(name), consume(consume) { }
        bool onMouseDown(View&, int32_t x, int32_t) override { log.push_back(name + " down " + std::to_string(x)); return consume; }
        bool onMouseMove(View&, int32_t x, int32_t) override { log.push_back(name + " move " + std::to_string(x)); return consume; }
        bool onMouseUp(View&, int32_t x, int32_t) override { log.push_back(name + " up " + std::to_string(x)); return consume; }
        std::vector<std::string>& log;
        std::string name;
        bool consume;
    };
    ViewWorld w;
    Lines seen;
    // The first filter lets events pass and the second consumes them, so both see everything and
    // nothing is dispatched.
    Filter first(seen, "a", false), second(seen, "b", true);
    w.view->addEventListener(&first);
    w.view->addEventListener(&second);
    w.inside([&] {
        EXPECT_FALSE(w.shell->press(4, 4));
        EXPECT_FALSE(w.shell->release(4, 4));
    });
    // Consuming the move that belongs to a press doesn't hold back the down: it is offered to both
    // filters as well.
    EXPECT_EQ(seen, (Lines {"a move 4", "b move 4", "a down 4", "b down 4", "a up 4", "b up 4"}));
    EXPECT_EQ(w.dispatched(), Lines {});
    // The View was given pointers to local objects, so they are taken out before they go out of
    // scope.
    w.view->removeEventListener(&second);
    w.view->removeEventListener(&first);
    EXPECT_FALSE(w.view->hasEventListeners());
    w.inside([&] { EXPECT_TRUE(w.shell->press(4, 4)); });
    EXPECT_EQ(w.dispatched(), (Lines {"move 4 4 0", "down 4 4 1"}));
}

TEST(ViewMouse, APressOnEmptyStageWithAPanRectanglePansUntilTheRelease)
{
    ViewWorld w(100, 100);
    // The stage is 300 wide and 150 high, the visible part 100 by 100. The pan rectangle's left
    // edge can therefore run from 0 to 200 and its top from 0 to 50.
    w.view->setStageDeviceRect({0, 300, 0, 150});
    w.view->setPanRect({0, 100, 0, 100});
    w.inside([&] {
        w.shell->press(50, 50);
        EXPECT_TRUE(w.player->input().panning);
        EXPECT_EQ(w.client->count("captureMouse"), 1u);
        // Removes the lines of the press, leaving just the moves and the release for the
        // comparison at the end.
        w.host.log.clear();
        w.shell->move(30, 45);   // drag left and up: the view moves right and down
        // The pointer went 20 left and 5 up from 50, 50, so the rectangle goes 20 right and 5 down
        // and keeps its size.
        EXPECT_EQ(w.view->panRect(), (render::SRECT {20, 120, 5, 105}));
        w.shell->move(-500, -500);   // clamped to the stage's right and bottom edges
        // Left stops at 300 - 100 = 200 and top at 150 - 100 = 50.
        EXPECT_EQ(w.view->panRect(), (render::SRECT {200, 300, 50, 150}));
        w.shell->move(1000, 1000);   // and to its left and top
        EXPECT_EQ(w.view->panRect(), (render::SRECT {0, 100, 0, 100}));
        w.shell->release(1000, 1000);
        EXPECT_FALSE(w.player->input().panning);
    });
    // Panning moves run no button-point step (no hit test).
    EXPECT_EQ(w.host.log, (Lines {"move 30 45 0", "move -500 -500 0", "move 1000 1000 0", "up 1000 1000 1"}));
    // The hand remains after the release, because the pan rectangle is still set.
    w.inside([&] { EXPECT_EQ(w.view->updateCursor(), View::kCursorHand); });
}

// The steps show which rule wins: hiding beats a forced kind, and a forced kind beats the arrow.
// The hand appears once the forced kind is back to 0 and a pan rectangle exists.
TEST(ViewMouse, TheCursorFollowsTheForcedKindHidingAndPanning)
{
    ViewWorld w;
    w.inside([&] {
        EXPECT_EQ(w.view->updateCursor(), View::kCursorArrow);
        w.player->input().forcedCursor = View::kCursorIBeam;
        EXPECT_EQ(w.view->updateCursor(), View::kCursorIBeam);
        w.player->setCursorVisible(false);
        EXPECT_EQ(w.view->updateCursor(), View::kCursorHidden);
        w.player->setCursorVisible(true);
        w.player->input().forcedCursor = 0;
        w.view->setPanRect({0, 10, 0, 10});
        EXPECT_EQ(w.view->updateCursor(), View::kCursorHand);
        EXPECT_EQ(w.view->cursor(), View::kCursorHand);
        // With the pointer outside the client the View may not change the cursor.
        w.client->mouseInside = false;
        EXPECT_FALSE(w.view->canUpdateCursor());
    });
}

TEST(ViewMouse, AChangedButtonStateRunsTheCursorAndCaptureSteps)
{
    ViewWorld w;
    // Makes the host report a changed button state, so the follow-up steps can be checked without
    // a real button in the display list.
    w.host.buttonChange = 1;
    w.inside([&] { EXPECT_TRUE(w.view->buttonPoint(5, 5, true, 1)); });
    EXPECT_EQ(w.client->count("isMouseInside"), 1u);
    EXPECT_EQ(w.client->count("releaseMouse"), 1u);   // no tracked button
    EXPECT_EQ(w.player->cursorCodes, (std::vector<int> {View::kCursorArrow}));
    // Without a change the call returns false, yet the press state still follows the third
    // argument and becomes released.
    w.host.buttonChange = 0;
    w.inside([&] { EXPECT_FALSE(w.view->buttonPoint(5, 5, false, 1)); });
    EXPECT_EQ(w.player->input().lastPressState, PlayerInputState::kReleased);
}

TEST(ViewTouch, SamplesNeedAListenerAndABeginOutsideTheClientMovesNoDrag)
{
    ViewWorld w(100, 100);
    TouchSample t;
    t.id = 7;
    // Outside the client, which is 100 wide.
    t.x = 150;
    t.y = 20;
    t.stage = TouchSample::kBegin;
    // Refused because no touch listener is registered yet; the same sample passes once there is
    // one.
    w.inside([&] { EXPECT_FALSE(w.view->touchEvent(t)); });
    EXPECT_EQ(w.dispatched(), Lines {});
    w.list->eventLists()->touchListeners = 1;
    w.host.dragging = true;
    w.inside([&] {
        // Gives "touch 7 1 150 20" with no "touchdrag" line. From x 50 on, the drag step comes
        // ahead of the touch.
        EXPECT_TRUE(w.view->touchEvent(t));   // outside: dispatched, no drag
        t.x = 50;
        EXPECT_TRUE(w.view->touchEvent(t));
        t.stage = TouchSample::kMove;
        EXPECT_TRUE(w.view->touchEvent(t));
        t.stage = TouchSample::kEnd;
        EXPECT_TRUE(w.view->touchEvent(t));
        // The phase sits in the low six bits, 0x3f, so 0x40 leaves no phase to dispatch.
        t.stage = 0x40;   // no phase of the low six bits
        EXPECT_FALSE(w.view->touchEvent(t));
        // Suspended input refuses a new touch, but a move sample still gets through.
        w.player->input().inputSuspended = true;
        t.stage = TouchSample::kBegin;
        EXPECT_FALSE(w.view->touchEvent(t));
        t.stage = TouchSample::kMove;
        EXPECT_TRUE(w.view->touchEvent(t));
    });
    // Begin and move samples inside the client move the drag; an end only
    // while the mouse drags.
    EXPECT_EQ(w.dispatched(), (Lines {"touch 7 1 150 20", "touchdrag 7 50 20", "touch 7 1 50 20", "touchdrag 7 50 20",
                                      "touch 7 2 50 20", "touchdrag 7 50 20", "touch 7 4 50 20", "touchdrag 7 50 20",
                                      "touch 7 2 50 20"}));
    EXPECT_EQ(w.client->count("releaseMouse"), 3u);
}

TEST(ViewTouch, APrimaryTouchAlsoDrivesTheMouseWhenMappedAndOnlyTouchPointModeDeliversSamples)
{
    ViewWorld w;
    w.list->eventLists()->touchListeners = 1;
    // The primary touch gets id 1 and the other id 2, so the log tells them apart.
    auto sample = [](uint8_t phase, float x, bool primary) {
        TouchSample t;
        t.id = primary ? 1 : 2;
        t.x = x;
        t.y = 10;
        t.stage = phase;
        t.primary = primary;
        return t;
    };
    w.player->setInputMode(ShellInput::kModeTouchPoint);
    w.player->input().mapTouchToMouse = true;
    w.inside([&] {
        w.shell->touch(sample(TouchSample::kBegin, 10, true));
        w.shell->touch(sample(TouchSample::kBegin, 60, false));
        w.shell->touch(sample(TouchSample::kMove, 20, true));
        w.shell->touch(sample(TouchSample::kEnd, 20, true));
    });
    // The primary touch adds mouse lines after its own: begin gives a move and a down, move gives
    // a move, end gives an up. The second touch gives touch lines only. The end has no drag line,
    // as the host isn't dragging here.
    EXPECT_EQ(w.dispatched(), (Lines {"touchdrag 1 10 10", "touch 1 1 10 10", "move 10 10 0", "down 10 10 1", "touchdrag 2 60 10",
                                      "touch 2 1 60 10", "touchdrag 1 20 10", "touch 1 2 20 10", "move 20 10 0", "touch 1 4 20 10", "up 20 10 1"}));
    w.host.log.clear();
    // The listener is still registered, so it is the mode that stops the sample. Mapping is off
    // too, which leaves no mouse events.
    w.player->setInputMode(ShellInput::kModeNone);
    w.player->input().mapTouchToMouse = false;
    w.inside([&] { EXPECT_FALSE(w.shell->touch(sample(TouchSample::kBegin, 10, true))); });
    EXPECT_EQ(w.dispatched(), Lines {});
}

TEST(ViewGesture, ARecordWithBeginAndEndBitsIsTwoGesturesBeginFirst)
{
    ViewWorld w;
    GestureRecord g;
    g.name = "gestureZoom";
    // Both bits in one record, as for a gesture that starts and finishes at once. The log has
    // phase 1 and then 4, both marked "boundary"; update (2) and all (8) follow without the mark.
    g.phase = GestureRecord::kBegin | GestureRecord::kEnd;
    w.player->setInputMode(ShellInput::kModeGesture);
    w.inside([&] { EXPECT_FALSE(w.shell->gesture(g)); });   // nobody listens
    w.list->eventLists()->gestureListeners = 1;
    w.inside([&] {
        EXPECT_TRUE(w.shell->gesture(g));
        g.phase = GestureRecord::kUpdate;
        EXPECT_TRUE(w.shell->gesture(g));
        g.phase = GestureRecord::kAll;
        EXPECT_TRUE(w.shell->gesture(g));
    });
    EXPECT_EQ(w.dispatched(), (Lines {"gesture gestureZoom 1 boundary", "gesture gestureZoom 4 boundary", "gesture gestureZoom 2",
                                      "gesture gestureZoom 8"}));
    // Outside gesture mode the record is refused even though a listener exists.
    w.player->setInputMode(ShellInput::kModeTouchPoint);
    w.host.log.clear();
    w.inside([&] { EXPECT_FALSE(w.shell->gesture(g)); });
    EXPECT_EQ(w.dispatched(), Lines {});
}

// The view withholds pointer input only where the player allows it, and
// tells the player of each change.
TEST(ViewPointer, WithholdingNeedsThePlayersLeaveAndIsAnnounced)
{
    // The second identical request is no change and isn't announced, so the list holds one true
    // and one false.
    ViewWorld w;
    w.view->setPointerInputWithheld(true);
    w.view->setPointerInputWithheld(true);
    EXPECT_TRUE(w.view->isPointerInputWithheld());
    w.view->setPointerInputWithheld(false);
    EXPECT_EQ(w.player->withholdChanges, (std::vector<bool> {true, false}));
    // Without the player's leave the request has no effect and isn't announced either: the count
    // stays at 2.
    w.player->withholdAllowed = 0;
    w.view->setPointerInputWithheld(true);
    EXPECT_FALSE(w.view->isPointerInputWithheld());
    EXPECT_EQ(w.player->withholdChanges.size(), 2u);
}

TEST(ViewLifecycle, ReplacingTheClientDeletesTheOldOneAndTheDefaultClientAnswersItsDefaults)
{
    // Counts its deletions in a variable outside the object, which can still be read once the
    // client is gone.
    struct Counted final : DefaultViewClient {
        explicit Counted(int& deleted) : deleted(deleted) { }
        ~Counted() override { ++deleted; }
        int& deleted;
    };
    ViewWorld w;
    int deleted = 0;
    w.view->setViewClient(std::make_unique<Counted>(deleted));
    // Installing a client also links it back to its View.
    EXPECT_EQ(w.view->client().view(), w.view.get());
    // Null doesn't leave the View without a client, so client() can still be used below.
    w.view->setViewClient(nullptr);   // back to the default client
    EXPECT_EQ(deleted, 1);
    EXPECT_TRUE(w.view->isIMEEnabled());
    EXPECT_FALSE(w.view->isFullScreen());
    EXPECT_STREQ(w.view->client().getIMEConversionMode(), "UNKNOWN");
    // Starts with an area, so that the empty result must come from getClientRect().
    render::SRECT rect {1, 2, 3, 4};
    EXPECT_EQ(w.view->client().createDisplayContext(0, 0, rect, rect), nullptr);
    w.view->getClientRect(rect);
    EXPECT_TRUE(rect.isEmpty());
}

} // namespace
} // namespace coreplayer::test
