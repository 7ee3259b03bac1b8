// The view's display context on the headless client: which engines and
// modes it is asked for, its size through resizes and full screen, the
// stage size and the dirty rectangles a resize leaves, and a frame drawn
// and presented only when something is dirty.

#include "player/display/context/DisplayContext.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/nodedraw/SoftwareListDrawing.h"
#include "player/events/view/ViewResize.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "tests/player/display/script/stage/StageWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// Keeps the order of the calls, so the first entry is the engine tried first and the last entry
// the final fallback. Only the start of a line is compared, because the arguments follow the name.
std::vector<std::string> contextRequests(const RecordingViewClient& client)
{
    std::vector<std::string> out;
    for (const std::string& call : client.calls)
        if (call.rfind("createDisplayContext", 0) == 0)
            out.push_back(call);
    return out;
}

// Answers "none" both for a view without a context and for a context without a screen surface.
std::string surfaceSize(View& view)
{
    render::LockablePixelStore* screen = view.displayContext() ? view.displayContext()->getScreenSurface() : nullptr;
    return screen ? std::to_string(screen->width()) + "x" + std::to_string(screen->height()) : "none";
}

TEST(ViewDisplay, EnginesAndModesOfferedToTheClient)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        // The prefixes end in a space so that a number matches whole. For mode 2 the row expects
        // two requests, the first starting "createDisplayContext 1 2 " and the last going to
        // engine 0.
        const struct {
            uint32_t mode;
            size_t requests;
            const char* first;
        } cases[] = {
            {1, 1, "createDisplayContext 0 1 "},   // cpu: software only
            {2, 2, "createDisplayContext 1 2 "},   // gpu: hardware first, as gpu
            {3, 2, "createDisplayContext 1 3 "},
            {0, 1, "createDisplayContext 0 0 "},   // auto outside full screen
        };
        for (const auto& c : cases) {
            s.view.setRenderMode(c.mode);
            s.client->calls.clear();
            // softwareContexts is still unset, so each engine is refused and the view works
            // through its whole list; that is what makes the fallbacks countable.
            EXPECT_FALSE(s.view.updateDisplaySize(false)) << "the client refuses every engine";
            const std::vector<std::string> asked = contextRequests(*s.client);
            ASSERT_EQ(asked.size(), c.requests) << c.mode;
            EXPECT_EQ(asked[0].rfind(c.first, 0), 0u) << asked[0];
            EXPECT_EQ(asked.back().rfind("createDisplayContext 0 ", 0), 0u) << asked.back();
        }
        // With hardware acceleration disabled only the software engine is asked.
        w.player->globals().settings().disableHardwareAcceleration = true;
        // Mode 3 asked two engines above. Now one request is left, and it still carries the mode
        // number 3.
        s.view.setRenderMode(3);
        s.client->calls.clear();
        EXPECT_FALSE(s.view.updateDisplaySize(false));
        const std::vector<std::string> software = contextRequests(*s.client);
        ASSERT_EQ(software.size(), 1u);
        EXPECT_EQ(software[0].rfind("createDisplayContext 0 3 ", 0), 0u) << software[0];
        EXPECT_FALSE(s.view.allowsHardware());
        w.player->globals().settings().disableHardwareAcceleration = false;
        // A window without area is never given a context.
        s.client->softwareContexts = true;
        // Left and right are equal, so the width is 0 while the height is 600. Contexts are
        // granted by now and the setting is back, which leaves the empty rectangle as the reason
        // for the refusal.
        s.client->clientRect = {0, 0, 0, 600};
        s.client->calls.clear();
        EXPECT_FALSE(s.view.updateDisplaySize(false));
        EXPECT_TRUE(contextRequests(*s.client).empty());
        EXPECT_EQ(s.view.displayContext(), nullptr);
    });
}

TEST(ViewDisplay, ResizesKeepTheContextFittedAndDirtyTheWholeStage)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        SoftwareListDrawing drawing(w.list, *w.player);
        s.client->softwareContexts = true;
        s.client->clientRect = {0, 550, 0, 400};
        s.view.setRenderMode(1);
        s.view.renderFrame();
        EXPECT_EQ(surfaceSize(s.view), "550x400");
        render::SRECT dirty[DisplayList::kMaxUpdateRects];
        EXPECT_EQ(w.list.computeUpdateRects(dirty), 0) << "a drawn frame leaves nothing dirty";
        // With noScale the stage size script reads follows the window to 800 × 600; with showAll
        // it stays at the movie's 550 × 400.
        const struct {
            const char* scaleMode;
            int32_t stageWidth, stageHeight;
        } cases[] = {{"noScale", 800, 600}, {"showAll", 550, 400}};
        for (const auto& c : cases) {
            // Draws the small window again first, so the second case also starts from a clean 550
            // × 400 and its resize is a real change.
            s.client->clientRect = {0, 550, 0, 400};
            s.view.renderFrame();
            w.set(s.stage, "scaleMode", w.str(c.scaleMode));
            s.client->clientRect = {0, 800, 0, 600};
            // Both halves of a resize are driven by hand: the display list hears of it, then the
            // context is fitted to the new rectangle.
            handleViewResize(w.list, 2);
            s.view.updateDisplaySize(false);
            EXPECT_EQ(surfaceSize(s.view), "800x600") << c.scaleMode;
            EXPECT_EQ(w.number(s.stage, "stageWidth"), c.stageWidth) << c.scaleMode;
            EXPECT_EQ(w.number(s.stage, "stageHeight"), c.stageHeight) << c.scaleMode;
            // No frame is drawn between the resize and this call, since drawing would use the
            // rectangle up. It is in window pixels, so it is 800 × 600 even where script still
            // reads a 550 × 400 stage.
            ASSERT_EQ(w.list.computeUpdateRects(dirty), 1) << c.scaleMode;
            EXPECT_EQ(dirty[0], (render::SRECT {0, 800, 0, 600})) << "the whole resized stage, " << c.scaleMode;
            w.list.clearUpdateRects();
        }
    });
}

TEST(ViewDisplay, FullScreenResizesTheContextAndLeavingRestoresIt)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        SoftwareListDrawing drawing(w.list, *w.player);
        s.client->softwareContexts = true;
        // Differs from the 800 × 600 client rectangle, so the surface size tells which of the two
        // the view used.
        s.client->screenRect = {0, 1280, 0, 1024};
        s.view.renderFrame();
        EXPECT_EQ(surfaceSize(s.view), "800x600");
        s.view.requestFullScreen(true, false);
        // The surface is measured after a frame has followed the request, on entering and on
        // leaving alike.
        s.view.renderFrame();
        EXPECT_EQ(surfaceSize(s.view), "1280x1024");
        s.view.requestFullScreen(false, false);
        s.view.renderFrame();
        EXPECT_EQ(surfaceSize(s.view), "800x600");
    });
}

TEST(ViewDisplay, AFrameIsPresentedOnlyWhenSomethingIsDirty)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        SoftwareListDrawing drawing(w.list, *w.player);
        s.client->softwareContexts = true;
        qorex::Atom box = w.make("Sprite");
        qorex::Atom g = w.get(box, "graphics");
        w.call(g, "beginFill", {w.num(0xff0000)});
        w.call(g, "drawRect", {w.num(0), w.num(0), w.num(20), w.num(20)});
        w.call(s.stage, "addChild", {box});
        s.view.renderFrame();
        // The unchecked cast relies on the client having granted a software context.
        auto* context = static_cast<SoftwareDisplayContext*>(s.view.displayContext());
        ASSERT_NE(context, nullptr);
        const int32_t first = context->presentCount();
        EXPECT_EQ(first, 1);
        s.view.renderFrame();
        EXPECT_EQ(context->presentCount(), first) << "nothing changed";
        w.set(box, "x", w.num(10));
        s.view.renderFrame();
        EXPECT_EQ(context->presentCount(), first + 1);
        // Three frames were rendered and two of them painted: the clean one in the middle must not
        // even begin to paint.
        EXPECT_EQ(s.client->count("beginPaint"), 2u);
    });
}

TEST(ViewDisplay, AFrameAfterAStageInvalidationSendsRenderOnce)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        SoftwareListDrawing drawing(w.list, *w.player);
        s.client->softwareContexts = true;
        s.view.setRenderMode(1);
        Atom sprite = w.make("Sprite");
        // Gets the same listener as the other sprite but is not added to the stage, so being off
        // the list is the one difference between them.
        Atom offList = w.make("Sprite");
        w.call(s.stage, "addChild", {sprite});
        int heard = 0, heardOffList = 0;
        w.call(sprite, "addEventListener", {w.str("render"), w.listener([&](EventObject*) { ++heard; })});
        w.call(offList, "addEventListener", {w.str("render"), w.listener([&](EventObject*) { ++heardOffList; })});
        s.view.renderFrame();
        EXPECT_EQ(heard, 0) << "no invalidation yet";
        // The invalidation is answered by the next frame; the frame after it must stay silent
        // until invalidate is called again.
        w.call(s.stage, "invalidate");
        s.view.renderFrame();
        EXPECT_EQ(heard, 1);
        s.view.renderFrame();
        EXPECT_EQ(heard, 1) << "the invalidation was used up";
        EXPECT_EQ(heardOffList, 0) << "objects off the display list hear nothing";
    });
}

} // namespace
} // namespace coreplayer::test
