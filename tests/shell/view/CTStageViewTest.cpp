// The stage view's touch side, played from finger lines on a manual clock:
// the samples, the mouse emulation and the gestures it hands its input,
// as one trace per input file.

#include "shell/view/CTStageView.h"
#include "shell/view/FingerLines.h"
#include "tests/shell/view/StageTrace.h"

#include "player/session/replay/InputScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

// A 320x480-point view at scale 2 over a 640x960 stage: a player point is
// two view points.
std::vector<std::string> play(const std::string& text, bool withMoves = true, float contentWidth = 640,
                              float contentHeight = 960)
{
    // Each call builds its own clock, loop, trace and view, so no finger, tap time or touch number
    // carries over from one script to the next.
    std::vector<coreplayer::InputLine> lines;
    std::string error;
    // This check does not stop the function, because gtest's fatal ASSERT form needs a void return
    // type. A script that fails to parse is reported with its error, and the play goes on with
    // whatever is in lines.
    EXPECT_TRUE(coreplayer::readInputScript(text, lines, error)) << error;
    base::ManualClock clock;
    platform::RunLoop loop(clock);
    StageTrace trace;
    trace.withMoves = withMoves;
    // The view is given the loop and the trace, so it is declared after both and destroyed before
    // them.
    CTStageView view(loop, trace);
    // The mapping is content size over bounds in points: 640 / 320 = 2, so the view point 10 20
    // reaches the input as 20 40. The scale of 2 passed here has no part in that factor, as
    // ViewPointsMapToContentPixels shows with a factor of 1 at the same scale.
    view.setBounds(320, 480, 2);
    view.setContentSize(contentWidth, contentHeight);
    FingerLines fingers(view, loop, clock);
    // The play runs 1000 ms past the last line, longer than the 0.5 s limit between the lifts of a
    // two-finger tap, so a late gesture would still land in the trace. The empty check comes first
    // because back() on an empty vector is undefined.
    fingers.play(lines, lines.empty() ? 0 : lines.back().timeMs + 1000);
    EXPECT_EQ(view.recordCount(), 0u) << "every finger ended";
    return trace.lines;
}

// Every case's trace, samples and mouse moves left out where the gestures
// are the point.
TEST(CTStageView, FingerFilesGiveTheirTraces)
{
    // One script with the exact trace it must give, so an extra, missing or reordered line fails
    // the case.
    struct Case {
        const char* name;
        // Each line holds the time in milliseconds, the action, the finger's id and its position
        // in view points. The id is not the touch number of the trace: numbers are given out as
        // fingers begin and go on across sequences, so finger 3 of the second case is touch 2, and
        // finger 1 coming back for a second tap is touch 1.
        const char* input;
        // False drops the mouseMove lines and the stage 1 samples from the trace; begins, ends and
        // gestures stay.
        bool withMoves;
        // Positions are in player points, twice the script's. In a sample, stage 3 is a begin, 1 a
        // move and 4 an end. In a gesture, phase 2 is a begin, 1 an update, 4 an end and 8 a
        // gesture that is complete in one event. The mouse finger's samples are marked primary,
        // and its mouse event comes just before the sample, with a doubleClick or a gesture's end
        // between the two where there is one.
        const char* trace;
    };
    // Some numbers worked out. Pinch: the distance grows from 100 to 160, so the begin has scale
    // 1.6; the update's 1.2 is no total, as 180 over 100 would be 1.8. Twist: the fingers end 86.6
    // across and 50 down from each other, which is 30 degrees at an unchanged distance of 100.
    // Pan: the midpoint moves from x 150 to 180, and the offset 30 stays in view points while the
    // position is doubled. Quick tap: the starts 100 50 and 20 30 have their midpoint at 60 40,
    // reported as 120 80.
    const Case cases[] = {
        { "a one-finger press and lift: the mouse finger, begin 3 and end 4, player points twice the view's",
          "0 touch-begin 1 10 20\n10 touch-move 1 11 20\n20 touch-end 1 11 21\n", true,
          "mouseDown 20 40\ntouch 0 stage 3 20 40 primary\nmouseMove 22 40\ntouch 0 stage 1 22 40 primary\n"
          "mouseUp 22 42\ntouch 0 stage 4 22 42 primary\n" },
        { "a finger that begins while another is down never drives the mouse; the next sequence's first does",
          "0 touch-begin 1 10 10\n100 touch-begin 2 50 50\n700 touch-end 1 10 10\n800 touch-move 2 52 50\n"
          "900 touch-end 2 52 50\n1000 touch-begin 3 60 60\n1010 touch-end 3 60 60\n", true,
          "mouseDown 20 20\ntouch 0 stage 3 20 20 primary\ntouch 1 stage 3 100 100\n"
          "mouseUp 20 20\ntouch 0 stage 4 20 20 primary\ntouch 1 stage 1 104 100\ntouch 1 stage 4 104 100\n"
          // The second lift came within 0.5 s of the first.
          "gestureTwoFingerTap phase 8 at 60 60 (not a transform)\n"
          "mouseDown 120 120\ntouch 2 stage 3 120 120 primary\nmouseUp 120 120\ntouch 2 stage 4 120 120 primary\n" },
        { "a double tap: mouseUp then doubleClick at the same point",
          "0 touch-begin 1 50 50\n50 touch-end 1 50 50\n200 touch-begin 1 51 50\n250 touch-end 1 51 50\n", false,
          "mouseDown 100 100\ntouch 0 stage 3 100 100 primary\nmouseUp 100 100\ntouch 0 stage 4 100 100 primary\n"
          "mouseDown 102 100\ntouch 1 stage 3 102 100 primary\nmouseUp 102 100\ndoubleClick 102 100\n"
          "touch 1 stage 4 102 100 primary\n" },
        { "a second tap after the multi-tap time is no double click",
          "0 touch-begin 1 50 50\n50 touch-end 1 50 50\n600 touch-begin 1 50 50\n650 touch-end 1 50 50\n", false,
          "mouseDown 100 100\ntouch 0 stage 3 100 100 primary\nmouseUp 100 100\ntouch 0 stage 4 100 100 primary\n"
          "mouseDown 100 100\ntouch 1 stage 3 100 100 primary\nmouseUp 100 100\ntouch 1 stage 4 100 100 primary\n" },
        { "a pinch apart: zoom begin, update, then end with scale 1 (left out of the line) at the starting midpoint",
          "0 touch-begin 1 100 200\n0 touch-begin 2 200 200\n"
          "600 touch-move 1 70 200\n600 touch-move 2 230 200\n700 touch-move 1 60 200\n700 touch-move 2 240 200\n"
          "800 touch-end 1 60 200\n800 touch-end 2 240 200\n", false,
          "mouseDown 200 400\ntouch 0 stage 3 200 400 primary\ntouch 1 stage 3 400 400\n"
          "gestureZoom phase 2 at 300 400 scale 1.6\ngestureZoom phase 1 at 300 400 scale 1.2\n"
          "mouseUp 120 400\ngestureZoom phase 4 at 300 400\ntouch 0 stage 4 120 400 primary\ntouch 1 stage 4 480 400\n" },
        { "a twist of 30 degrees about the midpoint: rotate alone",
          "0 touch-begin 1 100 200\n0 touch-begin 2 200 200\n"
          "600 touch-move 1 106.7 175\n600 touch-move 2 193.3 225\n700 touch-end 1 106.7 175\n700 touch-end 2 193.3 225\n",
          false,
          "mouseDown 200 400\ntouch 0 stage 3 200 400 primary\ntouch 1 stage 3 400 400\n"
          "gestureRotate phase 2 at 300 400 rotation 30.0\n"
          "mouseUp 213.4 350\ngestureRotate phase 4 at 300 400\ntouch 0 stage 4 213.4 350 primary\n"
          "touch 1 stage 4 386.6 450\n" },
        { "two fingers sliding together: pan only, also through a later pinch",
          "0 touch-begin 1 100 200\n0 touch-begin 2 200 200\n"
          "600 touch-move 1 130 200\n600 touch-move 2 230 200\n700 touch-move 1 100 200\n700 touch-move 2 260 200\n"
          "800 touch-end 1 100 200\n800 touch-end 2 260 200\n", false,
          "mouseDown 200 400\ntouch 0 stage 3 200 400 primary\ntouch 1 stage 3 400 400\n"
          "gesturePan phase 2 at 300 400 offset 30 0\ngesturePan phase 1 at 300 400 offset 30 0\n"
          "mouseUp 200 400\ngesturePan phase 4 at 300 400\ntouch 0 stage 4 200 400 primary\ntouch 1 stage 4 520 400\n" },
        { "a quick two-finger tap: one gestureTwoFingerTap, phase 8, at the midpoint of the starting points",
          "0 touch-begin 1 100 50\n0 touch-begin 2 20 30\n20 touch-end 2 22 30\n300 touch-end 1 100 52\n", false,
          "mouseDown 200 100\ntouch 0 stage 3 200 100 primary\ntouch 1 stage 3 40 60\ntouch 1 stage 4 44 60\n"
          "mouseUp 200 104\ntouch 0 stage 4 200 104 primary\ngestureTwoFingerTap phase 8 at 120 80 (not a transform)\n" },
        { "both fingers lifting in one call give the tap at once",
          "0 touch-begin 1 100 50\n0 touch-begin 2 20 30\n20 touch-end 1 100 50\n20 touch-end 2 20 30\n", false,
          "mouseDown 200 100\ntouch 0 stage 3 200 100 primary\ntouch 1 stage 3 40 60\n"
          "mouseUp 200 100\ntouch 0 stage 4 200 100 primary\ntouch 1 stage 4 40 60\n"
          "gestureTwoFingerTap phase 8 at 120 80 (not a transform)\n" },
        { "fingers that lift more than 0.5 s apart give no tap",
          "0 touch-begin 1 100 50\n0 touch-begin 2 20 30\n20 touch-end 2 20 30\n600 touch-end 1 100 50\n", false,
          "mouseDown 200 100\ntouch 0 stage 3 200 100 primary\ntouch 1 stage 3 40 60\ntouch 1 stage 4 40 60\n"
          "mouseUp 200 100\ntouch 0 stage 4 200 100 primary\n" },
        { "a 70-point drag to the left with 10 of drift: one swipe, offsetX -1, at the starting point",
          "0 touch-begin 1 200 100\n50 touch-move 1 160 105\n100 touch-move 1 130 110\n150 touch-move 1 100 110\n"
          "200 touch-end 1 100 110\n", false,
          "mouseDown 400 200\ntouch 0 stage 3 400 200 primary\ngestureSwipe phase 8 at 400 200 offset -1 0\n"
          "mouseUp 200 220\ntouch 0 stage 4 200 220 primary\n" },
        { "a drag of 50 points each way: no swipe",
          "0 touch-begin 1 200 100\n50 touch-move 1 150 150\n100 touch-end 1 150 150\n", false,
          "mouseDown 400 200\ntouch 0 stage 3 400 200 primary\nmouseUp 300 300\ntouch 0 stage 4 300 300 primary\n" },
        { "an end of a finger that never began changes nothing; the next sequence still ends with stage 4",
          "0 touch-end 5 10 10\n10 touch-begin 1 10 10\n20 touch-cancel 1 10 10\n", true,
          "mouseDown 20 20\ntouch 0 stage 3 20 20 primary\nmouseUp 20 20\ntouch 0 stage 4 20 20 primary\n" },
    };
    // The check is not fatal, so one failing case still lets the rest run, and the name tells
    // which one it was.
    for (const Case& c : cases)
        EXPECT_EQ(joined(play(c.input, c.withMoves)), c.trace) << c.name;
}

// The two scripts differ only in the word for the lift, so their whole traces must be equal,
// gesture lines included.
TEST(CTStageView, CancelEqualsEndAndEveryFingersLastSampleIsStage4)
{
    // The fingers go from 100 to 160 points apart at 600 ms, so a pinch is under way when the
    // first finger lifts at 800 and the second stays down until 900.
    const std::string moves = "0 touch-begin 1 100 200\n0 touch-begin 2 200 200\n600 touch-move 1 70 200\n"
                              "600 touch-move 2 230 200\n700 touch-move 2 240 200\n";
    std::string ended = moves + "800 touch-end 1 70 200\n900 touch-end 2 240 200\n";
    std::string cancelled = moves + "800 touch-cancel 1 70 200\n900 touch-cancel 2 240 200\n";
    // Moves are kept in this trace: without the stage 1 samples, a move reported after a finger's
    // end could not be noticed below.
    const std::vector<std::string> trace = play(ended);
    EXPECT_EQ(joined(play(cancelled)), joined(trace));
    for (const char* id : { "touch 0 ", "touch 1 " }) {
        // Stays empty if the touch has no line at all. The substr below is still valid on an empty
        // string, and the comparison then fails as it should.
        std::string last;
        for (const std::string& line : trace) {
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a starts-with test. Gesture and mouse lines are passed over, and the last match
            // wins.
            if (line.rfind(id, 0) == 0)
                last = line;
        }
        // The 15 characters are the 8 of the id with its trailing space and the 7 of the stage;
        // the position and the primary mark after them are cut off.
        EXPECT_EQ(last.substr(0, 15), std::string(id) + "stage 4") << id;
    }
}

// Two fingers in one call: the one with the earlier timestamp drives the
// mouse and gets the first sample, whatever the order of the call.
TEST(CTStageView, TheEarlierOfTwoFingersIsTheMouseFinger)
{
    base::ManualClock clock;
    platform::RunLoop loop(clock);
    StageTrace trace;
    CTStageView view(loop, trace);
    view.setBounds(320, 480, 2);
    view.setContentSize(640, 960);
    // The fields are the finger's id, its view point and its time in seconds. This finger is 1 ms
    // later but has the lower id and is listed first, so neither the id nor the call order can
    // pick the right mouse finger by luck.
    CTTouch late { 1, { 10, 10 }, 5.002 };
    CTTouch early { 2, { 30, 40 }, 5.001 };
    view.touchesBegan({ late, early }, 2);
    // The ends are expected in the order of the call, so the late finger, touch 1, ends before the
    // mouse goes up. Only the begins were put in time order.
    view.touchesEnded({ late, early });
    // The tap lies at the midpoint of the starts, (10 + 30) / 2 = 20 and (10 + 40) / 2 = 25,
    // doubled to 40 50.
    EXPECT_EQ(joined(trace.lines), "mouseDown 60 80\ntouch 0 stage 3 60 80 primary\ntouch 1 stage 3 20 20\n"
                                   "touch 1 stage 4 20 20\nmouseUp 60 80\ntouch 0 stage 4 60 80 primary\n"
                                   "gestureTwoFingerTap phase 8 at 40 50 (not a transform)\n");
    EXPECT_EQ(view.activeTouchCount(), 0);
}

// An input that ends touches again from inside mouseUp (a player that
// presents a view makes the system cancel them): whether the nested call
// finds fingers to end or none, every finger ends once with stage 4 and
// the mouse goes up once.
TEST(CTStageView, ANestedEndLosesNoFinger)
{
    // Passes everything on to a trace and, at the first mouse up, calls back into the view while
    // the view is still inside its own end call.
    struct Reentrant final : CTStageViewInput {
        // Set once the view exists, since the view's constructor needs this input first. It is
        // followed only when cancel holds touches.
        CTStageView* view = nullptr;
        // The touches to cancel from inside mouseUp; empty means that no nested call is made.
        std::vector<CTTouch> cancel;
        StageTrace trace;
        void touchInput(const coreplayer::TouchEventData& s) override { trace.touchInput(s); }
        void mouseInput(MouseKind kind, float x, float y) override
        {
            trace.mouseInput(kind, x, y);
            if (kind == MouseKind::Up && !cancel.empty()) {
                // The touches move to a local before the view is called, so the list outlives the
                // nested call and the member is already empty. A mouse up sent from within that
                // call would then find nothing to cancel, and the recursion ends.
                const std::vector<CTTouch> once = std::move(cancel);
                cancel.clear();
                // Marks where the nested call starts, so the trace shows which events come after
                // it.
                trace.lines.push_back("(cancel)");
                view->touchesCancelled(once);
            }
        }
        void doubleClickInput(float x, float y) override { trace.doubleClickInput(x, y); }
        void gestureInput(const CTGestureEvent& g) override { trace.gestureInput(g); }
    };
    // The earlier time makes the first finger the mouse finger, so its end is the one that sends
    // the mouse up.
    const CTTouch first { 1, { 10, 10 }, 1.0 }, second { 2, { 50, 50 }, 1.1 };
    struct Case {
        const char* name;
        // What the outer touchesEnded is given; the nested cancel names both fingers in either
        // case.
        std::vector<CTTouch> ended;
        const char* trace;
    };
    // Both cases expect the same text although the fingers end on different paths. The mouse goes
    // up before the first finger's stage 4 sample, so the nested call starts while that sample is
    // still to be sent, and it must come out exactly once.
    const Case cases[] = {
        // Both fingers end, then the nested cancel finds none down.
        { "the nested call finds no finger down", { first, second },
          "mouseDown 10 10\ntouch 0 stage 3 10 10 primary\ntouch 1 stage 3 50 50\nmouseUp 10 10\n(cancel)\n"
          "touch 0 stage 4 10 10 primary\ntouch 1 stage 4 50 50\ngestureTwoFingerTap phase 8 at 30 30 (not a transform)\n" },
        // The first finger ends; the nested cancel of both ends the second
        // and the first (a cancel is an end: the tap follows), and the outer
        // call stops.
        { "the nested call ends the sequence", { first },
          "mouseDown 10 10\ntouch 0 stage 3 10 10 primary\ntouch 1 stage 3 50 50\nmouseUp 10 10\n(cancel)\n"
          "touch 0 stage 4 10 10 primary\ntouch 1 stage 4 50 50\ngestureTwoFingerTap phase 8 at 30 30 (not a transform)\n" },
    };
    for (const Case& c : cases) {
        base::ManualClock clock;
        platform::RunLoop loop(clock);
        Reentrant input;
        CTStageView view(loop, input);
        // Bounds and content are the same size, so positions in the trace equal the view points.
        view.setBounds(320, 480, 1);
        view.setContentSize(320, 480);
        input.view = &view;
        input.cancel = { first, second };
        view.touchesBegan({ first, second }, 2);
        view.touchesEnded(c.ended);
        EXPECT_EQ(joined(input.trace.lines), c.trace) << c.name;
        // A finger named by both the outer and the nested call must be taken off once: the records
        // and the count of fingers down both return to zero.
        EXPECT_EQ(view.recordCount(), 0u) << c.name;
        EXPECT_EQ(view.activeTouchCount(), 0) << c.name;
    }
}

// A 480x320 stage shown in a 480x320-point view at scale 2: a point is a
// stage pixel; at half the content size a point is half a pixel.
TEST(CTStageView, ViewPointsMapToContentPixels)
{
    base::ManualClock clock;
    platform::RunLoop loop(clock);
    StageTrace trace;
    CTStageView view(loop, trace);
    view.setBounds(480, 320, 2);
    view.setContentSize(480, 320);
    // The factor is 480 / 480 = 1, so the point comes back unchanged at a screen scale of 2.
    EXPECT_EQ(view.scaledPoint({ 100, 50 }).x, 100);
    EXPECT_EQ(view.scaledPoint({ 100, 50 }).y, 50);
    // A new content size takes effect on the live view at once: 240 / 480 = 0.5 turns 100 50 into
    // 50 25, exact in floating point, so plain equality will do.
    view.setContentSize(240, 160);
    EXPECT_EQ(view.scaledPoint({ 100, 50 }).x, 50);
    EXPECT_EQ(view.scaledPoint({ 100, 50 }).y, 25);
}

} // namespace
} // namespace shell
