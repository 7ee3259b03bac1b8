// The legacy Stage (class 666) of a played TV2 movie shown in a View over
// the headless recording client: resizes in "noScale" reach a native
// listener on the Stage once per real change of the stage size, the
// scale mode and alignment relayout the view only when they change, and
// the show-menu flag goes to the platform as a host command only when it
// changes; setters need the running code's context to reach the root's.
// The display state switches the view to full screen only during a user
// action and with the player's permission, and back at any time; the
// full-screen size follows the orientation the view keeps.

#include "legacy/natives/NativeClassTable.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/clock/FramePacing.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/requests/URLRequest.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/display/actions/LegacyActions.h"
#include "player/display/list/DisplayList.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/events/view/View.h"
#include "player/session/PlayerSession.h"
#include "player/session/RunWorld.h"
#include "player/session/replay/InputScript.h"
#include "player/session/replay/MovieStage.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "tests/player/display/runner/RunnerTestSupport.h"

#include "base/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;

std::vector<uint8_t> legacyMovie()
{
    qvx::QvxWriter w(8, {0, 11000, 0, 8000}, 12 << 8);
    w.showFrame();
    w.showFrame();
    w.showFrame();
    w.end();
    return w.movieBytes();
}

// Writes "onResize WxH" (the Stage's size as class 666 reads it) for each call.
class ResizeListener final : public legacy::NativeHandler {
public:
    void call(legacy::NativeCall& call) override { heard.push_back(call.args.empty() ? "onResize" : "onResize with arguments"); }
    std::vector<std::string> heard;
};

struct StageRun {
    StageRun() : world("")
    {
        std::string error;
        player = world.start(0, error);
        if (!player) {
            ADD_FAILURE() << error;
            return;
        }
        PlayerEntryGuard::enter(*player, [&] { session = std::make_unique<PlayerSession>(*player, SessionOptions()); });
        session->enter([&] { session->loadBytes(legacyMovie(), 0, {}); });
        session->enter([&] {
            auto client = std::make_unique<RecordingViewClient>(550, 400);
            recording = client.get();
            stage = std::make_unique<MovieStage>(*session, std::move(client));
        });
        session->enter([&] { session->start(StageSetup {}); });
        tick();
    }
    ~StageRun()
    {
        if (!player)
            return;
        PlayerEntryGuard::enter(*player, [&] {
            stage.reset();
            session.reset();
        });
        delete player;
        world.terminate();
    }

    void tick()
    {
        base::ManualClock& clock = world.clock();
        if (ticks++ > 0)
            clock.setNanos(std::max(clock.nowNanos(), uint64_t(std::llrint(player->framePacing().nextFrameTime() * 1e6))));
        ASSERT_TRUE(player->tick());
    }
    void resize(int32_t width, int32_t height)
    {
        InputLine line;
        line.word = "resize";
        line.args = {std::to_string(width), std::to_string(height)};
        session->enter([&] { stage->replay(line); });
    }
    legacy::ScriptHeap& heap() { return player->legacyHeap(); }
    ScriptObject* stageObject()
    {
        ScriptObject* global = session->core().legacyGlobals().globalFor(
            session->movie().movieSecurityContext(), session->movie().version());
        return global ? global->getMember("Stage").objectValue() : nullptr;
    }
    // Class 666's method 'index' as the movie's code calls it.
    ScriptAtom stageCall(int32_t index, std::vector<ScriptAtom> args = {})
    {
        ScriptAtom function, result;
        EXPECT_TRUE(legacy::makeNativeFunction(heap(), session->core().legacyGlobals().table(), 666, uint32_t(index), false, function));
        EXPECT_TRUE(legacy::callFunction(function.objectValue(), stageObject(), args, result, &session->movie()));
        return result;
    }
    ScriptAtom text(std::string_view s)
    {
        ScriptAtom atom;
        atom.setString(heap(), s);
        return atom;
    }
    // The view's calls since the last ask.
    std::vector<std::string> newCalls()
    {
        std::vector<std::string> out(recording->calls.begin() + std::ptrdiff_t(seen), recording->calls.end());
        seen = recording->calls.size();
        return out;
    }

    RunWorld world;
    CTPlayer* player = nullptr;
    std::unique_ptr<PlayerSession> session;
    std::unique_ptr<MovieStage> stage;
    RecordingViewClient* recording = nullptr;
    size_t seen = 0;
    int ticks = 0;
};

TEST(SessionLegacyStage, NoScaleResizesReachTheStageListenersOncePerChange)
{
    StageRun run;
    ResizeListener listener;
    std::vector<std::string> sizes;
    run.session->enter([&] {
        ScriptObject* stage = run.stageObject();
        ASSERT_TRUE(stage);
        ScriptObject* listeners = stage->getMember("_listeners").objectValue();
        ASSERT_TRUE(listeners);
        ScriptObject* object = run.heap().makeObject();
        ScriptObject* method = run.heap().makeObject();
        method->setNativeMethod(&listener, 0);
        object->setMemberByName("onResize", ScriptAtom::object(method));
        listeners->pushElement(ScriptAtom::object(object));
        run.stageCall(2, {run.text("noScale")});
    });
    const int32_t steps[][2] = {{800, 600}, {800, 600}, {1024, 768}, {1024, 768}, {550, 400}};
    for (const auto& s : steps) {
        const size_t before = listener.heard.size();
        run.resize(s[0], s[1]);
        run.tick();
        run.session->enter([&] {
            if (listener.heard.size() != before)
                sizes.push_back(std::to_string(int(legacy::atomToNumber(run.stageCall(5)))) + "x" +
                                std::to_string(int(legacy::atomToNumber(run.stageCall(7)))));
        });
    }
    // The change to noScale itself resized the stage to the view (550x400): one call before the steps.
    EXPECT_EQ(listener.heard, std::vector<std::string>(4, "onResize"));
    EXPECT_EQ(sizes, (std::vector<std::string> {"800x600", "1024x768", "550x400"}));
}

TEST(SessionLegacyStage, LayoutAndMenuChangeOnlyWhenTheValueDoes)
{
    StageRun run;
    run.session->enter([&] {
        run.newCalls();
        run.stageCall(4, {run.text("tl")});
        EXPECT_FALSE(run.newCalls().empty()) << "a new alignment lays the view out";
        run.stageCall(4, {run.text("LT")});
        EXPECT_TRUE(run.newCalls().empty()) << "the same alignment does not";
        run.stageCall(2, {run.text("SHOWALL")});
        EXPECT_TRUE(run.newCalls().empty());
        EXPECT_EQ(legacy::atomToCString(run.stageCall(3)), "LT");

        PlayerRequests& requests = run.player->requests();
        const size_t before = requests.queuedURLRequests();
        ScriptAtom yes, no;
        yes.setBoolean(true);
        no.setBoolean(false);
        run.stageCall(10, {yes});
        EXPECT_EQ(requests.queuedURLRequests(), before) << "unchanged: no command";
        run.stageCall(10, {no});
        ASSERT_EQ(requests.queuedURLRequests(), before + 1);
        const URLRequest* last = requests.firstQueuedURLRequest();
        for (size_t i = 1; i < requests.queuedURLRequests(); ++i)
            last = last->next;
        EXPECT_EQ(last->url, "DIDareruv:showmenu");
        EXPECT_EQ(last->target(), "false");
        EXPECT_FALSE(run.stageCall(9).booleanValue());
        // The display state of a view that is not full screen.
        EXPECT_EQ(legacy::atomToCString(run.stageCall(11)), "normal");
    });
}

// Code whose context may not reach the root movie's changes nothing.
TEST(SessionLegacyStage, SettersNeedAccessToTheRoot)
{
    StageRun run;
    run.session->enter([&] {
        PlayerSecurity& security = run.player->security();
        auto* own = static_cast<SecurityContext*>(const_cast<void*>(run.session->movie().movieSecurityContext()));
        SecurityContext* other = security.securityContexts().contextForMovieURL("http://elsewhere.example/other.qvx", 8);
        ASSERT_TRUE(own && other && other != own);
        ASSERT_FALSE(other->allowsAccess(own, false));
        for (SecurityContext* context : {other, own}) {
            security.setCurrentSecurityContext(context);
            run.stageCall(2, {run.text("noScale")});
            run.stageCall(4, {run.text("B")});
            security.setCurrentSecurityContext(nullptr);
            const bool changed = context == own;
            EXPECT_EQ(legacy::atomToCString(run.stageCall(1)), changed ? "noScale" : "showAll");
            EXPECT_EQ(legacy::atomToCString(run.stageCall(3)), changed ? "B" : "");
        }
    });
}

// Set displayState: the name in any letter case; full screen only while
// the player handles a user action and neither the player's permission
// nor the administrator's setting refuses it; "normal" at any time; other
// names, no argument or code that may not reach the root change nothing.
TEST(SessionLegacyStage, TheDisplayStateGoesFullScreenOnlyDuringAUserAction)
{
    struct Case {
        const char* name;
        bool startFull;
        std::function<void(StageRun&)> setUp;
        std::vector<const char*> args;   // none: the call has no argument
        bool full;                       // the view afterwards
    };
    auto userAction = [](StageRun& r) { r.player->security().setHandlingUserAction(true); };
    const Case cases[] = {
        {"during a user action", false, userAction, {"fullScreen"}, true},
        {"in any letter case", false, userAction, {"FULLSCREEN"}, true},
        {"without a user action", false, [](StageRun&) { }, {"fullScreen"}, false},
        {"the administrator forbids it", false,
         [&](StageRun& r) {
             userAction(r);
             globalsOf(*r.player).settings().fullScreenDisable = true;
         },
         {"fullScreen"}, false},
        {"code that may not reach the root", false,
         [&](StageRun& r) {
             userAction(r);
             PlayerSecurity& security = r.player->security();
             security.setCurrentSecurityContext(security.securityContexts().contextForMovieURL("http://elsewhere.example/other.qvx", 8));
         },
         {"fullScreen"}, false},
        {"a name of no state", false, userAction, {"fullScreenInteractive"}, false},
        {"no argument", false, userAction, {}, false},
        {"normal needs no user action", true, [](StageRun&) { }, {"Normal"}, false},
        {"an unknown name leaves full screen", true, [](StageRun&) { }, {"maximized"}, true},
    };
    for (const Case& c : cases) {
        StageRun run;
        run.session->enter([&] {
            run.recording->fullScreen = c.startFull;
            run.newCalls();
            c.setUp(run);
            std::vector<ScriptAtom> args;
            for (const char* a : c.args)
                args.push_back(run.text(a));
            run.stageCall(12, args);
            run.player->security().setHandlingUserAction(false);
            run.player->security().setCurrentSecurityContext(nullptr);
            globalsOf(*run.player).settings().fullScreenDisable = false;
            size_t switches = 0;
            for (const std::string& line : run.newCalls())
                switches += line.rfind("setFullScreen ", 0) == 0;
            EXPECT_EQ(run.recording->fullScreen, c.full) << c.name;
            EXPECT_EQ(switches, c.full != c.startFull ? 1u : 0u) << c.name;
            EXPECT_EQ(legacy::atomToCString(run.stageCall(11)), c.full ? "fullScreen" : "normal") << c.name;
        });
    }
}

// fullScreenWidth (104) and fullScreenHeight (102): the view's device
// pixels over the display scale, turned to the orientation the view keeps
// (the one the TV3 Stage's setAspectRatio or the application asked for).
TEST(SessionLegacyStage, TheFullScreenSizeFollowsTheViewsOrientation)
{
    StageRun run;
    run.session->enter([&] {
        run.recording->clientRect = {0, 1024, 0, 768};
        ASSERT_TRUE(run.session->displayList().scaleFactors().set(ScaleFactors::kContents, 2));
        const struct {
            const char* aspect;
            int width, height;
        } cases[] = {{"any", 512, 384}, {"portrait", 384, 512}, {"landscape", 512, 384}, {"portrait", 384, 512}, {"", 512, 384}};
        for (const auto& c : cases) {
            run.stage->view().setAspectRatio(c.aspect);
            EXPECT_EQ(legacy::atomToNumber(run.stageCall(104)), c.width) << c.aspect;
            EXPECT_EQ(legacy::atomToNumber(run.stageCall(102)), c.height) << c.aspect;
        }
        // A view held upright that the device shows tall.
        run.recording->clientRect = {0, 600, 0, 1000};
        run.stage->view().setAspectRatio("landscape");
        EXPECT_EQ(legacy::atomToNumber(run.stageCall(104)), 500);
        EXPECT_EQ(legacy::atomToNumber(run.stageCall(102)), 300);
        EXPECT_EQ(run.recording->count("setAspectRatio"), 6u) << "the client is told each time";
    });
}

} // namespace
} // namespace coreplayer
