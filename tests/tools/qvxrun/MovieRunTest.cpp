// qvxrun's movie mode: a file pushed in pieces through the movie loader,
// its timeline run, the load's lines.

#include "tools/qvxrun/MovieRun.h"
#include "tools/qvxrun/QvxRunCommand.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"
#include "tests/tools/qvxrun/PngRgb.h"

#include "tests/tools/qvxrun/RunQvxrun.h"

#include "tests/platform/files/TempSandbox.h"
#include "tools/qvx/QvxWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace coreplayer {
namespace {

// Runs the movie mode in process; answers the exit status and the output lines.
int runMovieLines(const MovieRunOptions& options, std::vector<std::string>& lines)
{
    const test::MovieRunOutput run = test::runMovieCapturing(options);
    lines = run.lines();
    return run.status;
}

std::vector<std::string> withPrefix(const std::vector<std::string>& lines, const std::string& prefix, bool keep)
{
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if ((line.rfind(prefix, 0) == 0) == keep)
            out.push_back(line);
    }
    return out;
}

// The frames-loaded figure of a "load: ..." line.
int framesLoaded(const std::string& line)
{
    const size_t at = line.find("frames-loaded=");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 14);
}

TEST(MovieRun, OneBytePiecesGiveTheFramesOfOneWholePieceForEveryBody)
{
    for (const char* path : { QX_THREE_FRAMES_PLAIN, QX_THREE_FRAMES_ZLIB, QX_THREE_FRAMES_LZMA }) {
        SCOPED_TRACE(path);
        MovieRunOptions options;
        options.path = path;
        options.frames = 4;
        options.traceLoad = true;
        std::vector<std::string> whole, bytes;
        ASSERT_EQ(runMovieLines(options, whole), 0);
        options.piece = 1;
        ASSERT_EQ(runMovieLines(options, bytes), 0);

        const std::vector<std::string> wholeLoad = withPrefix(whole, "load: ", true);
        ASSERT_EQ(wholeLoad.size(), 3u);
        EXPECT_EQ(wholeLoad[0].rfind("load: header version=13 length=211 body=", 0), 0u) << wholeLoad[0];
        EXPECT_NE(wholeLoad[0].find("rate=24 frames=3 size=550x400 attributes=0x28"), std::string::npos) << wholeLoad[0];
        EXPECT_EQ(wholeLoad[1], "load: piece 1 status=0 available=211 frames-loaded=3 started=1");
        // Frames and the final state do not depend on the pieces.
        EXPECT_EQ(withPrefix(whole, "load: ", false), withPrefix(bytes, "load: ", false));
        EXPECT_EQ(withPrefix(whole, "frame=", true),
            (std::vector<std::string> { "frame=0 current=0 loaded=3", "frame=1 current=1 loaded=3", "frame=2 current=2 loaded=3",
                "frame=3 current=0 loaded=3" }));
        // One byte at a time, the frames loaded grow by one at each frame's end.
        std::vector<int> counts;
        for (const std::string& line : withPrefix(bytes, "load: piece", true)) {
            if (counts.empty() || counts.back() != framesLoaded(line))
                counts.push_back(framesLoaded(line));
        }
        EXPECT_EQ(counts, (std::vector<int> { 0, 1, 2, 3 }));
    }
}

TEST(MovieRun, RefusedLoadsNeverStart)
{
    const char* path = QX_THREE_FRAMES_ZLIB;
    // A 17-byte file announcing 2 GiB.
    const std::string huge = testing::TempDir() + "huge.qvx";
    {
        std::ofstream out(huge, std::ios::binary);
        const char bytes[17] = { 'X', 'V', 'Q', 10, char(0xff), char(0xff), char(0xff), 0x7f, 0x50, 0, 0, 0, 0, 0, 0, 0, 0 };
        out.write(bytes, sizeof bytes);
    }
    const struct {
        const char* name;
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers;
        const char* last;
    } cases[] = {
        { "2 GiB", huge, {}, "status=-2 frames-loaded=0 started=0 aborted=0 constructed=0" },
        { "nosniff text", path, { { "X-Content-Type-Options", "nosniff" }, { "Content-Type", "text/plain" } },
            "status=0 frames-loaded=3 started=0 aborted=1 constructed=0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MovieRunOptions options;
        options.path = c.path;
        options.headers = c.headers;
        options.frames = 2;
        std::vector<std::string> lines;
        // The trace is printed, then the run fails.
        ASSERT_EQ(runMovieLines(options, lines), 1);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.last);
        for (const std::string& line : withPrefix(lines, "frame=", true))
            EXPECT_NE(line.find("current=-1"), std::string::npos) << line;
    }
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The root of doc-class.qvx is constructed as its document class once its
// first frame has placed the named children, which the class sees as its
// properties, with the root's node as its own. The frame's two code blocks
// (the holder sprite's class in the first, the document class in the
// second) are both handed over before its bindings, whole or byte by byte.
TEST(MovieRun, TheDocumentClassTakesOverTheRootAfterBothBlocksOfItsFrame)
{
    const std::string movie = QX_DOC_CLASS;
    std::string output;
    ASSERT_EQ(test::runQvxrun(movie + " --frames 3 --trace load", output, false), 0) << output;
    std::vector<std::string> lines = splitLines(output);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "load: header version=13 length=226 body=plain rate=24 frames=1 size=550x400 attributes=0x28");
    EXPECT_EQ(lines[1], "load: piece 1 status=0 available=226 frames-loaded=1 started=1");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "construct: DocClass"), 1);
    EXPECT_EQ(lines.back(), "status=0 frames-loaded=1 started=1 aborted=0 constructed=1");

    for (const char* piece : { "", " --piece 1" }) {
        SCOPED_TRACE(piece);
        ASSERT_EQ(test::runQvxrun(movie + " --frames 3 --trace load,timeline" + piece, output, false), 0) << output;
        lines = splitLines(output);
        std::vector<std::string> seen;
        std::vector<int> counts;
        for (const std::string& line : lines) {
            if (line.rfind("timeline: block", 0) == 0 || line.rfind("timeline: symbol", 0) == 0 || line.rfind("vm: ", 0) == 0
                || line.rfind("construct: ", 0) == 0)
                seen.push_back(line);
            if (line.rfind("load: piece", 0) == 0 && (counts.empty() || counts.back() != framesLoaded(line)))
                counts.push_back(framesLoaded(line));
        }
        EXPECT_EQ(seen, (std::vector<std::string> {
                            "timeline: block frame=0 bytes=24",
                            "timeline: block frame=0 bytes=24",
                            "timeline: symbol DocHolder id=2",
                            "timeline: symbol DocClass document",
                            "vm: DocHolder: holder",
                            "vm: DocClass: root=self children=2 square=square holder=holder (container)",
                            "construct: DocClass",
                        }));
        const std::vector<int> expectedCounts = *piece ? std::vector<int> { 0, 1 } : std::vector<int> { 1 };
        EXPECT_EQ(counts, expectedCounts);
        EXPECT_EQ(lines.back(), "status=0 frames-loaded=1 started=1 aborted=0 constructed=1");
    }
}

// A value a movie keeps in a shared object outlives the run: the first run
// over a sandbox stores and flushes it, the second reads it back from the
// store's file.
TEST(MovieRun, ASharedObjectKeepsItsValueAcrossRunsOverOneSandbox)
{
    platform::test::TempSandbox sandbox;
    const std::string arguments = std::string(QX_SHARED_PREFS) + " --frames 2 --sandbox " + sandbox.root();
    const char* expected[] = { "vm: SharedPrefs: n=undefined flush=flushed", "vm: SharedPrefs: n=5" };
    for (const char* line : expected) {
        SCOPED_TRACE(line);
        std::string output;
        ASSERT_EQ(test::runQvxrun(arguments, output, false), 0) << output;
        const std::vector<std::string> lines = splitLines(output);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << output;
    }
}

// A version-6 movie: a DoAction in each of three frames and a sprite whose
// placement carries load and enterFrame blocks, or the same movie without
// the actions and blocks.
std::string legacyActionsMovie(bool withActions)
{
    qvx::QvxWriter w(6, { 0, 4000, 0, 3000 }, 12 << 8);
    qvx::Shape square;
    square.bounds = { 0, 400, 0, 400 };
    square.fills = { { 200, 40, 30, 255 } };
    square.moveTo(0, 0).fill0(1).lineBy(400, 0).lineBy(0, 400).lineBy(-400, 0).lineBy(0, -400);
    w.defineShape(1, 1, square);
    qvx::Placement inner;
    inner.depth = 1;
    inner.character = 1;
    w.defineSprite(3, qvx::TagList().placeObject(inner).showFrame());
    qvx::Placement clip;
    clip.depth = 1;
    clip.character = 3;
    clip.matrix = qvx::Matrix { 0x10000, 0, 0, 0x10000, 400, 400 };
    const std::vector<uint8_t> stop { 0x07, 0x00 };
    if (withActions)
        clip.clipActions = qvx::clipActionBlock({ { 0x1, 0, stop, {} }, { 0x2, 0, stop, {} } }, 6);
    w.placeObject(clip);
    for (int frame = 0; frame < 3; ++frame) {
        if (withActions)
            w.doAction(stop);
        w.showFrame();
    }
    w.end();
    const std::vector<uint8_t> bytes = w.movieBytes();
    return std::string(bytes.begin(), bytes.end());
}

// --trace legacy says per frame how many legacy blocks were queued and
// dropped unrun (this player runs none), and the frames are those of the
// movie without them.
TEST(MovieRun, LegacyBlocksAreCountedAndDroppedWithoutChangingAFrame)
{
    platform::test::TempSandbox sandbox;
    std::string frames[2];
    for (bool withActions : { true, false }) {
        SCOPED_TRACE(withActions);
        const std::string movie = withActions ? "with.qvx" : "without.qvx";
        const std::string dir = withActions ? "with" : "without";
        sandbox.write(movie, legacyActionsMovie(withActions));
        sandbox.write(dir + "/.keep", "");
        std::string output;
        ASSERT_EQ(test::runQvxrun(sandbox.path(movie) + " --frames 3 --trace legacy --ppm " + sandbox.path(dir), output, false), 0) << output;
        std::vector<std::string> legacy;
        for (const std::string& line : splitLines(output))
            if (line.rfind("legacy: ", 0) == 0)
                legacy.push_back(line);
        // Either way the first frame queues the root's load handler call and
        // the clip's construction (which would send the clip its load); with
        // the actions also the DoAction, and each later frame its DoAction
        // and the clip's enterFrame block.
        const std::vector<std::string> expected = withActions
            ? std::vector<std::string> { "legacy: frame 1 queued 3 dropped 3", "legacy: frame 2 queued 2 dropped 2", "legacy: frame 3 queued 2 dropped 2" }
            : std::vector<std::string> { "legacy: frame 1 queued 2 dropped 2", "legacy: frame 2 queued 0 dropped 0", "legacy: frame 3 queued 0 dropped 0" };
        EXPECT_EQ(legacy, expected) << output;
        for (int frame = 0; frame < 3; ++frame) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%04d.ppm", frame);
            const std::string bytes = sandbox.read(dir + name);
            EXPECT_FALSE(bytes.empty()) << name;
            frames[withActions ? 0 : 1] += bytes;
        }
    }
    EXPECT_TRUE(frames[0] == frames[1]) << "the frames differ";
}

// With --trace text every line a TextBlock makes is printed: the lines of
// text-lines.qvx cover its 51 characters in order, the next call finds the
// block complete, and the line made again after the edit starts at 0 over
// the shorter text.
TEST(MovieRun, TracedTextLinesCoverTheirParagraph)
{
    std::string output;
    ASSERT_EQ(test::runQvxrun(std::string(QX_TEXT_LINES) + " --frames 2 --trace text", output, false), 0) << output;
    std::vector<std::string> traced;
    std::string summary;
    for (const std::string& line : splitLines(output)) {
        if (line.rfind("textline: ", 0) == 0)
            traced.push_back(line.substr(10));
        if (line.rfind("vm: TextLines: ", 0) == 0)
            summary = line;
    }
    ASSERT_GE(traced.size(), 4u) << output;
    int next = 0;
    size_t k = 0;
    for (; k < traced.size() && traced[k].rfind("begin=", 0) == 0; ++k) {
        int begin = -1, length = -1;
        double width = -1;
        char result[32] = {};
        ASSERT_EQ(std::sscanf(traced[k].c_str(), "begin=%d length=%d width=%lf result=%31s", &begin, &length, &width, result), 4)
            << traced[k];
        EXPECT_EQ(begin, next);
        EXPECT_GT(width, 0);
        EXPECT_LE(width, 100);
        EXPECT_STREQ(result, "success");
        next += length;
    }
    EXPECT_EQ(next, 51);
    ASSERT_EQ(k + 2, traced.size()) << output;
    EXPECT_EQ(traced[k], "none width=100 result=complete");
    EXPECT_EQ(traced[k + 1].rfind("begin=0 ", 0), 0u) << traced[k + 1];
    // The edit invalidated every line; the first was made again.
    std::string expected = "vm: TextLines: lines=" + std::to_string(k) + " valid";
    for (size_t i = 1; i < k; ++i)
        expected += " invalid";
    EXPECT_EQ(summary, expected);
    // Without the trace there are no text line lines.
    ASSERT_EQ(test::runQvxrun(std::string(QX_TEXT_LINES) + " --frames 2", output, false), 0) << output;
    EXPECT_EQ(output.find("textline: "), std::string::npos);
}

// The PNG frames of text-lines.qvx show its lines: dark ink in the first
// 100 pixels, line under line, the rest of the stage its white; frame 30
// shows what frame 1 shows.
TEST(MovieRun, TextLinesShowInThePngFrames)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("text-lines-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::string output;
    ASSERT_EQ(test::runQvxrun(std::string(QX_TEXT_LINES) + " --frames 31 --png " + dir.string() + " --snapshots 1,30", output,
                  false),
        0)
        << output;
    const test::RgbPicture first = test::readPngRgb((dir / "frame-0001.png").string());
    const test::RgbPicture later = test::readPngRgb((dir / "frame-0030.png").string());
    ASSERT_FALSE(first.rgb.empty()) << first.error;
    ASSERT_EQ(first.width, 550u);
    EXPECT_TRUE(first.rgb == later.rgb);
    // Rows with ink, and ink outside the lines' column.
    std::vector<bool> inkedRows(first.height, false), markedRows(first.height, false);
    int outside = 0;
    for (uint32_t y = 0; y < first.height; ++y)
        for (uint32_t x = 0; x < first.width; ++x) {
            const uint8_t* p = first.at(x, y);
            const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
            if (!white && x >= 102)
                ++outside;
            if (!white)
                markedRows[y] = true;
            if (p[0] < 128 && p[1] < 128 && p[2] < 128)
                inkedRows[y] = true;
        }
    EXPECT_EQ(outside, 0);
    // Lines of 12 pixel text about 14 apart, the last ending near y 48; the
    // first, made again after the edit, is back at the origin with only its
    // descenders (light ink) on the stage.
    int inked = 0, last = -1;
    for (uint32_t y = 0; y < first.height; ++y) {
        inked += inkedRows[y];
        if (markedRows[y])
            last = int(y);
    }
    EXPECT_TRUE(markedRows[0] && !inkedRows[8]);
    EXPECT_GE(inked, 25);
    EXPECT_GE(last, 40);
    EXPECT_LT(last, 70) << "nothing below the lines";
    std::filesystem::remove_all(dir);
}

// A text line in a movie's embedded compact font (DefineFont4 of Noto Sans
// CJK glyphs, lookup "embeddedCFF") draws that font's outlines: its frame
// is byte for byte the frame of a movie drawing the same glyphs as shapes
// (made by font4_shapes.py from the same font bytes, in twips as the
// line's glyph shapes are). The line's dump names the embedded font; a
// name the movie does not embed falls back to an installed face.
TEST(MovieRun, EmbeddedCompactFontLinesEqualTheirGlyphsAsShapes)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("cff-lines-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::string output;
    ASSERT_EQ(test::runQvxrun(std::string(QX_CFF_LINES) + " --frames 2 --png " + (dir / "lines").string()
                                  + " --snapshots 1",
                  output, false),
        0)
        << output;
    EXPECT_NE(output.find("vm: CffLines: lines=1 width=400 isEmbedded='y' fontName='Noto Sans CJK' absent=400 "
                          "isEmbedded='n'"),
        std::string::npos)
        << output;
    ASSERT_EQ(test::runQvxrun(std::string(QX_CFF_SHAPES) + " --frames 2 --png " + (dir / "shapes").string()
                                  + " --snapshots 1",
                  output, false),
        0)
        << output;
    const test::RgbPicture lines = test::readPngRgb((dir / "lines" / "frame-0001.png").string());
    const test::RgbPicture shapes = test::readPngRgb((dir / "shapes" / "frame-0001.png").string());
    ASSERT_FALSE(lines.rgb.empty()) << lines.error;
    ASSERT_FALSE(shapes.rgb.empty()) << shapes.error;
    // Ink where the glyphs stand (eight 50-pixel glyphs from x 20, baseline 100), none elsewhere.
    int inked = 0, stray = 0;
    for (uint32_t y = 0; y < lines.height; ++y)
        for (uint32_t x = 0; x < lines.width; ++x) {
            const uint8_t* p = lines.at(x, y);
            if (p[0] == 255 && p[1] == 255 && p[2] == 255)
                continue;
            (x >= 20 && x < 420 && y >= 50 && y < 106 ? inked : stray)++;
        }
    EXPECT_GT(inked, 4000);
    EXPECT_EQ(stray, 0);
    EXPECT_TRUE(lines.rgb == shapes.rgb) << "the line's glyphs differ from the same glyphs as shapes";
    std::filesystem::remove_all(dir);
}

// Text lines are bound to the movie's definition of their id: where the
// movie defines that id as a shape, every line is refused with Error 2161,
// reported as uncaught, and the movie runs on.
TEST(MovieRun, TextLinesRefusedWhereTheirIdIsTaken)
{
    std::string output;
    ASSERT_EQ(test::runQvxrun(std::string(QX_TEXT_LINES_TAKEN_ID) + " --frames 2 --trace text", output, false), 0)
        << output;
    EXPECT_NE(output.find("vm: Error: Error #2161\n"), std::string::npos) << output;
    EXPECT_NE(output.find("vm: TextLines: lines=0\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("result=success"), std::string::npos) << output;
    EXPECT_NE(output.find("constructed=1"), std::string::npos) << output;
}

// What the command line turns into; refusals end with status 2 (the tools'
// shared table test checks their messages).
TEST(MovieRun, Options)
{
    const char* good[] = { "qvxrun", "--piece", "7", "m.qvx", "--frames=2", "--trace", "load,timeline", "--header",
        "Content-Type:  text/plain" };
    int status = -1;
    std::optional<QvxRunCommand> command = readQvxRunCommand(9, const_cast<char**>(good), status);
    ASSERT_TRUE(command);
    ASSERT_TRUE(command->movieForm);
    const MovieRunOptions& options = command->movie;
    EXPECT_EQ(options.path, "m.qvx");
    EXPECT_EQ(options.piece, 7u);
    EXPECT_EQ(options.frames, 2);
    EXPECT_TRUE(options.framesGiven);
    EXPECT_TRUE(options.traceLoad && options.traceTimeline);
    ASSERT_EQ(options.headers.size(), 1u);
    EXPECT_EQ(options.headers[0], (std::pair<std::string, std::string> { "Content-Type", "text/plain" }));
    // Snapshots without --frames run up to the last one.
    const char* snapshots[] = { "qvxrun", "m.qvx", "--snapshots", "1,30,90" };
    command = readQvxRunCommand(4, const_cast<char**>(snapshots), status);
    ASSERT_TRUE(command);
    EXPECT_EQ(command->movie.frames, 91);
    EXPECT_FALSE(command->movie.framesGiven);
    // Without a movie: the stage form and its options.
    const char* stage[] = { "qvxrun", "--frames", "4", "--size", "320x200", "--background", "00ff80" };
    command = readQvxRunCommand(7, const_cast<char**>(stage), status);
    ASSERT_TRUE(command);
    EXPECT_FALSE(command->movieForm);
    EXPECT_EQ(command->stage.frames, 4);
    EXPECT_EQ(command->stage.width, 320);
    EXPECT_EQ(command->stage.height, 200);
    EXPECT_EQ(command->stage.background, 0xff00ff80u);
    for (std::vector<const char*> bad : { std::vector<const char*> { "qvxrun", "m.qvx", "--piece", "0" },
             { "qvxrun", "m.qvx", "--trace", "load,sound" }, { "qvxrun", "a.qvx", "b.qvx" }, { "qvxrun", "m.qvx", "--size", "9x9" },
             { "qvxrun", "--piece", "3" }, { "qvxrun", "--background", "12345" }, { "qvxrun" } }) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(readQvxRunCommand(int(bad.size()), const_cast<char**>(bad.data()), status)) << bad.back();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << bad.back();
    }
}

} // namespace
} // namespace coreplayer
