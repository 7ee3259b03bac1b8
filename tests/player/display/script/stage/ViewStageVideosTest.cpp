// The window's stage videos through the View: the list the Stage answers,
// planes offered to the display context in depth order, the first one
// composited by the display list when the context takes none (pixels of a
// presented frame), its new frames redrawn, placeholder nodes, and the
// StageVideo members script code sets, with their errors.

#include "player/display/character/SCharacter.h"
#include "player/display/context/SoftwareDisplayContext.h"
#include "player/display/list/SObject.h"
#include "player/display/nodedraw/SoftwareListDrawing.h"
#include "media/capture/script/camera/CameraInstance.h"
#include "player/video/plane/SoftwareVideoPlane.h"
#include "player/video/script/StageVideoObject.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "tests/player/display/script/stage/StageWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using qorex::Atom;

// A plane of a context's own kind, showing a frame of the size set.
class FramedPlane final : public VideoPlane {
public:
    // The size comes straight from public fields, so a test can give the plane a frame or take it
    // away by writing them. A width and height of 0 stand for no frame.
    int32_t width() const override { return frameWidth; }
    int32_t height() const override { return frameHeight; }
    int32_t frameWidth = 0, frameHeight = 0;
};

// A software context that offers 'planes' video planes and takes none
// (all, with 'takes'), keeping the offers and detachments it saw, and the
// last presented frame.
class PlaneRefusingContext final : public SoftwareDisplayContext {
public:
    PlaneRefusingContext(View* view, base::SpinLock& lock, int32_t width, int32_t height, int32_t planes)
        : SoftwareDisplayContext(view, lock, width, height), m_planes(planes)
    {
        // Runs when a frame is presented and copies the screen, so a test can still read the
        // pixels afterwards.
        setPresenter([this](const render::LockablePixelStore& screen, const uint8_t* pixels) {
            frame.assign(size_t(screen.width()) * size_t(screen.height()), 0);
            // Copied row by row because the source rows lie getRowBytes() apart, which need not
            // equal width × 4. In the copy the rows are packed: at 550 pixels wide, row 2 starts
            // at index 1100.
            for (int32_t y = 0; y < screen.height(); ++y)
                std::memcpy(&frame[size_t(y) * size_t(screen.width())], pixels + size_t(y) * size_t(screen.getRowBytes()),
                            size_t(screen.width()) * 4);
            frameWidth = screen.width();
        });
    }
    // With hardware planes allowed, this count sets the length of stageVideos.
    int32_t maxVideoPlanes() override { return m_planes; }
    // A plane of the context's own kind, when 'makesPlanes'.
    std::unique_ptr<VideoPlane> createVideoPlane() override
    {
        // On a null answer the View gives the StageVideo a software plane instead.
        if (!makesPlanes)
            return nullptr;
        auto plane = std::make_unique<FramedPlane>();
        // The caller owns the plane. This raw pointer serves to recognise it later by address and
        // is not followed.
        made.push_back(plane.get());
        return plane;
    }
    bool attachPlane(int32_t position, VideoPlane* plane) override
    {
        // An offer is recorded whether or not it is then taken. A refusal at position 0 makes the
        // display list composite that plane itself.
        offers.push_back({ position, plane });
        if (journal)
            journal->push_back("offer " + std::to_string(position));
        return takes;
    }
    void detachPlane(int32_t position) override
    {
        detached.push_back(position);
        if (journal)
            journal->push_back("detach " + std::to_string(position));
    }

    // Stage pixel (10, 20) on a 550 wide screen is index 20 × 550 + 10 = 11010. The checked access
    // throws if no frame has been presented yet.
    uint32_t pixel(int32_t x, int32_t y) const { return frame.at(size_t(y) * size_t(frameWidth) + size_t(x)); }

    std::vector<std::pair<int32_t, VideoPlane*>> offers;
    std::vector<int32_t> detached;
    bool makesPlanes = false;
    bool takes = false;
    std::vector<VideoPlane*> made;
    // Outlives the context, when set.
    std::vector<std::string>* journal = nullptr;
    std::vector<uint32_t> frame;
    int32_t frameWidth = 0;

private:
    int32_t m_planes;
};

// Neither cast is checked, so the atom must be an element of stageVideos.
StageVideoObject* stageVideo(Atom value) { return static_cast<StageVideoObject*>(qorex::atomPointer<qorex::OxmObject>(value)); }

// The window at the movie's size: the stage matrix maps stage pixels 1:1.
PlaneRefusingContext* attachRefusingContext(DisplayWorld& w, StageWorld& s, int32_t planes)
{
    s.client->softwareContexts = true;
    s.client->clientRect = { 0, 550, 0, 400 };
    s.view.setRenderMode(1);
    // The test builds the context itself instead of letting the client do so, and gives it the
    // size of the client rectangle set above.
    auto made = std::make_unique<PlaneRefusingContext>(&s.view, w.player->globals().pixelStoreLock(), 550, 400, planes);
    // The View owns the context from the next line on. The returned pointer is good until the View
    // releases that context.
    PlaneRefusingContext* context = made.get();
    s.view.attachDisplayContext(std::move(made));
    return context;
}

// A frame of 4 × 2 distinct opaque pixels shown on 'plane' from slot 'slot'.
void showFrame(SoftwareVideoPlane& plane, int32_t slot, const uint32_t (&pixels)[8])
{
    // The eight pixels are 4 × 2, and 16 is the length of one row in bytes: 4 pixels of 4 bytes. A
    // failed ASSERT leaves this helper but not the test that called it.
    SoftwareVideoFrame* frame = plane.createFrame(slot, 4, 2);
    ASSERT_NE(frame, nullptr);
    frame->copyRows(reinterpret_cast<const uint8_t*>(pixels), 16, false);
    ASSERT_TRUE(plane.selectFrame(frame));
}

TEST(ViewStageVideos, ThreeVideosAttachInDepthOrderAndTheFirstIsCompositedByTheDisplayList)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        SoftwareListDrawing drawing(w.list, *w.player);
        w.set(s.stage, "color", w.num(0x336699));
        // Hardware planes are disabled by default, which would cut the list to one video. The
        // setting is changed before the list is read.
        s.view.setHardwareVideoPlanesDisabled(false);
        PlaneRefusingContext* context = attachRefusingContext(w, s, 3);

        Atom videos = w.get(s.stage, "stageVideos");
        ASSERT_EQ(w.number(videos, "length"), 3) << "the context offers three planes";
        // Indexed by depth 1 to 3 with slot 0 unused, so the plane expected at position p is
        // byDepth[p + 1].
        StageVideoObject* byDepth[4] = {};
        // The depths are out of list order on purpose: the video at index 1 has the lowest depth,
        // so it must be offered first, ahead of index 0.
        const int32_t depths[] = { 3, 1, 2 };
        for (int32_t i = 0; i < 3; ++i) {
            Atom video = w.get(videos, std::to_string(i).c_str());
            w.set(video, "depth", w.num(depths[i]));
            byDepth[depths[i]] = stageVideo(video);
            ASSERT_NE(byDepth[depths[i]]->plane(), nullptr) << "the View gave each StageVideo a plane";
        }
        // Stage pixels 10..50 × 20..40 for the first in depth order.
        w.set(w.get(videos, "1"), "viewPort", w.make("zolvo.geom.Rectangle", { w.num(10), w.num(20), w.num(40), w.num(20) }));
        // The cast succeeds because this context makes no planes of its own, so the View supplied
        // a software plane.
        auto* shown = dynamic_cast<SoftwareVideoPlane*>(byDepth[1]->plane());
        ASSERT_NE(shown, nullptr);
        // Eight different colours, so that a swapped row or column shows up in the samples.
        const uint32_t first[8] = { 0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff,
                                    0xff800000, 0xff008000, 0xff000080, 0xff808080 };
        showFrame(*shown, 0, first);

        // Drops offers made before this frame, so the three counted below belong to it.
        context->offers.clear();
        s.view.renderFrame();
        ASSERT_EQ(context->offers.size(), 3u);
        for (int32_t position = 0; position < 3; ++position) {
            EXPECT_EQ(context->offers[size_t(position)].first, position);
            EXPECT_EQ(context->offers[size_t(position)].second, byDepth[position + 1]->plane()) << "position " << position;
            EXPECT_EQ(byDepth[position + 1]->plane()->zOrder(), position);
        }
        EXPECT_EQ(s.view.compositedVideoPlane(), shown) << "the refused plane at position 0";
        // All three count as attached although the context refused them. Being refused and being
        // attached are separate things here.
        EXPECT_EQ(s.view.attachedPlaneCount(), 3);
        EXPECT_FALSE(s.view.stageVideosChanged());

        // Each frame pixel covers 10 × 10 device pixels; the stage colour around it.
        const struct {
            int32_t x, y;
            uint32_t expected;
        } samples[] = {
            { 10, 20, first[0] }, { 19, 29, first[0] }, { 20, 29, first[1] }, { 49, 20, first[3] },
            { 10, 30, first[4] }, { 49, 39, first[7] }, { 9, 20, 0xff336699 }, { 50, 20, 0xff336699 },
            { 10, 19, 0xff336699 }, { 10, 40, 0xff336699 },
        };
        // The samples sit on the edges of the 40 × 20 view port. (19, 29) is the last pixel of
        // frame pixel 0 and (20, 29) the first of frame pixel 1. (49, 39) falls in column 3, row
        // 1, which is index 7. x = 9 and 50, and y = 19 and 40, lie just outside.
        for (const auto& c : samples)
            EXPECT_EQ(context->pixel(c.x, c.y), c.expected) << c.x << "," << c.y;

        // A new frame on the plane is drawn in the next frame, with nothing else changed.
        const uint32_t second[8] = { 0xff102030, 0xff102030, 0xff102030, 0xff102030,
                                     0xff405060, 0xff405060, 0xff405060, 0xff405060 };
        // Slot 1 leaves the frame on show from slot 0 as it is. Selecting the new frame must by
        // itself make the view port dirty, or the next renderFrame would draw nothing.
        showFrame(*shown, 1, second);
        s.view.renderFrame();
        EXPECT_EQ(context->pixel(10, 20), second[0]);
        EXPECT_EQ(context->pixel(49, 39), second[7]);
        EXPECT_EQ(context->pixel(50, 20), 0xff336699u);
    });
}

TEST(ViewStageVideos, AReplacedContextLetsThePlanesGoAndTheNewOneIsOfferedThem)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        SoftwareListDrawing drawing(w.list, *w.player);
        s.view.setHardwareVideoPlanesDisabled(false);
        std::vector<std::string> journal;
        attachRefusingContext(w, s, 3)->journal = &journal;
        Atom videos = w.get(s.stage, "stageVideos");
        ASSERT_EQ(w.number(videos, "length"), 3);
        // The other two keep depth 0, so −1 brings the last video in the list to position 0, where
        // a refused plane is composited.
        w.set(w.get(videos, "2"), "depth", w.num(-1));
        journal.clear();
        s.view.renderFrame();
        VideoPlane* composited = s.view.compositedVideoPlane();
        EXPECT_EQ(composited, stageVideo(w.get(videos, "2"))->plane());
        EXPECT_EQ(journal, (std::vector<std::string> { "offer 0", "offer 1", "offer 2" }));

        journal.clear();
        // The context refused the three planes, yet it is told to detach each position, in order.
        s.view.releaseDisplayContext();
        EXPECT_EQ(journal, (std::vector<std::string> { "detach 0", "detach 1", "detach 2" }));
        EXPECT_EQ(s.view.compositedVideoPlane(), nullptr);
        EXPECT_EQ(s.view.attachedPlaneCount(), 0);

        journal.clear();
        // The journal is connected after the context is attached, so the lines checked below come
        // from the frame and not from attaching.
        PlaneRefusingContext* next = attachRefusingContext(w, s, 3);
        next->journal = &journal;
        s.view.renderFrame();
        EXPECT_EQ(journal, (std::vector<std::string> { "offer 0", "offer 1", "offer 2" }));
        // The same plane object as before: with an equal number of planes offered, the StageVideos
        // and their software planes survive the change of context.
        EXPECT_EQ(s.view.compositedVideoPlane(), composited);
        EXPECT_EQ(w.get(s.stage, "stageVideos"), videos) << "the same StageVideos";
        next->journal = nullptr;   // the View outlives the journal
    });
}

// BT.601 in video range from the published luma weights (0.299, 0.114), one channel.
int32_t bt601(int32_t y, int32_t u, int32_t v, int channel)
{
    // Stretches luma 16..235 to 0..255 and chroma 16..240 to −127.5..127.5, both chroma channels
    // centred on 128.
    const double l = (y - 16) * 255.0 / 219.0, pb = (u - 128) * 255.0 / 224.0, pr = (v - 128) * 255.0 / 224.0;
    const double kr = 0.299, kb = 0.114, kg = 1 - kr - kb;
    // Indexed red, green, blue. For y 81, u 90, v 240: l is about 75.7, pb −43.3 and pr 127.5. Red
    // becomes 75.7 + 1.402 × 127.5, about 254, while green and blue come out slightly below 0.
    const double values[3] = { l + 2 * (1 - kr) * pr, l - 2 * (1 - kb) * kb / kg * pb - 2 * (1 - kr) * kr / kg * pr,
                               l + 2 * (1 - kb) * pb };
    // Clamped before rounding, since a saturated colour can fall a little outside 0..255, as green
    // does at about −0.5 in the red half of the test frame.
    return int32_t(std::lround(std::clamp(values[channel], 0.0, 255.0)));
}

TEST(ViewStageVideos, AConvertedYuvFrameIsShownInItsMatrixColours)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        SoftwareListDrawing drawing(w.list, *w.player);
        // The context offers no planes, yet the list still holds one video: hardware planes stay
        // disabled here, and one composited video is then available regardless.
        PlaneRefusingContext* context = attachRefusingContext(w, s, 0);
        Atom video = w.get(w.get(s.stage, "stageVideos"), "0");
        w.set(video, "viewPort", w.make("zolvo.geom.Rectangle", { w.num(0), w.num(0), w.num(40), w.num(20) }));
        auto* plane = dynamic_cast<SoftwareVideoPlane*>(stageVideo(video)->plane());
        ASSERT_NE(plane, nullptr);
        // A 4 × 2 frame: the left half red, the right half blue (one chroma sample each).
        const uint8_t luma[8] = { 81, 81, 41, 41, 81, 81, 41, 41 };
        // Chroma has half the luma's width and height, so the 4 × 2 frame needs two samples of
        // each kind. Index 0 covers the two left columns of both rows, index 1 the two right ones.
        const uint8_t cb[2] = { 90, 240 }, cr[2] = { 240, 110 };
        YuvFrameData data;
        data.planes[0] = luma;
        data.planes[1] = cb;
        data.planes[2] = cr;
        data.strides[0] = 4;
        data.strides[1] = data.strides[2] = 2;
        SoftwareVideoFrame* frame = plane->createFrame(0, 4, 2);
        ASSERT_NE(frame, nullptr);
        frame->setSource(data);
        // Converts both rows before the frame is selected, so what the plane shows is complete.
        ASSERT_TRUE(frame->convertRows(0, 2, nullptr));
        ASSERT_TRUE(plane->selectFrame(frame));
        s.view.renderFrame();
        // Two points in each half. The view port is 40 × 20, so x below 20 is the left half, and
        // (39, 19) is the last pixel of the right one.
        const struct {
            int32_t x, y, luma, cb, cr;
        } samples[] = { { 5, 5, 81, 90, 240 }, { 15, 15, 81, 90, 240 }, { 25, 5, 41, 240, 110 }, { 39, 19, 41, 240, 110 } };
        for (const auto& c : samples) {
            const uint32_t p = context->pixel(c.x, c.y);
            EXPECT_EQ(p >> 24, 0xffu);
            for (int channel = 0; channel < 3; ++channel) {
                // The shift is 16, 8 and 0 for red, green and blue.
                const int32_t shown = int32_t(p >> (16 - 8 * channel) & 0xff);
                // A difference of 1 is allowed because the expected value is rounded from floating
                // point and the conversion may round differently.
                EXPECT_NEAR(shown, bt601(c.luma, c.cb, c.cr, channel), 1) << c.x << "," << c.y << " channel " << channel;
            }
        }
    });
}

TEST(ViewStageVideos, WithHardwarePlanesDisabledOneVideoIsComposited)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        // Three planes are on offer, so the single video below is the setting's doing and not the
        // context's.
        PlaneRefusingContext* context = attachRefusingContext(w, s, 3);
        ASSERT_TRUE(s.view.hardwareVideoPlanesDisabled()) << "the setting is on by default";
        Atom videos = w.get(s.stage, "stageVideos");
        ASSERT_EQ(w.number(videos, "length"), 1);
        context->offers.clear();
        s.view.renderFrame();
        EXPECT_TRUE(context->offers.empty()) << "no plane is offered to the context";
        EXPECT_EQ(s.view.compositedVideoPlane(), stageVideo(w.get(videos, "0"))->plane());
        // The lookup must lead from the plane back to the very entry of the StageVideo, so
        // addresses are compared.
        EXPECT_EQ(s.view.findStageVideoForPlane(s.view.compositedVideoPlane()), &stageVideo(w.get(videos, "0"))->entry());
    });
}

// A context that makes GPU planes gives them to the StageVideos while
// hardware planes are allowed; with them disabled every StageVideo gets a
// software plane.
TEST(ViewStageVideos, StageVideosGetTheContextsOwnPlanesWhileHardwarePlanesAreAllowed)
{
    for (bool disabled : { false, true }) {
        SCOPED_TRACE(disabled ? "hardware planes disabled" : "hardware planes allowed");
        // Each round gets a world of its own, because the setting has to be in place before the
        // list is first read.
        runStage([disabled](DisplayWorld& w, StageWorld& s) {
            s.view.setHardwareVideoPlanesDisabled(disabled);
            PlaneRefusingContext* context = attachRefusingContext(w, s, 2);
            // Set before the list is read, since the StageVideos get their planes when it is
            // built.
            context->makesPlanes = true;
            Atom videos = w.get(s.stage, "stageVideos");
            const int32_t count = int32_t(w.number(videos, "length"));
            ASSERT_EQ(count, disabled ? 1 : 2);
            for (int32_t i = 0; i < count; ++i) {
                VideoPlane* plane = stageVideo(w.get(videos, std::to_string(i).c_str()))->plane();
                ASSERT_NE(plane, nullptr);
                // Looks for the plane's address among those the context made. Together with the
                // cast two lines below it shows which of the two kinds the View chose.
                const bool contexts = std::find(context->made.begin(), context->made.end(), plane) != context->made.end();
                EXPECT_EQ(contexts, !disabled) << i;
                EXPECT_EQ(dynamic_cast<SoftwareVideoPlane*>(plane) != nullptr, disabled) << i;
            }
        });
    }
}

// A screen drawn and presented elsewhere (a session's), shared with the
// View: the StageVideos' planes are the screen's own and are offered to it,
// the View makes no context of its own, and ending the share detaches every
// plane from the screen, which keeps no pointer to them.
TEST(ViewStageVideos, ASharedScreenMakesAndTakesThePlanesAndLetsThemGoWhenTheShareEnds)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        s.client->softwareContexts = true;
        s.client->clientRect = { 0, 550, 0, 400 };
        s.view.setRenderMode(1);
        s.view.setHardwareVideoPlanesDisabled(false);
        // Lives on this body's stack and so dies before the View does. The share has to end before
        // the body returns, or the View would be left with a pointer to it.
        PlaneRefusingContext screen(&s.view, w.player->globals().pixelStoreLock(), 550, 400, 2);
        screen.makesPlanes = true;
        screen.takes = true;
        s.view.shareScreen(&screen);
        EXPECT_EQ(s.view.displayContext(), &screen);

        Atom videos = w.get(s.stage, "stageVideos");
        ASSERT_EQ(w.number(videos, "length"), 2) << "the shared screen's plane count";
        // No frame is rendered through the View in this test, so the offering of the planes is
        // started by hand.
        s.view.updateStageVideoPlanes();
        for (int32_t i = 0; i < 2; ++i) {
            VideoPlane* plane = stageVideo(w.get(videos, std::to_string(i).c_str()))->plane();
            // Each plane must be both one the screen made and one it was offered; either check
            // alone would miss a plane that was made and then forgotten.
            EXPECT_NE(std::find(screen.made.begin(), screen.made.end(), plane), screen.made.end()) << i;
            EXPECT_NE(std::find_if(screen.offers.begin(), screen.offers.end(), [&](const auto& o) { return o.second == plane; }),
                      screen.offers.end()) << i;
        }
        EXPECT_EQ(s.view.takenVideoPlanes()->size(), size_t(2));
        EXPECT_EQ(s.client->count("createDisplayContext"), size_t(0)) << "one context: the shared screen";

        screen.detached.clear();
        s.view.shareScreen(nullptr);
        // Sorted and stripped of repeats, so the check asks that positions 0 and 1 are both let
        // go, whatever the order and however often.
        std::vector<int32_t> detached = screen.detached;
        std::sort(detached.begin(), detached.end());
        detached.erase(std::unique(detached.begin(), detached.end()), detached.end());
        EXPECT_EQ(detached, (std::vector<int32_t> { 0, 1 }));
        EXPECT_NE(s.view.displayContext(), &screen);
    });
}

// Under a plane the context took, the display list leaves the background
// clear while the plane has a frame, for the context draws it under the
// stage; without a frame the stage colour stays.
TEST(ViewStageVideos, TheBackgroundIsClearUnderATakenPlaneWithAFrame)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        SoftwareListDrawing drawing(w.list, *w.player);
        w.set(s.stage, "color", w.num(0x336699));
        s.view.setHardwareVideoPlanesDisabled(false);
        PlaneRefusingContext* context = attachRefusingContext(w, s, 1);
        // Both switches are set before the list is read, so the plane is the context's own kind
        // and is taken when offered.
        context->makesPlanes = true;
        context->takes = true;
        Atom videos = w.get(s.stage, "stageVideos");
        ASSERT_EQ(w.number(videos, "length"), 1);
        Atom video = w.get(videos, "0");
        w.set(video, "viewPort", w.make("zolvo.geom.Rectangle", { w.num(10), w.num(20), w.num(40), w.num(20) }));
        auto* plane = dynamic_cast<FramedPlane*>(stageVideo(video)->plane());
        ASSERT_NE(plane, nullptr);
        // The value 0 is a fully transparent pixel, 0xff336699 the opaque stage colour.
        struct Case {
            int32_t frameWidth;
            uint32_t inside;
        };
        // The case with a 32 × 16 frame runs first and the one without a frame second, so the
        // second also shows that the stage colour comes back once the frame is gone.
        for (const Case& c : { Case { 32, 0u }, Case { 0, 0xff336699u } }) {
            SCOPED_TRACE(c.frameWidth);
            plane->frameWidth = c.frameWidth;
            plane->frameHeight = c.frameWidth / 2;
            // Writing the plane's fields tells nobody, and a frame is presented only when
            // something is dirty, so the whole list is invalidated by hand.
            w.list.invalidateAll();
            s.view.renderFrame();
            EXPECT_EQ(s.view.compositedVideoPlane(), nullptr) << "the context took it";
            // The first and last pixels of the view port, which covers x 10..49 and y 20..39.
            for (const auto& [x, y] : { std::pair { 10, 20 }, std::pair { 49, 39 } })
                EXPECT_EQ(context->pixel(x, y), c.inside) << x << "," << y;
            // Pixels just outside the view port keep the stage colour in both cases, so the clear
            // area must not spill over.
            for (const auto& [x, y] : { std::pair { 9, 20 }, std::pair { 50, 39 }, std::pair { 10, 40 } })
                EXPECT_EQ(context->pixel(x, y), 0xff336699u) << x << "," << y;
        }
    });
}

TEST(ViewStageVideos, EachStageVideoHasAHiddenPlaceholderNodeUnderTheRoot)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        s.view.setHardwareVideoPlanesDisabled(false);
        PlaneRefusingContext* context = attachRefusingContext(w, s, 2);
        // Counted before the list is read, because the placeholder nodes are made along with it.
        const double children = w.number(s.stage, "numChildren");
        Atom videos = w.get(s.stage, "stageVideos");
        ASSERT_EQ(w.number(videos, "length"), 2);
        std::vector<int32_t> placedDepths;
        for (const char* index : { "0", "1" }) {
            StageVideoEntry& entry = stageVideo(w.get(videos, index))->entry();
            ASSERT_NE(entry.node, nullptr);
            EXPECT_EQ(entry.node->parent(), w.list.root());
            EXPECT_FALSE(entry.node->flags() & SObject::kVisible);
            ASSERT_NE(entry.node->character(), nullptr);
            EXPECT_EQ(entry.node->character()->kind, kCharVideo);
            // The id is an unsigned 16-bit field, so −9 is stored as 65527 and the expected value
            // needs the same cast.
            EXPECT_EQ(entry.node->character()->id, uint16_t(-9));
            // These bounds are in twentieths of a pixel, so 6400 × 4800 is 320 × 240 pixels.
            EXPECT_EQ(entry.node->character()->bounds, (render::SRECT { 0, 6400, 0, 4800 }));
            EXPECT_TRUE(entry.node->character()->flags & SObject::kHiddenVideoFlag);
            EXPECT_EQ(s.view.findStageVideoFor(entry.node), &entry);
            placedDepths.push_back(entry.node->depth());
        }
        EXPECT_NE(placedDepths[0], placedDepths[1]) << "each at its own depth";
        EXPECT_EQ(w.number(s.stage, "numChildren"), children) << "script code does not see them";

        // A context that offers fewer planes: the list is made again, the old nodes removed.
        SObject* old = stageVideo(w.get(videos, "0"))->entry().node;
        // The old node may be gone after this, so old is used below as an address to compare and
        // is not followed.
        s.view.releaseDisplayContext();
        attachRefusingContext(w, s, 1);
        Atom fewer = w.get(s.stage, "stageVideos");
        ASSERT_EQ(w.number(fewer, "length"), 1);
        for (SObject* c = w.list.root()->firstChild(); c; c = c->nextSibling())
            EXPECT_NE(c, old) << "the old placeholder left the root";
        EXPECT_NE(stageVideo(w.get(fewer, "0"))->entry().node, nullptr);
        (void)context;
    });
}

TEST(ViewStageVideos, ScriptMembersStoreTheirValuesAndRefuseBadOnes)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        Atom video = w.get(w.get(s.stage, "stageVideos"), "0");
        auto rect = [&](double x, double y, double width, double height) {
            return w.make("zolvo.geom.Rectangle", { w.num(x), w.num(y), w.num(width), w.num(height) });
        };
        auto point = [&](double x, double y) { return w.make("zolvo.geom.Point", { w.num(x), w.num(y) }); };
        // A new StageVideo has an empty view port, zoom 1, and pan and depth 0.
        EXPECT_EQ(w.number(w.get(video, "viewPort"), "width"), 0);
        EXPECT_EQ(w.number(w.get(video, "zoom"), "x"), 1);
        EXPECT_EQ(w.number(w.get(video, "pan"), "y"), 0);
        EXPECT_EQ(w.number(video, "depth"), 0);

        const double nan = std::nan("");
        // An empty error means the value is accepted. NaN, infinity and a negative size give
        // #2004; a finite number out of range gives #2006. The rows probe the edges: 8191 passes
        // as a size and 8192 does not, pan accepts 1 and −1 but not 1.5, and zoom accepts 16 but
        // neither 17 nor 0.5.
        const struct {
            const char* member;
            Atom value;
            const char* error;
        } cases[] = {
            { "viewPort", qorex::kNullObjectAtom, "TypeError #2007" },
            { "viewPort", rect(nan, 0, 10, 10), "RangeError #2004" },
            { "viewPort", rect(0, 0, 8192, 10), "RangeError #2006" },
            { "viewPort", rect(8192, 0, 1, 1), "RangeError #2006" },
            { "viewPort", rect(-8193, 0, 1, 1), "RangeError #2006" },
            { "viewPort", rect(0, 0, -1, 10), "RangeError #2004" },
            { "viewPort", rect(0, 0, 8191, 8191), "" },
            { "pan", qorex::kNullObjectAtom, "TypeError #2007" },
            { "pan", point(1.5, 0), "RangeError #2006" },
            { "pan", point(0, std::numeric_limits<double>::infinity()), "RangeError #2004" },
            { "pan", point(1, -1), "" },
            { "zoom", qorex::kNullObjectAtom, "TypeError #2007" },
            { "zoom", point(0.5, 1), "RangeError #2006" },
            { "zoom", point(16, 17), "RangeError #2006" },
            { "zoom", point(2, 16), "" },
        };
        // The cases run in order on one StageVideo, and the accepted value of each member is its
        // last case, so that is the value the reads below must find.
        for (const auto& c : cases)
            EXPECT_EQ(w.raised([&] { w.set(video, c.member, c.value); }), c.error) << c.member;
        // What was accepted is kept; a refused value changed nothing.
        Atom viewPort = w.get(video, "viewPort");
        EXPECT_EQ(w.number(viewPort, "x"), 0);
        EXPECT_EQ(w.number(viewPort, "width"), 8191);
        EXPECT_EQ(w.number(viewPort, "height"), 8191);
        EXPECT_EQ(w.number(w.get(video, "pan"), "x"), 1);
        EXPECT_EQ(w.number(w.get(video, "pan"), "y"), -1);
        EXPECT_EQ(w.number(w.get(video, "zoom"), "x"), 2);
        EXPECT_EQ(w.number(w.get(video, "zoom"), "y"), 16);
        const StageVideoEntry& entry = stageVideo(video)->entry();
        // The entry the View works from must agree with what script reads back. Pan (1, −1) and
        // zoom (2, 16) differ in all four numbers, so 16 at index 3 can only be the vertical zoom.
        EXPECT_EQ(entry.viewport[2], 8191);
        EXPECT_EQ(entry.panZoom[3], 16);
    });
}

TEST(ViewStageVideos, OldContentGetsArgumentErrors)
{
    // The two versions on either side of the change: up to 12 the errors are of class
    // ArgumentError, from 13 on RangeError. The error numbers stay the same.
    for (int32_t version : { 12, 13 }) {
        runStage(
            [&](DisplayWorld& w, StageWorld& s) {
                Atom video = w.get(w.get(s.stage, "stageVideos"), "0");
                const std::string kind = version <= 12 ? "ArgumentError" : "RangeError";
                EXPECT_EQ(w.raised([&] {
                    w.set(video, "viewPort", w.make("zolvo.geom.Rectangle", { w.num(0), w.num(0), w.num(8192), w.num(1) }));
                }), kind + " #2006") << version;
                // One bad coordinate is enough to refuse the point: x is a valid 1 and y is NaN.
                EXPECT_EQ(w.raised([&] { w.set(video, "zoom", w.make("zolvo.geom.Point", { w.num(1), w.num(std::nan("")) })); }),
                          kind + " #2004") << version;
            },
            version);
    }
}

TEST(ViewStageVideos, AChangedMemberRebuildsThePlanesOnceAndTheVideoSizeIsThePlanes)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        SoftwareListDrawing drawing(w.list, *w.player);
        attachRefusingContext(w, s, 0);
        Atom video = w.get(w.get(s.stage, "stageVideos"), "0");
        // The first frame uses up the change that making the StageVideo left behind, so the flag
        // starts out clear.
        s.view.renderFrame();
        ASSERT_FALSE(s.view.stageVideosChanged());
        Atom viewPort = w.make("zolvo.geom.Rectangle", { w.num(5), w.num(5), w.num(100), w.num(50) });
        w.set(video, "viewPort", viewPort);
        EXPECT_TRUE(s.view.stageVideosChanged());
        s.view.renderFrame();
        EXPECT_FALSE(s.view.stageVideosChanged());
        // Values are compared, not objects: the zoom set below is a new Point, but it equals the
        // default (1, 1) and so counts as no change.
        w.set(video, "viewPort", viewPort);
        w.set(video, "depth", w.num(0));
        w.set(video, "zoom", w.make("zolvo.geom.Point", { w.num(1), w.num(1) }));
        EXPECT_FALSE(s.view.stageVideosChanged()) << "unchanged values leave the planes";
        // There is no second video to change places with, yet a different depth still counts as a
        // change.
        w.set(video, "depth", w.num(4));
        EXPECT_TRUE(s.view.stageVideosChanged());
        s.view.renderFrame();
        // The destination is counted in antialiasing sub-samples. With a factor of 4, for example,
        // x 5..105 would become 20..420 and y 5..55 would become 20..220.
        const int32_t aa = DisplayList::antialiasFactorOf(&w.list);
        EXPECT_EQ(stageVideo(video)->plane()->destination(), (render::SRECT { 5 * aa, 105 * aa, 5 * aa, 55 * aa }))
            << "device sub-samples of the 1:1 stage";

        EXPECT_EQ(w.number(video, "videoWidth"), 0);
        auto* plane = dynamic_cast<SoftwareVideoPlane*>(stageVideo(video)->plane());
        ASSERT_NE(plane, nullptr);
        // The contents do not matter here, just the 4 × 2 size.
        const uint32_t pixels[8] = {};
        showFrame(*plane, 0, pixels);
        // No frame is rendered in between, so the size is read from the plane's selected frame at
        // the time of the call.
        EXPECT_EQ(w.number(video, "videoWidth"), 4);
        EXPECT_EQ(w.number(video, "videoHeight"), 2);
    });
}

// In use or not, a plane taken away, and the StageVideos the View drops
// when its context offers fewer planes: each says "unavailable", lets go of
// its camera, its plane and its node.
TEST(ViewStageVideos, InUseAPlaneTakenAwayAndADroppedStageVideo)
{
    runStage([](DisplayWorld& w, StageWorld& s) {
        SoftwareListDrawing drawing(w.list, *w.player);
        s.view.setHardwareVideoPlanesDisabled(false);
        std::vector<std::string> journal;
        attachRefusingContext(w, s, 2)->journal = &journal;
        // Kept alive because first and second are raw pointers, still used after the View has
        // replaced this list with a new one.
        Atom videos = w.keep(w.get(s.stage, "stageVideos"));
        StageVideoObject* first = stageVideo(w.get(videos, "0"));
        StageVideoObject* second = stageVideo(w.get(videos, "1"));
        s.view.renderFrame();
        ASSERT_FALSE(s.view.stageVideosChanged());

        first->setInUse(true);
        EXPECT_TRUE(first->inUse());
        EXPECT_TRUE(s.view.stageVideosChanged());
        // Uses up the change, so the repeated call with the same value starts from a clear flag.
        s.view.renderFrame();
        first->setInUse(true);
        EXPECT_FALSE(s.view.stageVideosChanged()) << "unchanged";

        // The second, deepest down and so composited, loses its plane: out
        // of use, its position let go, composited no more.
        w.set(second->atom(), "depth", w.num(-1));
        s.view.renderFrame();
        ASSERT_EQ(s.view.compositedVideoPlane(), second->plane());
        // Put in use beforehand, so that the false read below is the work of setPlane(nullptr).
        second->setInUse(true);
        journal.clear();
        second->setPlane(nullptr);
        EXPECT_EQ(second->plane(), nullptr);
        EXPECT_FALSE(second->inUse());
        EXPECT_EQ(journal, (std::vector<std::string> { "detach 1" }));
        EXPECT_EQ(s.view.compositedVideoPlane(), nullptr);

        // The listener asks for the list while it is being remade: it gets
        // the list as it is, and the StageVideo says "unavailable" once.
        std::vector<std::string> events;
        w.call(first->atom(), "addEventListener", { w.str("renderState"), w.listener([&](EventObject* e) {
            w.keep(e->atom());
            // Two lines are added for each event, so the exact comparison below would also catch a
            // second one.
            events.push_back(w.text(w.get(e->atom(), "status")) + " " + w.text(w.get(e->atom(), "colorSpace")));
            events.push_back("listed " + w.text(w.get(w.get(s.stage, "stageVideos"), "length")));
        }) });
        Atom camera = w.call(w.playerClass("zolvo.media.Camera")->atom(), "getCamera");
        ASSERT_TRUE(qorex::isObjectAtom(camera));
        w.call(first->atom(), "attachCamera", { camera });
        // Taken while the StageVideo still has its node. After the drop it serves as a key for
        // asking the cameras, since the entry no longer holds it.
        SObject* node = first->entry().node;
        ASSERT_NE(node, nullptr);
        CameraInstanceManager* cameras = CameraInstanceManager::existing(*w.player);
        ASSERT_NE(cameras, nullptr);
        EXPECT_NE(cameras->instanceShowing(node), nullptr);

        s.view.releaseDisplayContext();
        attachRefusingContext(w, s, 1)->journal = nullptr;
        // One video is still on offer, yet the first StageVideo does not stay on to fill the
        // place: the list is made again, not shortened, which is why the checks below find it
        // stripped.
        ASSERT_EQ(w.number(w.get(s.stage, "stageVideos"), "length"), 1);
        EXPECT_EQ(events, std::vector<std::string>({ "unavailable Unknown", "listed 2" }));
        EXPECT_EQ(cameras->instanceShowing(node), nullptr) << "the camera draws into the node no more";
        EXPECT_EQ(first->entry().node, nullptr);
        EXPECT_EQ(first->plane(), nullptr);
        EXPECT_FALSE(first->inUse());
        EXPECT_EQ(first->attachedSource(), nullptr);
    });
}

TEST(ViewStageVideos, AnAvailabilityListenerHearsOneEventAtTheNextFrame)
{
    // The expected text joins availability, reason and driver in that order. For version 19 the
    // last two read as null; version 25 has a reason but no driver.
    const struct {
        int32_t version;
        bool hardwareDisabled;
        const char* expected;
    } cases[] = {
        { 32, true, "available noError software" },
        // Hardware planes allowed, a context without planes and old content: none offered.
        { 25, false, "unavailable wModeIncompatible null" },
        { 19, true, "available null null" },
    };
    for (const auto& c : cases) {
        runStage(
            [&](DisplayWorld& w, StageWorld& s) {
                std::vector<std::string> heard;
                Atom record = w.listener([&](EventObject* e) {
                    Atom event = e->atom();
                    heard.push_back(w.text(w.get(event, "availability")) + " " + w.text(w.get(event, "reason")) + " " +
                                    w.text(w.get(event, "driver")));
                });
                // The root movie gets the case's version as well as the world itself, which
                // receives it as the last argument of runStage.
                w.player->rootMovie().version = c.version;
                SoftwareListDrawing drawing(w.list, *w.player);
                s.client->softwareContexts = true;
                s.client->clientRect = { 0, 550, 0, 400 };
                s.view.setHardwareVideoPlanesDisabled(c.hardwareDisabled);
                w.call(s.stage, "addEventListener", { w.str("stageVideoAvailability"), record });
                EXPECT_TRUE(heard.empty()) << "not while the listener is added, " << c.version;
                EXPECT_NE(s.view.displayContext(), nullptr) << "the request made the context";
                // Two frames but one event: the first frame answers the request and leaves nothing
                // for the second.
                s.view.renderFrame();
                s.view.renderFrame();
                ASSERT_EQ(heard.size(), 1u) << c.version;
                EXPECT_EQ(heard[0], c.expected) << c.version;
                // This listener does nothing. Adding it makes a new request, and the earlier
                // listener hears the answer too, which brings its count to 2.
                Atom another = w.listener([&](EventObject*) { });
                w.call(s.stage, "addEventListener", { w.str("stageVideoAvailability"), another });
                s.view.renderFrame();
                EXPECT_EQ(heard.size(), 2u) << "a second listener asks again, " << c.version;
            },
            c.version);
    }
    // A window the client gives no context: no event.
    runStage([](DisplayWorld& w, StageWorld& s) {
        int heard = 0;
        // softwareContexts is left unset here, so the request made by adding the listener gets no
        // display context.
        w.call(s.stage, "addEventListener", { w.str("stageVideoAvailability"), w.listener([&](EventObject*) { ++heard; }) });
        s.view.renderFrame();
        EXPECT_EQ(heard, 0);
    });
}

} // namespace
} // namespace coreplayer::test
