// CameraRoll and CameraRollBrowseOptions as movie code uses them, over the
// camera roll stand-in: a saved BitmapData is one JPEG in the album that
// djpeg decodes within 40 dB PSNR (ImageMagick compare); too little memory
// and an unwritable album give their errors; a queued pick of a PNG
// selects a promise whose stream decodes to the file's pixels, a second
// browse gets 2041 and a browse with nothing queued cancels; the options'
// setters round and refuse as the class says, and decide between the plain
// browse and the popover.

#include "tests/player/video/media/MediaRun.h"

#include "media/capture/picker/CameraRollStandIn.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/BitmapNatives.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/session/replay/CameraRollInputLines.h"
#include "player/session/replay/InputScript.h"
#include "player/video/media/MediaManager.h"
#include "scriptblocks/player/ids/CameraRollIds.h"
#include "services/cameraroll/CameraRollNatives.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace coreplayer::test {
namespace {

namespace fs = std::filesystem;
namespace ids = qorex::scriptblocks::player::classes;

// Builds the test program's assembly text from mediaProgram() by splicing. Each insert finds its
// own anchor again, because the earlier insert has moved the later offsets. Both anchors have to
// be in the base text: a failed find gives npos, and insert then throws std::out_of_range.
std::string rollProgram()
{
    std::string program = mediaProgram();
    // makeBitmap declares two parameters, the width and height that constructTwoBody's body passes
    // to the constructor. The trailing space in the anchor makes it match the body called exactly
    // make, not a longer name that starts the same way.
    program.insert(program.find(".body make "), ".method makeRoll\n.method makeOptions\n.method makeBitmap\n    .param *\n    .param *\n");
    program.insert(program.find(".script init"), R"(.body makeRoll max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.media"), "CameraRoll")
    constructprop qname(package("zolvo.media"), "CameraRoll"), 0
    returnvalue
.body makeOptions max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.media"), "CameraRollBrowseOptions")
    constructprop qname(package("zolvo.media"), "CameraRollBrowseOptions"), 0
    returnvalue
)" + constructTwoBody("makeBitmap", "zolvo.display", "BitmapData"));
    // These traits make the three methods callable by name through bound.call. They are appended,
    // so the text so far has to end where the script's traits are listed.
    program += "    .trait method \"makeRoll\" makeRoll\n    .trait method \"makeOptions\" makeOptions\n    .trait method \"makeBitmap\" makeBitmap\n";
    return program;
}

class RollRun : public MediaRun {
public:
    explicit RollRun(const char* url = "app:/lab.qvx") : MediaRun(url) { platform::CameraRollStandIn::clearPicks(); }
    ~RollRun()
    {
        platform::CameraRollStandIn::clearPicks();
        platform::CameraRollStandIn::setAlbumFolder("");
    }

    bool loadRoll() { return bound.load(rollProgram(), true); }
    std::string album() const { return root() + "/Documents/CameraRoll"; }

    // A new CameraRoll with listeners for its four events.
    Atom roll()
    {
        // Every roll reports to the one script-side log, so with two rolls the outcomes come out
        // as a single list in order of arrival. An event's target then tells which roll it belongs
        // to.
        Atom made = bound.call("makeRoll");
        for (const char* type : {"complete", "error", "cancel", "select"})
            bound.call("listen", {made, text(type)});
        return made;
    }
    qorex::CameraRollClass& rollClass()
    {
        // The cast is unchecked and holds because the lookup uses CameraRoll's own class id. Tests
        // go through this class object to read its static properties and to reach the
        // MediaManager.
        return *static_cast<qorex::CameraRollClass*>(bound.toplevel()->playerClass(ids::CameraRoll::id));
    }
    Atom rectangle(double x, double y, double w, double h)
    {
        return newScriptRectangle(static_cast<PlayerToplevel*>(bound.toplevel()), x, y, w, h)->atom();
    }
    std::vector<double> rectangleOf(Atom rect)
    {
        // Reads through the script properties, so the tests compare what movie code would see.
        std::vector<double> out;
        for (const char* name : {"x", "y", "width", "height"})
            out.push_back(numberOf(get(rect, name)));
        return out;
    }
};

// A horizontal and vertical gradient, opaque: 0xFFrrggbb words.
uint32_t gradient(int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Each channel runs from 0 to 255 across its range, so w and h must both be at least 2 or a
    // divisor is zero. At 640 by 480, pixel (639, 0) gives r = 255, g = 0 and b = 639 * 255 / 1118
    // = 145, the word 0xFFFF0091.
    const uint32_t r = uint32_t(x * 255 / (w - 1)), g = uint32_t(y * 255 / (h - 1)), b = uint32_t((x + y) * 255 / (w + h - 2));
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// The BitmapData filled with the gradient, and the same pixels as a PPM file.
void paintGradient(Atom bitmapAtom, int32_t w, int32_t h, const std::string& ppm)
{
    // The ASSERT macros return from the function they stand in, which is why this helper returns
    // void.
    auto* bitmap = BitmapDataObject::cast(atomPointer<OxmObject>(bitmapAtom));
    ASSERT_NE(bitmap, nullptr);
    render::LockablePixelStore* store = bitmap->bitmap()->store();
    // The pixels are only touched between this lock and the unlock below.
    ASSERT_TRUE(store && store->lock(nullptr, 1));
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (int32_t y = 0; y < h; ++y) {
        // Rows are found by the store's own stride, not by w * 4, since a store may pad its rows.
        auto* row = reinterpret_cast<uint32_t*>(store->getPixels() + size_t(y) * size_t(store->getRowBytes()));
        for (int32_t x = 0; x < w; ++x) {
            row[x] = gradient(x, y, w, h);
            // PPM holds three bytes per pixel in the order red, green, blue, so alpha is dropped:
            // 0xFFFF0091 is written as FF 00 91. Nothing is lost, as the gradient is opaque.
            const char rgb[3] = {char(row[x] >> 16), char(row[x] >> 8), char(row[x])};
            out.write(rgb, 3);
        }
    }
    store->unlock(true);
}

// ImageMagick's PSNR of two pictures, in dB ("inf" for equal ones).
double psnr(const std::string& a, const std::string& b, const std::string& scratch)
{
    // compare prints the metric on stderr, hence the 2> redirect, and null: discards the
    // difference picture. The exit status is ignored because compare also reports a failure status
    // for pictures that merely differ.
    const std::string command = "compare -metric PSNR '" + a + "' '" + b + "' null: 2> '" + scratch + "'";
    (void)qx::test::shell(command.c_str());
    const std::string text = readAll(scratch);
    if (text.rfind("inf", 0) == 0)
        return INFINITY;
    // strtod stops at the first character that isn't part of the number. Text with no number gives
    // 0, which fails both the 40 dB check and the equality check.
    return std::strtod(text.c_str(), nullptr);
}

TEST(CameraRollClass, AddBitmapDataWritesOneJpegWithin40DecibelsOfTheBitmap)
{
    RollRun run;
    const int32_t w = 640, h = 480;
    const std::string source = run.root() + "/source.ppm";
    run.bound.enter([&] {
        ASSERT_TRUE(run.loadRoll());
        Atom cls = run.rollClass().atom();
        EXPECT_EQ(run.asText(run.get(cls, "supportsAddBitmapData")), "true");
        EXPECT_EQ(run.asText(run.get(cls, "supportsBrowseForImage")), "true");
        Atom bitmap = run.bound.call("makeBitmap", {run.number(w), run.number(h)});
        paintGradient(bitmap, w, h, source);
        run.call(run.roll(), "addBitmapData", {bitmap});
        // Checked before serve(), which delivers the pending events: addBitmapData must return
        // without having dispatched anything.
        EXPECT_TRUE(run.outcomes(false).empty()) << "the result comes later";
        run.serve();
        EXPECT_EQ(run.outcomes(false), (std::vector<std::string> {"complete"}));
    });
    ASSERT_EQ(albumFiles(run.album()), (std::vector<std::string> {"IMG_0001.JPG"}));
    const std::string decoded = run.root() + "/decoded.ppm";
    ASSERT_TRUE(runs("djpeg -pnm '" + run.album() + "/IMG_0001.JPG' > '" + decoded + "'"));
    // JPEG is lossy, so the pixels can't be compared for equality. The smooth gradient still shows
    // swapped channels, a flipped picture or a wrong stride as a large drop in PSNR.
    EXPECT_GE(psnr(source, decoded, run.root() + "/psnr.txt"), 40.0);
}

TEST(CameraRollClass, SaveFailuresAreErrorEventsAndLeaveNoPicture)
{
    struct Case {
        const char* name;
        int64_t memory;      // the free memory the manager sees; -1: the system's
        bool unwritable;     // the album is a folder under a plain file
        const char* result;
    };
    // A 32 by 24 bitmap has 32 * 24 * 4 = 3072 bytes of pixels, so the first row offers 3071, one
    // byte too few. The last row is the control: the same steps succeed when nothing is
    // restricted.
    const Case cases[] = {
        {"free memory below the pixels", 32 * 24 * 4 - 1, false, "error 3004 Error #3004"},
        {"an album that cannot be written", -1, true, "error 2038 Error #2038"},
        {"the system's free pages are enough", -1, false, "complete"},
    };
    // A new run for each case gives it its own memory setting, album and event log.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RollRun run;
        std::string album = run.album();
        if (c.unwritable) {
            // A folder can't be created beneath a plain file, whatever the user's rights, so this
            // fails even for root, where a read-only folder would not.
            std::ofstream(run.root() + "/plain") << "x";
            album = run.root() + "/plain/album";
            platform::CameraRollStandIn::setAlbumFolder(album);
        }
        run.bound.enter([&] {
            ASSERT_TRUE(run.loadRoll());
            Atom roll = run.roll();
            run.rollClass().manager()->setAvailableMemoryForTest(c.memory);
            Atom bitmap = run.bound.call("makeBitmap", {run.number(32), run.number(24)});
            run.call(roll, "addBitmapData", {bitmap});
            run.serve();
            // With true, each outcome carries the error's text after its number; the other tests
            // pass false and compare the number alone.
            EXPECT_EQ(run.outcomes(true), (std::vector<std::string> {c.result}));
        });
        EXPECT_EQ(albumFiles(album).size(), std::string(c.result) == "complete" ? 1u : 0u);
    }
}

TEST(CameraRollClass, AddBitmapDataRefusesNullAndADisposedBitmap)
{
    RollRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.loadRoll());
        Atom roll = run.roll();
        // Bad arguments are thrown from the call itself, unlike failed saves, which arrive later
        // as error events.
        Thrown none = run.raisedBy([&] { run.call(roll, "addBitmapData", {qorex::kNullObjectAtom}); });
        EXPECT_EQ(run.errorName(none), "TypeError");
        EXPECT_EQ(none.id, 2007);
        Atom bitmap = run.bound.call("makeBitmap", {run.number(8), run.number(8)});
        run.call(bitmap, "dispose");
        Thrown disposed = run.raisedBy([&] { run.call(roll, "addBitmapData", {bitmap}); });
        EXPECT_EQ(run.errorName(disposed), "ArgumentError");
        EXPECT_EQ(disposed.id, 2015);
        // Serving after the two refusals would bring out any event or picture that a refused call
        // had queued all the same.
        run.serve();
        EXPECT_TRUE(run.outcomes(false).empty());
    });
    EXPECT_TRUE(albumFiles(run.album()).empty());
}

TEST(CameraRollClass, AQueuedPickSelectsAStreamOfThePictureAndASecondBrowseIsBusy)
{
    RollRun run;
    const std::string fixture = run.root() + "/picked.png";
    ASSERT_TRUE(runs("convert -size 120x100 gradient:red-blue -alpha set 'png32:" + fixture + "'"));
    std::vector<InputLine> lines;
    std::string error;
    ASSERT_TRUE(readInputScript("0 camera-roll pick " + fixture + "\n", lines, error)) << error;
    ASSERT_TRUE(cameraRollWords().has(lines[0].word));
    // The answer has to be queued before the browse, since a browse that finds none is cancelled.
    queueCameraRollAnswer(lines[0]);
    const std::string streamed = run.root() + "/streamed.png";
    run.bound.enter([&] {
        ASSERT_TRUE(run.loadRoll());
        Atom first = run.roll(), second = run.roll();
        run.call(first, "browseForImage");
        run.call(second, "browseForImage");
        run.serve();
        // The refusal is logged first although its browse was called second: the first roll's pick
        // is still outstanding at that point. Entry 0 must therefore name the second roll as its
        // target, and entry 1 carries the picked picture.
        EXPECT_EQ(run.outcomes(false), (std::vector<std::string> {"error 2041", "select"}));
        OxmObject* log = atomPointer<OxmObject>(run.bound.globalProperty("log"));
        EXPECT_EQ(run.get(log->getUintProperty(0), "target"), second);
        const std::vector<uint8_t> bytes = run.readPickedImage(run.get(log->getUintProperty(1), "data"));
        std::ofstream(streamed, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

        // Nothing more queued: the next browse is a cancel.
        run.clearLog();
        run.call(first, "browseForImage");
        run.serve();
        EXPECT_EQ(run.outcomes(false), (std::vector<std::string> {"cancel"}));
    });
    EXPECT_TRUE(runs("pngcheck -q '" + streamed + "' > /dev/null"));
    // PNG is lossless, so unlike the JPEG test this one can demand equal pixels.
    EXPECT_EQ(psnr(fixture, streamed, run.root() + "/psnr.txt"), INFINITY) << "the stream holds the file's pixels";
}

TEST(CameraRollClass, QueuedAnswersAreTakenInOrder)
{
    RollRun run;
    const std::string fixture = run.root() + "/picked.png";
    ASSERT_TRUE(runs("convert -size 20x10 xc:red 'png24:" + fixture + "'"));
    std::vector<InputLine> lines;
    std::string error;
    // The missing file passes the parser, because a path isn't opened when the script is read; it
    // becomes error 2038 once a browse takes that answer. The lines are queued directly below, so
    // their times 0, 5 and 9 cause no waiting here.
    ASSERT_TRUE(readInputScript("0 camera-roll cancel\n5 camera-roll pick " + run.root() + "/missing.png\n"
                                "9 camera-roll pick " + fixture + "\n", lines, error)) << error;
    for (const InputLine& line : lines)
        queueCameraRollAnswer(line);
    run.bound.enter([&] {
        ASSERT_TRUE(run.loadRoll());
        Atom roll = run.roll();
        for (int i = 0; i < 3; ++i) {
            run.call(roll, "browseForImage");
            // Each browse is served before the next one starts, otherwise the later ones would be
            // refused with 2041.
            run.serve();
        }
        EXPECT_EQ(run.outcomes(false), (std::vector<std::string> {"cancel", "error 2038", "select"}));
    });
}

TEST(CameraRollClass, TheInputLinesAreCheckedWhenTheFileIsRead)
{
    struct Case {
        const char* text;
        bool good;
    };
    // A pick's path is the whole rest of the line, spaces included, and can't be empty; cancel
    // takes nothing after it.
    const Case cases[] = {
        {"0 camera-roll cancel", true},
        {"0 camera-roll pick a b.png", true},
        {"0 camera-roll pick", false},
        {"0 camera-roll cancel now", false},
        {"0 camera-roll", false},
        {"0 camera-roll choose x.png", false},
    };
    for (const Case& c : cases) {
        std::vector<InputLine> lines;
        std::string error;
        EXPECT_EQ(readInputScript(c.text, lines, error), c.good) << c.text << ": " << error;
    }
    std::vector<InputLine> lines;
    std::string error;
    ASSERT_TRUE(readInputScript("0 camera-roll pick a b.png", lines, error));
    EXPECT_EQ(cameraRollAnswer(lines[0]).path, "a b.png");
    EXPECT_FALSE(cameraRollAnswer(lines[0]).cancel);
}

TEST(CameraRollClass, TheOptionsStoreWholeEdgesAndRefuseNegativeOrNaN)
{
    RollRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.loadRoll());
        Atom options = run.bound.call("makeOptions");
        EXPECT_EQ(run.numberOf(run.get(options, "width")), 0);
        EXPECT_EQ(run.rectangleOf(run.get(options, "origin")), (std::vector<double> {0, 0, 0, 0}));

        // The edges are rounded, not the size: left 1.4 to 1, right 4.9 to 5, top 2.6 to 3, bottom
        // 7.1 to 7, so width and height are both 4. Rounding the height 4.5 by itself could have
        // given 5.
        run.set(options, "origin", run.rectangle(1.4, 2.6, 3.5, 4.5));
        EXPECT_EQ(run.rectangleOf(run.get(options, "origin")), (std::vector<double> {1, 3, 4, 4})) << "edges 1.4, 4.9, 2.6, 7.1 rounded";
        EXPECT_NE(run.get(options, "origin"), run.get(options, "origin")) << "a new Rectangle each time";

        struct Refused {
            const char* name;
            std::function<Atom()> value;
        };
        // The values are functions so that each is made only when its case runs. -0.5 is refused
        // although it would round to zero, so the sign is tested on the unrounded value.
        const Refused refused[] = {
            {"width", [&] { return run.number(NAN); }},
            {"width", [&] { return run.number(-1); }},
            {"height", [&] { return run.number(NAN); }},
            {"height", [&] { return run.number(-0.5); }},
            {"origin", [&] { return run.rectangle(NAN, 0, 1, 1); }},
            {"origin", [&] { return run.rectangle(0, NAN, 1, 1); }},
            {"origin", [&] { return run.rectangle(0, 0, NAN, 1); }},
            {"origin", [&] { return run.rectangle(0, 0, 1, NAN); }},
            {"origin", [&] { return run.rectangle(0, 0, -1, 1); }},
            {"origin", [&] { return run.rectangle(0, 0, 1, -1); }},
        };
        // Values other than the default 0 show that a refused set leaves the old value in place.
        // 120.5 is read back unchanged, so the size isn't rounded as the origin is.
        run.set(options, "width", run.number(250));
        run.set(options, "height", run.number(120.5));
        for (const Refused& r : refused) {
            Thrown thrown = run.raisedBy([&] { run.set(options, r.name, r.value()); });
            EXPECT_EQ(run.errorName(thrown), "ArgumentError") << r.name;
            EXPECT_EQ(thrown.id, 2004) << r.name;
        }
        EXPECT_EQ(run.numberOf(run.get(options, "width")), 250) << "the old value stays";
        EXPECT_EQ(run.numberOf(run.get(options, "height")), 120.5);
        EXPECT_EQ(run.rectangleOf(run.get(options, "origin")), (std::vector<double> {1, 3, 4, 4}));

        run.set(options, "origin", qorex::kNullObjectAtom);
        EXPECT_EQ(run.rectangleOf(run.get(options, "origin")), (std::vector<double> {0, 0, 0, 0})) << "null empties it";
    });
}

TEST(CameraRollClass, OptionsWithASizeOrAnOriginShowThePopoverAndOthersThePlainPicker)
{
    struct Case {
        double width, height;
        double x, y, w, h;
        bool popover;
    };
    // The popover needs a non-zero width or height in the options, or an origin with a non-zero
    // width or height. The origin's position alone doesn't count.
    const Case cases[] = {
        {0, 0, 5, 5, 0, 0, false},   // an empty origin anywhere is none
        {0, 0, 0, 0, 0, 0, false},
        {0, 0, 0, 0, 10, 10, true},
        {0, 0, 3, 4, 10, 0, true},   // empty in one direction only
        {100, 0, 0, 0, 0, 0, true},
        {0, 50, 0, 0, 0, 0, true},
    };
    RollRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.loadRoll());
        Atom roll = run.roll();
        coreplayer::MediaManager& manager = *run.rollClass().manager();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.width << " " << c.height << " (" << c.x << "," << c.y << "," << c.w << "," << c.h << ")");
            Atom options = run.bound.call("makeOptions");
            run.set(options, "width", run.number(c.width));
            run.set(options, "height", run.number(c.height));
            run.set(options, "origin", run.rectangle(c.x, c.y, c.w, c.h));
            // The popover log keeps growing over the cases, so each one is judged by how much it
            // adds.
            const size_t shown = manager.popoverLog().size();
            run.clearLog();
            run.call(roll, "browseForImage", {options});
            run.serve();
            EXPECT_EQ(manager.popoverLog().size(), shown + (c.popover ? 1 : 0));
            EXPECT_EQ(run.outcomes(false), (std::vector<std::string> {"cancel"}));
            if (c.popover) {
                const PopoverRecord& p = manager.popoverLog().back();
                // The record holds the origin, not the requested size: the rows that set only a
                // width or height expect four zeros.
                EXPECT_EQ(std::vector<double>({double(p.x), double(p.y), double(p.w), double(p.h)}),
                          std::vector<double>({c.x, c.y, c.w, c.h}));
            }
        }
    });
}

TEST(CameraRollClass, OnlyTheRootPlayersApplicationCodeMayUseIt)
{
    {
        RollRun run("http://example.com/remote.qvx");
        run.bound.enter([&] {
            ASSERT_TRUE(run.loadRoll());
            for (const char* maker : {"makeRoll", "makeOptions"}) {
                Thrown thrown = run.raisedBy([&] { run.bound.call(maker); });
                EXPECT_EQ(run.errorName(thrown), "SecurityError") << maker;
                EXPECT_EQ(thrown.id, 3205) << maker;
            }
        });
    }
    RollRun run;
    BoundPlayer::Options options = FileRun::options("app:/child.qvx", 32);
    // The child has an app:/ address too, so having a parent is what sets it apart. It is declared
    // after run and is therefore destroyed before its parent.
    options.parent = run.bound.player();
    BoundPlayer inner(run.fixture, options);
    inner.enter([&] {
        ASSERT_TRUE(inner.load(rollProgram(), true));
        Atom cls = inner.toplevel()->playerClass(ids::CameraRoll::id)->atom();
        // In a child player the support flags can still be read and answer false, while
        // constructing a CameraRoll throws.
        for (const char* name : {"supportsAddBitmapData", "supportsBrowseForImage"})
            EXPECT_EQ(run.asText(inner.toplevel()->getPublicProperty(cls, inner.core()->strings().internConstantString(name))), "false")
                << name;
        Thrown thrown = inner.raisedBy([&] { inner.call("makeRoll"); });
        ASSERT_TRUE(thrown.raised);
        EXPECT_EQ(thrown.id, 3731);
    });
}

} // namespace
} // namespace coreplayer::test
