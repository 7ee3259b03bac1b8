// A player session ticked the way the platform ticks it: nothing but the
// player's own frame step (DoPlay through CTPlayer::tick) on the manual
// clock. Writer-made movies show the order of a frame's work, the dirty
// rectangles the display update draws, and the buttons re-tested under a
// pointer that stands still.

#include "tests/player/session/SessionRun.h"
#include "player/core/clock/FramePacing.h"

#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/runner/TimelineHost.h"
#include "player/display/runner/TimelineSeams.h"
#include "player/display/script/objects/DisplayObject.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/view/RecordingViewClient.h"
#include "player/events/view/View.h"
#include "player/events/view/ViewResize.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "scriptblocks/sessiontest/SessiontestBlockIds.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

using test::SessionRun;

qvx::Shape square(uint16_t size, qvx::Rgba colour)
{
    qvx::Shape s;
    s.bounds = { 0, size, 0, size };
    s.fills = { colour };
    s.moveTo(0, 0).fill0(1).lineBy(size, 0).lineBy(0, size).lineBy(-int32_t(size), 0).lineBy(0, -int32_t(size));
    return s;
}

qvx::Placement placed(uint16_t depth, uint16_t character, int32_t x = 0, int32_t y = 0)
{
    qvx::Placement p;
    p.depth = depth;
    p.character = character;
    p.matrix = qvx::Matrix { 0x10000, 0, 0, 0x10000, x, y };
    return p;
}

qvx::Placement moved(uint16_t depth, int32_t x, int32_t y)
{
    qvx::Placement p;
    p.depth = depth;
    p.move = true;
    p.matrix = qvx::Matrix { 0x10000, 0, 0, 0x10000, x, y };
    return p;
}

// Three frames, each placing one more square; FrameOrderRoot logs what it hears.
std::vector<uint8_t> frameOrderMovie()
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::sessiontest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect { 0, 4000, 0, 4000 }, 24 << 8);
    w.fileAttributes(0x08);
    w.defineShape(1, 1, square(200, { 0, 0, 200, 255 }));
    w.placeObject(placed(1, 1));
    w.doTvxReference(block);
    w.symbolClass({ { 0, "FrameOrderRoot" } });
    w.showFrame();
    w.placeObject(placed(2, 1, 400, 0)).showFrame();
    w.placeObject(placed(3, 1, 800, 0)).showFrame();
    w.end();
    return w.finish();
}

// The frame's tags run first: "enterFrame" already sees the frame and the
// child its PlaceObject made; then "frameConstructed", the frame script and
// "exitFrame". Only the player's tick runs here, so a frame step that left
// the timelines to its caller would show frame 1 to every listener.
TEST(SessionFrame, AFrameRunsItsTagsThenEnterFrameFrameConstructedItsScriptAndExitFrame)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::sessiontest::descriptor);
    SessionRun run(frameOrderMovie());
    ASSERT_NO_FATAL_FAILURE(run.tick());
    run.lines.clear();
    for (int frame = 2; frame <= 3; ++frame) {
        ASSERT_NO_FATAL_FAILURE(run.tick());
        const std::string at = " frame=" + std::to_string(frame) + " children=" + std::to_string(frame);
        EXPECT_EQ(run.lines, (std::vector<std::string> { "enterFrame" + at, "frameConstructed" + at, "script" + at, "exitFrame" + at }))
            << "frame " << frame;
        EXPECT_EQ(run.session().movie().currentFrame(), frame - 1);
        run.lines.clear();
    }
    EXPECT_EQ(run.player().framePacing().framesRun(), 2);
}

// Three empty frames with OffListRoot as the document class.
std::vector<uint8_t> offListMovie()
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::sessiontest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect { 0, 4000, 0, 4000 }, 24 << 8);
    w.fileAttributes(0x08);
    w.doTvxReference(block);
    w.symbolClass({ { 0, "OffListRoot" } });
    for (int f = 0; f < 3; ++f)
        w.showFrame();
    w.end();
    return w.finish();
}

// A display object that listens for "enterFrame" before any display list
// holds it (a Sprite just made, a clock for tweens) joins the main list's
// broadcast and hears every frame; one that stops listening leaves it.
TEST(SessionFrame, DisplayObjectsOffTheListHearEnterFrameUntilTheyStopListening)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::sessiontest::descriptor);
    SessionRun run(offListMovie());
    ASSERT_NO_FATAL_FAILURE(run.ticks(3));
    EXPECT_EQ(run.lines, (std::vector<std::string> { "kept enterFrame frame=2", "dropped enterFrame frame=2", "kept enterFrame frame=3" }));
}

// Frame 2 moves the square, frame 3 changes nothing, frame 4 moves it back.
std::vector<uint8_t> movingSquareMovie()
{
    qvx::QvxWriter w(10, qvx::Rect { 0, 2000, 0, 2000 }, 30 << 8);
    w.defineShape(1, 1, square(400, { 200, 0, 0, 255 }));
    w.placeObject(placed(1, 1)).showFrame();
    w.placeObject(moved(1, 1000, 1000)).showFrame();
    w.showFrame();
    w.placeObject(moved(1, 0, 0)).showFrame();
    w.end();
    return w.finish();
}

TEST(SessionFrame, TheDisplayUpdateDrawsDirtyRectanglesOnlyWhereAFrameChangedSomething)
{
    SessionRun run(movingSquareMovie());
    EXPECT_EQ(run.player().mainDisplayContextKind(), 0) << "the session's software context";
    struct Step {
        const char* what;
        bool changes;
    };
    const Step steps[] = {
        { "the first frame paints the whole stage", true },
        { "the square moves", true },
        { "nothing moves", false },
        { "the square moves back", true },
    };
    for (const Step& step : steps) {
        ASSERT_NO_FATAL_FAILURE(run.tick());
        if (step.changes)
            EXPECT_GT(run.player().framePacing().dirtyRectCount(), 0) << step.what;
        else
            EXPECT_EQ(run.player().framePacing().dirtyRectCount(), 0) << step.what;
    }
    EXPECT_EQ(run.player().framePacing().displayUpdates(), 4);
}

// The colour (0xRRGGBB) of the session's screen at (x, y).
uint32_t screenPixel(SessionRun& run, int x, int y)
{
    render::LockablePixelStore& screen = *run.session().screen()->getScreenSurface();
    screen.lock(nullptr, 0);
    uint32_t v;
    std::memcpy(&v, screen.getPixels() + size_t(y) * size_t(screen.getRowBytes()) + size_t(x) * 4, 4);
    screen.unlock(false);
    return v & 0xffffffu;
}

// A movie of script content without code: on its first frame a clip
// ("outer") whose first frame shows a clip ("inner") whose first frame
// shows a green square at the stage's corner.
std::vector<uint8_t> nestedClipMovie()
{
    qvx::QvxWriter w(13, qvx::Rect { 0, 2000, 0, 2000 }, 24 << 8);
    w.fileAttributes(0x08);
    w.defineShape(1, 1, square(400, { 0, 120, 0, 255 }));
    qvx::TagList inner;
    inner.placeObject(placed(1, 1)).showFrame();
    w.defineSprite(2, inner);
    qvx::TagList outer;
    outer.placeObject(placed(1, 2)).showFrame();
    w.defineSprite(3, outer);
    w.placeObject(placed(1, 3)).showFrame();
    w.showFrame();
    w.end();
    return w.finish();
}

// A clip placed inside a clip shows its first frame on the movie's first
// frame, as its parent does: its object, made by its parent's constructor,
// is made after that frame is shown, as the construction queue makes
// every placed clip's. Before, a clip whose object its parent's
// constructor made showed nothing until the next frame, and ran a frame
// behind the clips the queue made from then on.
TEST(SessionFrame, AClipInsideAClipShowsItsFirstFrameOnTheMoviesFirstFrame)
{
    SessionRun run(nestedClipMovie());
    run.session().enter([&] { run.session().openView(std::make_unique<RecordingViewClient>(100, 100)); });
    ASSERT_NO_FATAL_FAILURE(run.tick());
    EXPECT_EQ(screenPixel(run, 5, 5), 0x007800u) << "the inner clip's square on the first frame";
    ASSERT_NO_FATAL_FAILURE(run.tick());
    EXPECT_EQ(screenPixel(run, 5, 5), 0x007800u) << "and on the second";
    run.session().enter([&] { run.session().closeView(); });
}

// The class of the display object of 'node', or "none".
std::string objectClass(SObject* node)
{
    DisplayObject* object = node ? DisplayObject::ofNode(node) : nullptr;
    qorex::String* name = object ? object->traits()->name() : nullptr;
    if (!name)
        return object ? "?" : "none";
    qorex::StringUtf8Copy copy(name);
    return std::string(copy.data(), size_t(copy.length()));
}

// A movie without a document class has a root of its kind, a MovieClip,
// whose constructor makes the objects of what its first frame shows, the
// clips' children among them; no document class is reported as
// constructed. Before, the root had no object.
TEST(SessionFrame, AMovieWithoutADocumentClassHasAMovieClipRoot)
{
    SessionRun run(nestedClipMovie());
    ASSERT_NO_FATAL_FAILURE(run.tick());
    SObject* root = run.session().movie().displayNode();
    ASSERT_NE(root, nullptr);
    SObject* outer = root->firstChild();
    SObject* inner = outer ? outer->firstChild() : nullptr;
    ASSERT_NE(inner, nullptr) << "the clips show their first frames";
    EXPECT_EQ(objectClass(root), "MovieClip");
    EXPECT_EQ(objectClass(outer), "MovieClip");
    EXPECT_EQ(objectClass(inner), "MovieClip");
    EXPECT_EQ(objectClass(inner->firstChild()), "Shape");
    EXPECT_TRUE(run.session().constructedClasses().empty());
}

// The movie whose code made the object of 'node' (the code context its
// constructor ran in); null for none.
const ScriptMovie* madeAsCodeOf(SObject* node)
{
    DisplayObject* object = DisplayObject::ofNode(node);
    PlayerCodeContext* origin = object ? object->origin() : nullptr;
    return origin ? origin->movie() : nullptr;
}

// The constructors of the default classes (the player library's code, of
// no movie) run as code of the movie whose timeline placed the node: the
// objects of the root and of the clips in it were made by that movie's
// code. Before, they ran as whatever code was outside: here none.
TEST(SessionFrame, TheObjectsOfAMoviesTimelineAreMadeAsItsCode)
{
    SessionRun run(nestedClipMovie());
    ASSERT_NO_FATAL_FAILURE(run.tick());
    SObject* root = run.session().movie().displayNode();
    auto* timeline = root ? dynamic_cast<ScriptThread*>(root->timeline()) : nullptr;
    ASSERT_NE(timeline, nullptr);
    const ScriptMovie* code = timeline->host().seams().movieCode(run.session().movie());
    ASSERT_NE(code, nullptr);
    SObject* outer = root->firstChild();
    SObject* inner = outer ? outer->firstChild() : nullptr;
    ASSERT_NE(inner, nullptr);
    for (SObject* node : { root, outer, inner, inner->firstChild() })
        EXPECT_EQ(madeAsCodeOf(node), code) << objectClass(node) << " at depth " << node->depth();
}

// One frame: a square that never moves.
std::vector<uint8_t> stillSquareMovie()
{
    qvx::QvxWriter w(10, qvx::Rect { 0, 2000, 0, 2000 }, 30 << 8);
    w.defineShape(1, 1, square(400, { 200, 0, 0, 255 }));
    w.placeObject(placed(1, 1)).showFrame();
    w.end();
    return w.finish();
}

// An adaptive high quality whose ticks all run late drops to level 0; the
// display lists then refit their views, so the still movie is painted again
// at the new quality on the next display update, and only then.
TEST(SessionFrame, ALateAdaptiveQualityDropRefitsTheViewsAndRepaintsTheStage)
{
    SessionRun run(stillSquareMovie());
    run.session().enter([&] { run.session().openView(std::make_unique<RecordingViewClient>(100, 100)); });
    ASSERT_NO_FATAL_FAILURE(run.ticks(2));
    ASSERT_EQ(run.player().framePacing().dirtyRectCount(), 0) << "a still frame draws nothing";
    run.player().framePacing().setRenderQuality(2, true);
    // Each frame takes 200 ms of the player's clock: every tick is late.
    run.player().frameObserver = [&](CTPlayer&) { run.advanceClock(200); };
    int dropped = -1;
    for (int tick = 0; tick < 20 && dropped < 0; ++tick) {
        ASSERT_NO_FATAL_FAILURE(run.tick());
        if (run.player().framePacing().renderQuality() == 0)
            dropped = tick;
        else
            EXPECT_EQ(run.player().framePacing().dirtyRectCount(), 0) << "tick " << tick << " at quality 2";
    }
    ASSERT_GE(dropped, 0) << "late ticks never lowered the quality";
    run.player().frameObserver = nullptr;
    ASSERT_NO_FATAL_FAILURE(run.tick());
    EXPECT_GT(run.player().framePacing().dirtyRectCount(), 0) << "the refitted view repaints the stage";
    run.session().enter([&] { run.session().closeView(); });
}

// A view whose client makes display contexts may make one for itself (the
// stage videos ask for it): the session's screen, the presented one, is
// still what the frame is drawn into.
TEST(SessionFrame, AContextTheViewMakesDoesNotTakeTheFrameFromTheScreen)
{
    SessionRun run(stillSquareMovie());
    DisplayList& list = run.session().displayList();
    View* view = nullptr;
    run.session().enter([&] {
        auto client = std::make_unique<RecordingViewClient>(100, 100);
        client->softwareContexts = true;
        view = &run.session().openView(std::move(client));
        view->updateDisplaySize(false);
    });
    ASSERT_NE(view->displayContext(), nullptr) << "the client made the view a context";
    ASSERT_EQ(list.renderTarget(), view->displayContext());
    ASSERT_NO_FATAL_FAILURE(run.ticks(2));
    EXPECT_EQ(list.renderTarget(), run.session().screen());
    EXPECT_EQ(screenPixel(run, 10, 10), 0xc80000u) << "the square is on the presented screen";
    run.session().enter([&] { run.session().closeView(); });
}

// Asked to, the session takes its screen from the stage View's client: the
// context the client makes for the stage size is what each frame is drawn
// into and presented from. A client that makes none leaves the session its
// own screen, presented the same way.
TEST(SessionFrame, TheScreenIsTheContextTheViewsClientMakesWhenAsked)
{
    for (bool clientMakes : {true, false}) {
        SCOPED_TRACE(clientMakes ? "the client makes contexts" : "the client makes none");
        RecordingViewClient* client = nullptr;
        View* view = nullptr;
        SessionRun run(stillSquareMovie(), true, [&](PlayerSession& session) {
            auto made = std::make_unique<RecordingViewClient>(100, 100);
            made->softwareContexts = clientMakes;
            client = made.get();
            view = &session.openView(std::move(made));
            session.setScreenFromView(true);
        });
        auto* screen = dynamic_cast<SoftwareDisplayContext*>(run.session().screen());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->view(), clientMakes ? view : nullptr) << "the client's contexts are made for its view";
        ASSERT_EQ(client->count("createDisplayContext"), 1u) << "asked once, at the start";
        const auto asked = std::find_if(client->calls.begin(), client->calls.end(),
            [](const std::string& call) { return call.rfind("createDisplayContext", 0) == 0; });
        EXPECT_EQ(*asked, "createDisplayContext 0 0 0 100 0 100") << "software, for the stage's 100 x 100 pixels";
        int presents = 0;
        const render::LockablePixelStore* presented = nullptr;
        run.session().setPresenter([&](const render::LockablePixelStore& store, const uint8_t*) {
            ++presents;
            presented = &store;
        });
        ASSERT_NO_FATAL_FAILURE(run.ticks(2));
        EXPECT_EQ(run.session().screen(), screen);
        EXPECT_EQ(run.session().displayList().renderTarget(), screen);
        EXPECT_EQ(presents, 2);
        EXPECT_EQ(presented, screen->getScreenSurface());
        render::LockablePixelStore& store = *screen->getScreenSurface();
        store.lock(nullptr, 0);
        uint32_t v;
        std::memcpy(&v, store.getPixels() + size_t(10) * size_t(store.getRowBytes()) + 10 * 4, 4);
        store.unlock(false);
        EXPECT_EQ(v & 0xffffffu, 0xc80000u) << "the square is on the presented screen";
        run.session().enter([&] { run.session().closeView(); });
    }
}

// A button under the pointer on frame 1, moved away on frame 2.
std::vector<uint8_t> movingButtonMovie()
{
    qvx::QvxWriter w(10, qvx::Rect { 0, 4000, 0, 4000 }, 30 << 8);
    w.defineShape(1, 1, square(1000, { 0, 150, 0, 255 }));
    qvx::ButtonRecord record;
    record.states = 0x0f;
    record.character = 1;
    record.depth = 1;
    w.defineButton2(2, false, { record });
    w.placeObject(placed(1, 2)).showFrame();
    w.placeObject(moved(1, 3000, 3000)).showFrame();
    w.end();
    return w.finish();
}

// The pointer stands still over the button while frame 2 moves the button
// away: the frame step's re-test at the last pointer point lets go of it.
TEST(SessionFrame, AButtonThatMovesAwayFromAStillPointerIsLetGoByTheFrameStep)
{
    SessionRun run(movingButtonMovie());
    DisplayList& list = run.session().displayList();
    View* view = nullptr;
    run.session().enter([&] { view = &run.session().openView(std::make_unique<RecordingViewClient>(200, 200)); });
    ASSERT_NO_FATAL_FAILURE(run.tick());
    run.session().enter([&] {
        list.calcRender();
        view->mouseMove(25, 25, true, false);
    });
    ASSERT_NE(list.pointerButton().trackedNode(), nullptr) << "the pointer rests on the button";
    ASSERT_NO_FATAL_FAILURE(run.tick());
    EXPECT_EQ(list.pointerButton().trackedNode(), nullptr) << "frame 2 moved the button from under the pointer";
    run.session().enter([&] { run.session().closeView(); });
}

// With a view the stage is laid out at the quality's anti-alias factor (1,
// 2 or 4 sub-samples a pixel) and drawn at that factor: the 20-pixel square
// covers pixels 0 to 19 at every quality, and nothing beyond.
TEST(SessionFrame, TheStageIsDrawnAtTheFactorItIsLaidOutWith)
{
    for (int quality : {0, 1, 2}) {
        SCOPED_TRACE(quality);
        SessionRun run(stillSquareMovie());
        run.player().framePacing().setRenderQuality(quality, false);
        run.session().enter([&] {
            run.session().openView(std::make_unique<RecordingViewClient>(100, 100));
            // What a resize of the view does: the stage laid out again.
            handleViewResize(run.session().displayList(), 2);
        });
        ASSERT_NO_FATAL_FAILURE(run.ticks(2));
        render::LockablePixelStore& screen = *run.session().screen()->getScreenSurface();
        screen.lock(nullptr, 0);
        auto rgb = [&](int32_t x, int32_t y) {
            uint32_t v;
            std::memcpy(&v, screen.getPixels() + size_t(y) * size_t(screen.getRowBytes()) + size_t(x) * 4, 4);
            return v & 0xffffffu;
        };
        for (int32_t at : {2, 10, 17})
            EXPECT_EQ(rgb(at, at), 0xc80000u) << at;
        for (int32_t at : {21, 30, 60})
            EXPECT_NE(rgb(at, at), 0xc80000u) << at;
        screen.unlock(false);
        run.session().enter([&] { run.session().closeView(); });
    }
}

} // namespace
} // namespace coreplayer
