// NativeApplication as script code sees it: the phone's answers to the
// desktop members, the idle mode and its checks, the idle threshold's
// range, invoke events kept for late listeners, network notifications
// folded over two seconds, the shell's exiting and invoke operations, and
// the platform menu's part (key equivalents, the application menu).

#include "services/application/NativeApplicationObject.h"

#include "base/vmpi/VMPITime.h"
#include "player/core/intervals/IntervalMgr.h"
#include "player/core/platform/ApplicationMenuBridge.h"
#include "player/events/event/EventObject.h"
#include "player/events/input/InputEventObjects.h"
#include "player/vm/oxmcore/UserInputClock.h"
#include "player/menus/MenuPeers.h"
#include "player/menus/NativeMenuObjects.h"
#include "player/platformobjects/PlatformObjects.h"
#include "scriptblocks/player/classes/NativeApplication.h"
#include "scriptblocks/player/ids/EventDispatcherIds.h"
#include "scriptblocks/player/ids/FileIds.h"
#include "scriptblocks/player/ids/KeyboardEventIds.h"
#include "scriptblocks/player/ids/NativeMenuIds.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/strings/StringCopies.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;
using Kind = qorex::tvxrun::Outcome::Kind;

// Drives the NativeApplication object through one-line script expressions, through an assembled
// program in AppRun's player, and through native calls such as dispatchInvoke, dispatchExiting and
// networkChanged. Listeners added by the program's listen method push their events onto the global
// "log", which the tests read back as a script Array. Timers move on when AppRun::runTo sets the
// fixture's clock and passes frames. The menu tests give the player a factory whose bridge records
// what it is asked, and do so before the program is loaded.
TEST(NativeApplication, ThePhonesAnswersToTheDesktopMembers)
{
// Joined to the member name after it by the concatenation of adjacent string literals, and
// undefined again after the table.
#define APP "zolvo.desktop.NativeApplication.nativeApplication"
    // Results are compared as text, so -1, false and null stand here as strings. exit(3) comes
    // back to its caller with undefined.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"zolvo.desktop.NativeApplication.supportsMenu", Kind::Returned, "false"},
        {"zolvo.desktop.NativeApplication.supportsDockIcon", Kind::Returned, "false"},
        {"zolvo.desktop.NativeApplication.supportsSystemTrayIcon", Kind::Returned, "false"},
        {"zolvo.desktop.NativeApplication.supportsDefaultApplication", Kind::Returned, "false"},
        {"zolvo.desktop.NativeApplication.supportsStartAtLogin", Kind::Returned, "false"},
        {APP ".menu", Kind::Returned, "null"},
        {APP ".icon", Kind::Returned, "null"},
        {APP ".activeWindow", Kind::Returned, "null"},
        {APP ".openedWindows.length", Kind::Returned, "0"},
        {APP ".timeSinceLastUserInput", Kind::Returned, "-1"},
        {APP ".startAtLogin", Kind::Returned, "false"},
        {APP ".autoExit", Kind::Returned, "true"},
        {APP ".runtimeVersion", Kind::Returned, "21.0.0.150"},
        {APP ".runtimePatchLevel", Kind::Returned, "150"},
        {APP ".publisherID", Kind::Returned, ""},
        {APP ".systemIdleMode", Kind::Returned, "normal"},
        {APP ".idleThreshold", Kind::Returned, "300"},
        {APP ".executeInBackground", Kind::Returned, "false"},
        {APP ".copy()", Kind::Returned, "false"},
        {APP ".cut()", Kind::Returned, "false"},
        {APP ".paste()", Kind::Returned, "false"},
        {APP ".clear()", Kind::Returned, "false"},
        {APP ".selectAll()", Kind::Returned, "false"},
        {APP ".exit(3)", Kind::Returned, "undefined"},
        // Its own key-equivalent listeners, one per phase.
        {APP ".hasEventListener(\"keyDown\")", Kind::Returned, "true"},
        {APP ".activate()", Kind::Returned, "undefined"},
        // Answered before the extension is looked at: null is no error.
        {APP ".getDefaultApplication(null)", Kind::Returned, "null"},
        {APP ".isSetAsDefaultApplication(\"qri\")", Kind::Returned, "false"},
        {APP ".setAsDefaultApplication(\"txt\")", Kind::Returned, "undefined"},
        {APP ".removeAsDefaultApplication(\"txt\")", Kind::Returned, "undefined"},
        {"zolvo.desktop.SystemIdleMode.NORMAL", Kind::Returned, "normal"},
        {"zolvo.desktop.SystemIdleMode.KEEP_AWAKE", Kind::Returned, "keepAwake"},
        {"zolvo.desktop.InvokeEventReason.LOGIN", Kind::Returned, "login"},
        {"zolvo.desktop.InvokeEventReason.NOTIFICATION", Kind::Returned, "notification"},
        {"zolvo.desktop.InvokeEventReason.OPEN_URL", Kind::Returned, "openUrl"},
        {"zolvo.desktop.InvokeEventReason.STANDARD", Kind::Returned, "standard"},
    });
#undef APP
}

// app() is the application object; get and set reach a property by name;
// listen(o, type) adds "record", which appends each event to the global
// "log"; prevent(o, type) adds "preventer", which prevents the default;
// fail(o, type) adds "thrower", which throws.
const std::string kProgram = R"(
.method app
.method get
    .param *
    .param *
.method set
    .param *
    .param *
    .param *
.method listen
    .param *
    .param *
.method record
    .param *
.method prevent
    .param *
    .param *
.method preventer
    .param *
.method fail
    .param *
    .param *
.method thrower
    .param *
.method makeWindow
.method init
)" + applicationBody() + listenBody() + R"(.body record max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getproperty "log"
    getlocal1
    callpropvoid "push", 1
    returnvoid
)" + addListenerBody("prevent", "preventer") + R"(.body preventer max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    callpropvoid "preventDefault", 0
    returnvoid
)" + addListenerBody("fail", "thrower") + R"(.body thrower max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    pushstring "the listener fails"
    throw
)" + makeWindowBody() + R"(.body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findproperty "log"
    newarray 0
    setproperty "log"
    returnvoid
)" + lateGetBody() + lateSetBody("set") + R"(.script init
    .trait slot "log"
    .trait method "app" app
    .trait method "get" get
    .trait method "set" set
    .trait method "listen" listen
    .trait method "record" record
    .trait method "prevent" prevent
    .trait method "preventer" preventer
    .trait method "fail" fail
    .trait method "thrower" thrower
    .trait method "makeWindow" makeWindow
)";

// Holds one player running the program above, with helpers to act on it as script code or as
// native code. Its calls belong inside bound.enter, after the program is loaded.
class AppRun {
public:
    // With default options the player is its own root. Setting options.parent makes it a child,
    // and options.movieURL decides where its movie counts as coming from.
    explicit AppRun(PlayerFixture& fixture, BoundPlayer::Options options = {}) : fixture(fixture), bound(fixture, options) { }
    Atom text(const char* s) { return bound.core()->strings().newStringUTF8(s)->toAtom(); }
    Atom number(double v) { return bound.core()->doubleToAtom(v); }
    Atom get(Atom object, const char* name) { return bound.call("get", {object, text(name)}); }
    // Converts whatever the property holds to text, so a number reads as "300" and a boolean as
    // "true".
    std::string getText(Atom object, const char* name) { return utf8(bound.core()->atomToString(get(object, name))); }
    // Catches what the setter raises and hands it back. A caller that ignores the result would not
    // notice a refused write.
    Thrown set(Atom object, const char* name, Atom value)
    {
        return bound.raisedBy([&] { bound.call("set", {object, text(name), value}); });
    }
    // Asks through the movie's own code, so the access check of nativeApplication applies: for a
    // remote movie this raises instead of answering.
    NativeApplicationObject* app() { return static_cast<NativeApplicationObject*>(atomPointer<OxmObject>(bound.call("app"))); }
    // object.name(argument), the public method found through the dispatch table.
    Atom callMethod(OxmObject* object, const char* name, Atom argument)
    {
        // The name has to be interned and paired with the public namespace to match a binding of
        // the object's class.
        const Multiname method(CoreNamespaces::of(bound.core()).getPublicNamespace(kMaxApiVersion),
                               bound.core()->strings().internConstantString(name));
        // Slot 0 is the receiver; the count of 1 passed below covers the argument alone.
        Atom argv[] = {object->atom(), argument};
        return callPropertyByBinding(object, method, 1, argv);
    }
    // Read anew from the global on each call. The slot holds an Array once the program's init has
    // run.
    OxmObject* log() { return atomPointer<OxmObject>(bound.globalProperty("log")); }
    // Reads from native code and not through the program's get, so no code of the movie is the
    // reader. Properties that check their reader need getText instead.
    std::string property(Atom object, const char* name)
    {
        return utf8(bound.core()->atomToString(bound.toplevel()->getPublicProperty(object, bound.core()->strings().internConstantString(name))));
    }
    // The interval manager's frame passes every 10 ms up to 'untilMs'.
    void runTo(double untilMs)
    {
        // now holds the time of the last pass. From 0, runTo(30) passes at 10, 20 and 30 and
        // leaves the loop at 40; the step back below makes it 30 again, so the next call starts at
        // 40 without repeating or skipping a pass.
        for (now += 10; now <= untilMs; now += 10) {
            // The clock is set before the pass, so that a timer due at this time can fire in it.
            fixture.setMs(now);
            bound.player()->intervals()->framePass();
        }
        now -= 10;
    }
    // The text is copied into the result before the temporary buffer goes, and ends at the first
    // zero byte.
    static std::string utf8(String* s) { return std::string(StringUtf8Copy(s).data()); }

    // Kept for runTo, which sets its clock; the fixture must outlive the run.
    PlayerFixture& fixture;
    BoundPlayer bound;
    // Milliseconds on the fixture's clock, moved by runTo alone.
    double now = 0;
};

// Tries one write per player and reads the property back, which tells a kept value from one
// ignored without an error and one refused with an error.
TEST(NativeApplication, SettersTheyKeepRefuseOrCheck)
{
    struct Case {
        const char* name;
        // A function and not an Atom, because the value has to be made by the core of a player
        // that does not exist yet when the table is built.
        std::function<Atom(AppRun&)> value;
        int32_t error;          // 0: kept
        const char* readBack;   // after the write
    };
    // autoExit and startAtLogin take the write without an error and still read as before. The idle
    // mode is matched with its case, so KEEPAWAKE raises 2008, and null raises 2007. The idle
    // threshold runs from 5 to 86400 with both ends included: 4 and 86401 raise 2004 and leave
    // 300.
    const Case cases[] = {
        {"autoExit", [](AppRun&) { return kFalseAtom; }, 0, "true"},
        {"startAtLogin", [](AppRun&) { return kTrueAtom; }, 0, "false"},
        {"systemIdleMode", [](AppRun& r) { return r.text("keepAwake"); }, 0, "keepAwake"},
        {"systemIdleMode", [](AppRun& r) { return r.text("KEEPAWAKE"); }, 2008, "normal"},
        {"systemIdleMode", [](AppRun& r) { return r.text("sleep"); }, 2008, "normal"},
        {"systemIdleMode", [](AppRun&) { return kNullObjectAtom; }, 2007, "normal"},
        {"idleThreshold", [](AppRun& r) { return r.number(4); }, 2004, "300"},
        {"idleThreshold", [](AppRun& r) { return r.number(5); }, 0, "5"},
        {"idleThreshold", [](AppRun& r) { return r.number(86400); }, 0, "86400"},
        {"idleThreshold", [](AppRun& r) { return r.number(86401); }, 2004, "300"},
        {"idleThreshold", [](AppRun& r) { return r.number(-1); }, 2004, "300"},
        {"executeInBackground", [](AppRun&) { return kTrueAtom; }, 0, "true"},
    };
    for (const Case& c : cases) {
        // A new player for each case, so what is read after a refused write is the default and not
        // a value left by an earlier case.
        PlayerFixture fixture;
        AppRun run(fixture);
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            Atom app = run.app()->atom();
            const Thrown thrown = run.set(app, c.name, c.value(run));
            // The id is looked at when something was raised, and 0 stands in for no error.
            EXPECT_EQ(thrown.raised ? thrown.id : 0, c.error) << c.name << " " << c.readBack;
            EXPECT_EQ(run.getText(app, c.name), c.readBack) << c.name;
        });
    }
}

// One write has to show in two places, the player's keepAwake flag and the idle timer, and writing
// normal has to undo both.
TEST(NativeApplication, TheIdleModeIsThePlayersFlagPutToTheDevice)
{
    PlayerFixture fixture;
    AppRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom app = run.app()->atom();
        // A reference to the player's own timer, so the later checks see what each write did to
        // it.
        const platform::IdleTimer& timer = run.bound.player()->idleTimer();
        EXPECT_FALSE(run.set(app, "systemIdleMode", run.text("keepAwake")).raised);
        EXPECT_TRUE(run.bound.player()->keepAwake());
        // Headless: no display to reach; the request is recorded.
        EXPECT_TRUE(timer.sleepDisabled());
        // Recording the request and reaching a display are separate answers. The next test, which
        // has a video driver, expects this one to be true.
        EXPECT_FALSE(timer.reachedDisplay());
        EXPECT_FALSE(run.set(app, "systemIdleMode", run.text("normal")).raised);
        EXPECT_FALSE(run.bound.player()->keepAwake());
        EXPECT_FALSE(timer.sleepDisabled());
    });
}

// A display (SDL's offscreen video driver here, an X server in a window
// run): keep-awake turns its screen saver off, normal on again.
TEST(NativeApplication, KeepAwakeTurnsTheDisplaysScreenSaverOff)
{
    // The value is copied at once, because the pointer getenv returns may no longer hold after the
    // environment changes.
    const char* previous = std::getenv("SDL_VIDEODRIVER");
    const std::string saved = previous ? previous : "";
    // The driver is chosen here when the environment names none, so a window run keeps its own.
    if (!previous)
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The video subsystem has to be up before a mode is set; without a display the timer would
    // merely record the request.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The driver asked for, not a fallback (x11 under Xvfb in the window run).
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), previous ? saved.c_str() : "offscreen");
    {
        // The inner block ends the player's life before the video subsystem is shut down.
        PlayerFixture fixture;
        AppRun run(fixture);
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            Atom app = run.app()->atom();
            struct Step {
                const char* mode;
                SDL_bool enabled;
            };
            // The second keepAwake shows that the switch works again after a return to normal, not
            // just the first time.
            for (const Step& step : {Step{"keepAwake", SDL_FALSE}, Step{"normal", SDL_TRUE}, Step{"keepAwake", SDL_FALSE}}) {
                EXPECT_FALSE(run.set(app, "systemIdleMode", run.text(step.mode)).raised);
                EXPECT_EQ(SDL_IsScreenSaverEnabled(), step.enabled) << step.mode;
                EXPECT_TRUE(run.bound.player()->idleTimer().reachedDisplay());
            }
            // Puts the screen saver back on before the player goes.
            EXPECT_FALSE(run.set(app, "systemIdleMode", run.text("normal")).raised);
        });
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Removed again when this test had set it, since later tests in the process would otherwise
    // start with the offscreen driver.
    if (!previous)
        unsetenv("SDL_VIDEODRIVER");
}

// A worker's or child's player: the root's settings are not its to change,
// and it may make no native window.
TEST(NativeApplication, APlayerThatIsNotTheRootChangesNothing)
{
    PlayerFixture fixture;
    // The parent has to exist before the run is built, because the run's player takes it from the
    // options in its constructor.
    TestPlayer* root = fixture.makePlayer();
    BoundPlayer::Options options;
    options.parent = root;
    AppRun run(fixture, options);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        // Makes sure that the player really is a child; the checks below would mean nothing for a
        // root.
        ASSERT_NE(run.bound.player()->rootPlayer(), run.bound.player());
        Atom app = run.app()->atom();
        EXPECT_FALSE(run.set(app, "systemIdleMode", run.text("keepAwake")).raised);
        EXPECT_EQ(run.getText(app, "systemIdleMode"), "normal");
        EXPECT_FALSE(run.set(app, "systemIdleMode", run.text("KEEPAWAKE")).raised) << "ignored before it is checked";
        // A root player raises 2004 for 4. Here the write is dropped before the range is looked
        // at, and the default stays.
        EXPECT_FALSE(run.set(app, "idleThreshold", run.number(4)).raised);
        EXPECT_EQ(run.getText(app, "idleThreshold"), "300");
        // makeWindow is a method of the program, so the refusal is seen as script code would meet
        // it.
        EXPECT_EQ(run.bound.callRaising("makeWindow").id, 3731);
    });
}

// Code of a remote movie may not even reach the object; given it by the
// runtime, it may not read the idle mode, nor set it in the root player.
// A remote child's write is ignored before it is checked.
TEST(NativeApplication, RemoteCodeIsRefusedTheObjectAndTheIdleMode)
{
    // The remote movie runs once in the root player and once in a child, because the two are
    // refused a write in different ways.
    for (bool child : {false, true}) {
        SCOPED_TRACE(child ? "a remote child" : "a remote root movie");
        PlayerFixture fixture;
        BoundPlayer::Options options;
        options.movieURL = "http://example.org/movie.qvx";
        if (child)
            options.parent = fixture.makePlayer();
        AppRun run(fixture, options);
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            // The player differs from its root exactly when a parent was given.
            ASSERT_EQ(run.bound.player()->rootPlayer() != run.bound.player(), child);
            // Checked by class and message: the refusal is a plain Error.
            const Thrown refused = run.bound.callRaising("app");
            EXPECT_EQ(run.bound.classAndMessageOf(refused),
                      std::make_pair(std::string("Error"), std::string("Only Application content can access the NativeApplication object.")));
            // The runtime's own code (of no movie) may read it.
            ClassClosure* cls = run.bound.toplevel()->playerClass(scriptblocks::player::classes::NativeApplication::id);
            const Multiname name(run.bound.core()->namespaces().getPublicNamespace(kMaxApiVersion),
                                 run.bound.core()->strings().internConstantString("nativeApplication"));
            PlayerOxmCore* core = run.bound.core();
            // Stands for the runtime's own caller. Its context has the movie's domain but null
            // where a movie's code would name its security side, so the getter does not take the
            // reader for the remote movie.
            MethodFrame code;
            code.enter(core, PlayerCodeContext::create(core->gc(), run.bound.movie().domainEnv(),
                                                       PlayerOxmCore::createCompatibilityFlags(run.bound.movie().version()), nullptr)
                                 ->asCodeContext());
            Atom app = kUndefinedAtom;
            // The error is caught here so that code.exit runs in either case; an exception passing
            // it would leave the frame entered on the core. app starts as undefined, so the object
            // check below also proves that the getter answered.
            const Thrown read = run.bound.raisedBy([&] { app = getPropertyByBinding(cls, name); });
            code.exit(core);
            ASSERT_FALSE(read.raised) << read.id;
            ASSERT_TRUE(isObjectAtom(app));
            // The frame is gone by now, so this read counts as the movie's again and is refused in
            // both runs.
            EXPECT_EQ(run.bound.raisedBy([&] { run.get(app, "systemIdleMode"); }).id, 3205);
            // The root's write is refused with 3205, while the child's is ignored and raises
            // nothing. The flag below stays off for both.
            EXPECT_EQ(run.set(app, "systemIdleMode", run.text("keepAwake")).id, child ? 0 : 3205);
            EXPECT_FALSE(run.bound.player()->keepAwake());
        });
    }
}

// An invoke sent while no one listens is stored and replayed to listeners added later, by a timer
// and not inside addEventListener. Once a listener is there, invokes reach it directly.
TEST(NativeApplication, LateListenersHearEarlierInvokesOnceOnAZeroDelayTimer)
{
    PlayerFixture fixture;
    AppRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        NativeApplicationObject* app = run.app();
        // Nobody listens yet, and the answer is false. The missing second text must arrive as
        // null, and the null reason as "standard".
        EXPECT_FALSE(app->dispatchInvoke({"a", std::nullopt, "c"}, nullptr));
        // Added twice: the native tables keep one registration, the replay runs twice.
        run.bound.call("listen", {app->atom(), run.text("invoke")});
        run.bound.call("listen", {app->atom(), run.text("invoke")});
        EXPECT_EQ(run.log()->getLengthProperty(), 0u) << "the replay waits for its timer";
        // Passes at 10, 20 and 30 ms, enough for timers with no delay to fire.
        run.runTo(30);
        ASSERT_EQ(run.log()->getLengthProperty(), 2u);
        // Both replays have to carry the full event, with the application as its target.
        for (uint32_t i = 0; i < 2; ++i) {
            Atom event = run.log()->getUintProperty(i);
            EXPECT_EQ(run.property(event, "type"), "invoke");
            EXPECT_EQ(run.bound.toplevel()->getPublicProperty(event, run.bound.core()->strings().internConstantString("target")),
                      app->atom());
            Atom arguments = run.bound.toplevel()->getPublicProperty(event, run.bound.core()->strings().internConstantString("arguments"));
            // Checked before the atom is used as a pointer; the assertion leaves the lambda if
            // there is no Array.
            ASSERT_TRUE(isObjectAtom(arguments));
            OxmObject* list = atomPointer<OxmObject>(arguments);
            // The missing text keeps its place, so the length is 3 and "c" stays at index 2.
            ASSERT_EQ(list->getLengthProperty(), 3u);
            EXPECT_EQ(run.utf8(run.bound.core()->atomToString(list->getUintProperty(0))), "a");
            EXPECT_EQ(list->getUintProperty(1), kNullObjectAtom);
            EXPECT_EQ(run.utf8(run.bound.core()->atomToString(list->getUintProperty(2))), "c");
            Atom directory =
                run.bound.toplevel()->getPublicProperty(event, run.bound.core()->strings().internConstantString("currentDirectory"));
            // Read as the movie's code: a File's path is application content's to read.
            EXPECT_EQ(run.getText(directory, "nativePath"), "/");
            EXPECT_EQ(run.property(event, "reason"), "standard");
        }
        // Seventeen more passes, from 40 to 200 ms, in which a repeating timer would show itself.
        run.runTo(200);
        EXPECT_EQ(run.log()->getLengthProperty(), 2u) << "each replay runs once";
        // A later invoke reaches the listener once, at once, with its reason.
        app->dispatchInvoke({"\xff" "ok\xc3"}, "openUrl");
        // No pass of the interval manager lies between the call and this check, so the third event
        // was dispatched directly.
        ASSERT_EQ(run.log()->getLengthProperty(), 3u);
        Atom late = run.log()->getUintProperty(2);
        EXPECT_EQ(run.property(late, "reason"), "openUrl");
        // Ill-formed UTF-8 arrives as U+FFFD.
        Atom arguments = run.bound.toplevel()->getPublicProperty(late, run.bound.core()->strings().internConstantString("arguments"));
        // The lone 0xFF and the cut-off lead byte 0xC3 become one replacement character each, and
        // the "ok" between them is kept.
        EXPECT_EQ(run.utf8(run.bound.core()->atomToString(atomPointer<OxmObject>(arguments)->getUintProperty(0))),
                  "\xef\xbf\xbd" "ok\xef\xbf\xbd");
    });
}

// dispatchExiting gives the shell a yes or no: true when a listener prevented the event, false
// when none did or when a listener threw.
TEST(NativeApplication, ExitingAnswersWhetherAListenerPreventedIt)
{
    struct Case {
        const char* name;
        const char* listener;   // a method of the program, or none
        bool prevented;
    };
    for (const Case& c : {Case{"the listener lets it be", nullptr, false}, Case{"a listener prevents it", "prevent", true},
                          Case{"the listener throws", "fail", false}}) {
        PlayerFixture fixture;
        AppRun run(fixture);
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            NativeApplicationObject* app = run.app();
            // The case's listener is added before the recording one, so the event has been through
            // it by the time it is logged.
            if (c.listener)
                run.bound.call(c.listener, {app->atom(), run.text("exiting")});
            run.bound.call("listen", {app->atom(), run.text("exiting")});
            // The error of a listener is reported, not raised, and counts as not prevented.
            bool prevented = !c.prevented;
            // prevented starts as the opposite of the expected answer, so the check after this
            // fails if the call does not assign it.
            EXPECT_FALSE(run.bound.raisedBy([&] { prevented = app->dispatchExiting(); }).raised) << c.name;
            EXPECT_EQ(prevented, c.prevented) << c.name;
            // After a throwing listener the log is left unchecked. Otherwise there is exactly one
            // event, and it must be cancelable, as preventDefault has no effect on one that is
            // not.
            if (!c.listener || std::string(c.listener) != "fail") {
                ASSERT_EQ(run.log()->getLengthProperty(), 1u) << c.name;
                EXPECT_EQ(run.property(run.log()->getUintProperty(0), "cancelable"), "true");
            }
        });
    }
}

// A notification starts a two-second delay, and another one within it starts the delay over. One
// event comes out at the end, however many notifications went in.
TEST(NativeApplication, NetworkNotificationsCloserThanTwoSecondsAreOneEvent)
{
    PlayerFixture fixture;
    AppRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        NativeApplicationObject* app = run.app();
        run.bound.call("listen", {app->atom(), run.text("networkChange")});
        // Sent at 0 ms, so on its own it would be due at 2000.
        app->networkChanged();
        run.runTo(1000);
        // Sent at 1000 ms, which moves the event to 3000.
        app->networkChanged();
        run.runTo(2990);
        EXPECT_EQ(run.log()->getLengthProperty(), 0u) << "postponed by the second notification";
        // Passes at 3000 and 3010, the first of which is when the postponed event falls due.
        run.runTo(3010);
        ASSERT_EQ(run.log()->getLengthProperty(), 1u);
        EXPECT_EQ(run.property(run.log()->getUintProperty(0), "type"), "networkChange");
        // A notification after the event starts a new delay.
        app->networkChanged();
        // The third notification came at 3010, so its event is due at 5010 and has been heard by
        // 6000.
        run.runTo(6000);
        EXPECT_EQ(run.log()->getLengthProperty(), 2u);
        // Three more seconds without a notification bring no event: the delay does not repeat.
        run.runTo(9000);
        EXPECT_EQ(run.log()->getLengthProperty(), 2u);
    });
}

// A platform with an application menu: the bridge answers 'answer' to
// every key and reports 'menu' as the menu's peer; 'log' keeps what it
// was asked.
struct BridgeLog {
    // Counts the bridges made by the factory, to show when the first one is made and that it is
    // then reused.
    int made = 0;
    int keys = 0;
    // The application object passed with the last key; null until a key has been asked about.
    OxmObject* application = nullptr;
    // Needed beside installed, which is null both before the first install and after null was
    // installed.
    int installs = 0;
    MenuPeer* installed = nullptr;
};

// Stands in for the platform's menu bar: it gives fixed answers and notes each question in the
// BridgeLog.
class RecordingMenuBridge final : public ApplicationMenuBridge {
public:
    RecordingMenuBridge(BridgeLog& log, int answer, MenuPeer* menu) : m_log(log), m_answer(answer), m_menu(menu) { }
    // May be null, which the key tests use, as they need no menu.
    MenuPeer* menu() override { return m_menu; }
    void setMenu(MenuPeer* peer) override
    {
        ++m_log.installs;
        m_log.installed = peer;
    }
    // The event itself is not recorded, just the count and the application. Of the answers tried
    // here, 1 alone counts as the key being taken.
    int performKeyEquivalent(OxmObject*, OxmObject* application) override
    {
        ++m_log.keys;
        m_log.application = application;
        return m_answer;
    }

private:
    BridgeLog& m_log;
    int m_answer;
    MenuPeer* m_menu;
};

// Overrides the making of the menu bridge and inherits the rest of the platform objects. The log
// must be alive while script can still reach the bridge.
struct MenuBridgeFactory final : MainPlatformObjectFactory {
    MenuBridgeFactory(BridgeLog& log, int answer, MenuPeer* menu) : log(log), answer(answer), menu(menu) { }
    std::unique_ptr<ApplicationMenuBridge> createMenuBridge(PlayerToplevel&) override
    {
        // Counted when a bridge is made and not when the factory is, so a player that never needs
        // one leaves it at 0.
        ++log.made;
        return std::make_unique<RecordingMenuBridge>(log, answer, menu);
    }
    BridgeLog& log;
    int answer;
    MenuPeer* menu;
};

// A bubbling "keyDown" KeyboardEvent through the application's script
// dispatchEvent; whether it came back with its default prevented.
bool keyDownPrevented(AppRun& run, NativeApplicationObject* app, bool cancelable)
{
    ClassClosure* cls = run.bound.toplevel()->playerClass(scriptblocks::player::classes::KeyboardEvent::id);
    // After the receiver come type, bubbles and cancelable, which is why three arguments are
    // counted for four atoms.
    Atom argv[] = {cls->atom(), run.text("keyDown"), kTrueAtom, cancelable ? kTrueAtom : kFalseAtom};
    auto* event = static_cast<EventObject*>(atomPointer<OxmObject>(cls->construct(3, argv)));
    const Atom answer = run.callMethod(app, "dispatchEvent", event->atom());
    // dispatchEvent must answer false exactly when the default was prevented; checking it here
    // covers each key the tests send.
    EXPECT_EQ(answer == kFalseAtom, event->isDefaultPrevented());
    return event->isDefaultPrevented();
}

// The application's own keyDown listener asks the platform menu about a key and prevents the
// default when the menu took it. Content comes first: a key it has prevented is not offered to the
// menu.
TEST(NativeApplication, KeyPressesGoToThePlatformMenusKeyEquivalents)
{
    struct Case {
        const char* name;
        int answer;             // the bridge's
        bool cancelable;
        bool preventedBefore;   // by a listener of the content
        int asked;
        bool prevented;
    };
    // An event that is not cancelable is still offered to the menu, but cannot be prevented. An
    // answer of 2 shows that the result is compared with 1 and not just tested for nonzero.
    const Case cases[] = {
        {"the menu takes it", 1, true, false, 1, true},
        {"the menu takes it, not cancelable", 1, false, false, 1, false},
        {"the menu leaves it", 0, true, false, 1, false},
        {"another answer is no", 2, true, false, 1, false},
        {"content prevented it first", 1, true, true, 0, true},
    };
    for (const Case& c : cases) {
        PlayerFixture fixture;
        AppRun run(fixture);
        BridgeLog log;
        // Set before the program loads, so the first need of a bridge already finds this factory.
        // The player takes ownership of the factory, while the log stays here.
        run.bound.player()->setPlatformObjectFactory(std::make_unique<MenuBridgeFactory>(log, c.answer, nullptr));
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            NativeApplicationObject* app = run.app();
            // A listener of the content that calls preventDefault, added before the first key is
            // sent.
            if (c.preventedBefore)
                run.bound.call("prevent", {app->atom(), run.text("keyDown")});
            EXPECT_EQ(keyDownPrevented(run, app, c.cancelable), c.prevented) << c.name;
            EXPECT_EQ(log.keys, c.asked) << c.name;
            // Without a question asked the recorded application is still null, so there is nothing
            // to compare.
            if (c.asked) {
                EXPECT_EQ(log.application, app) << c.name;
            }
            // A second key reuses the bridge.
            keyDownPrevented(run, app, c.cancelable);
            EXPECT_EQ(log.keys, 2 * c.asked) << c.name;
            // Two keys share one bridge, and when content prevents both keys no bridge is made at
            // all.
            EXPECT_EQ(log.made, c.asked ? 1 : 0) << c.name;
        });
    }
}

// The menu property goes through the bridge in both directions: reading wraps the platform's peer
// in a script menu, writing hands a script menu's peer over.
TEST(NativeApplication, TheApplicationMenuIsTheBridges)
{
    PlayerFixture fixture;
    AppRun run(fixture);
    BridgeLog log;
    // The peer the bridge will report as the platform's menu, made before there is a script object
    // for it.
    MenuPeer* platformMenu = createMenuPeer(run.bound.player());
    run.bound.player()->setPlatformObjectFactory(std::make_unique<MenuBridgeFactory>(log, 0, platformMenu));
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom app = run.app()->atom();
        Atom menu = run.get(app, "menu");
        ASSERT_TRUE(isObjectAtom(menu));
        EXPECT_TRUE(run.bound.isPlayerClass(menu, scriptblocks::player::classes::NativeMenu::id));
        auto* menuObject = static_cast<MenuObject*>(atomPointer<OxmObject>(menu));
        // The script menu stands on the platform's own peer and not on a new one made for it.
        EXPECT_EQ(menuObject->peer(), platformMenu);
        EXPECT_EQ(run.get(app, "menu"), menu) << "one script menu per peer";

        // A script-made menu hands its own peer to the platform; null hands none.
        ClassClosure* cls = run.bound.toplevel()->playerClass(scriptblocks::player::classes::NativeMenu::id);
        // Just the receiver, with an argument count of 0.
        Atom argv[] = {cls->atom()};
        Atom made = cls->construct(0, argv);
        EXPECT_FALSE(run.set(app, "menu", made).raised);
        EXPECT_EQ(log.installs, 1);
        // The bridge gets the peer behind the script menu, not the menu object.
        EXPECT_EQ(log.installed, static_cast<MenuObject*>(atomPointer<OxmObject>(made))->peer());
        EXPECT_NE(log.installed, nullptr);
        EXPECT_FALSE(run.set(app, "menu", kNullObjectAtom).raised);
        // Null is not skipped: it is a second call of the bridge, with a null peer.
        EXPECT_EQ(log.installs, 2);
        EXPECT_EQ(log.installed, nullptr);
        EXPECT_EQ(run.getText(app, "timeSinceLastUserInput"), "-1");
        // The reads and writes of the menu above shared one bridge.
        EXPECT_EQ(log.made, 1);

        // A menu's own key equivalents: this platform's menus perform none.
        ClassClosure* keyClass = run.bound.toplevel()->playerClass(scriptblocks::player::classes::KeyboardEvent::id);
        Atom keyArgv[] = {keyClass->atom(), run.text("keyDown")};
        auto* key = static_cast<KeyboardEventObject*>(atomPointer<OxmObject>(keyClass->construct(1, keyArgv)));
        NativeApplicationObject* native = run.app();
        // Both a menu without a matching key and no menu at all answer false, so callers may pass
        // null.
        EXPECT_FALSE(native->_menuPerformKeyEquivalent(static_cast<MenuObject*>(atomPointer<OxmObject>(made)), key));
        EXPECT_FALSE(native->_menuPerformKeyEquivalent(nullptr, key));
    });
}

// Without an application host the completed root content asks its caller
// (the platform) for the first launch's work; with one, the host hears "complete"
// and the end of the root movie's load.
TEST(NativeApplication, TheRootContentsEndGoesToTheHostElseToTheFirstLaunch)
{
    // The same steps run with and without a host, as the host alone decides who hears of the
    // content's end.
    for (bool hosted : {false, true}) {
        PlayerFixture fixture;
        AppRun run(fixture);
        int firstLaunches = 0;
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            NativeApplicationObject* app = run.app();
            // A plain EventDispatcher is enough for both roles here, the host and the content.
            ClassClosure* cls = run.bound.toplevel()->playerClass(scriptblocks::player::classes::EventDispatcher::id);
            Atom argv[] = {cls->atom()};
            auto* host = static_cast<EventDispatcherObject*>(atomPointer<OxmObject>(cls->construct(0, argv)));
            // The listeners go on the host and not on the application, so the log shows what the
            // host was sent. Without a host it must stay empty.
            run.bound.call("listen", {host->atom(), run.text("complete")});
            run.bound.call("listen", {host->atom(), run.text("error")});
            if (hosted)
                app->setApplicationHost(host);
            OxmObject* content = atomPointer<OxmObject>(cls->construct(0, argv));
            // True asks the caller to do the first launch's work. That is counted here to show
            // that it happens once without a host and not at all with one.
            if (app->rootContentComplete(content))
                ++firstLaunches;
            // The content is remembered in both runs, whoever is told about it.
            EXPECT_EQ(app->loadedRootContent(), content);
            EXPECT_EQ(firstLaunches, hosted ? 0 : 1);
            // A set marker stands for a load that reached its content.
            app->rootContentLoadEnded("app:/none.qvx", true, 0);
            // With the marker set, a last argument of 1 is reported as an error where the 0 of the
            // call before is not. The call after this has no marker and is reported even with 0.
            app->rootContentLoadEnded("app:/root.qvx", true, 1);
            app->rootContentLoadEnded("app:/other.qvx", false, 0);
            std::vector<std::string> heard;
            for (uint32_t i = 0; i < run.log()->getLengthProperty(); ++i) {
                Atom event = run.log()->getUintProperty(i);
                const std::string type = run.property(event, "type");
                // Puts type, text and errorID of an error into one string, so that order and
                // content can be compared in a single check.
                heard.push_back(type == "error" ? type + " " + run.property(event, "text") + " " + run.property(event, "errorID") : type);
            }
            const std::vector<std::string> expected = hosted
                ? std::vector<std::string> {"complete", "error app:/root.qvx 0", "error app:/other.qvx 0"}
                : std::vector<std::string> {};
            EXPECT_EQ(heard, expected);
        });
    }
}

// A platform with default applications: the four methods check the
// extension against the descriptor's file types (lower-cased on both
// sides, in the descriptor's namespace) before asking the platform, which
// has none to give here.
TEST(NativeApplication, DefaultApplicationsAnswerForTheDescriptorsFileTypesOnly)
{
    // The namespace must be honoured when the file types are looked up. TXT is in upper case to
    // test the folding, and the loose extension "doc" lies outside fileTypes to test that the
    // lookup goes by position as well.
    const char* descriptor = R"(<application xmlns="http://ns.example.org/application/21.0">
  <id>org.example.lab</id>
  <fileTypes>
    <fileType><name>Lab.Notes</name><extension>TXT</extension><contentType>text/plain</contentType>
      <icon><image16x16>icons/16.png</image16x16><image128x128>icons/128.png</image128x128></icon></fileType>
    <fileType><name>Lab.Own</name><extension>qri</extension><contentType>application/x-qri</contentType></fileType>
  </fileTypes>
  <extension>doc</extension>
</application>)";
    struct Case {
        const char* method;
        const char* extension;   // null: a null argument
        bool withDescriptor;
        int32_t error;
        // Null where an error is expected, as there is then no result to compare.
        const char* answer;
    };
    // Txt and TXT find the same file type as txt, while QRI is refused although the descriptor
    // lists it. A null extension raises 1009 when there is a descriptor to search and passes when
    // there is none.
    const Case cases[] = {
        {"getDefaultApplication", "txt", true, 0, "null"},
        {"getDefaultApplication", "Txt", true, 0, "null"},
        {"isSetAsDefaultApplication", "TXT", true, 0, "false"},
        {"setAsDefaultApplication", "txt", true, 0, "undefined"},
        {"removeAsDefaultApplication", "txt", true, 0, "undefined"},
        // Not a file type (an extension element elsewhere does not count).
        {"getDefaultApplication", "doc", true, 2004, nullptr},
        {"setAsDefaultApplication", "pdf", true, 2004, nullptr},
        // The runtime's own extension, even where a file type names it.
        {"getDefaultApplication", "QRI", true, 2004, nullptr},
        {"isSetAsDefaultApplication", nullptr, true, 1009, nullptr},
        // Without a descriptor nothing is looked at.
        {"getDefaultApplication", "doc", false, 0, "null"},
        {"removeAsDefaultApplication", nullptr, false, 0, "undefined"},
    };
    for (const Case& c : cases) {
        PlayerFixture fixture;
        AppRun run(fixture);
        // Makes the test player a platform with default applications, as the check of
        // supportsDefaultApplication confirms. Without it the methods would answer before looking
        // at the extension.
        run.bound.player()->defaultApplicationAnswer = 1;
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            NativeApplicationObject* app = run.app();
            EXPECT_EQ(run.getText(run.bound.toplevel()->playerClass(scriptblocks::player::classes::NativeApplication::id)->atom(),
                                  "supportsDefaultApplication"), "true");
            if (c.withDescriptor) {
                ClassClosure* xml = run.bound.toplevel()->getBuiltinClass(BuiltinClassId::XML);
                Atom argv[] = {xml->atom(), run.text(descriptor)};
                // The descriptor is parsed by the script's XML class and put straight into the
                // application's slot, which has to happen before the method under test looks for
                // it.
                scriptblocks::player::NativeApplicationSlots::set_m_applicationDescriptor(app, atomPointer<OxmObject>(xml->construct(1, argv)));
            }
            Atom answer = kUndefinedAtom;
            const Thrown thrown = run.bound.raisedBy([&] {
                // A null extension is passed as the null atom, so the method itself has to deal
                // with it.
                answer = run.callMethod(app, c.method, c.extension ? run.text(c.extension) : kNullObjectAtom);
            });
            EXPECT_EQ(thrown.raised ? thrown.id : 0, c.error) << c.method << " " << (c.extension ? c.extension : "null");
            if (c.answer) {
                EXPECT_EQ(run.utf8(run.bound.core()->atomToString(answer)), c.answer) << c.method;
            }
        });
    }
}

// The storage code's folder is the one File names for application storage.
TEST(NativeApplication, TheLocalStoreIsFilesApplicationStorage)
{
    PlayerFixture fixture;
    AppRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        NativeApplicationObject* app = run.app();
        ClassClosure* file = run.bound.toplevel()->playerClass(scriptblocks::player::classes::File::id);
        // Read through the movie's code from the File class, independently of the application
        // object's own way to the folder.
        const std::string storage = run.getText(run.get(file->atom(), "applicationStorageDirectory"), "nativePath");
        String* path = app->localStorePath();
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(run.utf8(path), storage);
        // 12 is the length of "/Local Store", so this compares the end of the path.
        EXPECT_EQ(storage.substr(storage.size() - 12), "/Local Store");
        // Compares the String pointers: the second call returns the string found by the first.
        EXPECT_EQ(app->localStorePath(), path) << "found once";
    });
}

// The application's count of idle seconds starts from the core's last
// noted input (the view notes each one: ViewPointerLogTest).
TEST(NativeApplication, IdleSecondsCountFromThePlayersLastInput)
{
    PlayerFixture fixture;
    AppRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        NativeApplicationObject* app = run.app();
        PlayerOxmCore& core = *run.bound.core();
        // 0 means that no input has been noted yet.
        EXPECT_EQ(lastUserInputTime(core), 0);
        const double epochSeconds = VMPI_getDateMilliseconds() / 1000;
        // Counting from 0 gives the whole time since the epoch. One second is allowed for rounding
        // down.
        EXPECT_GE(app->get__timeSinceLastMouseOrKeyboardEvent(), int32_t(epochSeconds) - 1) << "no input yet: since 1970";
        const double before = VMPI_getDateMilliseconds() / 1000;
        // The time is taken before and after the call, so the noted time must lie between the two
        // whatever the machine's speed.
        noteUserInputOf(*run.bound.player());
        const double after = VMPI_getDateMilliseconds() / 1000;
        EXPECT_GE(lastUserInputTime(core), before);
        EXPECT_LE(lastUserInputTime(core), after);
        // After an input the count is a few seconds at most. Half the epoch count is a
        // deliberately wide bound: it tells the two starting points apart without depending on how
        // fast the test runs.
        EXPECT_LT(app->get__timeSinceLastMouseOrKeyboardEvent(), int32_t(epochSeconds) / 2);
    });
}

} // namespace
} // namespace coreplayer::test
