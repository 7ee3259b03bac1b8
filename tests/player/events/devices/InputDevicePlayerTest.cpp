// Mouse and Multitouch as script code of a player's movie reaches them:
// the cursor names, hiding and showing through the main view's cursor,
// the input mode and mapTouchToMouse.

#include "scriptblocks/player/PlayerBlockIds.h"
#include "tests/player/events/PlayerMovieCode.h"
#include "tests/player/events/view/ViewWorld.h"
#include "tests/player/host/core/HeadlessCoreFixture.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using namespace qorex;
namespace classes = scriptblocks::player::classes;

std::string text(Atom value, OxmCore* core) { return utf8(core->atomToString(value)); }

TEST(MouseClassTest, TheCursorTakesTheFiveNamesAndRefusesOthers)
{
    ViewWorld w;
    w.player->setMainView(w.view.get());
    asMovieCodeOf(w.player, [&](PlayerOxmCore* core, PlayerToplevel* top) {
        Atom mouse = top->playerClass(classes::Mouse::id)->atom();
        String* cursor = core->strings().internStringLatin1("cursor");
        EXPECT_EQ(text(top->getPublicProperty(mouse, cursor), core), "auto");
        const char* names[] = {"auto", "arrow", "button", "hand", "ibeam"};
        for (int kind = 4; kind >= 0; --kind) {
            top->setPublicProperty(mouse, cursor, core->strings().newStringLatin1(names[kind])->toAtom());
            EXPECT_EQ(w.player->input().forcedCursor, kind);
            EXPECT_EQ(text(top->getPublicProperty(mouse, cursor), core), names[kind]);
        }
        w.player->input().forcedCursor = 2;
        for (const char* refused : {"wand", "Hand", ""}) {
            Raised r = raisedBy(core, [&] { top->setPublicProperty(mouse, cursor, core->strings().newStringLatin1(refused)->toAtom()); });
            EXPECT_EQ(r.classId, int32_t(BuiltinClassId::ArgumentError)) << refused;
            EXPECT_EQ(r.id, 2008) << refused;
            EXPECT_EQ(w.player->input().forcedCursor, 2);
        }
        Raised r = raisedBy(core, [&] { top->setPublicProperty(mouse, cursor, kNullObjectAtom); });
        EXPECT_EQ(r.classId, int32_t(BuiltinClassId::TypeError));
        EXPECT_EQ(r.id, 2007);
        w.player->input().forcedCursor = 9;   // heals to auto
        EXPECT_EQ(text(top->getPublicProperty(mouse, cursor), core), "auto");
        EXPECT_EQ(w.player->input().forcedCursor, 0);
        EXPECT_EQ(text(top->getPublicProperty(mouse, core->strings().internStringLatin1("supportsCursor")), core), "true");
    });
}

TEST(MouseClassTest, HideThenShowRestoresTheViewsCursor)
{
    ViewWorld w;
    w.player->setMainView(w.view.get());
    w.view->setPanRect({0, 10, 0, 10});   // the view's own answer: the hand
    asMovieCodeOf(w.player, [&](PlayerOxmCore* core, PlayerToplevel* top) {
        Atom mouse = top->playerClass(classes::Mouse::id)->atom();
        auto call = [&](const char* name) {
            Atom f = top->getPublicProperty(mouse, core->strings().internStringLatin1(name));
            Atom argv[1] = {mouse};
            atomPointer<OxmObject>(f)->call(0, argv);
        };
        call("hide");
        call("show");
        w.client->mouseInside = false;   // the view cannot update the cursor now
        call("hide");
    });
    EXPECT_EQ(w.player->cursorCodes, (std::vector<int> {View::kCursorHidden, View::kCursorHand}));
    EXPECT_TRUE(w.player->cursorHidden());
}

TEST(MultitouchClassTest, InputModeAndMapTouchToMouse)
{
    ViewWorld w;
    asMovieCodeOf(w.player, [&](PlayerOxmCore* core, PlayerToplevel* top) {
        Atom multitouch = top->playerClass(classes::Multitouch::id)->atom();
        String* mode = core->strings().internStringLatin1("inputMode");
        String* map = core->strings().internStringLatin1("mapTouchToMouse");
        EXPECT_EQ(text(top->getPublicProperty(multitouch, mode), core), "none");
        for (const char* name : {"gesture", "touchPoint", "touchPoint", "none"}) {
            top->setPublicProperty(multitouch, mode, core->strings().newStringLatin1(name)->toAtom());
            EXPECT_EQ(text(top->getPublicProperty(multitouch, mode), core), name);
        }
        top->setPublicProperty(multitouch, mode, core->strings().newStringLatin1("touchPoint")->toAtom());
        EXPECT_EQ(w.player->inputMode(), ShellInput::kModeTouchPoint);
        Raised r = raisedBy(core, [&] { top->setPublicProperty(multitouch, mode, core->strings().newStringLatin1("touch")->toAtom()); });
        EXPECT_EQ(r.classId, int32_t(BuiltinClassId::ArgumentError));
        EXPECT_EQ(r.id, 2008);
        r = raisedBy(core, [&] { top->setPublicProperty(multitouch, mode, kNullObjectAtom); });
        EXPECT_EQ(r.classId, int32_t(BuiltinClassId::TypeError));
        EXPECT_EQ(r.id, 2007);
        EXPECT_EQ(w.player->inputMode(), ShellInput::kModeTouchPoint);
        EXPECT_EQ(top->getPublicProperty(multitouch, map), kFalseAtom);
        top->setPublicProperty(multitouch, map, kTrueAtom);
        EXPECT_TRUE(w.player->input().mapTouchToMouse);
        EXPECT_EQ(top->getPublicProperty(multitouch, map), kTrueAtom);
        // Not a touch-screen device.
        EXPECT_EQ(top->getPublicProperty(multitouch, core->strings().internStringLatin1("supportsTouchEvents")), kFalseAtom);
        EXPECT_EQ(top->getPublicProperty(multitouch, core->strings().internStringLatin1("supportedGestures")), kNullObjectAtom);
        EXPECT_EQ(text(top->getPublicProperty(multitouch, core->strings().internStringLatin1("maxTouchPoints")), core), "0");
    });
}

} // namespace
} // namespace coreplayer::test
