// NativeApplication as script code sees it: the phone's answers to the
// desktop members, the idle mode and its checks, the idle threshold's
// range, invoke events kept for late listeners, network notifications
// folded over two seconds, and the shell's exiting and invoke operations.

#include "services/application/NativeApplicationObject.h"

#include "player/core/intervals/IntervalMgr.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "tests/player/host/AssemblyPieces.h"
#include "tests/player/host/BoundPlayerProgram.h"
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

TEST(NativeApplication, ThePhonesAnswersToTheDesktopMembers)
{
#define APP "zolvo.desktop.NativeApplication.nativeApplication"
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

class AppRun {
public:
    explicit AppRun(PlayerFixture& fixture, BoundPlayer::Options options = {}) : fixture(fixture), bound(fixture, options) { }
    Atom text(const char* s) { return bound.core()->strings().newStringUTF8(s)->toAtom(); }
    Atom number(double v) { return bound.core()->doubleToAtom(v); }
    Atom get(Atom object, const char* name) { return bound.call("get", {object, text(name)}); }
    std::string getText(Atom object, const char* name) { return utf8(bound.core()->atomToString(get(object, name))); }
    Thrown set(Atom object, const char* name, Atom value)
    {
        return bound.raisedBy([&] { bound.call("set", {object, text(name), value}); });
    }
    NativeApplicationObject* app() { return static_cast<NativeApplicationObject*>(atomPointer<OxmObject>(bound.call("app"))); }
    OxmObject* log() { return atomPointer<OxmObject>(bound.globalProperty("log")); }
    std::string property(Atom object, const char* name)
    {
        return utf8(bound.core()->atomToString(bound.toplevel()->getPublicProperty(object, bound.core()->strings().internConstantString(name))));
    }
    // The interval manager's frame passes every 10 ms up to 'untilMs'.
    void runTo(double untilMs)
    {
        for (now += 10; now <= untilMs; now += 10) {
            fixture.setMs(now);
            bound.player()->intervals()->framePass();
        }
        now -= 10;
    }
    static std::string utf8(String* s) { return std::string(StringUtf8Copy(s).data()); }

    PlayerFixture& fixture;
    BoundPlayer bound;
    double now = 0;
};

TEST(NativeApplication, SettersTheyKeepRefuseOrCheck)
{
    struct Case {
        const char* name;
        std::function<Atom(AppRun&)> value;
        int32_t error;          // 0: kept
        const char* readBack;   // after the write
    };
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
        PlayerFixture fixture;
        AppRun run(fixture);
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            Atom app = run.app()->atom();
            const Thrown thrown = run.set(app, c.name, c.value(run));
            EXPECT_EQ(thrown.raised ? thrown.id : 0, c.error) << c.name << " " << c.readBack;
            EXPECT_EQ(run.getText(app, c.name), c.readBack) << c.name;
        });
    }
}

TEST(NativeApplication, TheIdleModeIsThePlayersFlagPutToTheDevice)
{
    PlayerFixture fixture;
    AppRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom app = run.app()->atom();
        const platform::IdleTimer& timer = run.bound.player()->idleTimer();
        EXPECT_FALSE(run.set(app, "systemIdleMode", run.text("keepAwake")).raised);
        EXPECT_TRUE(run.bound.player()->keepAwake());
        // Headless: no display to reach; the request is recorded.
        EXPECT_TRUE(timer.sleepDisabled());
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
    const char* previous = std::getenv("SDL_VIDEODRIVER");
    const std::string saved = previous ? previous : "";
    if (!previous)
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        PlayerFixture fixture;
        AppRun run(fixture);
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            Atom app = run.app()->atom();
            struct Step {
                const char* mode;
                SDL_bool enabled;
            };
            for (const Step& step : {Step{"keepAwake", SDL_FALSE}, Step{"normal", SDL_TRUE}, Step{"keepAwake", SDL_FALSE}}) {
                EXPECT_FALSE(run.set(app, "systemIdleMode", run.text(step.mode)).raised);
                EXPECT_EQ(SDL_IsScreenSaverEnabled(), step.enabled) << step.mode;
                EXPECT_TRUE(run.bound.player()->idleTimer().reachedDisplay());
            }
            EXPECT_FALSE(run.set(app, "systemIdleMode", run.text("normal")).raised);
        });
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (!previous)
        unsetenv("SDL_VIDEODRIVER");
}

// A worker's or child's player: the root's settings are not its to change,
// and it may make no native window.
TEST(NativeApplication, APlayerThatIsNotTheRootChangesNothing)
{
    PlayerFixture fixture;
    TestPlayer* root = fixture.makePlayer();
    BoundPlayer::Options options;
    options.parent = root;
    AppRun run(fixture, options);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        ASSERT_NE(run.bound.player()->rootPlayer(), run.bound.player());
        Atom app = run.app()->atom();
        EXPECT_FALSE(run.set(app, "systemIdleMode", run.text("keepAwake")).raised);
        EXPECT_EQ(run.getText(app, "systemIdleMode"), "normal");
        EXPECT_FALSE(run.set(app, "systemIdleMode", run.text("KEEPAWAKE")).raised) << "ignored before it is checked";
        EXPECT_FALSE(run.set(app, "idleThreshold", run.number(4)).raised);
        EXPECT_EQ(run.getText(app, "idleThreshold"), "300");
        EXPECT_EQ(run.bound.callRaising("makeWindow").id, 3731);
    });
}

// Code of a remote movie may not even reach the object; given it by the
// runtime, it may neither read nor set the idle mode.
TEST(NativeApplication, RemoteCodeIsRefusedTheObjectAndTheIdleMode)
{
    PlayerFixture fixture;
    BoundPlayer::Options options;
    options.movieURL = "http://example.org/movie.qvx";
    AppRun run(fixture, options);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        const Thrown refused = run.bound.callRaising("app");
        EXPECT_EQ(run.bound.classAndMessageOf(refused),
                  std::make_pair(std::string("Error"), std::string("Only Application content can access the NativeApplication object.")));
        // The runtime's own code (of no movie) may read it.
        ClassClosure* cls = run.bound.toplevel()->playerClass(scriptblocks::player::classes::NativeApplication::id);
        const Multiname name(run.bound.core()->namespaces().getPublicNamespace(kMaxApiVersion),
                             run.bound.core()->strings().internConstantString("nativeApplication"));
        PlayerOxmCore* core = run.bound.core();
        MethodFrame code;
        code.enter(core, PlayerCodeContext::create(core->gc(), run.bound.movie().domainEnv(),
                                                   PlayerOxmCore::createCompatibilityFlags(run.bound.movie().version()), nullptr)
                             ->asCodeContext());
        Atom app = kUndefinedAtom;
        const Thrown read = run.bound.raisedBy([&] { app = getPropertyByBinding(cls, name); });
        code.exit(core);
        ASSERT_FALSE(read.raised) << read.id;
        ASSERT_TRUE(isObjectAtom(app));
        EXPECT_EQ(run.bound.raisedBy([&] { run.get(app, "systemIdleMode"); }).id, 3205);
        EXPECT_EQ(run.set(app, "systemIdleMode", run.text("keepAwake")).id, 3205);
        EXPECT_FALSE(run.bound.player()->keepAwake());
    });
}

TEST(NativeApplication, LateListenersHearEarlierInvokesOnceOnAZeroDelayTimer)
{
    PlayerFixture fixture;
    AppRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        NativeApplicationObject* app = run.app();
        EXPECT_FALSE(app->dispatchInvoke({"a", std::nullopt, "c"}, nullptr));
        // Added twice: the native tables keep one registration, the replay runs twice.
        run.bound.call("listen", {app->atom(), run.text("invoke")});
        run.bound.call("listen", {app->atom(), run.text("invoke")});
        EXPECT_EQ(run.log()->getLengthProperty(), 0u) << "the replay waits for its timer";
        run.runTo(30);
        ASSERT_EQ(run.log()->getLengthProperty(), 2u);
        for (uint32_t i = 0; i < 2; ++i) {
            Atom event = run.log()->getUintProperty(i);
            EXPECT_EQ(run.property(event, "type"), "invoke");
            EXPECT_EQ(run.bound.toplevel()->getPublicProperty(event, run.bound.core()->strings().internConstantString("target")),
                      app->atom());
            Atom arguments = run.bound.toplevel()->getPublicProperty(event, run.bound.core()->strings().internConstantString("arguments"));
            ASSERT_TRUE(isObjectAtom(arguments));
            OxmObject* list = atomPointer<OxmObject>(arguments);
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
        run.runTo(200);
        EXPECT_EQ(run.log()->getLengthProperty(), 2u) << "each replay runs once";
        // A later invoke reaches the listener once, at once, with its reason.
        app->dispatchInvoke({"\xff" "ok\xc3"}, "openUrl");
        ASSERT_EQ(run.log()->getLengthProperty(), 3u);
        Atom late = run.log()->getUintProperty(2);
        EXPECT_EQ(run.property(late, "reason"), "openUrl");
        // Ill-formed UTF-8 arrives as U+FFFD.
        Atom arguments = run.bound.toplevel()->getPublicProperty(late, run.bound.core()->strings().internConstantString("arguments"));
        EXPECT_EQ(run.utf8(run.bound.core()->atomToString(atomPointer<OxmObject>(arguments)->getUintProperty(0))),
                  "\xef\xbf\xbd" "ok\xef\xbf\xbd");
    });
}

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
            if (c.listener)
                run.bound.call(c.listener, {app->atom(), run.text("exiting")});
            run.bound.call("listen", {app->atom(), run.text("exiting")});
            // The error of a listener is reported, not raised, and counts as not prevented.
            bool prevented = !c.prevented;
            EXPECT_FALSE(run.bound.raisedBy([&] { prevented = app->dispatchExiting(); }).raised) << c.name;
            EXPECT_EQ(prevented, c.prevented) << c.name;
            if (!c.listener || std::string(c.listener) != "fail") {
                ASSERT_EQ(run.log()->getLengthProperty(), 1u) << c.name;
                EXPECT_EQ(run.property(run.log()->getUintProperty(0), "cancelable"), "true");
            }
        });
    }
}

TEST(NativeApplication, NetworkNotificationsCloserThanTwoSecondsAreOneEvent)
{
    PlayerFixture fixture;
    AppRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        NativeApplicationObject* app = run.app();
        run.bound.call("listen", {app->atom(), run.text("networkChange")});
        app->networkChanged();
        run.runTo(1000);
        app->networkChanged();
        run.runTo(2990);
        EXPECT_EQ(run.log()->getLengthProperty(), 0u) << "postponed by the second notification";
        run.runTo(3010);
        ASSERT_EQ(run.log()->getLengthProperty(), 1u);
        EXPECT_EQ(run.property(run.log()->getUintProperty(0), "type"), "networkChange");
        // A notification after the event starts a new delay.
        app->networkChanged();
        run.runTo(6000);
        EXPECT_EQ(run.log()->getLengthProperty(), 2u);
        run.runTo(9000);
        EXPECT_EQ(run.log()->getLengthProperty(), 2u);
    });
}

} // namespace
} // namespace coreplayer::test
