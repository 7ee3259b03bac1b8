// The desktop window and menu classes and the screen-reader classes as
// script code sees them: fixed answers, setters that keep nothing, the
// refusals of Accessibility, and the properties records that do store.

#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/events/event/EventObject.h"
#include "player/window/script/NativeWindowObject.h"
#include "player/window/PlatformWindow.h"
#include "player/window/WorkerWindow.h"
#include "player/platformobjects/PlatformObjects.h"
#include "player/display/list/DisplayList.h"
#include "player/core/player/CorePlayer.h"
#include "tests/player/display/script/objects/DisplayWorld.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// The string form of every item in these tests, whatever label it was made with, since an item
// keeps none.
constexpr const char* kItemText = "[NativeMenuItem label=null keyEquivalent=null keyEquivalentChar=0 keyEquivalentModifiers=null]";

// One step on a target: a read, a store followed by a read back, or a call.
// 'expected' is the answer's string form or "<error class> #<id>".
struct Step {
    enum class Op { Get, Set, Call } op;
    Atom target;
    const char* member;
    std::vector<Atom> args;
    std::string expected;
};

// Runs the steps in order on shared targets, so a later step sees what earlier ones did. A step
// that raises or gives the wrong answer is reported under its member name and the rest still run.
void runSteps(DisplayWorld& w, const std::vector<Step>& steps)
{
    for (const Step& s : steps) {
        std::string answer;
        std::string error = w.raised([&] {
            Atom value;
            if (s.op == Step::Op::Call) {
                // The receiver takes slot 0 of the argument vector but is not counted: a call with
                // three arguments passes four atoms and a count of 3.
                std::vector<Atom> argv {s.target};
                argv.insert(argv.end(), s.args.begin(), s.args.end());
                value = w.keep(qorex::callPropertyByBinding(qorex::atomPointer<qorex::OxmObject>(s.target), w.name(s.member),
                                                            int32_t(s.args.size()), argv.data()));
            } else {
                // A store goes on to the read below, so the expected text of a Set step is what
                // the property says afterwards, not what was stored. at(0) throws if a Set step
                // was written without its value.
                if (s.op == Step::Op::Set)
                    w.set(s.target, s.member, s.args.at(0));
                value = w.get(s.target, s.member);
            }
            // The conversion to text stays inside the guarded call, so an error raised by an
            // object's toString would be caught and reported as well.
            answer = w.text(value);
        });
        EXPECT_EQ(error.empty() ? answer : error, s.expected) << s.member;
    }
}

TEST(DesktopClasses, FixedAnswers)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom windowClass = w.playerClass("zolvo.display.NativeWindow")->atom();
        // The shell has anchored its window: the content's windows are inert.
        w.core.setWindowAnchor(qorex::atomPointer<qorex::OxmObject>(w.stage));
        Atom window = w.make("zolvo.display.NativeWindow", {w.make("zolvo.display.NativeWindowInitOptions")});
        // Null options are accepted here, where the window is inert. Without the anchor, or with a
        // factory for secondary windows, the same call raises TypeError #2007, as later tests
        // show.
        Atom other = w.make("zolvo.display.NativeWindow", {qorex::kNullObjectAtom});
        Atom menuClass = w.playerClass("zolvo.display.NativeMenu")->atom();
        Atom menu = w.make("zolvo.display.NativeMenu");
        // Made with a label and as a separator, so that the label of null and isSeparator of false
        // below prove the constructor's arguments are dropped.
        Atom item = w.make("zolvo.display.NativeMenuItem", {w.str("Open"), qorex::kTrueAtom});
        Atom plainItem = w.make("zolvo.display.NativeMenuItem");
        Atom accessibility = w.playerClass("zolvo.accessibility.Accessibility")->atom();
        Atom point = w.make("zolvo.geom.Point", {w.num(3), w.num(4)});
        Atom rect = w.make("zolvo.geom.Rectangle", {w.num(1), w.num(2), w.num(3), w.num(4)});
        Atom t = qorex::kTrueAtom;
        Atom null = qorex::kNullObjectAtom;
        // Set steps pass a value that differs from the expected answer, so a setter that began to
        // store would fail. The counts of the menu are read again after each kind of add, and
        // "closed" is true both before and after close. The refusals of Accessibility are followed
        // by another read of "active" to show they changed nothing.
        runSteps(w, {
            {Step::Op::Get, windowClass, "isSupported", {}, "false"},
            {Step::Op::Get, windowClass, "supportsMenu", {}, "false"},
            {Step::Op::Get, windowClass, "supportsNotification", {}, "false"},
            {Step::Op::Get, windowClass, "supportsTransparency", {}, "false"},
            {Step::Op::Get, windowClass, "systemMinSize", {}, "null"},
            {Step::Op::Get, windowClass, "systemMaxSize", {}, "null"},
            {Step::Op::Get, window, "stage", {}, "null"},
            {Step::Op::Get, window, "closed", {}, "true"},
            {Step::Op::Get, window, "active", {}, "false"},
            {Step::Op::Get, window, "displayState", {}, "null"},
            {Step::Op::Get, window, "systemChrome", {}, "null"},
            {Step::Op::Get, window, "type", {}, "null"},
            {Step::Op::Get, window, "transparent", {}, "false"},
            {Step::Op::Get, window, "resizable", {}, "false"},
            {Step::Op::Set, window, "x", {w.num(100)}, "0"},
            {Step::Op::Set, window, "y", {w.num(-5)}, "0"},
            {Step::Op::Set, window, "width", {w.num(640)}, "0"},
            {Step::Op::Set, window, "height", {w.num(480)}, "0"},
            {Step::Op::Set, window, "title", {w.str("Lab")}, "null"},
            {Step::Op::Set, window, "visible", {t}, "false"},
            {Step::Op::Set, window, "alwaysInFront", {t}, "false"},
            {Step::Op::Set, window, "bounds", {rect}, "null"},
            {Step::Op::Set, window, "minSize", {point}, "null"},
            {Step::Op::Set, window, "maxSize", {point}, "null"},
            {Step::Op::Set, window, "menu", {menu}, "null"},
            {Step::Op::Call, window, "startMove", {}, "false"},
            {Step::Op::Call, window, "startResize", {}, "false"},
            {Step::Op::Call, window, "startResize", {w.str("TL")}, "false"},
            {Step::Op::Call, window, "orderToFront", {}, "false"},
            {Step::Op::Call, window, "orderToBack", {}, "false"},
            {Step::Op::Call, window, "orderInFrontOf", {other}, "false"},
            {Step::Op::Call, window, "orderInBackOf", {other}, "false"},
            {Step::Op::Call, window, "globalToScreen", {point}, "null"},
            {Step::Op::Call, window, "activate", {}, "undefined"},
            {Step::Op::Call, window, "close", {}, "undefined"},
            {Step::Op::Get, window, "closed", {}, "true"},
            {Step::Op::Get, other, "stage", {}, "null"},
            {Step::Op::Call, window, "notifyUser", {w.str("critical")}, "undefined"},

            {Step::Op::Get, menuClass, "isSupported", {}, "false"},
            {Step::Op::Call, menu, "addItem", {item}, "null"},
            {Step::Op::Get, menu, "numItems", {}, "0"},
            {Step::Op::Call, menu, "addItemAt", {item, w.num(0)}, "null"},
            {Step::Op::Call, menu, "addSubmenu", {menu, w.str("More")}, "null"},
            {Step::Op::Get, menu, "numItems", {}, "0"},
            {Step::Op::Get, menu, "items", {}, "null"},
            {Step::Op::Set, menu, "items", {w.make("Array")}, "null"},
            {Step::Op::Get, menu, "parent", {}, "null"},
            {Step::Op::Call, menu, "containsItem", {item}, "false"},
            {Step::Op::Call, menu, "getItemIndex", {item}, "-1"},
            {Step::Op::Call, menu, "getItemAt", {w.num(0)}, "null"},
            {Step::Op::Call, menu, "getItemByName", {w.str("Open")}, "null"},
            {Step::Op::Call, menu, "removeItem", {item}, "null"},
            {Step::Op::Call, menu, "removeItemAt", {w.num(0)}, "null"},
            {Step::Op::Call, menu, "removeAllItems", {}, "undefined"},
            {Step::Op::Call, menu, "performKeyEquivalent", {null}, "false"},

            {Step::Op::Get, item, "label", {}, "null"},
            {Step::Op::Get, item, "isSeparator", {}, "false"},
            {Step::Op::Set, item, "enabled", {t}, "false"},
            {Step::Op::Set, item, "checked", {t}, "false"},
            {Step::Op::Set, item, "label", {w.str("Close")}, "null"},
            {Step::Op::Set, item, "name", {w.str("close")}, "null"},
            {Step::Op::Set, item, "keyEquivalent", {w.str("w")}, "null"},
            {Step::Op::Set, item, "mnemonicIndex", {w.num(2)}, "0"},
            {Step::Op::Set, item, "data", {point}, "null"},
            {Step::Op::Set, item, "submenu", {menu}, "null"},
            {Step::Op::Get, item, "menu", {}, "null"},
            {Step::Op::Get, item, "keyEquivalentModifiers", {}, "null"},
            {Step::Op::Call, item, "toString", {}, kItemText},
            {Step::Op::Call, plainItem, "toString", {}, kItemText},
            {Step::Op::Call, item, "clone", {}, kItemText},

            {Step::Op::Get, accessibility, "active", {}, "false"},
            {Step::Op::Call, accessibility, "sendEvent", {w.stage, w.num(0), w.num(1)}, "IllegalOperationError #2014"},
            {Step::Op::Call, accessibility, "sendEvent", {w.stage, w.num(0), w.num(1), t}, "IllegalOperationError #2014"},
            {Step::Op::Call, accessibility, "updateProperties", {}, "IllegalOperationError #2014"},
            {Step::Op::Get, accessibility, "active", {}, "false"},
        });

        // The steps compare text only, which cannot tell a copy from the original. Identity and
        // class are therefore checked here.
        Atom copy = w.call(menu, "clone");
        EXPECT_NE(copy, menu);
        EXPECT_TRUE(w.playerClass("zolvo.display.NativeMenu")->isType(copy));
        EXPECT_EQ(w.text(w.get(copy, "numItems")), "0");
        Atom itemCopy = w.call(item, "clone");
        EXPECT_NE(itemCopy, item);
        EXPECT_TRUE(w.playerClass("zolvo.display.NativeMenuItem")->isType(itemCopy));
    });
}

// No shell anchored a window: the first one takes the main display list's
// Stage, which names it as its window. Without the shell's factory it has
// no platform window, so it reads closed and inactive.
TEST(DesktopClasses, WithoutTheShellsAnchorAWindowTakesTheMainStage)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom window = w.make("zolvo.display.NativeWindow", {w.make("zolvo.display.NativeWindowInitOptions")});
        Atom stage = w.get(window, "stage");
        ASSERT_TRUE(qorex::isObjectAtom(stage));
        EXPECT_EQ(w.text(stage), "[object Stage]");
        // The link runs both ways: the window gives the Stage, and the Stage names that window.
        EXPECT_EQ(w.get(stage, "nativeWindow"), window);
        EXPECT_EQ(w.text(w.get(window, "closed")), "true");
        EXPECT_EQ(w.text(w.get(window, "active")), "false");
        // Refused before binding: the stage keeps its window.
        EXPECT_EQ(w.raised([&] { w.make("zolvo.display.NativeWindow", {qorex::kNullObjectAtom}); }), "TypeError #2007");
        EXPECT_EQ(w.get(stage, "nativeWindow"), window);
        // A second window takes the same Stage.
        Atom second = w.make("zolvo.display.NativeWindow", {w.make("zolvo.display.NativeWindowInitOptions")});
        // Taking the Stage is not exclusive while no anchor is set: the second window gets the
        // very Stage the first one has.
        EXPECT_EQ(w.get(second, "stage"), stage);
    });
}

// A shell's window: what the NativeWindow told it.
struct ShellWindowLog {
    // Kept by the test and filled through references from the factory and its windows, so it must
    // stay alive as long as either may be called. The windows themselves are owned by the player's
    // side and are out of the test's reach.
    int made = 0;
    bool active = false;
    std::u16string title;
    bool moveEventsWanted = false;
};

class ShellWindow final : public PlatformWindow {
public:
    explicit ShellWindow(ShellWindowLog& log) : m_log(log) { }
    void activate() override { m_log.active = true; }
    bool isActive() override { return m_log.active; }
    void setTitle(const std::u16string& title) override { m_log.title = title; }
    // Always open, so "closed" reads false for any window that has this one behind it.
    bool isClosed() override { return false; }
    void setMoveEventsWanted(bool wanted) override { m_log.moveEventsWanted = wanted; }

private:
    ShellWindowLog& m_log;
};

struct ShellWindows final : PlatformWindowFactory {
    explicit ShellWindows(ShellWindowLog& log) : log(log) { }
    std::unique_ptr<PlatformWindow> createWindow(NativeWindowObject&, const WindowOptions&, DisplayList&) override
    {
        // Counted at creation, so a test can tell that the factory was not asked at all from a
        // window that merely ignores its calls.
        ++log.made;
        return std::make_unique<ShellWindow>(log);
    }
    ShellWindowLog& log;
};

// The player's platform-object factory gives a window its platform window:
// the main player's asks the shell's window factory, a worker's makes an
// inert WorkerWindow.
TEST(DesktopClasses, AWindowsPlatformWindowComesFromThePlayersFactory)
{
    // The same script steps run twice, each time in a world of its own; only the platform-object
    // factory differs.
    for (bool worker : {false, true}) {
        DisplayWorld::run([&](DisplayWorld& w) {
            ShellWindowLog log;
            // The shell's factory is set in the worker round too. That makes the count of 0
            // meaningful: the worker's window does not go to it even when there is one.
            w.core.setPlatformWindowFactory(std::make_shared<ShellWindows>(log));
            if (worker)
                w.player->setPlatformObjectFactory(std::make_unique<WorkerPlatformObjectFactory>());
            // Both factories have to be in place before this line, because the platform window is
            // made while the NativeWindow is constructed; the count is checked straight after.
            Atom window = w.make("zolvo.display.NativeWindow", {w.make("zolvo.display.NativeWindowInitOptions")});
            EXPECT_EQ(log.made, worker ? 0 : 1);
            EXPECT_EQ(w.text(w.get(window, "closed")), "false") << "worker " << worker;
            w.call(window, "activate");
            // activate reaches the shell's window and sets its flag, while the worker's window
            // ignores it and stays inactive, though both read as open.
            EXPECT_EQ(w.text(w.get(window, "active")), worker ? "false" : "true");
            w.set(window, "title", w.str("Lab \xc3\xa9"));
            // The title is given as UTF-8 and must reach the shell as UTF-16: the two bytes c3 a9
            // become the one unit 00e9. In the worker round the log stays empty.
            EXPECT_EQ(log.title, worker ? u"" : u"Lab \u00e9");
            w.player->setPlatformObjectFactory(nullptr);
        });
    }
}

// The platform window hears whether anyone listens for "move" or "moving"
// (either one is enough); the shell's closing is cancelable and answers
// whether a listener prevented it, its close is not.
TEST(DesktopClasses, MoveListenersReachThePlatformWindowAndTheShellsEventsReachScript)
{
    DisplayWorld::run([](DisplayWorld& w) {
        ShellWindowLog log;
        w.core.setPlatformWindowFactory(std::make_shared<ShellWindows>(log));
        Atom window = w.make("zolvo.display.NativeWindow", {w.make("zolvo.display.NativeWindowInitOptions")});
        // If the shell's window had not been made, the log would keep its first values and the
        // steps that expect false would pass for nothing.
        ASSERT_EQ(log.made, 1);
        // One listener serves for every type. Removal works by type and function, so the same atom
        // has to be passed to both calls.
        Atom quiet = w.listener([](EventObject*) { });
        struct Step {
            const char* method;
            const char* type;
            bool wanted;
        };
        // Two types count toward one flag: after "move" and "moving" are both added, removing
        // "move" leaves one and the flag stays true; removing "moving" leaves none and it turns
        // false. "resize" and "close" must neither raise it nor lower it.
        const Step steps[] = {
            {"addEventListener", "resize", false},
            {"addEventListener", "move", true},
            {"addEventListener", "moving", true},
            {"removeEventListener", "move", true},    // "moving" still listens
            {"removeEventListener", "moving", false},
            {"addEventListener", "moving", true},
            {"addEventListener", "close", true},      // other types change nothing
            {"removeEventListener", "close", true},
            {"removeEventListener", "moving", false},
        };
        for (const Step& step : steps) {
            w.call(window, step.method, {w.str(step.type), quiet});
            EXPECT_EQ(log.moveEventsWanted, step.wanted) << step.method << " " << step.type;
        }

        // The shell's side calls the native object directly, so the test does the same instead of
        // going through script.
        auto* native = qorex::atomPointer<NativeWindowObject>(window);
        std::vector<std::string> heard;
        bool prevent = false;
        // 'prevent' and 'heard' are captured by reference, so changing the flag later alters the
        // listener already registered, without a new registration.
        Atom recorder = w.listener([&](EventObject* event) {
            heard.push_back(w.text(event->typeString()->toAtom()) + (event->bubbles() ? " bubbles" : "") +
                            (w.text(w.get(event->atom(), "cancelable")) == "true" ? " cancelable" : ""));
            if (prevent)
                event->preventDefault();
        });
        // With no listener the answer is false, meaning the close was not prevented. The recorder
        // is added only afterwards, so this dispatch leaves no entry in 'heard'.
        EXPECT_FALSE(native->dispatchClosing()) << "nobody listens";
        w.call(window, "addEventListener", {w.str("closing"), recorder});
        w.call(window, "addEventListener", {w.str("close"), recorder});
        EXPECT_FALSE(native->dispatchClosing());
        prevent = true;
        EXPECT_TRUE(native->dispatchClosing());
        native->dispatchClose();
        // Two closings, one let through and one prevented, then the close. None bubbles, and the
        // close is not cancelable. preventDefault was called on it as well, since 'prevent' is
        // still true.
        EXPECT_EQ(heard, (std::vector<std::string> {"closing cancelable", "closing cancelable", "close"}));
    });
}

// A platform that makes secondary windows: each comes with a display list
// of the factory's, and keeps the bounds it is given.
class ListWindow final : public PlatformWindow {
public:
    explicit ListWindow(DisplayList& list) : m_list(list) { }
    void activate() override { }
    bool isActive() override { return false; }
    void setTitle(const std::u16string&) override { }
    bool isClosed() override { return false; }
    void setMoveEventsWanted(bool) override { }
    std::optional<WindowBounds> windowBounds() override { return m_bounds; }
    void setWindowBounds(const WindowBounds& bounds) override { m_bounds = bounds; }
    // Answering with a list of its own is what gives the window a separate Stage. The list belongs
    // to the factory and is only referred to here.
    DisplayList* ownDisplayList() override { return &m_list; }

private:
    DisplayList& m_list;
    // The order is left, right, top, bottom, so this is a window at 0, 0 that is 400 wide and 300
    // high.
    WindowBounds m_bounds {0, 400, 0, 300};
};

struct SecondaryFactory final : PlatformWindowFactory {
    SecondaryFactory(CorePlayer& player, bool makes) : player(player), makes(makes) { }
    std::unique_ptr<PlatformWindow> createWindow(NativeWindowObject&, const WindowOptions&, DisplayList&) override { return nullptr; }
    // True even when 'makes' is false: the factory then claims secondary windows but fails to make
    // one, which is the refusal tested at the end.
    bool makesSecondaryWindows() const override { return true; }
    std::unique_ptr<PlatformWindow> createSecondaryWindow(NativeWindowObject&, const WindowOptions&) override
    {
        if (!makes)
            return nullptr;
        // Each list sits behind a unique_ptr, so when the vector grows only the pointers move, and
        // the references held by earlier windows stay valid.
        lists.push_back(std::make_unique<DisplayList>(&player, player.gc()));
        return std::make_unique<ListWindow>(*lists.back());
    }
    CorePlayer& player;
    bool makes;
    std::vector<std::unique_ptr<DisplayList>> lists;
};

// With the shell's anchor set and a factory that makes secondary windows,
// the content's window gets a Stage of its own list; its bounds are the
// platform window's in whole pixels (toward zero), and the refusals come
// before any window is made.
TEST(DesktopClasses, ASecondaryWindowHasItsOwnStageAndBounds)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // The test keeps its own share of the factory. It needs it to count the lists, and it
        // keeps the first window's display list alive after another factory is installed below.
        auto factory = std::make_shared<SecondaryFactory>(*w.player, true);
        w.core.setPlatformWindowFactory(factory);
        // Without the anchor the window would take the main Stage, as in the earlier test; with
        // it, the factory is asked for a secondary one.
        w.core.setWindowAnchor(qorex::atomPointer<qorex::OxmObject>(w.stage));
        Atom gpu = w.make("zolvo.display.NativeWindowInitOptions");
        w.set(gpu, "renderMode", w.str("gpu"));
        EXPECT_EQ(w.raised([&] { w.make("zolvo.display.NativeWindow", {qorex::kNullObjectAtom}); }), "TypeError #2007");
        EXPECT_EQ(w.raised([&] { w.make("zolvo.display.NativeWindow", {gpu}); }), "IllegalOperationError #1508");
        // A list is added for each window made, so an empty vector proves that both refusals came
        // first.
        EXPECT_TRUE(factory->lists.empty());

        Atom window = qorex::kNullObjectAtom;
        // The window is made inside the guarded call so that a script error fails the assertion
        // with its text. 'window' is assigned through the capture.
        ASSERT_EQ(w.raised([&] { window = w.make("zolvo.display.NativeWindow", {w.make("zolvo.display.NativeWindowInitOptions")}); }), "");
        ASSERT_EQ(factory->lists.size(), 1u);
        Atom stage = w.get(window, "stage");
        ASSERT_TRUE(qorex::isObjectAtom(stage));
        EXPECT_NE(stage, w.stage);
        EXPECT_EQ(w.get(stage, "nativeWindow"), window);
        EXPECT_EQ(w.text(w.get(window, "closed")), "false");
        Atom null = qorex::kNullObjectAtom;
        // Fractions are cut toward zero: 10.9 gives 10, -20.5 gives -20 and -5.7 gives -5. Setting
        // one edge or size leaves the others: moving x keeps the width at 300, and the single
        // stores add up to (-5, 7, 320, 240). NaN, infinity and null are refused, and the last
        // read shows that a refused store leaves the bounds untouched.
        runSteps(w, {
            {Step::Op::Get, window, "bounds", {}, "(x=0, y=0, w=400, h=300)"},
            {Step::Op::Set, window, "bounds", {w.make("zolvo.geom.Rectangle", {w.num(10.9), w.num(-20.5), w.num(300), w.num(200)})},
             "(x=10, y=-20, w=300, h=200)"},
            {Step::Op::Set, window, "x", {w.num(-5.7)}, "-5"},
            {Step::Op::Get, window, "width", {}, "300"},
            {Step::Op::Set, window, "width", {w.num(320)}, "320"},
            {Step::Op::Set, window, "height", {w.num(240)}, "240"},
            {Step::Op::Set, window, "y", {w.num(7)}, "7"},
            {Step::Op::Get, window, "bounds", {}, "(x=-5, y=7, w=320, h=240)"},
            {Step::Op::Set, window, "width", {w.num(std::nan(""))}, "ArgumentError #2004"},
            {Step::Op::Set, window, "bounds", {w.make("zolvo.geom.Rectangle", {w.num(0), w.num(0), w.num(INFINITY), w.num(1)})},
             "ArgumentError #2004"},
            {Step::Op::Set, window, "bounds", {null}, "TypeError #2007"},
            {Step::Op::Get, window, "bounds", {}, "(x=-5, y=7, w=320, h=240)"},
        });

        // A platform that cannot make the window refuses it.
        w.core.setPlatformWindowFactory(std::make_shared<SecondaryFactory>(*w.player, false));
        EXPECT_EQ(w.raised([&] { w.make("zolvo.display.NativeWindow", {w.make("zolvo.display.NativeWindowInitOptions")}); }),
                  "IllegalOperationError #3731");
        // Anchor and factory are both taken back before the world ends.
        w.core.setWindowAnchor(nullptr);
        w.core.setPlatformWindowFactory(nullptr);
    });
}

TEST(DesktopClasses, AWorkersWindowKeepsOnlyItsSize)
{
    // Used directly, with no player or script around it.
    WorkerWindow window;
    // Reads the bounds afresh at each call, in the order left, right, top, bottom.
    auto edges = [&] {
        const WindowBounds b = window.bounds();
        return std::vector<int32_t> {b.left, b.right, b.top, b.bottom};
    };
    EXPECT_EQ(edges(), (std::vector<int32_t> {0, 0, 0, 0}));
    window.setSize(320, 480);
    EXPECT_EQ(edges(), (std::vector<int32_t> {0, 320, 0, 480}));
    struct Case {
        WindowBounds given;
        std::vector<int32_t> edges;
    };
    // Only differences are kept: 110 - 10 = 100 and 70 - 20 = 50, placed at 0, 0. In the second
    // row 10 - 50 = -40 becomes 0. In the third the true width, 4294967295, does not fit an
    // int32_t and is held at INT32_MAX, so the subtraction must not be done in 32 bits.
    const Case cases[] = {
        {{10, 110, 20, 70}, {0, 100, 0, 50}},              // the place is dropped
        {{50, 10, 0, 5}, {0, 0, 0, 5}},                     // a negative width is none
        {{INT32_MIN, INT32_MAX, 0, 1}, {0, INT32_MAX, 0, 1}},
    };
    for (const Case& c : cases) {
        window.setBounds(c.given);
        EXPECT_EQ(edges(), c.edges);
    }
    // Neither call has any effect that can be read back: the window stays inactive, and it never
    // counts as closed.
    window.activate();
    window.setTitle(u"ignored");
    EXPECT_FALSE(window.isActive());
    EXPECT_FALSE(window.isClosed());
}

TEST(DesktopClasses, AccessibilityRecordsAndImplementationDefaults)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom props = w.make("zolvo.accessibility.AccessibilityProperties");
        Atom impl = w.make("zolvo.accessibility.AccessibilityImplementation");
        // In contrast to the windows and menus, the properties record gives back what was stored.
        // On the implementation, role and state raise errors of their own because the base class
        // has no answer, while the other methods give empty defaults. The two selection index
        // methods are not defined on the class at all, hence ReferenceError #1069.
        runSteps(w, {
            {Step::Op::Get, props, "name", {}, ""},
            {Step::Op::Get, props, "description", {}, ""},
            {Step::Op::Get, props, "shortcut", {}, ""},
            {Step::Op::Get, props, "silent", {}, "false"},
            {Step::Op::Get, props, "forceSimple", {}, "false"},
            {Step::Op::Get, props, "noAutoLabeling", {}, "false"},
            {Step::Op::Set, props, "name", {w.str("Beaker")}, "Beaker"},
            {Step::Op::Set, props, "silent", {qorex::kTrueAtom}, "true"},

            {Step::Op::Get, impl, "stub", {}, "false"},
            {Step::Op::Get, impl, "errno", {}, "0"},
            {Step::Op::Call, impl, "get_accRole", {w.num(0)}, "Error #2143"},
            {Step::Op::Call, impl, "get_accState", {w.num(0)}, "Error #2144"},
            {Step::Op::Call, impl, "get_accName", {w.num(0)}, "null"},
            {Step::Op::Call, impl, "get_accValue", {w.num(0)}, "null"},
            {Step::Op::Call, impl, "get_accDefaultAction", {w.num(0)}, "null"},
            {Step::Op::Call, impl, "accDoDefaultAction", {w.num(0)}, "undefined"},
            {Step::Op::Call, impl, "accSelect", {w.num(1), w.num(0)}, "undefined"},
            {Step::Op::Call, impl, "isLabeledBy", {qorex::kNullObjectAtom}, "false"},
            {Step::Op::Call, impl, "getChildIDArray", {}, "null"},
            {Step::Op::Call, impl, "get_accSelection", {}, "null"},
            {Step::Op::Call, impl, "accLocation", {w.num(0)}, "null"},
            {Step::Op::Call, impl, "get_accFocus", {}, "0"},
            {Step::Op::Call, impl, "get_selectionAnchorIndex", {}, "ReferenceError #1069"},
            {Step::Op::Call, impl, "get_selectionActiveIndex", {}, "ReferenceError #1069"},
            {Step::Op::Get, impl, "stub", {}, "false"},
        });

        // Display objects keep what they are given.
        Atom sprite = w.make("Sprite");
        w.set(sprite, "accessibilityProperties", props);
        // Atoms are compared, so the sprite must return the same object, not a copy with equal
        // fields.
        EXPECT_EQ(w.get(sprite, "accessibilityProperties"), props);
        w.set(sprite, "accessibilityImplementation", impl);
        EXPECT_EQ(w.get(sprite, "accessibilityImplementation"), impl);
    });
}

// A worker's player belongs to another root: updateProperties does nothing
// there, while sendEvent is refused everywhere.
TEST(DesktopClasses, AccessibilityRefusalsByPlayer)
{
    PlayerFixture fixture;
    TestPlayer* root = fixture.makePlayer();
    // Passing the root to makePlayer makes the second player one that belongs to it, which is the
    // only difference between the two cases.
    TestPlayer* worker = fixture.makePlayer(root);
    ASSERT_NE(worker, nullptr);
    // An empty string means that no error is raised, since that is what 'raised' answers when the
    // call succeeds.
    const struct {
        TestPlayer* player;
        const char* updateProperties;
    } cases[] = {{root, "IllegalOperationError #2014"}, {worker, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player == root ? "root" : "worker");
        // Each player is entered separately, and the DisplayWorld is built and dropped inside that
        // entry, so no atom of one player is used in the other.
        PlayerEntryGuard::enter(*c.player, [&] {
            DisplayWorld w(c.player);
            Atom accessibility = w.playerClass("zolvo.accessibility.Accessibility")->atom();
            EXPECT_EQ(w.raised([&] { w.call(accessibility, "updateProperties"); }), c.updateProperties);
            EXPECT_EQ(w.raised([&] { w.call(accessibility, "sendEvent", {w.stage, w.num(0), w.num(0)}); }),
                      "IllegalOperationError #2014");
        });
    }
    // The worker goes first, as it was made with the root as its parent.
    delete worker;
    delete root;
}

} // namespace
} // namespace coreplayer::test
