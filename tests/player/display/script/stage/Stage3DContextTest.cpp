// Context requests answered by a recording 3D core through the player's
// hook: creation and its event, the profile choice of a matching-profiles
// request, the Context3D's queries, back buffer and dispose, the viewport,
// the constrained bounds check, and a device lost after a present.

#include "player/core/player/Context3DProvider.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/list/DisplayList.h"
#include "player/display/script/stage/Stage3DObject.h"
#include "player/events/event/EventObject.h"
#include "render/3d/core/Context3DEnvironment.h"
#include "render/3d/script/Context3DObject.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "tests/player/display/script/stage/StageWorld.h"
#include "tests/render/3d/support/RecordingContext3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// Makes a recording core for every request, logging "mode M profile P".
class RecordingProvider final : public Context3DProvider {
public:
    // Every call is logged before anything is decided, so requests also holds the attempts that
    // end in a retry or a refusal. The returned unique_ptr hands the core to the caller.
    std::unique_ptr<render::RenderContext3D> createContext3D(View&, int32_t renderMode, int32_t profile, bool& retry,
                                                             int32_t) override
    {
        requests.push_back("mode " + std::to_string(renderMode) + " profile " + std::to_string(profile));
        // Retries are used up before refuses is looked at. With retries at 2, two calls answer
        // null with retry set, and the third goes on to the refusal check or makes a core.
        if (retries > 0) {
            --retries;
            retry = true;
            return nullptr;
        }
        // Null with retry left alone is a final refusal, which the Stage3D answers with the 3702
        // error event instead of another attempt.
        if (refuses)
            return nullptr;
        auto core = std::make_unique<render::test::RecordingContext3D>(profile, settings);
        // A borrowed pointer to the newest core, taken before the return gives the ownership away.
        // It is good only as long as the new owner keeps that core.
        last = core.get();
        return core;
    }
    // Passed to a core when it is made, so a test changes it before the tick that makes the core.
    // A core that exists already is changed through its own settings().
    render::test::RecordingSettings settings;
    std::vector<std::string> requests;
    // How many of the coming calls still answer with a retry; each such call takes one off.
    int retries = 0;
    bool refuses = false;
    render::test::RecordingContext3D* last = nullptr;
};

// A stage whose player asks the provider above for its 3D cores. The player gets the address of
// the provider member and the listener writes into the log member, so a Rig has to stay where it
// was built.
struct Rig {
    DisplayWorld& w;
    StageWorld& s;
    RecordingProvider provider;
    Atom stage3D = qorex::kNullObjectAtom;
    std::vector<std::string> log;

    // The hook, the view's mode and the display context are all in place before a test can tick: a
    // pending request is not attempted while the view has no display context.
    Rig(DisplayWorld& world, StageWorld& stage, uint32_t viewMode) : w(world), s(stage)
    {
        w.player->setContext3DProvider(&provider);
        s.view.setRenderMode(viewMode);
        s.view.attachDisplayContext(
            std::make_unique<SoftwareDisplayContext>(&s.view, w.player->globals().pixelStoreLock(), 550, 400));
        // The first read of stage3Ds makes the Stage3D and puts it in the view's slot, so native()
        // has an object once the constructor is done.
        stage3D = w.get(w.get(s.stage, "stage3Ds"), "0");
    }
    // The player outlives the Rig, so the hook is taken out before the provider member is
    // destroyed. Otherwise the player would be left with a pointer to a dead object.
    ~Rig() { w.player->setContext3DProvider(nullptr); }
    Stage3DObject* native() const { return static_cast<Stage3DObject*>(qorex::atomPointer<qorex::OxmObject>(stage3D)); }
    // Adds the listeners whose events end up in log as "context3DCreate" or "error 3702". Requests
    // made before this call are refused with 3688.
    void listen() { listenForContext(w, stage3D, log); }
    // Gives the name and number of the error the call raised, or an empty string when the request
    // was accepted. Acceptance only makes the request pending; the answer comes with tick().
    std::string request(std::initializer_list<Atom> args)
    {
        return w.raised([&] { w.call(stage3D, "requestContext3D", args); });
    }
    // Fills the vector by writing at the index equal to its length, which lets it grow by one each
    // time, so the items have to be written in order from 0.
    Atom profiles(std::initializer_list<const char*> items)
    {
        Atom v = w.make("Vector.<String>");
        uint32_t i = 0;
        for (const char* item : items)
            w.set(v, std::to_string(i++).c_str(), w.str(item));
        return v;
    }
    // Pending requests are answered and background uploads moved on in this step, so a test that
    // expects an event or a context has to call it first.
    void tick() { w.player->processNetworkAndIdle(0); }
    // Read anew on each call, since dispose, a lost device or a new request changes the answer. A
    // test that wants to look at an old context keeps its Atom beforehand.
    Atom context() { return w.get(stage3D, "context3D"); }
    std::string text(Atom object, const char* property) { return w.text(w.get(object, property)); }
    // All six arguments are passed on every call, so the defaults that count are the ones written
    // here and not those of the script method.
    std::string configure(int32_t width, int32_t height, int32_t antiAlias = 0, bool depth = true, bool best = false,
                          bool bestOnResize = false)
    {
        return w.raised([&] {
            w.call(context(), "configureBackBuffer",
                   { w.num(width), w.num(height), w.num(antiAlias), depth ? qorex::kTrueAtom : qorex::kFalseAtom,
                     best ? qorex::kTrueAtom : qorex::kFalseAtom, bestOnResize ? qorex::kTrueAtom : qorex::kFalseAtom });
        });
    }
};

// The root movie's version can be changed in the middle of a test, and the next request or
// configure is judged by the new one.
void setContentVersion(DisplayWorld& w, int32_t version) { w.player->rootMovie().version = version; }

// One long sequence in which each step starts from what the previous one left: refusals, a
// request, two retries, a context, then two matching-profiles requests that each dispose the
// context before them.
TEST(Stage3DContext, RequestsAndTicksThroughTheHook)
{
    runStage(
        [](DisplayWorld& w, StageWorld& s) {
            // View mode 3 is the direct one, in which the requested render mode reaches the
            // provider unchanged.
            Rig rig(w, s, 3);
            // The mode "metal" is itself refused with 2008 once a listener exists, so getting 3688
            // here shows which of the two checks runs first.
            EXPECT_EQ(rig.request({ w.str("metal") }), "ArgumentError #3688") << "the listener check comes first";
            rig.listen();
            setContentVersion(w, 37);
            EXPECT_EQ(rig.request({ w.str("auto"), w.str("standard") }), "ArgumentError #2008");
            EXPECT_EQ(w.raisedMessage([&] { w.call(rig.stage3D, "requestContext3D", { w.str("auto"), w.str("standard") }); }),
                      "Error #2008: Parameter profile must be one of the accepted values.");
            setContentVersion(w, 38);
            EXPECT_EQ(rig.request({ w.str("auto"), w.str("standard") }), "") << "version 38 may ask for standard";
            EXPECT_EQ(rig.request({ w.str("auto"), w.str("standard") }), "") << "the same request again";
            EXPECT_EQ(rig.request({ w.str("auto"), w.str("baseline") }), "ArgumentError #3685");

            // The request stays pending through both retries. The first two ticks take retries
            // from 2 to 0 and raise retryCount to 2; the third tick gets a core and sends the one
            // event.
            rig.provider.retries = 2;
            rig.tick();
            rig.tick();
            EXPECT_EQ(rig.native()->retryCount(), 2);
            EXPECT_TRUE(rig.log.empty()) << "a retry sends nothing";
            rig.tick();
            EXPECT_EQ(rig.log, std::vector<std::string>({ "context3DCreate" }));
            EXPECT_EQ(rig.provider.requests.back(), "mode 0 profile 4") << "a direct view keeps the requested mode";
            Atom context = rig.context();
            ASSERT_NE(context, qorex::kNullObjectAtom);
            EXPECT_TRUE(w.playerClass("zolvo.display3D.Context3D")->isType(context));
            EXPECT_EQ(rig.text(context, "profile"), "standard");
            EXPECT_EQ(rig.text(context, "driverInfo"), "Recording (Standard)");
            EXPECT_EQ(w.raised([&] { w.make("zolvo.display3D.Context3D"); }), "ArgumentError #2012");
            EXPECT_EQ(w.get(w.playerClass("zolvo.display3D.Context3D")->atom(), "supportsVideoTexture"), qorex::kTrueAtom);

            // Matching profiles at version 40: standardExtended needs 44, so
            // only baseline is left; a device whose best is baselineExtended gives 1.
            setContentVersion(w, 40);
            // The two messages differ in one word. A list of known names that are all too new is
            // blamed on the parameter "profiles", an unknown name on "profile".
            EXPECT_EQ(w.raisedMessage([&] {
                w.call(rig.stage3D, "requestContext3DMatchingProfiles", { rig.profiles({ "standardExtended" }) });
            }), "Error #2008: Parameter profiles must be one of the accepted values.");
            EXPECT_EQ(w.raisedMessage([&] {
                w.call(rig.stage3D, "requestContext3DMatchingProfiles", { rig.profiles({ "foo" }) });
            }), "Error #2008: Parameter profile must be one of the accepted values.");
            EXPECT_EQ(rig.native()->context3D(), static_cast<Context3DObject*>(qorex::atomPointer<qorex::OxmObject>(context)))
                << "refused requests leave the context";
            // Set ahead of the tick that makes the core. The device could do profile 2, but the
            // request allows only profile 1, so the context made further down reports baseline.
            rig.provider.settings.chosenProfile = 2;
            EXPECT_EQ(w.raised([&] {
                w.call(rig.stage3D, "requestContext3DMatchingProfiles", { rig.profiles({ "standardExtended", "baseline" }) });
            }), "");
            // Bit n of the mask stands for profile number n. Baseline is profile 1, hence 0b10;
            // standardExtended was dropped because version 40 is below 44.
            EXPECT_EQ(rig.native()->profileMask(), 0b10u);
            EXPECT_EQ(rig.context(), qorex::kNullObjectAtom) << "a new request disposes the context";
            EXPECT_EQ(rig.text(context, "driverInfo"), "Disposed");
            rig.tick();
            // A matching-profiles request names no single profile, so the provider is asked for -1
            // and the choice is made from the mask and what the device offers.
            EXPECT_EQ(rig.provider.requests.back(), "mode 0 profile -1");
            ASSERT_NE(rig.context(), qorex::kNullObjectAtom);
            EXPECT_NE(rig.context(), context) << "a new Context3D";
            EXPECT_EQ(rig.text(rig.context(), "profile"), "baseline");
            EXPECT_EQ(rig.text(rig.context(), "driverInfo"), "Recording");

            // A device that supports none of the requested profiles.
            rig.provider.settings.chosenProfile = 0;
            // Only bit 2 is set in the mask (0b100) while the device reaches profile 0, so no
            // requested profile is within its reach and the tick ends in the error event.
            w.call(rig.stage3D, "requestContext3DMatchingProfiles", { rig.profiles({ "baselineExtended" }) });
            rig.tick();
            EXPECT_EQ(rig.log.back(), "error 3702");
            EXPECT_EQ(rig.context(), qorex::kNullObjectAtom);
            // The failure uses the request up: it is not tried again on later ticks, unlike a
            // retry.
            EXPECT_FALSE(rig.native()->requestPending());
        },
        32, true);
}

// The request asks for "opengl", which is mode 2, with the default profile 1. Views of mode 2 pass
// that on, while views of modes 0 and 1 turn it into mode 1.
TEST(Stage3DContext, ViewsThatAreNotDirectGet3702)
{
    for (const uint32_t viewMode : { 0u, 1u, 2u }) {
        // Each view mode gets a world of its own, so the log and the provider's requests start
        // empty and can be compared as a whole.
        runStage([&](DisplayWorld& w, StageWorld& s) {
            Rig rig(w, s, viewMode);
            rig.provider.refuses = true;   // the platform's hook makes cores only for direct views
            rig.listen();
            EXPECT_EQ(rig.request({ w.str("opengl") }), "");
            rig.tick();
            EXPECT_EQ(rig.log, std::vector<std::string>({ "error 3702" })) << "view mode " << viewMode;
            EXPECT_EQ(rig.provider.requests.back(), viewMode == 2 ? "mode 2 profile 1" : "mode 1 profile 1")
                << "auto and cpu views force the software mode";
        });
    }
}

// Each row is a view mode, a profile and the text expected for the pair. In view modes 0 and 1 the
// text is the same whatever the profile; in modes 2 and 3 the profile picks the suffix, and
// baseline in mode 3 has none.
TEST(Stage3DContext, DriverInfoNamesTheViewsModeAndTheProfile)
{
    const struct {
        uint32_t viewMode;
        const char* profile;
        const char* driverInfo;
    } rows[] = {
        { 0, "baseline", "Recording (Embedded)" },          { 1, "standard", "Recording (Embedded)" },
        { 2, "baselineConstrained", "Recording (Baseline Constrained)" }, { 3, "baseline", "Recording" },
        { 3, "standardExtended", "Recording (Standard Extended)" },
    };
    for (const auto& row : rows) {
        // The content is of version 44 for the sake of the last row, as standardExtended is
        // refused below that.
        runStage(
            [&](DisplayWorld& w, StageWorld& s) {
                Rig rig(w, s, row.viewMode);
                rig.listen();
                ASSERT_EQ(rig.request({ w.str("auto"), w.str(row.profile) }), "");
                rig.tick();
                ASSERT_NE(rig.context(), qorex::kNullObjectAtom) << "this hook makes a core for any view";
                EXPECT_EQ(rig.text(rig.context(), "driverInfo"), row.driverInfo) << row.viewMode << " " << row.profile;
                EXPECT_EQ(rig.text(rig.context(), "driverInfo"), row.driverInfo) << "cached";
                // Called without an argument, dispose asks for a replacement context, so a request
                // is pending at once without any call to requestContext3D. Passing false, as other
                // tests here do, leaves nothing pending.
                w.call(rig.context(), "dispose", {});
                EXPECT_TRUE(rig.native()->requestPending()) << "dispose() recreates for a listener";
            },
            44);
    }
}

// A texture upload that finishes in the background, as the per-frame step sees it.
class StagedUpload final : public Context3DPendingUpload {
public:
    int32_t uploadState() const override { return state; }
    // State 9 is the one that ends: completing it sets the state to 0. In other states the call
    // only counts, so an upload in flight is asked again on the next tick.
    void completeUpload() override
    {
        ++completions;
        if (state == 9)
            state = 0;
    }
    // Counts the call and leaves the state alone, so a test can tell a cancelled upload from a
    // completed one.
    void cancelUpload() override { ++cancels; }
    int32_t state = 0;
    int completions = 0;
    int cancels = 0;
};

// Five uploads differ only in their state, their kind and the moment they are added, and two ticks
// followed by a dispose show which of them are completed and which cancelled.
TEST(Stage3DContext, FinishedBackgroundUploadsCompleteOnTheTick)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Rig rig(w, s, 3);
        rig.listen();
        rig.request({});
        rig.tick();
        Context3DObject* context = rig.native()->context3D();
        ASSERT_NE(context, nullptr);
        // These are locals handed to the context by address, so they have to live until the
        // dispose at the end of the test has dealt with the list.
        StagedUpload idle, inFlight, done, cube, cancelled;
        inFlight.state = Context3DObject::kTextureUploading;
        done.state = 9;
        cube.state = Context3DObject::kCubeTextureUploading;
        Atom owner = w.make("Object");
        qorex::OxmObject* ownerObject = qorex::atomPointer<qorex::OxmObject>(owner);
        context->addPendingUpload(ownerObject, &idle, false);
        context->addPendingUpload(ownerObject, &inFlight, false);
        context->addPendingUpload(ownerObject, &done, false);
        // The last argument marks a cube texture. It matters because the two kinds have different
        // in-flight states, and the context has to compare against the right one to keep asking.
        context->addPendingUpload(ownerObject, &cube, true);
        // On the first tick done goes from 9 to 0 and leaves the list, so the second tick does not
        // reach it. The two uploads in flight are called on both ticks, which gives their count of
        // 2.
        rig.tick();
        rig.tick();
        EXPECT_EQ(idle.completions, 0) << "state 0: nothing to finish";
        EXPECT_EQ(inFlight.completions, 2) << "asked again while in flight";
        EXPECT_EQ(done.completions, 1) << "finished once, then off the list";
        EXPECT_EQ(cube.completions, 2) << "a cube texture's in-flight state is 7";
        // Added after the last tick and still in state 0, so dispose has to cancel by what is on
        // the list and not by the state an upload is in.
        context->addPendingUpload(ownerObject, &cancelled, true);
        w.call(rig.context(), "dispose", { qorex::kFalseAtom });
        EXPECT_EQ(cancelled.cancels, 1) << "dispose waits for every upload";
        EXPECT_EQ(inFlight.cancels, 1);
        EXPECT_EQ(done.cancels, 0) << "already off the list";
    });
}

// The first world walks one context through position, back buffer, maximum sizes and dispose, each
// step relying on the sizes left by the one before. The worlds after it check constrained bounds.
TEST(Stage3DContext, PositionViewportAndConstrainedBounds)
{
    runStage(
        [](DisplayWorld& w, StageWorld& s) {
            Rig rig(w, s, 3);
            rig.listen();
            rig.request({ w.str("auto"), w.str("baseline") });
            rig.tick();
            ASSERT_NE(rig.context(), qorex::kNullObjectAtom);
            const double nan = std::numeric_limits<double>::quiet_NaN();
            // A refused value has to leave x as it was, so the last row sets 8191 again and the
            // read after the loop still finds it.
            const struct {
                double value;
                const char* raised;
            } rows[] = { { 8191, "" }, { 8191.5, "ArgumentError #2006" }, { nan, "ArgumentError #2006" }, { 8191, "" } };
            for (const auto& row : rows)
                EXPECT_EQ(w.raised([&] { w.set(rig.stage3D, "x", w.num(row.value)); }), row.raised) << row.value;
            EXPECT_EQ(w.number(rig.stage3D, "x"), 8191);
            w.set(rig.stage3D, "x", w.num(10));
            w.set(rig.stage3D, "y", w.num(20));
            // Points into the Stage3D's own storage, so each later comparison through v sees the
            // viewport of that moment without asking for it again.
            const double* v = rig.native()->viewport();
            EXPECT_EQ(std::vector<double>(v, v + 4), std::vector<double>({ 10, 20, 10, 20 })) << "no back buffer yet";

            EXPECT_EQ(rig.configure(31, 32), "Error #3780") << "content of version 30 and later names the range";
            EXPECT_EQ(w.number(rig.context(), "backBufferWidth"), 0);
            // Lowered for this one call to get the older error for the same size, then set back,
            // since the steps below expect version 32.
            setContentVersion(w, 29);
            EXPECT_EQ(rig.configure(31, 32), "Error #3669") << "older content gets 3669 alone";
            setContentVersion(w, 32);
            EXPECT_EQ(rig.configure(64, 48, 16), "");
            EXPECT_EQ(w.number(rig.context(), "backBufferWidth"), 64);
            // The form is left, top, right, bottom: 10 + 64 = 74 and 20 + 48 = 68.
            EXPECT_EQ(std::vector<double>(v, v + 4), std::vector<double>({ 10, 20, 74, 68 }));
            w.set(rig.stage3D, "visible", qorex::kFalseAtom);
            EXPECT_EQ(std::vector<double>(v, v + 4), std::vector<double>({ 10, 20, 10, 20 })) << "hidden: {x, y, x, y}";
            w.set(rig.stage3D, "visible", qorex::kTrueAtom);

            // Maximum sizes: a value below the configured width keeps it.
            w.set(rig.context(), "maxBackBufferWidth", w.num(10));
            // The lower bound is the width of the back buffer now in use, 64, so the 10 is raised
            // to it. The height is a separate value, limited only from above here.
            EXPECT_EQ(w.number(rig.context(), "maxBackBufferWidth"), 64);
            w.set(rig.context(), "maxBackBufferHeight", w.num(100000));
            EXPECT_EQ(w.number(rig.context(), "maxBackBufferHeight"), 16384);

            // The best resolution follows the view's scale; a size beyond the
            // maximum fails like any other.
            w.set(rig.context(), "maxBackBufferWidth", w.num(16384));
            s.view.setContentScaleVector(2, 2);
            // With best resolution on and a view scale of 2, the buffer becomes 400 * 2 = 800 by
            // 300 * 2 = 600. The viewport extent is twice that, so its edges are 10 + 1600 and 20
            // + 1200.
            EXPECT_EQ(rig.configure(400, 300, 0, true, true), "");
            EXPECT_EQ(w.number(rig.context(), "backBufferWidth"), 800);
            EXPECT_EQ(w.number(rig.context(), "backBufferHeight"), 600);
            EXPECT_EQ(std::vector<double>(v, v + 4), std::vector<double>({ 10, 20, 1610, 1220 }))
                << "scales that differ from the view's: the extent times view product / context product (4 / 2)";
            EXPECT_EQ(rig.configure(0, 300, 0, true, false, true), "Error #3780")
                << "a zero width gives no finite factor and is refused";
            // A refused configure does not keep the earlier buffer: the width was 800 before the
            // call and reads 0 after it.
            EXPECT_EQ(w.number(rig.context(), "backBufferWidth"), 0);

            // Reserved straight on the core, so the numbers are exact: 100 for textures and 4 for
            // video textures would add up to 104 if both were counted.
            render::RenderContext3D* core = rig.native()->context3D()->renderCore();
            ASSERT_TRUE(core->reserve(render::ResourceKind::kTexture, 100));
            ASSERT_TRUE(core->reserve(render::ResourceKind::kVideoTexture, 4));
            EXPECT_EQ(w.number(rig.context(), "totalGPUMemory"), 100) << "video textures are not counted";

            // A descriptor that states depthAndStencil must agree with the call.
            w.player->readRenderMode("direct", "true");
            EXPECT_EQ(rig.configure(64, 64, 0, false), "Error #3709");
            EXPECT_EQ(rig.configure(64, 64, 0, true), "");

            // A disposed context keeps answering; without recreate nothing follows.
            const Atom disposed = rig.context();
            w.call(rig.context(), "dispose", { qorex::kFalseAtom });
            EXPECT_EQ(rig.text(disposed, "driverInfo"), "Disposed");
            EXPECT_EQ(rig.text(disposed, "profile"), "null");
            EXPECT_EQ(w.number(disposed, "backBufferWidth"), 0);
            EXPECT_EQ(w.number(disposed, "maxBackBufferWidth"), 2048) << "the placeholder's limit";
            EXPECT_EQ(w.raised([&] {
                w.call(disposed, "configureBackBuffer", { w.num(64), w.num(64), w.num(0), qorex::kTrueAtom });
            }), "Error #3694");
            EXPECT_EQ(w.raised([&] { w.call(disposed, "dispose", {}); }), "") << "dispose may be called again";
            // If dispose(false) had left a request, this tick would have answered it and the log
            // would hold a second event.
            rig.tick();
            EXPECT_EQ(rig.log, std::vector<std::string>({ "context3DCreate" }));
            EXPECT_EQ(rig.context(), qorex::kNullObjectAtom);
            EXPECT_FALSE(rig.native()->requestPending()) << "no new request after dispose(false)";
        },
        32, true);

    // A constrained context on a view whose bounds are empty: code whose
    // compatibility flags lack bit 10 (content of version 1 here, level 0)
    // gets 3723, later code (version 11, level 2, the first with the bit)
    // has its viewport clipped to nothing instead.
    for (const int32_t version : { 1, 11 }) {
        runStage(
            [&](DisplayWorld& w, StageWorld& s) {
                Rig rig(w, s, 3);
                rig.listen();
                rig.request({ w.str("auto"), w.str("baselineConstrained") });
                rig.tick();
                ASSERT_NE(rig.context(), qorex::kNullObjectAtom);
                EXPECT_EQ(rig.text(rig.context(), "profile"), "baselineConstrained");
                const std::string message = w.raisedMessage([&] {
                    w.call(rig.context(), "configureBackBuffer", { w.num(64), w.num(64), w.num(0), qorex::kTrueAtom });
                });
                const double* v = rig.native()->viewport();
                // The empty stage bounds have all four edges at 134217727, so a 64 by 64 rectangle
                // at (0,0) cannot lie inside them. Clipping it to those bounds leaves the same
                // number on all four sides of the viewport.
                if (version == 1) {
                    EXPECT_EQ(message, "Error #3723: Invalid Context3D bounds. Context3D instance bounds must be contained "
                                       "within Stage bounds in constrained mode. Requested Context3D bounds were "
                                       "(0,0,64,64), stage bounds are (134217727,134217727,134217727,134217727).");
                    // Moving the Stage3D runs the same bounds check again, so the setter raises
                    // the error although 5 is well within the range for x.
                    EXPECT_EQ(w.raised([&] { w.set(rig.stage3D, "x", w.num(5)); }), "Error #3723") << "after set_x too";
                } else {
                    EXPECT_EQ(message, "");
                    EXPECT_EQ(std::vector<double>(v, v + 4), std::vector<double>(4, 134217727.0)) << "clipped to nothing";
                }
            },
            version, true);
    }
}

// The core is placed at the Stage3D's device viewport when the context is
// made, and again whenever x, y, the back buffer or visibility move it;
// nothing shown (no back buffer, hidden) places it nowhere.
TEST(Stage3DContext, TheCoreFollowsTheDeviceViewport)
{
    runStage(
        [](DisplayWorld& w, StageWorld& s) {
            Rig rig(w, s, 3);
            rig.listen();
            // The position is set before there is a context, so the core has to pick it up when it
            // is made and not only from later changes.
            w.set(rig.stage3D, "x", w.num(100));
            w.set(rig.stage3D, "y", w.num(50));
            rig.request({ w.str("auto"), w.str("baseline") });
            rig.tick();
            ASSERT_NE(rig.context(), qorex::kNullObjectAtom);
            render::RenderContext3D* core = rig.native()->context3D()->renderCore();
            // Reads the core's four edges into a vector of its own, so a result kept from an
            // earlier call does not change when the core moves.
            const auto placement = [&] {
                const int32_t* p = core->devicePlacement();
                return std::vector<int32_t>(p, p + 4);
            };
            // The device viewport (sub-samples) in device pixels.
            const int32_t factor = DisplayList::antialiasFactorOf(&w.list);
            ASSERT_GT(factor, 1) << "pixels and sub-samples would look alike";
            // Works out the expected placement from the Stage3D's side. An empty viewport becomes
            // four zeros, which is how the core reports being placed nowhere; otherwise the copy
            // is divided down in place.
            const auto device = [&] {
                render::SRECT d = rig.native()->deviceViewport();
                if (d.isEmpty())
                    return std::vector<int32_t>(4, 0);
                render::SRECT::divideBySubsamples(d, factor);
                return std::vector<int32_t>({ d.xmin, d.ymin, d.xmax, d.ymax });
            };
            EXPECT_EQ(placement(), std::vector<int32_t>(4, 0)) << "no back buffer yet";
            ASSERT_EQ(rig.configure(400, 300), "");
            EXPECT_EQ(placement(), device());
            // Both sides of the comparison above come from the same viewport, so the size is also
            // checked against the configured 400 by 300.
            EXPECT_EQ(placement()[2] - placement()[0], 400) << "the back buffer's width in device pixels";
            EXPECT_EQ(placement()[3] - placement()[1], 300) << "the back buffer's height in device pixels";
            const std::vector<int32_t> at100 = placement();
            // dx and dy are offsets from the starting point (100, 50), not from the previous row.
            // Setting y to 10 gives -40 while x is still 30 off, and the last row brings x back to
            // 0.
            const struct {
                const char* property;
                Atom value;
                int32_t dx, dy;
            } moves[] = { { "x", w.num(130), 30, 0 }, { "y", w.num(10), 30, -40 }, { "x", w.num(100), 0, -40 } };
            for (const auto& move : moves) {
                w.set(rig.stage3D, move.property, move.value);
                EXPECT_EQ(placement(), device()) << move.property;
                // Only whether the edge moved is compared, not how far. The last row thus demands
                // that x is exactly where it began while y stays moved.
                EXPECT_EQ(placement()[0] - at100[0] != 0, move.dx != 0) << move.property;
                EXPECT_EQ(placement()[1] - at100[1] != 0, move.dy != 0) << move.property;
            }
            w.set(rig.stage3D, "visible", qorex::kFalseAtom);
            EXPECT_EQ(placement(), std::vector<int32_t>(4, 0)) << "hidden";
            // Showing it again places the core without a new configure, since hiding did not give
            // up the back buffer.
            w.set(rig.stage3D, "visible", qorex::kTrueAtom);
            EXPECT_EQ(placement(), device());
        },
        32, true);
}

// The test presents on the core itself and then calls afterPresent by hand, first with a working
// device and then with a lost one, and at the end empties the view's slot.
TEST(Stage3DContext, ALostDeviceAfterPresentBringsANewContext)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Rig rig(w, s, 3);
        rig.listen();
        rig.request({});
        rig.tick();
        ASSERT_NE(rig.context(), qorex::kNullObjectAtom);
        Atom first = rig.context();
        ASSERT_EQ(rig.configure(64, 64), "");
        render::RenderContext3D* core = rig.native()->context3D()->renderCore();
        // Written by present and handed on to afterPresent, which is how the Stage3D learns
        // whether the frame can be shown.
        bool firstValid = false;
        // A frame read back into the composition surface.
        core->clear(0, 0, 0, 1, 0, 1, 1, false);
        render::test::RecordingContext3D* recording = rig.provider.last;
        // An error raised by the core becomes a C++ exception, so EXPECT_NO_THROW around present
        // catches it. Since raise may not return, throwing is the way out.
        struct NoEnvironment final : render::Context3DEnvironment {
            [[noreturn]] void raise(render::Context3DErrorClass, int32_t id, std::initializer_list<std::string>) override
            {
                throw std::runtime_error("raised " + std::to_string(id));
            }
        } env;
        EXPECT_NO_THROW(core->present(true, &env, firstValid));
        rig.native()->afterPresent(core, firstValid);
        EXPECT_TRUE(firstValid);
        EXPECT_TRUE(rig.native()->isShowingFrame());
        ASSERT_NE(rig.native()->compositionSurface(), nullptr);
        EXPECT_EQ(rig.native()->compositionSurface()->width(), 64);
        EXPECT_FALSE(rig.native()->presentedDirectly());

        // The core that exists already is switched to lost, leaving the provider's settings as
        // they were, so that the replacement made on the next tick works.
        recording->settings().lost = true;
        core->clear(0, 0, 0, 1, 0, 1, 1, false);
        EXPECT_NO_THROW(core->present(true, &env, firstValid));
        // This disposes the context, so neither core nor recording is used below this line; what
        // follows goes through the Atoms and the Stage3D.
        rig.native()->afterPresent(core, firstValid);
        EXPECT_EQ(rig.context(), qorex::kNullObjectAtom) << "the lost context is disposed";
        EXPECT_EQ(rig.text(first, "driverInfo"), "Disposed");
        EXPECT_TRUE(rig.native()->requestPending()) << "a listener gets a new context";
        rig.tick();
        EXPECT_EQ(rig.log, std::vector<std::string>({ "context3DCreate", "context3DCreate" }));
        ASSERT_NE(rig.context(), qorex::kNullObjectAtom);
        EXPECT_NE(rig.context(), first);

        // The view's slot given another object disposes the context too.
        Atom second = rig.context();
        // The Rig still holds the Stage3D after it is out of the slot, so its context and its
        // pending request can be read as before.
        s.view.setStage3D(0, nullptr, nullptr);
        EXPECT_EQ(rig.context(), qorex::kNullObjectAtom);
        EXPECT_EQ(rig.text(second, "driverInfo"), "Disposed");
        EXPECT_TRUE(rig.native()->requestPending()) << "recreate true, for the listener";
    });
}

// The texture is made through the script method, and the count on the provider's newest core shows
// that the video texture was charged to this context's core.
TEST(Stage3DContext, AContextsVideoTexturesComeFromTheVideoSide)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Rig rig(w, s, 3);
        rig.listen();
        ASSERT_EQ(rig.request({ w.str("auto"), w.str("baseline") }), "");
        rig.tick();
        ASSERT_NE(rig.context(), qorex::kNullObjectAtom);
        const Atom texture = w.call(rig.context(), "createVideoTexture", {});
        EXPECT_TRUE(w.playerClass("zolvo.display3D.textures.VideoTexture")->isType(texture));
        EXPECT_EQ(rig.provider.last->usedCount(render::ResourceKind::kVideoTexture), 1u);
    });
}

} // namespace
} // namespace coreplayer::test
