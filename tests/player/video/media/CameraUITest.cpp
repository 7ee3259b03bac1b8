// CameraUI and MediaPromise over the picker stand-in, as movie code sees
// them: the outcomes of a launch (cancel, failure, no camera, busy, a bad
// media type); a picture file with alpha whose promise streams PNG bytes
// that decode to the file's pixels; the camera's frame as JPEG; a video
// copied into tmp whose promise opens a FileStream on the same bytes; and
// the context checks of the constructor.

#include "tests/player/video/media/MediaRun.h"

#include "media/capture/devices/CameraSources.h"
#include "media/capture/devices/SyntheticCameraSource.h"
#include "media/capture/picker/PickerStandIn.h"
#include "storage/files/script/FileStreamNatives.h"
#include "scriptblocks/player/ids/CameraUIIds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace coreplayer::test {
namespace {

// The process-wide picker and camera choices for one test, put back after it.
struct PickerChoice {
    // Both selections must be in place before a test launches the picker. The camera defaults to
    // the drawn bars, so a test that says nothing about the camera has one.
    PickerChoice(platform::PickChoice pick, platform::CameraSourceKind camera = platform::CameraSourceKind::Bars)
    {
        platform::PickerStandIn::select(pick);
        platform::CameraSources::select({camera, {}});
    }
    // Resets to the default selections, not to the ones found on construction, so nesting two of
    // these would lose the outer choice. Ending the showing keeps a picker left up by a test that
    // stopped early from reaching the next one.
    ~PickerChoice()
    {
        platform::PickerStandIn::select({});
        platform::CameraSources::select({});
        platform::PickerStandIn::endShowing();
    }
};

// True adds a word to each error, as in "error 2038 ioError", so these tests check the kind of
// error along with its number.
std::vector<std::string> outcomes(MediaRun& run) { return run.outcomes(true); }

// Needs the test program loaded first, since makeCameraUI and listen are its functions. The three
// listeners cover the outcomes of a launch, and their events land in the shared log.
Atom cameraUI(MediaRun& run)
{
    Atom ui = run.bound.call("makeCameraUI");
    for (const char* type : {"complete", "cancel", "error"})
        run.bound.call("listen", {ui, run.text(type)});
    return ui;
}

// The promise of the first "complete" in the log.
Atom promiseOfComplete(MediaRun& run)
{
    // Walks the log from the oldest entry, so errors or cancels before the "complete" are skipped.
    // With no "complete" at all the result is the null atom, which the callers check with
    // ASSERT_NE before using the promise.
    OxmObject* array = atomPointer<OxmObject>(run.bound.globalProperty("log"));
    for (uint32_t i = 0; i < array->getLengthProperty(); ++i) {
        Atom event = array->getUintProperty(i);
        if (run.getText(event, "type") == "complete")
            return run.get(event, "data");
    }
    return kNullObjectAtom;
}

// A launch of a new CameraUI for 'type' whose one event is "complete": its promise.
Atom launchedPromise(MediaRun& run, const char* type)
{
    // Expects an empty log, since the comparison covers the whole of it. The check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value; a failed launch goes on to
    // return the null atom or whatever "complete" is there.
    Atom ui = cameraUI(run);
    run.call(ui, "launch", {run.text(type)});
    run.serve();
    EXPECT_EQ(outcomes(run), (std::vector<std::string> {"complete"}));
    return promiseOfComplete(run);
}

TEST(CameraUI, TheLaunchOutcomes)
{
    struct Case {
        const char* name;
        platform::PickChoice pick;
        platform::CameraSourceKind camera;
        std::vector<std::string> events;
    };
    // The missing file appears twice on purpose: with a camera it gives 2038, without one 2014. So
    // the lack of a camera decides the outcome even when the pick would have been a file.
    const Case cases[] = {
        {"cancel", {platform::PickKind::Cancel, {}}, platform::CameraSourceKind::Bars, {"cancel"}},
        {"error", {platform::PickKind::Error, {}}, platform::CameraSourceKind::Bars, {"error 2038 ioError"}},
        {"no camera", {platform::PickKind::Camera, {}}, platform::CameraSourceKind::None, {"error 2014 unavailable"}},
        {"no camera, a file", {platform::PickKind::File, "/nonexistent.png"}, platform::CameraSourceKind::None, {"error 2014 unavailable"}},
        {"a file that is no picture", {platform::PickKind::File, "/nonexistent.png"}, platform::CameraSourceKind::Bars, {"error 2038 ioError"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the run, so it is destroyed after it: the choices stay in force for the
        // whole life of the player.
        PickerChoice choice(c.pick, c.camera);
        MediaRun run;
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            Atom ui = cameraUI(run);
            run.call(ui, "launch", {run.text("image")});
            run.serve();
            EXPECT_EQ(outcomes(run), c.events);
            EXPECT_FALSE(platform::PickerStandIn::showing()) << "the picker went away";
        });
    }
}

TEST(CameraUI, ABadMediaTypeThrowsAndASecondLaunchIsBusyOnTheSecondOnly)
{
    PickerChoice choice({platform::PickKind::Cancel, {}});
    MediaRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        EXPECT_EQ(run.getText(run.bound.toplevel()->playerClass(qorex::scriptblocks::player::classes::CameraUI::id)->atom(),
                              "isSupported"),
                  "true");
        Atom first = cameraUI(run);
        // A bad media type is raised from the launch call itself and not sent as an event, so it
        // is caught here and no service is needed.
        Thrown audio = run.raisedBy([&] { run.call(first, "launch", {run.text("audio")}); });
        EXPECT_EQ(run.errorName(audio), "ArgumentError");
        EXPECT_EQ(audio.id, 2004);
        EXPECT_FALSE(platform::PickerStandIn::showing()) << "nothing was shown";

        run.call(first, "launch", {run.text("image")});
        // The picker is up as soon as launch returns, before any service. The second launch relies
        // on that to find it busy.
        EXPECT_TRUE(platform::PickerStandIn::showing());
        Atom second = cameraUI(run);
        run.clearLog();
        run.call(second, "launch", {run.text("video")});
        // Nothing was served since the second launch, so the busy error is dispatched within the
        // call. This is an ASSERT because the next line reads entry 0 of the log.
        ASSERT_EQ(outcomes(run), (std::vector<std::string> {"error 2041 busy"}));
        EXPECT_EQ(run.get(atomPointer<OxmObject>(run.bound.globalProperty("log"))->getUintProperty(0), "target"), second);
        run.serve();
        // The log was not cleared in between, so the busy error is still its first entry and the
        // first launch's "cancel" comes second.
        EXPECT_EQ(outcomes(run), (std::vector<std::string> {"error 2041 busy", "cancel"})) << "the first goes on";
        EXPECT_EQ(run.get(atomPointer<OxmObject>(run.bound.globalProperty("log"))->getUintProperty(1), "target"), first);
    });
}

TEST(CameraUI, APictureFileWithAlphaStreamsAsPngWithTheFilesPixels)
{
    MediaRun run;
    const int32_t w = 90, h = 70;
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    // A constant seed gives the same noise in every run. Noise hardly compresses, which keeps the
    // PNG long enough for the check on more than two reader steps below.
    std::mt19937 random(5);
    // Here i / 4 is the pixel's number: pixels 0, 3, 6 and so on get alpha 128, the rest 255. The
    // picture thus has translucent and opaque pixels to judge separately.
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = uint8_t(random()), rgba[i + 1] = uint8_t(random()), rgba[i + 2] = uint8_t(random()), rgba[i + 3] = i / 4 % 3 ? 255 : 128;
    const std::string raw = run.root() + "/fixture.rgba", fixture = run.root() + "/fixture.png";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // convert reads it.
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(rgba.data()), std::streamsize(rgba.size()));
    // Raw RGBA has no header, so the size and depth must be given on the command line; png32 keeps
    // the alpha channel.
    ASSERT_TRUE(runs("convert -size " + std::to_string(w) + "x" + std::to_string(h) + " -depth 8 rgba:'" + raw + "' 'png32:" + fixture + "'"));
    PickerChoice choice({platform::PickKind::File, fixture});
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom promise = launchedPromise(run, "image");
        ASSERT_NE(promise, kNullObjectAtom);
        EXPECT_EQ(run.getText(promise, "mediaType"), "image");
        // A picked picture has no file behind its promise: path and file are null, and its bytes
        // can be had through open() alone.
        EXPECT_EQ(run.getText(promise, "relativePath"), "null");
        EXPECT_EQ(run.getText(promise, "file"), "null");
        EXPECT_EQ(run.getText(promise, "isAsync"), "true");
        // The launch left its own "complete" in the log. Kept, it would satisfy the wait below
        // before the stream had delivered anything.
        run.clearLog();
        for (const char* type : {"progress", "complete", "close", "ioError"})
            run.bound.call("listen", {promise, run.text(type)});
        Atom stream = run.call(promise, "open");
        ASSERT_TRUE(run.serveUntil([&] { return run.count("complete") == 1; }));
        OxmObject* log = atomPointer<OxmObject>(run.bound.globalProperty("log"));
        // The listeners were put on the promise, while open() returned a separate stream; the
        // target shows whose event the script sees.
        EXPECT_EQ(run.get(log->getUintProperty(0), "target"), promise) << "the promise passes the stream's events on";

        const std::vector<uint8_t> bytes = run.readDelivered(stream);
        ASSERT_GT(bytes.size(), 2 * MediaStreamReader::kStepBytes);
        // The expected sequence of events is worked out from the byte count, so both their order
        // and their number are checked.
        EXPECT_EQ(run.events(), deliveryOf(uint32_t(bytes.size())));
        const std::string out = run.root() + "/tmp/picked.png";
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_TRUE(runs("pngcheck -q '" + out + "' > /dev/null"));
        // Decodes back to headerless RGBA in the layout of the source array, so the two can be
        // compared byte by byte.
        ASSERT_TRUE(runs("convert '" + out + "' -depth 8 rgba:'" + out + ".rgba'"));
        const std::vector<uint8_t> decoded = readBytesOf(out + ".rgba");
        ASSERT_EQ(decoded.size(), rgba.size());
        int worstOpaque = 0, worstTranslucent = 0;
        for (size_t i = 0; i < rgba.size(); ++i) {
            // i counts bytes, and i / 4 * 4 + 3 is the alpha of the same pixel: byte 9 belongs to
            // pixel 2, whose alpha is byte 11. The reference picks which of the two maxima this
            // byte can raise.
            int& worst = rgba[i / 4 * 4 + 3] == 255 ? worstOpaque : worstTranslucent;
            worst = std::max(worst, std::abs(int(rgba[i]) - int(decoded[i])));
        }
        EXPECT_EQ(worstOpaque, 0);
        // Premultiplying loses precision: rounding to nearest, 101 at alpha 128 is stored as 51
        // and comes back as 102. Opaque pixels lose nothing, hence the exact check above.
        EXPECT_LE(worstTranslucent, 2) << "within the premultiplied rounding";

        run.call(promise, "close");
        run.serve();
        EXPECT_EQ(run.count("close"), 0u) << "the stream had completed";

        // Opened again and closed during the delivery: the promise hears
        // the stream's one "close", then stops listening to the stream. The
        // reader hands over one step and waits for its delivery, so a close
        // before any service stops a picture of more than one step midway
        // (a service may deliver every step when the reader keeps up).
        run.clearLog();
        EXPECT_EQ(run.call(promise, "open"), stream) << "the same stream, started again";
        // No service may come between open and close here, or the delivery could finish first and
        // there would be no "close" to wait for.
        run.call(promise, "close");
        ASSERT_TRUE(run.serveUntil([&] { return run.count("close") == 1; }));
        // One more service gives a late "complete" the chance to show up before its absence is
        // checked.
        run.serve();
        EXPECT_EQ(run.count("complete"), 0u);
        // The test listened on the promise and not on the stream, so a listener found here would
        // be one the promise had left behind.
        for (const char* type : {"complete", "progress", "ioError", "close"})
            EXPECT_EQ(run.asText(run.call(stream, "hasEventListener", {run.text(type)})), "false") << type;
    });
}

TEST(CameraUI, TheCamerasFrameComesOutAsJpeg)
{
    PickerChoice choice({platform::PickKind::Camera, {}});
    MediaRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom promise = launchedPromise(run, "image");
        ASSERT_NE(promise, kNullObjectAtom);
        run.clearLog();
        for (const char* type : {"progress", "complete"})
            run.bound.call("listen", {promise, run.text(type)});
        Atom stream = run.call(promise, "open");
        ASSERT_TRUE(run.serveUntil([&] { return run.count("complete") == 1; }));
        const std::vector<uint8_t> bytes = run.readDelivered(stream);
        const std::string out = run.root() + "/tmp/camera.jpg";
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_TRUE(runs("djpeg -pnm '" + out + "' > '" + out + ".ppm'"));
        std::ifstream in(out + ".ppm", std::ios::binary);
        std::string magic;
        int32_t w = 0, h = 0, max = 0;
        in >> magic >> w >> h >> max;
        in.get();
        // The sizes must match before the pixels are read: they set the length of the buffer and
        // the offsets of the samples.
        ASSERT_EQ(w, platform::PickerStandIn::kPictureWidth);
        ASSERT_EQ(h, platform::PickerStandIn::kPictureHeight);
        std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
        in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
        // Draws the reference picture with the synthetic camera's own code, at the size the picker
        // delivers.
        platform::CameraFrameRef frame = platform::SyntheticCameraSource::drawFrame(w, h, 0);
        // Bar by bar, in the middle of each bar's columns of the top rows
        // below the number box: the bar's colour within JPEG's error.
        for (int32_t bar = 0; bar < 8; ++bar) {
            // The start of the bar plus half its width. With a width of 640, say, bar 3 covers
            // columns 240 to 319 and is sampled at 280, far from the edges where JPEG blurs
            // neighbouring colours together. Row 40 is below the number box, so the number drawn
            // there does not matter.
            const int32_t x = bar * w / 8 + w / 16, y = 40;
            const uint8_t* bgra = frame->row(y) + size_t(x) * 4;
            const uint8_t* got = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
            SCOPED_TRACE(bar);
            // The frame is stored as BGRA and the PPM as RGB, so the red of one, index 0, is
            // compared with index 2 of the other.
            EXPECT_NEAR(got[0], bgra[2], 8);
            EXPECT_NEAR(got[1], bgra[1], 8);
            EXPECT_NEAR(got[2], bgra[0], 8);
        }
    });
}

TEST(CameraUI, AVideoIsCopiedIntoTmpAndItsPromiseReadsTheSameBytes)
{
    MediaRun run;
    // The original lies outside the run's root, so the path under tmp checked below can only be
    // that of a copy.
    const std::string original = run.root() + "/../x.mp4";
    {
        // The block closes the file before the picker is launched, so all 50000 bytes are on disk
        // when it is copied. They are noise and no real video: what is tested is the copying, not
        // any decoding.
        std::mt19937 random(9);
        std::ofstream file(original, std::ios::binary);
        for (int i = 0; i < 50000; ++i)
            file.put(char(random()));
    }
    PickerChoice choice({platform::PickKind::Video, original});
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom promise = launchedPromise(run, "video");
        ASSERT_NE(promise, kNullObjectAtom);
        EXPECT_EQ(run.getText(promise, "mediaType"), "video");
        // Unlike a picture, a video has a file: the relative path is its bare name and the native
        // path lies in the run's tmp folder.
        EXPECT_EQ(run.getText(promise, "relativePath"), "x.mp4");
        Atom file = run.get(promise, "file");
        ASSERT_NE(file, kNullObjectAtom);
        EXPECT_EQ(run.getText(file, "nativePath"), run.root() + "/tmp/x.mp4");
        run.clearLog();
        for (const char* type : {"complete", "ioError"})
            run.bound.call("listen", {promise, run.text(type)});
        Atom stream = run.call(promise, "open");
        // For a video the promise opens an ordinary file stream, which reads the copy; the cast
        // gives null for any other kind of object.
        EXPECT_NE(dynamic_cast<qorex::FileStreamObject*>(atomPointer<OxmObject>(stream)), nullptr);
        ASSERT_TRUE(run.serveUntil([&] { return run.count("complete") == 1; }));
        // This test does not listen for "progress", so a single "complete" is the whole list
        // however many reads it took.
        EXPECT_EQ(run.events(), (std::vector<std::string> {"complete"}));
        const std::vector<uint8_t> bytes = run.readDelivered(stream);
        const std::string out = run.root() + "/read.mp4";
        std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        EXPECT_TRUE(runs("cmp -s '" + original + "' '" + out + "'"));
        run.call(promise, "close");
    });
    // The original is outside the run's root and is removed by hand. After the lambda, this also
    // runs when an ASSERT has ended the lambda early.
    std::remove(original.c_str());
}

TEST(CameraUI, TheConstructorNeedsTheRootPlayerAndTheApplicationSandbox)
{
    {
        // A movie with an http address loads and runs, but it is not in the application sandbox,
        // so the constructor throws 3205. The enclosing block ends this run before the next one
        // starts.
        MediaRun run("http://example.com/remote.qvx");
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            Thrown thrown = run.raisedBy([&] { run.bound.call("makeCameraUI"); });
            EXPECT_EQ(run.errorName(thrown), "SecurityError");
            EXPECT_EQ(thrown.id, 3205);
        });
    }
    MediaRun run;
    BoundPlayer::Options options = FileRun::options("app:/child.qvx", 32);
    // The parent is what makes the inner player a child and not the root. Its own movie has an app
    // address, so the error expected below is about the player's place and not its sandbox.
    options.parent = run.bound.player();
    BoundPlayer inner(run.fixture, options);
    inner.enter([&] {
        ASSERT_TRUE(inner.load(mediaProgram(), true));
        // The same property reads "true" in the root player of the busy test, so a movie can ask
        // before it tries the constructor.
        EXPECT_EQ(run.asText(inner.toplevel()->getPublicProperty(
                      inner.toplevel()->playerClass(qorex::scriptblocks::player::classes::CameraUI::id)->atom(),
                      inner.core()->strings().internConstantString("isSupported"))),
                  "false");
        Thrown thrown = inner.raisedBy([&] { inner.call("makeCameraUI"); });
        // Checked first, so that a constructor that did not throw is reported as such and not as a
        // wrong error number.
        ASSERT_TRUE(thrown.raised);
        EXPECT_EQ(thrown.id, 3731);
    });
}

} // namespace
} // namespace coreplayer::test
