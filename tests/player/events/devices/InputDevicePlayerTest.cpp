// Mouse and Multitouch as script code of a player's movie reaches them:
// the cursor names, registered cursors shown (and their frames stepped on
// the player's clock) by the main view's client, hiding and showing through
// the main view's cursor, the input mode and mapTouchToMouse.

#include "player/platformobjects/PlatformObjects.h"
#include "scriptblocks/player/ids/MouseIds.h"
#include "scriptblocks/player/ids/MultitouchIds.h"
#include "tests/player/events/devices/CursorScript.h"
#include "tests/player/events/PlayerMovieCode.h"
#include "tests/player/events/view/ViewWorld.h"
#include "tests/player/vm/core/HeadlessCoreFixture.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;
namespace classes = scriptblocks::player::classes;

std::string text(Atom value, OxmCore* core) { return utf8(core->atomToString(value)); }

// Besides the text read back, this checks the number that each name stores in the player's input
// state.
TEST(MouseClassTest, TheCursorTakesTheFiveNamesAndRefusesOthers)
{
    ViewWorld w;
    w.player->setMainView(w.view.get());
    asMovieCodeOf(w.player, [&](PlayerOxmCore* core, PlayerToplevel* top) {
        Atom mouse = top->playerClass(classes::Mouse::id)->atom();
        String* cursor = core->strings().internStringLatin1("cursor");
        EXPECT_EQ(text(top->getPublicProperty(mouse, cursor), core), "auto");
        // The index of each name is the kind expected in forcedCursor, so the order matters:
        // "hand" is 3.
        const char* names[] = {"auto", "arrow", "button", "hand", "ibeam"};
        // Counts down so that the first write, 4, already differs from the initial "auto"; each
        // later write changes the value again.
        for (int kind = 4; kind >= 0; --kind) {
            top->setPublicProperty(mouse, cursor, core->strings().newStringLatin1(names[kind])->toAtom());
            EXPECT_EQ(w.player->input().forcedCursor, kind);
            EXPECT_EQ(text(top->getPublicProperty(mouse, cursor), core), names[kind]);
        }
        // A known kind other than auto, written past the setter, so that a refused name that still
        // changed the state would show.
        w.player->input().forcedCursor = 2;
        // The match is exact: another case or an empty string is refused like an unknown name.
        for (const char* refused : {"wand", "Hand", ""}) {
            Raised r = raisedBy(core, [&] { top->setPublicProperty(mouse, cursor, core->strings().newStringLatin1(refused)->toAtom()); });
            EXPECT_EQ(r.classId, int32_t(BuiltinClassId::ArgumentError)) << refused;
            EXPECT_EQ(r.id, 2008) << refused;
            EXPECT_EQ(w.player->input().forcedCursor, 2);
        }
        // Null is refused by another check than a wrong name, with a TypeError and its own id.
        Raised r = raisedBy(core, [&] { top->setPublicProperty(mouse, cursor, kNullObjectAtom); });
        EXPECT_EQ(r.classId, int32_t(BuiltinClassId::TypeError));
        EXPECT_EQ(r.id, 2007);
        w.player->input().forcedCursor = 9;   // heals to auto
        // The getter itself puts 0 back in place of the unknown kind, so this read has to come
        // before the check of the field.
        EXPECT_EQ(text(top->getPublicProperty(mouse, cursor), core), "auto");
        EXPECT_EQ(w.player->input().forcedCursor, 0);
        EXPECT_EQ(text(top->getPublicProperty(mouse, core->strings().internStringLatin1("supportsCursor")), core), "true");
    });
}

// Where the platform-object factory gives the null cursor helper: a player
// that shows its stage in no view, a worker's core (also beside a view), and
// a player that holds the worker's factory. Every member answers "no
// cursor" and nothing raises, is stored or reaches the view.
TEST(MouseClassTest, WithoutAViewOrInAWorkerTheCursorIsInert)
{
    // Each row sets up another reason for the null helper, so the three flags are independent and
    // only the first row lacks a view.
    struct Case {
        const char* what;
        bool view;
        bool worker;
        bool workerFactory;
    } cases[] = {
        {"a player without a view", false, false, false},
        {"a worker's core beside a view", true, true, false},
        {"a player holding the worker's factory", true, false, true},
    };
    for (const Case& c : cases) {
        ViewWorld w;
        // The client pointer is cleared by hand because the end of the loop body reads it to learn
        // whether there are recorded calls to check.
        if (!c.view) {
            w.shell.reset();
            w.view.reset();
            w.client = nullptr;
        } else {
            w.player->setMainView(w.view.get());
        }
        if (c.workerFactory)
            w.player->setPlatformObjectFactory(std::make_unique<WorkerPlatformObjectFactory>());
        // The stage counts as shown in the two later rows, so there the cursor is inert because of
        // the worker or its factory, not for want of a view.
        ASSERT_EQ(w.player->showsStage(), c.view) << c.what;
        // Preset to a kind other than auto, so that a stray write from script would be noticed
        // after the movie code has run.
        w.player->input().forcedCursor = View::kCursorButton;
        asMovieCodeOf(w.player, [&](PlayerOxmCore* core, PlayerToplevel* top) {
            CursorScript s(core, top);
            Atom mouse = s.mouse();
            EXPECT_EQ(s.get(mouse, "supportsCursor"), kFalseAtom) << c.what;
            EXPECT_EQ(s.get(mouse, "supportsNativeCursor"), kFalseAtom) << c.what;
            // Takes in a valid name, a name in the wrong case, an unknown one and null; with a
            // real cursor helper, the last three raise.
            for (Atom name : {s.str("Hand"), s.str("hand"), s.str("wand"), kNullObjectAtom}) {
                Raised r = raisedBy(core, [&] { s.set(mouse, "cursor", name); });
                // The class id -2 stands for "nothing was raised"; the id is printed to identify
                // an unexpected error.
                EXPECT_EQ(r.classId, -2) << c.what << ": #" << r.id;
                EXPECT_TRUE(isNullAtom(s.get(mouse, "cursor"))) << c.what;
            }
            // All four calls share one check: a raise in any of them would skip the rest and show
            // in classId. Even null for both arguments is taken without complaint.
            Raised r = raisedBy(core, [&] {
                s.registerCursor("pin", s.cursorData(s.list({s.bitmap(1, 1, {0xffff0000})}), 0, 0));
                s.choose("pin");
                s.call(mouse, "registerCursor", {kNullObjectAtom, kNullObjectAtom});
                s.unregisterCursor("pin");
            });
            EXPECT_EQ(r.classId, -2) << c.what << ": #" << r.id;
            EXPECT_TRUE(isNullAtom(s.get(mouse, "cursor"))) << c.what;
        }, c.worker);
        // Checked once the movie code is done, so it covers both the property writes and the
        // registration calls above.
        EXPECT_EQ(w.player->input().forcedCursor, View::kCursorButton) << c.what;
        EXPECT_TRUE(w.player->input().registeredCursors.empty()) << c.what;
        if (w.client) {
            EXPECT_EQ(w.client->count("setCursor") + w.client->count("setCustomCursor"), 0u) << c.what;
        }
    }
}

// A 3 x 2 cursor: opaque red, transparent, half-transparent green; opaque
// blue, white, black.
const std::vector<uint32_t> kPin = {0xffff0000, 0x00000000, 0x8000ff00, 0xff0000ff, 0xffffffff, 0xff000000};

// Follows one name through its whole life: registered, chosen, replaced while shown, left, chosen
// again and removed while shown.
TEST(MouseClassTest, ARegisteredCursorIsShownByTheViewsClientUntilUnregistered)
{
    ViewWorld w;
    w.player->setMainView(w.view.get());
    asMovieCodeOf(w.player, [&](PlayerOxmCore* core, PlayerToplevel* top) {
        CursorScript s(core, top);
        // The hot spot's y lies below the frame: it is kept on its last row.
        s.registerCursor("pin", s.cursorData(s.list({s.bitmap(3, 2, kPin)}), 1.9, 7));
        EXPECT_EQ(w.client->count("setCustomCursor"), 0u) << "registering alone shows nothing";
        s.choose("pin");
        EXPECT_EQ(s.cursor(), "pin");
        // The hot spot (1.9, 7) arrives as (1, 1): x loses its fraction and y is limited to the
        // last row of a frame 2 high. The pixels follow row by row with alpha first, so 8000ff00
        // has kept its half transparency.
        EXPECT_EQ(w.client->calls.back(), "setCustomCursor 3x2 hot 1 1 ffff0000 00000000 8000ff00 ff0000ff ffffffff ff000000");
        // Registering the chosen name again shows the new image at once.
        s.registerCursor("pin", s.cursorData(s.list({s.bitmap(1, 1, {0xff00ff00}), s.bitmap(2, 2, {})}), 0, 0));
        // Only the first of the two frames is handed over, and no new choice of the name was
        // needed.
        EXPECT_EQ(w.client->calls.back(), "setCustomCursor 1x1 hot 0 0 ff00ff00");
        s.choose("ibeam");
        EXPECT_EQ(w.client->calls.back(), "setCursor 4");
        s.choose("pin");
        s.unregisterCursor("pin");
        // Removing the cursor in use falls back to auto, for which the view shows its arrow.
        EXPECT_EQ(w.client->calls.back(), "setCursor 1");
        EXPECT_EQ(s.cursor(), "auto");
        // The name has gone with its image, so it is refused like one that was never registered.
        Raised r = raisedBy(core, [&] { s.choose("pin"); });
        EXPECT_EQ(r.id, 2008);
        // Runs outside raisedBy on purpose: removing an unknown name must do nothing and raise
        // nothing.
        s.unregisterCursor("never registered");
        // The five names keep their kinds even when registered.
        s.registerCursor("hand", s.cursorData(s.list({s.bitmap(1, 1, {0xff00ff00})}), 0, 0));
        s.choose("hand");
        EXPECT_EQ(w.client->calls.back(), "setCursor 3");
        EXPECT_EQ(s.cursor(), "hand");
    });
    // Six codes: choosing "pin", replacing its image, "ibeam", "pin" again, the arrow after
    // unregistering, then "hand". The refused choice, the unknown name and registering a name not
    // in use add none.
    EXPECT_EQ(w.player->cursorCodes, (std::vector<int> {View::kCursorCustom, View::kCursorCustom, View::kCursorIBeam, View::kCursorCustom,
                                                        View::kCursorArrow, View::kCursorHand}));
}

// Each refusal must also leave the name unregistered, so each case tries to choose it afterwards.
TEST(MouseClassTest, RegisterCursorRefusesDataWithoutABitmapFrame)
{
    ViewWorld w;
    w.player->setMainView(w.view.get());
    asMovieCodeOf(w.player, [&](PlayerOxmCore* core, PlayerToplevel* top) {
        CursorScript s(core, top);
        struct Case {
            const char* what;
            // A function and not a ready atom, so that the objects of a case are made just before
            // they are used.
            std::function<Atom()> data;
            int32_t classId;
            int32_t id;
        };
        const Case cases[] = {
            {"no data", [&] { return s.cursorData(kNullObjectAtom, 0, 0); }, int32_t(BuiltinClassId::ArgumentError), 2008},
            {"an empty list", [&] { return s.cursorData(s.list({}), 0, 0); }, int32_t(BuiltinClassId::ArgumentError), 2008},
            {"a list of a string", [&] { return s.cursorData(s.list({s.str("pin")}), 0, 0); }, int32_t(BuiltinClassId::ArgumentError), 2008},
            {"a later entry that is no BitmapData", [&] { return s.cursorData(s.list({s.bitmap(1, 1, {}), s.num(1)}), 0, 0); },
             int32_t(BuiltinClassId::ArgumentError), 2008},
            {"a later frame taller than 256", [&] { return s.cursorData(s.list({s.bitmap(1, 1, {}), s.bitmap(1, 257, {})}), 0, 0); },
             int32_t(BuiltinClassId::ArgumentError), 2008},
            {"more than 256 frames",
             [&] {
                 // On the stack, which the collector scans, not in a vector it cannot see.
                 Atom frames[257];
                 // All 257 entries are the same valid bitmap, so only their number can be the
                 // cause of the refusal.
                 std::fill(std::begin(frames), std::end(frames), s.bitmap(1, 1, {}));
                 return s.cursorData(top->newArray(frames, uint32_t(std::size(frames)))->atom(), 0, 0);
             },
             int32_t(BuiltinClassId::ArgumentError), 2008},
            {"a frame wider than 256", [&] { return s.cursorData(s.list({s.bitmap(257, 1, {})}), 0, 0); }, int32_t(BuiltinClassId::ArgumentError), 2008},
            {"a null cursor", [&] { return kNullObjectAtom; }, int32_t(BuiltinClassId::TypeError), 2007},
        };
        for (const Case& c : cases) {
            Raised r = raisedBy(core, [&] { s.registerCursor("pin", c.data()); });
            EXPECT_EQ(r.classId, c.classId) << c.what;
            EXPECT_EQ(r.id, c.id) << c.what;
            // Matters most for the lists whose first frame is good: the whole list has to pass
            // before anything is stored.
            Raised chosen = raisedBy(core, [&] { s.choose("pin"); });
            EXPECT_EQ(chosen.id, 2008) << c.what << ": nothing was registered";
        }
        // A 256-pixel side is still taken.
        s.registerCursor("wide", s.cursorData(s.list({s.bitmap(256, 1, {})}), 300, 0));
        // The hot spot x of 300 is limited to 255, the last column of a frame 256 wide.
        s.choose("wide");
        // 35 characters reach up to the first three digits of the first pixel, which leaves out
        // the other 255 pixels.
        EXPECT_EQ(w.client->calls.back().substr(0, 35), "setCustomCursor 256x1 hot 255 0 000");
    });
    // The refused choices did not make the view fall back to a built-in cursor either.
    EXPECT_EQ(w.client->count("setCursor"), 0u);
}

// The recorded setCustomCursor lines, in order.
std::vector<std::string> customCursorCalls(const RecordingViewClient& client)
{
    // The prefix compared below is 16 characters with its space, so lines of setCursor are left
    // out.
    std::vector<std::string> out;
    for (const std::string& line : client.calls)
        if (line.compare(0, 16, "setCustomCursor ") == 0)
            out.push_back(line);
    return out;
}

TEST(MouseClassTest, ARegisteredCursorOfSeveralFramesAdvancesAtItsFrameRateOnThePlayersClock)
{
    ViewWorld w;
    w.player->setMainView(w.view.get());
    const std::string red = "setCustomCursor 1x1 hot 0 0 ffff0000";
    const std::string green = "setCustomCursor 1x1 hot 0 0 ff00ff00";
    // The hot spot is kept inside each frame on its own.
    const std::string blue = "setCustomCursor 2x1 hot 1 0 ff0000ff ff0000ff";
    asMovieCodeOf(w.player, [&](PlayerOxmCore* core, PlayerToplevel* top) {
        CursorScript s(core, top);
        Atom data = s.cursorData(s.list({s.bitmap(1, 1, {0xffff0000}), s.bitmap(1, 1, {0xff00ff00}), s.bitmap(2, 1, {0xff0000ff, 0xff0000ff})}),
                                 1, 0);
        // 10 frames a second make 1000 / 10 = 100 ms a frame. The rate is set before the data is
        // registered.
        s.set(data, "frameRate", s.num(10));
        s.registerCursor("spin", data);
        // The clock is set before the choice, because frames are counted from the moment of
        // choosing.
        w.fixture.setMs(1000);
        s.choose("spin");
        // Ticks at these times after the choice: a frame each 100 ms,
        // handed only when it changes, back to the first after the last.
        for (double ms : {0, 50, 99, 100, 150, 200, 299, 300, 310}) {
            // The frame is the elapsed time divided by 100, modulo 3: 99 gives 0 (red), 100 and
            // 150 give 1 (green), 200 and 299 give 2 (blue), and 300 gives 3, which wraps to red.
            w.fixture.setMs(1000 + ms);
            w.player->processNetworkAndIdle(0);
        }
        // The first red comes from choosing; the nine ticks add just the three changes.
        EXPECT_EQ(customCursorCalls(*w.client), (std::vector<std::string> {red, green, blue, red}));
        // Choosing it again starts at the first frame, from that moment.
        w.fixture.setMs(1450);
        // Another cursor in between makes the second choice of "spin" a real change.
        s.choose("ibeam");
        s.choose("spin");
        // 99 ms after the new choice it is still red. Counted from the first choice it would be
        // 549 ms, step 5, which is blue.
        w.fixture.setMs(1549);
        w.player->processNetworkAndIdle(0);
        // Exactly 100 ms after the new choice, the next frame is due.
        w.fixture.setMs(1550);
        w.player->processNetworkAndIdle(0);
        // Another kind stops the frames.
        s.choose("hand");
        w.fixture.setMs(2000);
        w.player->processNetworkAndIdle(0);
        // The second red is the new choice at 1450 and the last green is the tick at 1550.
        EXPECT_EQ(customCursorCalls(*w.client), (std::vector<std::string> {red, green, blue, red, red, green}));
        // The two built-in cursors chosen, "ibeam" and "hand".
        EXPECT_EQ(w.client->count("setCursor"), 2u);
    });
}

TEST(MouseClassTest, ACursorWithoutARateOrWithOneFrameStaysOnItsFirstFrame)
{
    struct Case {
        const char* what;
        double frameRate;
        int frames;
    };
    // The first four rows have several frames but no usable rate; the last has a good rate but
    // nothing to step to.
    const Case cases[] = {
        {"rate 0", 0, 3},
        {"a negative rate (stored as 0)", -5, 3},
        {"rate NaN", std::nan(""), 3},
        {"an infinite rate", std::numeric_limits<double>::infinity(), 3},
        {"one frame", 10, 1},
    };
    for (const Case& c : cases) {
        ViewWorld w;
        w.player->setMainView(w.view.get());
        asMovieCodeOf(w.player, [&](PlayerOxmCore* core, PlayerToplevel* top) {
            CursorScript s(core, top);
            Atom frames[3] = {};   // on the stack, which the collector scans
            // Only the frames asked for are made, and the array below is cut to that count, so the
            // null entries left over never reach registerCursor. Each frame has its index as its
            // colour, so a step to the second would record ff000001.
            for (int i = 0; i < c.frames; ++i)
                frames[i] = s.bitmap(1, 1, {0xff000000u + uint32_t(i)});
            Atom data = s.cursorData(top->newArray(frames, uint32_t(c.frames))->atom(), 0, 0);
            s.set(data, "frameRate", s.num(c.frameRate));
            s.registerCursor("still", data);
            s.choose("still");
            // At 10 frames a second each of these times would be past the first frame's 100 ms or
            // right at its end.
            for (double ms : {100, 250, 5000}) {
                w.fixture.setMs(ms);
                w.player->processNetworkAndIdle(0);
            }
        });
        // The entire list is compared: one call from choosing, and none from the ticks.
        EXPECT_EQ(customCursorCalls(*w.client), (std::vector<std::string> {"setCustomCursor 1x1 hot 0 0 ff000000"})) << c.what;
    }
}

// Covers both ends of hiding: show asks the view for its cursor again, and a hide that the view
// cannot display is still remembered.
TEST(MouseClassTest, HideThenShowRestoresTheViewsCursor)
{
    ViewWorld w;
    w.player->setMainView(w.view.get());
    w.view->setPanRect({0, 10, 0, 10});   // the view's own answer: the hand
    asMovieCodeOf(w.player, [&](PlayerOxmCore* core, PlayerToplevel* top) {
        Atom mouse = top->playerClass(classes::Mouse::id)->atom();
        auto call = [&](const char* name) {
            Atom f = top->getPublicProperty(mouse, core->strings().internStringLatin1(name));
            // The receiver sits in argv[0] and is not counted, so the argument count is 0.
            Atom argv[1] = {mouse};
            atomPointer<OxmObject>(f)->call(0, argv);
        };
        call("hide");
        call("show");
        w.client->mouseInside = false;   // the view cannot update the cursor now
        call("hide");
    });
    // Two codes for three calls: the last hide came with the mouse outside and sent none, yet the
    // player's hidden state below is set.
    EXPECT_EQ(w.player->cursorCodes, (std::vector<int> {View::kCursorHidden, View::kCursorHand}));
    EXPECT_TRUE(w.player->cursorHidden());
}

// No main view is set here; these members are answered without one.
TEST(MultitouchClassTest, InputModeAndMapTouchToMouse)
{
    ViewWorld w;
    asMovieCodeOf(w.player, [&](PlayerOxmCore* core, PlayerToplevel* top) {
        Atom multitouch = top->playerClass(classes::Multitouch::id)->atom();
        String* mode = core->strings().internStringLatin1("inputMode");
        String* map = core->strings().internStringLatin1("mapTouchToMouse");
        EXPECT_EQ(text(top->getPublicProperty(multitouch, mode), core), "none");
        // "touchPoint" comes twice to show that writing the mode already in use is accepted.
        for (const char* name : {"gesture", "touchPoint", "touchPoint", "none"}) {
            top->setPublicProperty(multitouch, mode, core->strings().newStringLatin1(name)->toAtom());
            EXPECT_EQ(text(top->getPublicProperty(multitouch, mode), core), name);
        }
        // Leaves the default "none", so the check after the two refusals can tell a kept mode from
        // a reset one.
        top->setPublicProperty(multitouch, mode, core->strings().newStringLatin1("touchPoint")->toAtom());
        EXPECT_EQ(w.player->inputMode(), ShellInput::kModeTouchPoint);
        // Part of a valid name is not enough; "touch" is refused with the same error as an unknown
        // cursor name.
        Raised r = raisedBy(core, [&] { top->setPublicProperty(multitouch, mode, core->strings().newStringLatin1("touch")->toAtom()); });
        EXPECT_EQ(r.classId, int32_t(BuiltinClassId::ArgumentError));
        EXPECT_EQ(r.id, 2008);
        r = raisedBy(core, [&] { top->setPublicProperty(multitouch, mode, kNullObjectAtom); });
        EXPECT_EQ(r.classId, int32_t(BuiltinClassId::TypeError));
        EXPECT_EQ(r.id, 2007);
        // Neither the unknown name nor null has changed the mode.
        EXPECT_EQ(w.player->inputMode(), ShellInput::kModeTouchPoint);
        EXPECT_EQ(top->getPublicProperty(multitouch, map), kFalseAtom);
        top->setPublicProperty(multitouch, map, kTrueAtom);
        // The flag lives in the player's input state, where the script setter writes it and the
        // getter finds it again.
        EXPECT_TRUE(w.player->input().mapTouchToMouse);
        EXPECT_EQ(top->getPublicProperty(multitouch, map), kTrueAtom);
        // Not a touch-screen device.
        EXPECT_EQ(top->getPublicProperty(multitouch, core->strings().internStringLatin1("supportsTouchEvents")), kFalseAtom);
        // Without gestures the answer is null, not an empty list.
        EXPECT_EQ(top->getPublicProperty(multitouch, core->strings().internStringLatin1("supportedGestures")), kNullObjectAtom);
        EXPECT_EQ(text(top->getPublicProperty(multitouch, core->strings().internStringLatin1("maxTouchPoints")), core), "0");
    });
}

} // namespace
} // namespace coreplayer::test
