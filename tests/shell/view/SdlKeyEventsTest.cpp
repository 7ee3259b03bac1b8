// Keys as script code hears them: SDL key symbols through the key table
// and the View's key-down, key-press and key-up give the KeyboardEvent and
// TextEvent log of the focused object; a prevented keyDown suppresses its
// text; Tab, Shift-Tab and the arrows move the focus, Enter and Space
// press it.

#include "shell/view/SdlKeyTable.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/nodedraw/SoftwareListDrawing.h"
#include "player/display/script/stage/StageObject.h"
#include "player/events/view/DisplayListInputHost.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/events/view/View.h"
#include "tests/player/display/script/objects/DisplayWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace coreplayer::test {
namespace {

using qorex::Atom;

struct KeyWorld {
    explicit KeyWorld(DisplayWorld& world) : w(world), view(world.player, &world.list)
    {
        view.setViewClient(std::make_unique<RecordingViewClient>(550, 400));
        w.list.setView(&view);
        stage = w.keep(StageObject::create(w.core, *w.top, w.list)->atom());
    }
    ~KeyWorld() { w.list.setView(nullptr); }

    // Logs the key events 'object' hears: "<type> <charCode> <keyCode>
    // <location> <modifiers>" and "textInput <code>".
    void record(Atom object)
    {
        Atom listener = w.listener([this](EventObject* e) {
            const Atom a = e->atom();
            const std::string type = w.text(w.get(a, "type"));
            if (type == "textInput") {
                const std::string text = w.text(w.get(a, "text"));
                log += "textInput " + (text.empty() ? std::string("-") : std::to_string(int(text[0]))) + "\n";
                return;
            }
            std::string mods;
            for (const char* m : {"shiftKey", "ctrlKey", "altKey"})
                if (w.get(a, m) == qorex::kTrueAtom)
                    mods += m[0];
            log += type + " " + w.text(w.get(a, "charCode")) + " " + w.text(w.get(a, "keyCode")) + " " + w.text(w.get(a, "keyLocation")) +
                   (mods.empty() ? "" : " " + mods) + "\n";
            if (preventKeyDown && type == "keyDown")
                e->preventDefault();
        });
        for (const char* type : {"keyDown", "keyUp", "textInput"})
            w.call(object, "addEventListener", {w.str(type), listener});
    }
    // A Sprite on the Stage, focused, whose key events are logged.
    Atom focusRecordedSprite()
    {
        Atom sprite = w.make("Sprite");
        w.call(stage, "addChild", {sprite});
        w.set(stage, "focus", sprite);
        record(sprite);
        return sprite;
    }
    // A SimpleButton named 'name' at x (and y when given) on the Stage,
    // each of its states one black 50 x 50 Sprite.
    Atom addButton(const char* name, double x, std::optional<double> y = std::nullopt)
    {
        Atom f = w.make("Sprite");
        w.call(w.get(f, "graphics"), "beginFill", {w.num(0)});
        w.call(w.get(f, "graphics"), "drawRect", {w.num(0), w.num(0), w.num(50), w.num(50)});
        Atom b = w.make("SimpleButton", {f, f, f, f});
        w.set(b, "name", w.str(name));
        w.set(b, "x", w.num(x));
        if (y)
            w.set(b, "y", w.num(*y));
        w.call(stage, "addChild", {b});
        return b;
    }
    // A key through the SDL table: down, its press, up.
    void type(SDL_Keycode sym, uint16_t mod = KMOD_NONE, bool force = false)
    {
        const ZolvoKey key = zolvoKeyOfSdlKey(sym, mod);
        view.keyDown(key);
        view.keyPress(key, force);
        view.keyUp(key);
    }

    DisplayWorld& w;
    View view;
    Atom stage = qorex::kNullObjectAtom;
    std::string log;
    bool preventKeyDown = false;
};

TEST(SdlKeyEvents, KeySequencesGiveTheKeyboardAndTextEventLog)
{
    DisplayWorld::run([](DisplayWorld& w) {
        KeyWorld k(w);
        k.focusRecordedSprite();
        const struct {
            const char* what;
            SDL_Keycode sym;
            uint16_t mod;
            const char* log;
        } cases[] = {
            {"a", SDLK_a, KMOD_NONE, "keyDown 97 65 0\ntextInput 97\nkeyUp 97 65 0\n"},
            {"shift a", SDLK_a, KMOD_LSHIFT, "keyDown 65 65 0 s\ntextInput 65\nkeyUp 65 65 0 s\n"},
            {"shift 1", SDLK_1, KMOD_LSHIFT, "keyDown 33 49 0 s\ntextInput 33\nkeyUp 33 49 0 s\n"},
            {"shift 9", SDLK_9, KMOD_RSHIFT, "keyDown 40 57 0 s\ntextInput 40\nkeyUp 40 57 0 s\n"},
            {"ctrl a", SDLK_a, KMOD_LCTRL, "keyDown 97 65 0 c\nkeyUp 97 65 0 c\n"},
            {"alt x", SDLK_x, KMOD_LALT, "keyDown 120 88 0 a\ntextInput 120\nkeyUp 120 88 0 a\n"},
            {"F1", SDLK_F1, KMOD_NONE, "keyDown 0 112 0\nkeyUp 0 112 0\n"},
            {"F12", SDLK_F12, KMOD_NONE, "keyDown 0 123 0\nkeyUp 0 123 0\n"},
            {"keypad 5", SDLK_KP_5, KMOD_NONE, "keyDown 53 101 3\ntextInput 53\nkeyUp 53 101 3\n"},
            {"keypad *", SDLK_KP_MULTIPLY, KMOD_NONE, "keyDown 42 106 3\ntextInput 42\nkeyUp 42 106 3\n"},
            {"keypad enter", SDLK_KP_ENTER, KMOD_NONE, "keyDown 13 13 0\ntextInput 13\nkeyUp 13 13 0\n"},
            {"delete", SDLK_DELETE, KMOD_NONE, "keyDown 127 46 0\nkeyUp 127 46 0\n"},
            {"escape", SDLK_ESCAPE, KMOD_NONE, "keyDown 27 27 0\nkeyUp 27 27 0\n"},
            {"home", SDLK_HOME, KMOD_NONE, "keyDown 0 36 0\nkeyUp 0 36 0\n"},
        };
        for (const auto& c : cases) {
            k.type(c.sym, c.mod);
            EXPECT_EQ(std::exchange(k.log, ""), c.log) << c.what;
        }
    });
}

TEST(SdlKeyEvents, APreventedKeyDownSuppressesItsTextUnlessForced)
{
    DisplayWorld::run([](DisplayWorld& w) {
        KeyWorld k(w);
        k.focusRecordedSprite();
        k.preventKeyDown = true;
        k.type(SDLK_b);
        EXPECT_EQ(std::exchange(k.log, ""), "keyDown 98 66 0\nkeyUp 98 66 0\n");
        k.type(SDLK_b, KMOD_NONE, true);
        EXPECT_EQ(std::exchange(k.log, ""), "keyDown 98 66 0\ntextInput 98\nkeyUp 98 66 0\n");
        // A key-up without its key-down is dropped.
        k.view.keyUp(zolvoKeyOfSdlKey(SDLK_c, KMOD_NONE));
        EXPECT_EQ(k.log, "");
    });
}

// Ctrl-V opens the window in which the general clipboard may be read for
// the paste event's listeners; every edit key's event closes it after its
// dispatch.
TEST(SdlKeyEvents, APasteKeyOpensTheClipboardReadWindowOnlyForItsListeners)
{
    DisplayWorld::run([](DisplayWorld& w) {
        KeyWorld k(w);
        Atom sprite = k.focusRecordedSprite();
        std::string heard;
        Atom listener = w.listener([&](EventObject* e) {
            const int64_t left = w.player->security().clipboardReadDeadline() - w.player->getTimer();
            heard += w.text(w.get(e->atom(), "type")) + (left > 0 && left <= w.player->security().clipboardPasteWindow() ? " open\n" : " closed\n");
        });
        for (const char* type : {"paste", "copy", "selectAll"})
            w.call(sprite, "addEventListener", {w.str(type), listener});
        EXPECT_EQ(w.player->security().clipboardReadDeadline(), 0);
        const struct {
            SDL_Keycode sym;
            const char* heard;
        } keys[] = {{SDLK_c, "copy closed\n"}, {SDLK_v, "paste open\n"}, {SDLK_a, "selectAll closed\n"}, {SDLK_v, "paste open\n"}};
        for (const auto& key : keys) {
            k.type(key.sym, KMOD_LCTRL);
            EXPECT_EQ(std::exchange(heard, ""), key.heard) << key.heard;
            EXPECT_EQ(w.player->security().clipboardReadDeadline(), -1) << "after " << key.heard;
        }
    });
}

TEST(SdlKeyEvents, WithoutFocusTheStageHearsTheKeysAndNoTextIsSent)
{
    DisplayWorld::run([](DisplayWorld& w) {
        KeyWorld k(w);
        k.record(k.stage);
        k.type(SDLK_z);
        EXPECT_EQ(k.log, "keyDown 122 90 0\nkeyUp 122 90 0\n");
    });
}

TEST(SdlKeyEvents, TabMovesTheFocusInTabIndexOrderAndEnterPressesIt)
{
    DisplayWorld::run([](DisplayWorld& w) {
        KeyWorld k(w);
        std::string clicks;
        Atom clicked = w.listener([&](EventObject* e) { clicks += w.text(w.get(w.get(e->atom(), "currentTarget"), "name")) + " "; });
        // Indices 3, 1, 2 on buttons placed left to right.
        const char* names[] = {"c", "a", "b"};
        const int indices[] = {3, 1, 2};
        auto button = [&](const char* name, double x, double y, int tabIndex) {
            auto face = [&] {
                Atom f = w.make("Sprite");
                w.call(w.get(f, "graphics"), "beginFill", {w.num(0)});
                w.call(w.get(f, "graphics"), "drawRect", {w.num(0), w.num(0), w.num(50), w.num(50)});
                return f;
            };
            Atom b = w.make("SimpleButton", {face(), face(), face(), face()});
            w.set(b, "name", w.str(name));
            w.set(b, "x", w.num(x));
            w.set(b, "y", w.num(y));
            w.set(b, "tabIndex", w.num(tabIndex));
            w.call(b, "addEventListener", {w.str("click"), clicked});
            w.call(k.stage, "addChild", {b});
            return b;
        };
        Atom buttons[3] = {};
        for (int i = 0; i < 3; ++i)
            buttons[i] = button(names[i], 100.0 * i, 0, indices[i]);
        auto focusName = [&] { return w.list.tabFocus() ? w.list.tabFocus()->name() : std::string("-"); };
        std::string order;
        for (int i = 0; i < 4; ++i) {
            k.type(SDLK_TAB);
            order += focusName() + " ";
        }
        EXPECT_EQ(order, "a b c a ");
        k.type(SDLK_TAB, KMOD_LSHIFT);
        EXPECT_EQ(focusName(), "c");
        k.type(SDLK_RETURN);
        EXPECT_EQ(std::exchange(clicks, ""), "c ");
        // Focus given by script: Space presses it.
        w.set(k.stage, "focus", buttons[2]);
        k.type(SDLK_SPACE);
        EXPECT_EQ(clicks, "b ");
    });
}

TEST(SdlKeyEvents, ArrowsMoveTheFocusToTheNearestButtonThatWay)
{
    DisplayWorld::run([](DisplayWorld& w) {
        KeyWorld k(w);
        // c a b in a row, d under a; arrows measure the bounds of a render.
        auto button = [&](const char* name, double x, double y) { return k.addButton(name, x, y); };
        button("c", 0, 0);
        button("a", 100, 0);
        const Atom b = button("b", 200, 0);
        button("d", 100, 100);
        SoftwareDisplayContext context(nullptr, w.player->globals().pixelStoreLock(), 550, 400);
        SoftwareListDrawing drawing(w.list, *w.player);
        w.list.setRenderTarget(&context);
        w.list.render();
        w.set(k.stage, "focus", b);
        std::string path;
        for (SDL_Keycode arrow : {SDLK_LEFT, SDLK_DOWN, SDLK_UP, SDLK_LEFT, SDLK_RIGHT, SDLK_RIGHT}) {
            k.type(arrow);
            path += (w.list.tabFocus() ? w.list.tabFocus()->name() : std::string("-")) + " ";
        }
        EXPECT_EQ(path, "a d a c a b ");
        w.list.setRenderTarget(nullptr);
    });
}

// Stands for a movie's key clip handlers: runs 'onKeyDown' when the key-down
// clip event is broadcast.
class KeyClipHost : public DisplayListInputHost {
public:
    using DisplayListInputHost::DisplayListInputHost;
    bool broadcastClipEvent(int flag) override
    {
        if (flag == kClipKeyDown && onKeyDown)
            onKeyDown();
        return false;
    }
    std::function<void()> onKeyDown;
};

TEST(SdlKeyEvents, AFocusAssignedByAKeyDownClipHandlerTakesTheKeysFocusMove)
{
    DisplayWorld::run([](DisplayWorld& w) {
        KeyClipHost host(w.player);
        KeyWorld k(w);
        k.view.setInputHost(&host);
        Atom buttons[3] = {};
        for (int i = 0; i < 3; ++i) {
            Atom f = w.make("Sprite");
            w.call(w.get(f, "graphics"), "beginFill", {w.num(0)});
            w.call(w.get(f, "graphics"), "drawRect", {w.num(0), w.num(0), w.num(50), w.num(50)});
            buttons[i] = w.make("SimpleButton", {f, f, f, f});
            w.set(buttons[i], "name", w.str(i == 0 ? "a" : i == 1 ? "b" : "c"));
            w.set(buttons[i], "x", w.num(100.0 * i));
            w.call(k.stage, "addChild", {buttons[i]});
        }
        auto focusName = [&] { return w.list.tabFocus() ? w.list.tabFocus()->name() : std::string("-"); };
        k.type(SDLK_TAB);
        ASSERT_EQ(focusName(), "a");
        // The handler focuses c: Tab then leaves the focus there.
        host.onKeyDown = [&] { w.set(k.stage, "focus", buttons[2]); };
        k.type(SDLK_TAB);
        EXPECT_EQ(focusName(), "c");
        // Focus given outside a key's clip events leaves Tab its move.
        host.onKeyDown = nullptr;
        w.set(k.stage, "focus", buttons[1]);
        k.type(SDLK_TAB);
        EXPECT_EQ(focusName(), "c");
    });
}

TEST(SdlKeyEvents, EnterAndSpaceClickAFocusedSpriteOnlyInButtonMode)
{
    DisplayWorld::run([](DisplayWorld& w) {
        KeyWorld k(w);
        Atom sprite = k.focusRecordedSprite();
        w.call(w.get(sprite, "graphics"), "beginFill", {w.num(0)});
        w.call(w.get(sprite, "graphics"), "drawRect", {w.num(0), w.num(0), w.num(50), w.num(50)});
        int clicks = 0;
        w.call(sprite, "addEventListener", {w.str("click"), w.listener([&](EventObject*) { ++clicks; })});
        // A plain Sprite takes the keys as text.
        k.type(SDLK_RETURN);
        k.type(SDLK_SPACE);
        EXPECT_EQ(clicks, 0);
        EXPECT_EQ(std::exchange(k.log, ""), "keyDown 13 13 0\ntextInput 13\nkeyUp 13 13 0\nkeyDown 32 32 0\ntextInput 32\nkeyUp 32 32 0\n");
        // In button mode Tab reaches it, and Enter and Space click it.
        w.set(k.stage, "focus", qorex::kNullObjectAtom);
        w.set(sprite, "buttonMode", qorex::kTrueAtom);
        k.type(SDLK_TAB);
        ASSERT_EQ(w.list.tabFocus(), w.node(sprite));
        w.set(k.stage, "focus", sprite);
        k.log.clear();
        k.type(SDLK_RETURN);
        k.type(SDLK_SPACE);
        EXPECT_EQ(clicks, 2);
        EXPECT_EQ(k.log, "keyDown 13 13 0\nkeyUp 13 13 0\nkeyDown 32 32 0\nkeyUp 32 32 0\n");
    });
}

// Once Tab has put the focus on a button, that focus takes every other key
// (no text for the focused object), and after Enter it is looked for again
// only while it is tab-enabled (from version 9; older content always).
TEST(SdlKeyEvents, ATabFocusTakesTheKeysAndIsRelocatedOnlyWhileTabEnabled)
{
    const struct {
        int version;
        const char* focusAfterEnter;
    } cases[] = {{8, "b"}, {10, "a"}, {32, "a"}};
    for (const auto& c : cases) {
        DisplayWorld::run(
            [&](DisplayWorld& w) {
                w.player->rootMovie().version = c.version;
                KeyWorld k(w);
                auto button = [&](const char* name, double x) { return k.addButton(name, x); };
                Atom a = button("a", 0);
                button("b", 100);
                // A press leaves the pressed button out of the tab order.
                w.call(a, "addEventListener", {w.str("click"), w.listener([&](EventObject*) { w.set(a, "tabEnabled", qorex::kFalseAtom); })});
                k.record(a);
                k.type(SDLK_TAB);
                ASSERT_EQ(w.list.tabFocus(), w.node(a)) << c.version;
                k.log.clear();
                k.type(SDLK_x);
                if (c.version >= 10) {
                    EXPECT_EQ(std::exchange(k.log, ""), "keyDown 120 88 0\nkeyUp 120 88 0\n") << "no text while a tab focus is shown";
                }
                k.type(SDLK_RETURN);
                EXPECT_EQ(w.get(a, "tabEnabled"), qorex::kFalseAtom) << "pressed, " << c.version;
                ASSERT_TRUE(w.list.tabFocus()) << c.version;
                EXPECT_EQ(w.list.tabFocus()->name(), c.focusAfterEnter) << c.version;
            },
            c.version);
    }
}

// A key that moves the focus keeps a copy of the tab focus; once the focus
// is gone, Tab goes on from that copy instead of starting again.
TEST(SdlKeyEvents, TabAfterTheFocusWasClearedGoesOnFromTheLastKeyMove)
{
    DisplayWorld::run([](DisplayWorld& w) {
        KeyWorld k(w);
        for (const char* name : {"a", "b", "c"}) {
            Atom f = w.make("Sprite");
            w.call(w.get(f, "graphics"), "beginFill", {w.num(0)});
            w.call(w.get(f, "graphics"), "drawRect", {w.num(0), w.num(0), w.num(50), w.num(50)});
            Atom b = w.make("SimpleButton", {f, f, f, f});
            w.set(b, "name", w.str(name));
            w.set(b, "x", w.num(100.0 * (name[0] - 'a')));
            w.call(k.stage, "addChild", {b});
        }
        auto focusName = [&] { return w.list.tabFocus() ? w.list.tabFocus()->name() : std::string("-"); };
        k.type(SDLK_TAB);
        EXPECT_EQ(focusName(), "a");
        k.type(SDLK_RIGHT);
        EXPECT_EQ(focusName(), "b");
        w.set(k.stage, "focus", qorex::kNullObjectAtom);
        ASSERT_EQ(focusName(), "-");
        // The copy is a's, taken before the arrow moved on: Tab goes to b.
        k.type(SDLK_TAB);
        EXPECT_EQ(focusName(), "b");
        w.set(k.stage, "focus", qorex::kNullObjectAtom);
        // This Tab's own copy was a; the next starts from it again.
        k.type(SDLK_TAB);
        EXPECT_EQ(focusName(), "b");
    });
}

} // namespace
} // namespace coreplayer::test
