// The camera roll's media manager, driven as the CameraRoll natives drive
// it, with the camera roll's result handlers on a script EventDispatcher: a save writes one JPEG into the album that djpeg
// decodes to the pixels, numbered files one after another; too little
// memory and a memory warning give one 3004 and no file; a second browse
// gives 2041 while the first goes on to a "select" whose promise streams
// the picture; a browse with options records its popover, width clamped;
// a tap outside it gives one "cancel".

#include "tests/player/video/media/MediaRun.h"

#include "media/capture/picker/CameraRollStandIn.h"
#include "player/video/media/MediaManager.h"
#include "player/video/media/MediaResults.h"
#include "scriptblocks/player/ids/EventDispatcherIds.h"

#include <gtest/gtest.h>

#include <fstream>

namespace coreplayer::test {
namespace {

// Red climbs from 0 to 255 across the width and blue down the height, with green held at 128 and
// alpha at 255, so there are no sharp edges and JPEG loses little. At width 200, x = 100 gives
// 25500 / 199 = 128. Both sizes must be at least 2, because the ramps divide by w - 1 and h - 1.
std::vector<uint8_t> smooth(int32_t w, int32_t h)
{
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The sizes are widened to size_t before multiplying, so the offset is not computed in
            // 32 bits.
            uint8_t* p = &rgba[4 * (size_t(y) * size_t(w) + size_t(x))];
            p[0] = uint8_t(x * 255 / (w - 1)), p[1] = uint8_t(128), p[2] = uint8_t(y * 255 / (h - 1)), p[3] = 255;
        }
    return rgba;
}

// With false an error reads as its number alone, such as "error 3004"; the CameraUI tests pass
// true and get a word after it, such as "error 2041 busy".
std::vector<std::string> results(MediaRun& run) { return run.outcomes(false); }

// A script EventDispatcher standing for the camera roll, listened to.
EventDispatcherObject* rollOwner(MediaRun& run)
{
    ClassClosure* cls = run.bound.toplevel()->playerClass(qorex::scriptblocks::player::classes::EventDispatcher::id);
    // The count of 0 means no arguments; slot 0 still has to hold the class itself, as the
    // receiver of the construct call.
    Atom argv[] = {cls->atom()};
    Atom owner = cls->construct(0, argv);
    // Listening for every outcome, not just the expected one, lets the exact list comparisons in
    // the tests catch a stray or repeated event.
    for (const char* type : {"complete", "error", "cancel", "select"})
        run.bound.call("listen", {owner, run.text(type)});
    return atomPointer<EventDispatcherObject>(owner);
}

// Makes a fresh operation for one save. Owner and callback are set before the caller starts it
// with addBitmapData, so the result has a target and a route to the script log.
MediaManagerOperation* saveOperation(MediaManager& manager, EventDispatcherObject* owner)
{
    MediaManagerOperation* operation = manager.createOperation();
    operation->setOwner(owner);
    operation->setSaveCallback(dispatchSaveResult);
    return operation;
}

// The browse counterpart of saveOperation: it sets one callback for the browse's result and
// another for the picked image, and the caller then starts the browse with or without options.
MediaManagerOperation* browseOperation(MediaManager& manager, EventDispatcherObject* owner)
{
    MediaManagerOperation* operation = manager.createOperation();
    operation->setOwner(owner);
    operation->setBrowseCallback(dispatchBrowseResult);
    operation->setImageCallback(dispatchPickedImage);
    return operation;
}

TEST(CameraRoll, ASaveWritesOneNumberedJpegThatDecodesToThePixels)
{
    MediaRun run;
    const int32_t w = 200, h = 150;
    const std::vector<uint8_t> rgba = smooth(w, h);
    // An ASSERT that fails in this lambda returns from the lambda alone; statements after enter()
    // still run.
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        MediaManager manager(run.player());
        EXPECT_TRUE(manager.supportsAddBitmapData());
        EXPECT_GT(MediaManager::availableMemory(), 0) << "free pages times the page size";
        EventDispatcherObject* owner = rollOwner(run);
        auto picture = pictureStore(run.player(), w, h, false, rgba);
        saveOperation(manager, owner)->addBitmapData(*picture);
        // The outcome is read after the player has been served, since a save may still be pending
        // when addBitmapData returns.
        run.serve();
        EXPECT_EQ(results(run), (std::vector<std::string> {"complete"}));
        ASSERT_EQ(albumFiles(manager.albumFolder()), (std::vector<std::string> {"IMG_0001.JPG"}));
        const std::string saved = manager.albumFolder() + "/IMG_0001.JPG";
        ASSERT_TRUE(runs("djpeg -pnm '" + saved + "' > '" + run.root() + "/saved.ppm'"));
        std::ifstream in(run.root() + "/saved.ppm", std::ios::binary);
        std::string magic;
        int32_t dw = 0, dh = 0, max = 0;
        in >> magic >> dw >> dh >> max;
        // Takes the single whitespace byte that ends the PPM header. Left in the stream, it would
        // shift every sample by one byte.
        in.get();
        ASSERT_EQ(dw, w);
        ASSERT_EQ(dh, h);
        std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
        in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
        int worst = 0;
        // The decoded file has three bytes a pixel and the source four, hence the two strides;
        // alpha has no counterpart in the JPEG and is not compared. The casts to int keep the
        // differences signed.
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
            for (size_t c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(rgb[i * 3 + c]) - int(rgba[i * 4 + c])));
        EXPECT_LE(worst, 6) << "within JPEG's error at the highest quality";

        // Without this the second comparison would see the "complete" of both saves.
        run.clearLog();
        saveOperation(manager, owner)->addBitmapData(*picture);
        run.serve();
        EXPECT_EQ(results(run), (std::vector<std::string> {"complete"}));
        // The second save takes the next number and leaves the first file in place, though the
        // pixels are the same.
        EXPECT_EQ(albumFiles(manager.albumFolder()), (std::vector<std::string> {"IMG_0001.JPG", "IMG_0002.JPG"}));
    });
}

TEST(CameraRoll, TooLittleMemoryOrAMemoryWarningGivesOne3004AndNoPicture)
{
    struct Case {
        const char* name;
        int64_t memory;   // -1: the kernel's
        bool warning;
    };
    // A 64 x 64 RGBA copy takes 16384 bytes, so the first case offers 16383, one byte too few. The
    // second leaves memory alone and fails through the warning instead.
    const Case cases[] = {
        {"less memory than the copy", 64 * 64 * 4 - 1, false},
        {"a memory warning during the save", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaRun run;
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            MediaManager manager(run.player());
            manager.setAvailableMemoryForTest(c.memory);
            EventDispatcherObject* owner = rollOwner(run);
            auto picture = pictureStore(run.player(), 64, 64, false, smooth(64, 64));
            MediaManagerOperation* operation = saveOperation(manager, owner);
            operation->addBitmapData(*picture);
            if (c.warning) {
                // The save must still be waiting here; if it had already finished, the warnings
                // would have nothing to stop and the case would prove nothing.
                ASSERT_TRUE(operation->savePending());
                manager.memoryWarning();
                // The repeated warning must not report the same save again: the list below holds a
                // single error.
                manager.memoryWarning();
            }
            run.serve();
            EXPECT_EQ(results(run), (std::vector<std::string> {"error 3004"}));
            EXPECT_TRUE(albumFiles(manager.albumFolder()).empty());
        });
    }
}

TEST(CameraRoll, ASecondBrowseIsBusyAndTheFirstSelectsThePicture)
{
    MediaRun run;
    const std::string fixture = run.root() + "/picked.png";
    ASSERT_TRUE(runs("convert -size 120x100 gradient:red-blue 'png24:" + fixture + "'"));
    platform::CameraRollStandIn::queuePick(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        MediaManager manager(run.player());
        EventDispatcherObject* first = rollOwner(run);
        EventDispatcherObject* second = rollOwner(run);
        browseOperation(manager, first)->browseForImage();
        EXPECT_TRUE(MediaManager::browseInProgress());
        // Nothing is served between the two browses, so the first is still open when the second
        // asks.
        browseOperation(manager, second)->browseForImage();
        run.serve();
        EXPECT_EQ(results(run), (std::vector<std::string> {"error 2041", "select"}));
        OxmObject* log = atomPointer<OxmObject>(run.bound.globalProperty("log"));
        // The order alone does not show who got what; the targets tie the busy error to the second
        // owner and the selection to the first.
        EXPECT_EQ(run.get(log->getUintProperty(0), "target"), second->atom());
        EXPECT_EQ(run.get(log->getUintProperty(1), "target"), first->atom());
        EXPECT_FALSE(MediaManager::browseInProgress());
        const std::vector<uint8_t> bytes = run.readPickedImage(run.get(log->getUintProperty(1), "data"));
        ASSERT_GT(bytes.size(), 3u);
        // FF D8 is the marker that starts a JPEG. The fixture was written as png24, which has no
        // alpha channel.
        EXPECT_EQ(bytes[0], 0xFF) << "an opaque picture streams as JPEG";
        EXPECT_EQ(bytes[1], 0xD8);
    });
}

TEST(CameraRoll, OptionsRecordThePopoverAndATapOutsideCancels)
{
    MediaRun run;
    // Without the taps the picker would select this picture each time.
    const std::string fixture = run.root() + "/picked.png";
    ASSERT_TRUE(runs("convert -size 40x30 gradient:red-blue 'png24:" + fixture + "'"));
    for (int i = 0; i < 3; ++i)
        platform::CameraRollStandIn::queuePick(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        MediaManager manager(run.player());
        struct Case {
            double width, height;
            render::SRECT origin;
            double shownWidth;
        };
        // The last column is the expected width: 100 is raised to 320, 1000 is cut to 600 and
        // 450.5 passes unchanged, fraction included. Heights are not clamped, so even 0 is
        // recorded as given.
        const Case cases[] = {
            {100, 200, {10, 60, 20, 50}, 320},
            {1000, 300, {0, 0, 0, 0}, 600},
            {450.5, 0, {5, 6, 7, 8}, 450.5},
        };
        for (const Case& c : cases) {
            EventDispatcherObject* owner = rollOwner(run);
            run.clearLog();
            browseOperation(manager, owner)->browseForImageWithOptions(c.width, c.height, c.origin);
            manager.tapOutside();
            // A second tap on the dismissed popover must not add another "cancel".
            manager.tapOutside();
            run.serve();
            EXPECT_EQ(results(run), (std::vector<std::string> {"cancel"})) << c.width;
            const PopoverRecord& shown = manager.popoverLog().back();
            EXPECT_EQ(shown.width, c.shownWidth);
            EXPECT_EQ(shown.height, c.height);
            EXPECT_EQ(shown.x, c.origin.xmin);
            EXPECT_EQ(shown.y, c.origin.ymin);
            // The origin comes in as edges and is recorded as a position and a size, so the
            // extents are differences of the edges.
            EXPECT_EQ(shown.w, c.origin.xmax - c.origin.xmin);
            EXPECT_EQ(shown.h, c.origin.ymax - c.origin.ymin);
        }
        EXPECT_EQ(manager.popoverLog().size(), 3u);
    });
    // The queue is reached through static calls, so a picture left in it could turn up in a later
    // test. Standing after the lambda, this also runs when an ASSERT ends the lambda early.
    platform::CameraRollStandIn::clearPicks();
}

} // namespace
} // namespace coreplayer::test
