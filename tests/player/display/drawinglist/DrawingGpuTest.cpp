/*
 * Checks how a drawing list becomes GPU work: renderer paths with numbered fills and strokes,
 * sub-paths and triangles sent straight from the path buffer, and bitmap-filled triangles set
 * aside for a mesh builder. Two sinks record the outcome as text. RecordingSink serves whole
 * conversions by buildGpuPaths and holds selections back until a segment is drawn, while CallSink
 * logs each call at once for tests that address the path buffer directly. PathBufferSender
 * connects the two halves, letting buildGpuPaths send the list's path and triangle entries through
 * the buffer.
 */
#include "player/display/drawinglist/DrawingGpu.h"

#include "player/display/drawinglist/DrawingList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

using namespace drawing;

struct RecordedPath final : render::GpuRendererPath {
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<render::GpuFill>> fills;
    std::vector<std::unique_ptr<render::GpuStroke>> strokes;
    bool isEmpty() const override { return calls.empty(); }
    void setFill(int32_t index, std::unique_ptr<render::GpuFill> fill) override
    {
        // The conversion numbers fills from 1 and without gaps, leaving 0 free to mean no fill. A
        // skipped or repeated number fails here, at the call that caused it.
        EXPECT_EQ(index, int32_t(fills.size()) + 1);
        fills.push_back(std::move(fill));
    }
    void setStroke(int32_t index, std::unique_ptr<render::GpuStroke> stroke) override
    {
        EXPECT_EQ(index, int32_t(strokes.size()) + 1);
        strokes.push_back(std::move(stroke));
    }
};

// Records drawing calls into the path begun last; fill and stroke
// selections count as calls only once something is drawn.
class RecordingSink final : public render::GpuPathSink {
public:
    // Notes still pending from the path before are kept and will head this path's calls. Tests on
    // a later path therefore look at the end of the list or search it.
    void begin(int32_t, int32_t) override { m_path = std::make_unique<RecordedPath>(); }
    // Moves the path out and leaves m_path null, the state that draw() tests for.
    std::unique_ptr<render::GpuRendererPath> end() override { return std::move(m_path); }
    void setFill0(int32_t index, bool evenOdd) override { note("fill " + std::to_string(index) + "/" + std::to_string(int(evenOdd))); }
    void setFill1(int32_t index, bool evenOdd) override { note("fill1 " + std::to_string(index) + "/" + std::to_string(int(evenOdd))); }
    void setLine(int32_t index) override { note("stroke " + std::to_string(index)); }
    // These settings are accepted but not recorded, so expectations written for this sink cover
    // selections and geometry alone.
    void setWideCoordinates(bool) override { }
    void setSingleFill(bool) override { }
    void setFillRuleOverride(bool, bool) override { }
    void setNoGpuBuffers(bool) override { }
    void moveTo(int32_t x, int32_t y) override { note("M " + xy(x, y)); }
    void lineTo(int32_t x, int32_t y) override { draw("L " + xy(x, y)); }
    void curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) override { draw("Q " + xy(cx, cy) + " " + xy(x, y)); }

private:
    static std::string xy(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
    void note(const std::string& s) { m_pending.push_back(s); }
    void draw(const std::string& s)
    {
        if (!m_path)
            return;
        // Writes out the held selections and moves in their order, just before the segment they
        // apply to. A moveTo that no segment follows therefore never shows in the path it was made
        // in.
        for (auto& p : m_pending)
            m_path->calls.push_back(p);
        m_pending.clear();
        m_path->calls.push_back(s);
    }
    std::unique_ptr<RecordedPath> m_path;
    std::vector<std::string> m_pending;
};

const RecordedPath& pathAt(const GpuPaths& paths, size_t i)
{
    // RecordingSink makes no other type of path, which is what permits the static_cast. at()
    // throws on an index past the end.
    return static_cast<const RecordedPath&>(*paths.paths.at(i));
}

void rectangle(DrawingList& l, int32_t x, int32_t y, uint32_t color)
{
    l.beginFill(color, 100, false);
    l.moveTo(x, y);
    l.lineTo(x + 100, y);
    l.lineTo(x + 100, y + 100);
    l.lineTo(x, y + 100);
    l.lineTo(x, y);
    l.endFill();
}

TEST(DrawingGpu, SixHundredRectanglesMakeTwoPathsTheFirstWith513Fills)
{
    DrawingList l(nullptr);
    // Thirty rectangles to a row, 120 apart and 100 wide, so none touches another and each keeps a
    // fill of its own.
    for (int i = 0; i < 600; ++i)
        rectangle(l, (i % 30) * 120, (i / 30) * 120, 0x010101u * uint32_t(i % 200));
    RecordingSink sink;
    auto paths = buildGpuPaths(l, sink, nullptr);
    ASSERT_EQ(paths->paths.size(), 2u);
    EXPECT_EQ(pathAt(*paths, 0).fills.size(), 513u);
    EXPECT_EQ(pathAt(*paths, 1).fills.size(), 87u);
    EXPECT_TRUE(pathAt(*paths, 0).strokes.empty());
    // Fill 0 of the second path is rectangle 513, and 513 % 200 = 113 gives its grey level. The
    // split continues exactly where the first path stopped.
    EXPECT_EQ(pathAt(*paths, 1).fills[0]->argb, 0xff000000u | (0x010101u * 113));
}

TEST(DrawingGpu, AnEmptyListGivesNoPaths)
{
    DrawingList l(nullptr);
    // A fill is begun and ended with no outline between, which must leave no empty renderer path
    // behind.
    l.beginFill(0xff, 100, false);
    l.endFill();
    RecordingSink sink;
    EXPECT_TRUE(buildGpuPaths(l, sink, nullptr)->paths.empty());
}

TEST(DrawingGpu, StrokedSubpathsGetTheirOwnStrokeAndFillsCloseToTheirStart)
{
    DrawingList l(nullptr);
    // The width is given in pixels and arrives in twips, 2 * 20 = 40; the miter limit arrives as
    // 768 / 256 = 3. Alpha 50 is 127.5 of 255, cut to 0x7f. Start and end caps are expected to
    // differ, so a mix-up of the two would show.
    l.lineStyle(2, 0x00ff00, 50, false, Style::kJoinMiter | 0x40 | 0x200, 768);
    l.moveTo(0, 0);
    l.lineTo(100, 0);
    l.moveTo(0, 50);
    l.curveTo(50, 100, 100, 50);
    l.beginFill(0xff0000, 100, false);
    l.moveTo(10, 10);
    l.lineTo(90, 10);
    l.lineTo(90, 90);
    l.endFill();
    RecordingSink sink;
    auto paths = buildGpuPaths(l, sink, nullptr);
    ASSERT_EQ(paths->paths.size(), 2u);
    const RecordedPath& strokes = pathAt(*paths, 0);
    // The whole list can be compared because this is the first path and no older notes precede it.
    // Stroke 1 is selected and replaced before any segment, and the second moveTo brings in stroke
    // 3.
    EXPECT_EQ(strokes.calls, (std::vector<std::string> { "stroke 1", "stroke 2", "M 0,0", "L 100,0", "stroke 3",
                                  "M 0,50", "Q 50,100 100,50" }));
    ASSERT_EQ(strokes.strokes.size(), 3u);
    const render::GpuStroke& s = *strokes.strokes[0];
    EXPECT_EQ(s.width, 40);
    EXPECT_EQ(s.miterLimit, 3.0f);
    EXPECT_EQ(s.joints, 2);
    EXPECT_EQ(s.startCaps, 1);
    EXPECT_EQ(s.endCaps, 2);
    EXPECT_FALSE(s.pixelHinting);
    EXPECT_EQ(s.fill->argb, 0x7f00ff00u);
    // A fill under a line style starts a new renderer path; its subpath is
    // closed back to its start.
    const RecordedPath& filled = pathAt(*paths, 1);
    ASSERT_EQ(filled.fills.size(), 1u);
    EXPECT_EQ(filled.fills[0]->argb, 0xffff0000u);
    EXPECT_EQ(filled.calls.back(), "L 10,10");
    // A hinted line style's stroke record says so.
    DrawingList hinted(nullptr);
    // Same style but with kPixelHinting, to set against the false expected from the unhinted
    // stroke above.
    hinted.lineStyle(2, 0x00ff00, 50, false, Style::kPixelHinting | Style::kJoinMiter, 768);
    hinted.moveTo(0, 0);
    hinted.lineTo(100, 0);
    RecordingSink hintedSink;
    auto hintedPaths = buildGpuPaths(hinted, hintedSink, nullptr);
    ASSERT_EQ(hintedPaths->paths.size(), 1u);
    ASSERT_FALSE(pathAt(*hintedPaths, 0).strokes.empty());
    EXPECT_TRUE(pathAt(*hintedPaths, 0).strokes[0]->pixelHinting);
}

// A path draws its fills under its strokes, and the rasteriser paints a
// fill begun after strokes over them, their line style cleared or not (a
// pointer's dot over the line drawn to it): that fill starts a path.
TEST(DrawingGpu, AFillBegunAfterStrokesStartsAPathOverThem)
{
    for (bool cleared : {true, false}) {
        SCOPED_TRACE(cleared ? "line style cleared" : "line style kept");
        DrawingList l(nullptr);
        l.lineStyle(4, 0x62e0ff, 25, false, 0, 768);
        l.moveTo(0, 0);
        l.curveTo(100, -200, 200, 0);
        if (cleared)
            l.lineStyle(0, 0, 100, true, 0, 768);
        l.beginFill(0xffffff, 90, false);
        l.moveTo(190, -10);
        l.lineTo(210, -10);
        l.lineTo(210, 10);
        l.endFill();
        RecordingSink sink;
        auto paths = buildGpuPaths(l, sink, nullptr);
        // Two paths in both runs, as the curve drawn before the fill is already reason enough to
        // split. The kept or cleared style decides only whether the second path has strokes of its
        // own.
        ASSERT_EQ(paths->paths.size(), 2u);
        EXPECT_TRUE(pathAt(*paths, 0).fills.empty());
        EXPECT_FALSE(pathAt(*paths, 0).strokes.empty());
        ASSERT_EQ(pathAt(*paths, 1).fills.size(), 1u);
        EXPECT_EQ(pathAt(*paths, 1).fills[0]->argb & 0xffffff, 0xffffffu);
        EXPECT_EQ(pathAt(*paths, 1).strokes.empty(), cleared);
    }
}

TEST(DrawingGpu, AStraightCubicIsSentAsOneQuadraticThroughItsChordMidpoint)
{
    DrawingList l(nullptr);
    l.beginFill(0, 100, false);
    l.moveTo(0, 0);
    // All four points lie on one straight line, so a single quadratic with its control at (150,
    // 150) replaces the cubic. The second cubic swings up to 3000 and back and must be cut.
    l.cubicCurveTo(100, 100, 200, 200, 300, 300);
    l.cubicCurveTo(300, 3000, 3000, 3000, 3000, 300);
    l.endFill();
    RecordingSink sink;
    auto paths = buildGpuPaths(l, sink, nullptr);
    ASSERT_EQ(paths->paths.size(), 1u);
    const auto& calls = pathAt(*paths, 0).calls;
    auto first = std::find(calls.begin(), calls.end(), "Q 150,150 300,300");
    ASSERT_NE(first, calls.end());
    const auto curves = std::count_if(calls.begin(), calls.end(), [](const std::string& s) { return s[0] == 'Q'; });
    EXPECT_GT(curves, 2);
    // Leaving out the straight one, n = curves - 1, and n & (n - 1) is 0 for a power of two: 9
    // curves give 8 & 7 = 0.
    EXPECT_EQ((curves - 1) & (curves - 2), 0) << "the bent cubic is cut into 2^k pieces";
}

// Input of one gradient fill and the converted values expected from it. Type 0 is linear, 1
// radial, 2 focal; a radial one turns focal when it repeats or reflects, or when focal bits are
// set.
struct FillCase {
    const char* name;
    int32_t kind;        // 1 linear, 0 radial
    uint32_t options;
    int32_t type;
    float focal;
    int32_t spread;
};

TEST(DrawingGpu, FillConversions)
{
    // The focal value is a signed nine-bit number in 256ths: 128 gives 0.5, 0x40 gives 64 / 256 =
    // 0.25, and 0x101 gives 257 - 512 = -255, held at -250 / 256. Bit 0x200 lies above it and
    // selects linear RGB.
    const FillCase cases[] = {
        { "radial reflect without focal bits is focal at 0", 0, 0x800, 2, 0, 2 },
        { "linear reflect", 1, 0x800, 0, 0, 2 },
        { "radial pad", 0, 0, 1, 0, 0 },
        { "radial repeat", 0, 0x1000, 2, 0, 1 },
        { "focal 128 of 256", 0, 128, 2, 0.5f, 0 },
        { "focal -255 is clamped", 0, 0x101, 2, -0.9765625f, 0 },
        { "linear with focal bits is focal", 1, 0x40 | 0x200, 2, 0.25f, 0 },
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingList l(nullptr);
        const uint32_t colors[2] = { 0xff0000, 0x0000ff };
        const uint32_t ratios[2] = { 0, 255 };
        double alphas[2] = { 100, 100 };
        ASSERT_TRUE(l.beginGradientFill(c.kind, 2, colors, alphas, ratios, render::MATRIX(), false, c.options, false));
        uint32_t offset = 0;
        Command cmd;
        ASSERT_TRUE(l.read(offset, cmd));
        auto fill = gpuFillFromCommand(l, cmd);
        EXPECT_EQ(fill->kind, render::GpuFill::Kind::Gradient);
        EXPECT_EQ(fill->gradientType, c.type);
        // Compared exactly, which works because the expected values are fractions with a power of
        // two below the line and have exact floats.
        EXPECT_EQ(fill->focal, c.focal);
        EXPECT_EQ(fill->spread, c.spread);
        EXPECT_EQ(fill->linearRgb, (c.options & 0x200) != 0);
        EXPECT_EQ(fill->stops, 2);
        EXPECT_EQ(fill->colors[1], 0xff0000ffu);
        EXPECT_TRUE(fill->matrix.isFloat());
    }
    DrawingList l(nullptr);
    l.beginShaderFill(nullptr, nullptr, render::MATRIX(), false);
    uint32_t offset = 0;
    Command cmd;
    ASSERT_TRUE(l.read(offset, cmd));
    // A missing shader turns into a solid opaque cyan fill, not into no fill.
    EXPECT_EQ(gpuFillFromCommand(l, cmd)->argb, 0xFF00FFFFu);
}

TEST(DrawingGpu, BitmapFillsCarryTheirMatrixRepeatAndSmoothing)
{
    DrawingList l(nullptr);
    render::MATRIX m;
    // The scale entries have 16 fraction bits, so 0x20000 is 2.0 and 0x8000 is 0.5. The conversion
    // must deliver them as floats, while tx stays the integer 40.
    m.fx = { 0x20000, 0, 0, 0x8000 };
    m.tx = 40;
    m.ty = -20;
    l.beginBitmapFill(nullptr, m, true, true, false);
    uint32_t offset = 0;
    Command cmd;
    ASSERT_TRUE(l.read(offset, cmd));
    auto fill = gpuFillFromCommand(l, cmd);
    EXPECT_EQ(fill->kind, render::GpuFill::Kind::Bitmap);
    EXPECT_FALSE(fill->repeat);
    EXPECT_TRUE(fill->smooth);
    EXPECT_FLOAT_EQ(fill->matrix.fl.a, 2);
    EXPECT_FLOAT_EQ(fill->matrix.fl.d, 0.5f);
    EXPECT_EQ(fill->matrix.tx, 40);
}

using Calls = std::vector<std::string>;

// Every call the path buffer makes, in order.
class CallSink final : public render::GpuPathSink {
public:
    Calls calls;
    void begin(int32_t, int32_t) override { calls.push_back("begin"); }
    // No path object is made. The tests using this sink call the path buffer directly and look at
    // the call list alone.
    std::unique_ptr<render::GpuRendererPath> end() override { return nullptr; }
    void setFill0(int32_t index, bool evenOdd) override
    {
        calls.push_back("fill " + std::to_string(index) + "/" + std::to_string(int(evenOdd)));
    }
    void setFill1(int32_t index, bool evenOdd) override
    {
        calls.push_back("fill1 " + std::to_string(index) + "/" + std::to_string(int(evenOdd)));
    }
    void setLine(int32_t index) override { calls.push_back("stroke " + std::to_string(index)); }
    void setWideCoordinates(bool on) override { calls.push_back(std::string("wide ") + (on ? "on" : "off")); }
    void setSingleFill(bool on) override { calls.push_back(std::string("single ") + (on ? "on" : "off")); }
    void setFillRuleOverride(bool enabled, bool evenOdd) override
    {
        calls.push_back("rule " + std::to_string(int(enabled)) + "/" + std::to_string(int(evenOdd)));
    }
    void setNoGpuBuffers(bool on) override { calls.push_back(std::string("no buffers ") + (on ? "on" : "off")); }
    void moveTo(int32_t x, int32_t y) override { calls.push_back("M " + xy(x, y)); }
    void lineTo(int32_t x, int32_t y) override { calls.push_back("L " + xy(x, y)); }
    void curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) override
    {
        calls.push_back("Q " + xy(cx, cy) + " " + xy(x, y));
    }

private:
    static std::string xy(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
};

// The first command of 'kind' in the list.
Command firstOf(const DrawingList& l, uint8_t kind)
{
    uint32_t offset = 0;
    Command c;
    // read moves the offset past each command it returns, and false ends the walk.
    while (l.read(offset, c)) {
        if (c.kind() == kind)
            return c;
    }
    // Marks the test as failed without leaving it, so that a Command can still be returned.
    ADD_FAILURE() << "no command of kind " << int(kind);
    return c;
}

// The path entry of drawPath(commands, data) sent with fill 1 (or none)
// and stroke 2 (or none), from a pen at (0, 0).
Calls sentPath(std::vector<int32_t> commands, std::vector<double> data, bool fill, bool line)
{
    DrawingList l(nullptr);
    // The data are pixels and come out in twips: 100 becomes 2000. The last argument 1 makes the
    // fill selections end in /1, whereas 2 makes them end in /0.
    l.drawPath(commands.data(), int32_t(commands.size()), data.data(), int32_t(data.size()), 1);
    CallSink sink;
    l.pathBuffer()->sendPathToRenderer(sink, DrawingList::pathEntry(firstOf(l, kPath)), fill ? 1 : 0, 7,
        line ? 2 : 0, render::SPOINT { 0, 0 });
    return sink.calls;
}

TEST(DrawingGpuRoute, PathEntriesChooseWhichSubpathsFillAndCloseThemUnstroked)
{
    struct Case {
        const char* name;
        bool fill;
        bool line;
        std::vector<int32_t> commands;
        std::vector<double> data;
        Calls calls;
    };
    // Each entry ends with the list's move to (0, 0), which closes it.
    const Case cases[] = {
        { "a filled and stroked corner closes with the stroke deselected", true, true, { 1, 2, 2 },
            { 0, 0, 100, 0, 100, 100 },
            { "M 0,0", "L 2000,0", "L 2000,2000", "stroke 0", "L 0,0", "stroke 2", "M 0,0" } },
        { "without a fill nothing is closed", false, true, { 1, 2, 2 }, { 0, 0, 100, 0, 100, 100 },
            { "M 0,0", "L 2000,0", "L 2000,2000", "M 0,0" } },
        { "sub-paths before the first that fills are unfilled; after it every one fills", true, false,
            { 1, 2, 1, 2, 2, 1, 2 }, { 0, 0, 10, 0, 0, 20, 10, 20, 10, 30, 50, 50, 60, 50 },
            { "M 0,0", "fill 0/1", "L 200,0", "M 0,400", "fill 1/1", "L 200,400", "L 200,600", "L 0,400",
                // A single line is then closed back on itself.
                "M 1000,1000", "L 1200,1000", "L 1000,1000", "M 0,0" } },
        { "a line that starts the path after the pen fills from the pen", true, false, { 2, 2 }, { 10, 0, 10, 10 },
            { "L 200,0", "L 200,200", "L 0,0", "M 0,0" } },
        { "code 7 closes the sub-path and ends the walk", true, false, { 1, 2, 2, 7, 2 },
            { 0, 0, 10, 0, 10, 10, 99, 99 }, { "M 0,0", "L 200,0", "L 200,200", "L 0,0", "M 0,0" } },
        { "short data end the walk the same way", true, false, { 1, 2, 2, 3 }, { 5, 5, 10, 5, 10, 10 },
            { "M 100,100", "L 200,100", "L 200,200", "L 100,100", "M 0,0" } },
        { "wide commands skip their first pair; no-ops take nothing", false, true, { 4, 0, 5, 3 },
            { 9, 9, 1, 2, 9, 9, 3, 4, 5, 6, 7, 8 }, { "M 20,40", "L 60,80", "Q 100,120 140,160", "M 0,0" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sentPath(c.commands, c.data, c.fill, c.line), c.calls);
    }
    // The end point goes back to the caller, rounded.
    DrawingList l(nullptr);
    const int32_t commands[] = { 1, 2 };
    // 1.0375 * 20 = 20.75 must round to 21, where cutting would give 20; 2.0625 * 20 = 41.25 gives
    // 41.
    const double data[] = { 0, 0, 1.0375, 2.0625 };
    l.drawPath(commands, 2, data, 4, 1);
    render::PathEntry entry = DrawingList::pathEntry(firstOf(l, kPath));
    // The entry ends with the list's own move to (0, 0), and the returned point would be that one.
    // One command and its two numbers are taken off, both ranges together, so that commands and
    // data stay in step.
    entry.commands.end -= 1;   // without the closing move
    entry.data.end -= 2;
    CallSink sink;
    const render::SPOINT end = l.pathBuffer()->sendPathToRenderer(sink, entry, 0, 0, 1, render::SPOINT { 0, 0 });
    EXPECT_EQ(end.x, 21);
    EXPECT_EQ(end.y, 41);
}

TEST(DrawingGpuRoute, CubicsAreDrawnAsQuadraticPiecesEndingOnTheAnchor)
{
    // Command 6 takes three pairs, two controls and the anchor (100, 0); the line to (200, 0)
    // after it marks where the pieces end.
    const Calls calls = sentPath({ 1, 6, 2 }, { 0, 0, 0, 100, 100, 100, 100, 0, 200, 0 }, false, true);
    // At least the move, two pieces, the line and the closing move; a shorter list would make the
    // accesses below read past the end.
    ASSERT_GE(calls.size(), 5u);
    EXPECT_EQ(calls[0], "M 0,0");
    const auto curves = std::count_if(calls.begin(), calls.end(), [](const std::string& s) { return s[0] == 'Q'; });
    EXPECT_GE(curves, 2);
    // n & (n - 1) again, here on the full count because the path has just this one cubic.
    EXPECT_EQ((curves - 1) & curves, 0) << "2^k pieces";
    const auto line = std::find(calls.begin(), calls.end(), "L 4000,0");
    ASSERT_NE(line, calls.end());
    // The call before the line is the last piece. The text after its last space is its end point,
    // which must be exactly the anchor, or the line would start beside the curve.
    EXPECT_EQ((line - 1)->substr((line - 1)->rfind(' ')), " 2000,0");
    // The bulge reaches three quarters of the control height.
    int32_t top = 0;
    for (const std::string& s : calls) {
        // The number after the last comma is the y of a piece's end point. The curve is highest at
        // its middle, 3/4 * 2000 = 1500 twips, and an even cut puts a joint there.
        if (s[0] == 'Q')
            top = std::max(top, std::stoi(s.substr(s.rfind(',') + 1)));
    }
    EXPECT_NEAR(top, 1500, 20);
}

// A triangles entry sent with a fill (or none); 'bitmap' the fill when it
// maps a bitmap.
Calls sentTriangles(const std::vector<double>& vertices, const std::vector<int32_t>& indices,
    const std::vector<double>& uvt, int32_t culling, bool fill, const render::GpuFill* bitmap = nullptr,
    std::vector<std::unique_ptr<render::GpuFill>>* fills = nullptr)
{
    DrawingList l(nullptr);
    // Empty vectors are passed with a count of 0, which stands for no indices or no texture
    // coordinates.
    l.drawTriangles(vertices.data(), int32_t(vertices.size()), indices.data(), int32_t(indices.size()), uvt.data(),
        int32_t(uvt.size()), culling);
    CallSink sink;
    // Takes the fills when the caller wants none back; with a vector of the caller's, numbering
    // continues after the fills already in it.
    std::vector<std::unique_ptr<render::GpuFill>> own;
    l.pathBuffer()->sendTrianglesToRenderer(sink, DrawingList::trianglesEntry(firstOf(l, kTriangles)), fill, false,
        bitmap, fills ? *fills : own, render::SPOINT { 0, 0 }, 3);
    return sink.calls;
}

TEST(DrawingGpuRoute, TrianglesAreClosedOutlinesWithTheSoftwareRoutesIndexAndCullingRules)
{
    struct Case {
        const char* name;
        std::vector<double> vertices;
        std::vector<int32_t> indices;
        std::vector<double> uvt;
        int32_t culling;
        bool fill;
        Calls calls;
    };
    // The triangle 0-1-2 in twips, each outline returning to its first corner. Several cases must
    // come down to just this.
    const Calls first { "M 0,0", "L 200,0", "L 0,200", "L 0,0" };
    // For 0-1-2 the cross product of (10, 0) and (0, 10) is 100, for 0-2-1 it is -100, and both
    // culling modes drop 0-3-3 with its 0. Index 5 of four vertices ends the entry, so the valid
    // 1-3-2 after it is not sent either, while the triangle before it stays. Five texture numbers
    // for three vertices are neither two nor three each, so they are ignored.
    const Case cases[] = {
        { "three vertices without indices", { 0, 0, 10, 0, 0, 10 }, {}, {}, 0, true, first },
        { "an index out of range ends the entry", { 0, 0, 10, 0, 0, 10, 10, 10 }, { 0, 1, 2, 0, 1, 5, 1, 3, 2 }, {},
            0, true, first },
        { "so does a negative one", { 0, 0, 10, 0, 0, 10 }, { -1, 1, 2 }, {}, 0, true, {} },
        // 0-1-2 turns one way, 0-2-1 the other, 0-3-3 has no area.
        { "positive culling keeps a negative cross product only", { 0, 0, 10, 0, 0, 10, 20, 20 },
            { 0, 1, 2, 0, 2, 1, 0, 3, 3 }, {}, 1, true, { "M 0,0", "L 0,200", "L 200,0", "L 0,0" } },
        { "negative culling the other way", { 0, 0, 10, 0, 0, 10, 20, 20 }, { 0, 1, 2, 0, 2, 1, 0, 3, 3 }, {}, -1,
            true, first },
        { "texture coordinates on a fill that is no bitmap send nothing", { 0, 0, 10, 0, 0, 10 }, {},
            { 0, 0, 1, 0, 0, 1 }, 0, true, {} },
        { "texture coordinates of no matching count are ignored", { 0, 0, 10, 0, 0, 10 }, {}, { 0, 0, 1, 0, 0 }, 0,
            true, first },
        { "without a fill texture coordinates do not matter", { 0, 0, 10, 0, 0, 10 }, {}, { 0, 0, 1, 0, 0, 1 }, 0,
            false, first },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sentTriangles(c.vertices, c.indices, c.uvt, c.culling, c.fill), c.calls);
    }
}

TEST(DrawingGpuRoute, TexturedTrianglesGetABitmapFillEach)
{
    render::GpuFill bitmap;
    bitmap.kind = render::GpuFill::Kind::Bitmap;
    bitmap.smooth = true;
    // Two triangles of a square, stride 3 with t = 2 on one corner.
    const std::vector<double> vertices { 0, 0, 10, 0, 0, 10, 10, 10 };
    // Twelve numbers for four vertices make the stride 3: u, v and t for each.
    const std::vector<double> uvt { 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 2 };
    std::vector<std::unique_ptr<render::GpuFill>> fills;
    fills.push_back(std::make_unique<render::GpuFill>());   // one fill already in the path
    // One fill is in the path already, so the new ones are numbers 2 and 3. Each triangle selects
    // its own before its outline, since a single texture mapping is fitted to each set of three
    // corners.
    EXPECT_EQ(sentTriangles(vertices, { 0, 1, 2, 1, 3, 2 }, uvt, 0, true, &bitmap, &fills),
        (Calls { "fill 2/1", "M 0,0", "L 200,0", "L 0,200", "L 0,0", "fill 3/1", "M 200,0", "L 200,200", "L 0,200",
            "L 200,0" }));
    ASSERT_EQ(fills.size(), 3u);
    // Each row takes u*t, v*t and t at the triangle's corners (twips).
    const int32_t corners[2][3] = { { 0, 1, 2 }, { 1, 3, 2 } };
    for (int f = 0; f < 2; ++f) {
        const render::GpuFill& fill = *fills[size_t(f) + 1];
        EXPECT_EQ(fill.kind, render::GpuFill::Kind::Bitmap);
        EXPECT_TRUE(fill.textured);
        EXPECT_TRUE(fill.smooth);
        for (int32_t v : corners[f]) {
            // The rows are applied to twips, so the pixel positions are scaled by 20 first.
            const double x = vertices[size_t(2 * v)] * 20, y = vertices[size_t(2 * v + 1)] * 20;
            const double t = uvt[size_t(3 * v + 2)];
            // For vertex 3 at (200, 200) with u = v = 1 and t = 2, all three rows must give 2.
            const double expected[3] = { uvt[size_t(3 * v)] * t, uvt[size_t(3 * v + 1)] * t, t };
            for (int r = 0; r < 3; ++r)
                EXPECT_NEAR(fill.texture[r][0] * x + fill.texture[r][1] * y + fill.texture[r][2], expected[r], 1e-5)
                    << "fill " << f << " vertex " << v << " row " << r;
        }
    }
    // A triangle without area gets rows of zeros, not infinities.
    fills.clear();
    // All three corners lie on one line, so solving for the rows would divide by zero. A fill is
    // still added, which keeps the fill numbers in step with the outlines. Six numbers for three
    // vertices also try stride 2, where no t is given.
    sentTriangles({ 0, 0, 10, 10, 20, 20 }, {}, { 0, 0, 1, 0, 0, 1 }, 0, true, &bitmap, &fills);
    ASSERT_EQ(fills.size(), 1u);
    for (const auto& row : fills[0]->texture)
        EXPECT_TRUE(row[0] == 0 && row[1] == 0 && row[2] == 0);
}

TEST(DrawingGpu, PlainFillsAreEvenOddFromTheFirstOn)
{
    // The software route fills beginFill's outlines under even-odd: the
    // first fill of a list as much as the ones after an endFill.
    DrawingList l(nullptr);
    rectangle(l, 0, 0, 0xff);
    rectangle(l, 200, 0, 0xff00);
    RecordingSink sink;
    auto paths = buildGpuPaths(l, sink, nullptr);
    // The two fills share one path, so both selections can be counted in the same list.
    ASSERT_EQ(paths->paths.size(), 1u);
    const Calls& calls = pathAt(*paths, 0).calls;
    // Each selection must occur once and with flag 1; a first fill sent with flag 0 would be
    // missing from the count.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "fill 1/1"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "fill 2/1"), 1);
}

TEST(DrawingGpuRoute, TheListsConversionSendsPathsAndTrianglesThroughTheBuffer)
{
    DrawingList l(nullptr);
    l.beginFill(0xff0000, 100, false);
    const int32_t commands[] = { 1, 2, 2 };
    const double data[] = { 0, 0, 100, 0, 100, 100 };
    // The last argument 2 asks for the non-zero rule, while a plain beginFill outline is selected
    // under even-odd.
    l.drawPath(commands, 3, data, 6, 2);
    const double vertices[] = { 0, 0, 10, 0, 0, 10 };
    l.drawTriangles(vertices, 6, nullptr, 0, nullptr, 0, 0);
    RecordingSink sink;
    // The sender hands the list's path and triangle entries to its path buffer; the tests with
    // plain outlines pass null instead.
    PathBufferSender sender;
    auto paths = buildGpuPaths(l, sink, &sender);
    ASSERT_EQ(paths->paths.size(), 2u);
    // The non-zero path is selected with flag 0 and closed; the triangles
    // start a renderer path of their own with the fill selected again.
    const Calls& path = pathAt(*paths, 0).calls;
    // Only the last four calls are compared, as selections come before them. The list's closing
    // move to (0, 0) is still pending in the sink after the last segment, so the path ends with
    // its closing line.
    EXPECT_EQ(Calls(path.end() - 4, path.end()), (Calls { "M 0,0", "L 2000,0", "L 2000,2000", "L 0,0" }));
    EXPECT_NE(std::find(path.begin(), path.end(), "fill 1/0"), path.end());
    const RecordedPath& mesh = pathAt(*paths, 1);
    // The colour is carried over, but fills are numbered anew in each renderer path, so the red
    // fill is stored a second time as its number 1.
    ASSERT_EQ(mesh.fills.size(), 1u);
    EXPECT_EQ(mesh.fills[0]->argb, 0xffff0000u);
    EXPECT_EQ(Calls(mesh.calls.end() - 4, mesh.calls.end()), (Calls { "M 0,0", "L 200,0", "L 0,200", "L 0,0" }));
}

// Records what a mesh builder is handed.
struct RecordedMesh final : render::GpuTriangleMesh {
    render::GpuMeshInput input;
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
    std::vector<float> uvt;
};

struct RecordingMeshBuilder final : render::GpuMeshBuilder {
    std::unique_ptr<render::GpuTriangleMesh> build(const render::GpuMeshInput& in) override
    {
        auto mesh = std::make_unique<RecordedMesh>();
        mesh->input = in;
        // Two floats for each vertex. Indices and texture coordinates may be absent, which the
        // null checks below allow for.
        mesh->vertices.assign(in.vertices, in.vertices + 2 * in.vertexCount);
        if (in.indices)
            mesh->indices.assign(in.indices, in.indices + in.indexCount);
        if (in.uvt)
            mesh->uvt.assign(in.uvt, in.uvt + size_t(in.uvtStride) * in.vertexCount);
        // The caller gets it back as the base type and casts it to RecordedMesh to look inside.
        return mesh;
    }
};

TEST(DrawingGpuRoute, ABitmapFilledMeshWithoutALineGoesToTheMeshBuilder)
{
    DrawingList l(nullptr);
    render::MATRIX m;
    render::MATRIX::setScaleFloat(20, 20, m);
    l.beginBitmapFill(nullptr, m, true, false, false);
    const double vertices[] = { 0, 0, 10, 0, 0, 10 };
    const int32_t indices[] = { 2, 1, 0 };
    const double uvt[] = { 0, 0, 1, 0, 0, 1 };
    // The corner order 2-1-0 has a negative cross product, which a culling of -1 drops when
    // triangles are sent as outlines. Here the culling is handed on and not applied, so all three
    // indices must still arrive.
    l.drawTriangles(vertices, 6, indices, 3, uvt, 6, -1);
    RecordingSink sink;
    PathBufferSender sender;
    auto paths = buildGpuPaths(l, sink, &sender);
    // The triangles are the only drawing in the list, and once set aside for a mesh they must not
    // leave a path as well.
    EXPECT_TRUE(paths->paths.empty());
    ASSERT_EQ(paths->textured.size(), 1u);
    const GpuTexturedTriangles& textured = paths->textured[0];
    RecordingMeshBuilder builder;
    // The entry refers to data in the list's path buffer, so the mesh has to be built while the
    // list is alive. The last argument tells whether there is a line style.
    auto built = l.pathBuffer()->buildTriangleMesh(builder, textured.entry, textured.fill.get(), false);
    // Must hold before the result is dereferenced, since build requests that do not qualify return
    // null.
    ASSERT_TRUE(built);
    const auto& mesh = static_cast<const RecordedMesh&>(*built);
    // Positions are scaled to twips, while the texture coordinates below stay as given: six
    // numbers for three vertices, so stride 2.
    EXPECT_EQ(mesh.vertices, (std::vector<float> { 0, 0, 200, 0, 0, 200 }));
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t> { 2, 1, 0 }));
    EXPECT_EQ(mesh.input.uvtStride, 2);
    EXPECT_EQ(mesh.uvt, (std::vector<float> { 0, 0, 1, 0, 0, 1 }));
    EXPECT_EQ(mesh.input.culling, -1);
    // Compared by address: the mesh input points to the fill owned by the 'textured' record and
    // not to a copy.
    EXPECT_EQ(mesh.input.fill, textured.fill.get());
    // A line style, or a fill that is no bitmap, makes no mesh.
    EXPECT_FALSE(l.pathBuffer()->buildTriangleMesh(builder, textured.entry, textured.fill.get(), true));
    render::GpuFill solid;
    EXPECT_FALSE(l.pathBuffer()->buildTriangleMesh(builder, textured.entry, &solid, false));
}

// Bitmap-filled triangles between fills keep their place among the paths:
// each is drawn after the paths of the commands before it.
TEST(DrawingGpuRoute, BitmapFilledTrianglesKeepTheirPlaceAmongThePaths)
{
    DrawingList l(nullptr);
    render::MATRIX m;
    render::MATRIX::setScaleFloat(20, 20, m);
    const double vertices[] = { 0, 0, 10, 0, 0, 10 };
    // The outlines may lie on top of each other, since the test is about order and not about
    // pixels. The colour is what identifies a box later.
    auto box = [&](uint32_t colour) {
        l.beginFill(colour, 100, false);
        l.moveTo(0, 0);
        l.lineTo(400, 0);
        l.lineTo(400, 400);
        l.endFill();
    };
    // No texture coordinates are given; the bitmap fill alone is enough for the triangles to be
    // set aside.
    auto triangles = [&] {
        l.beginBitmapFill(nullptr, m, true, false, false);
        l.drawTriangles(vertices, 6, nullptr, 0, nullptr, 0, 0);
        l.endFill();
    };
    // Triangles first, two boxes, triangles twice, a box.
    triangles();
    box(0xff0000);
    box(0x00ff00);
    triangles();
    triangles();
    box(0x0000ff);
    RecordingSink sink;
    PathBufferSender sender;
    auto paths = buildGpuPaths(l, sink, &sender);
    ASSERT_EQ(paths->textured.size(), 3u);
    // The solid colours of the paths before and from a place.
    auto colours = [&](size_t from, size_t to) {
        std::vector<uint32_t> seen;
        for (size_t i = from; i < to; ++i)
            for (const auto& fill : pathAt(*paths, i).fills)
                if (fill->kind == render::GpuFill::Kind::Solid)
                    seen.push_back(fill->argb);
        return seen;
    };
    const size_t all = paths->paths.size();
    EXPECT_EQ(paths->textured[0].pathsBefore, 0u);
    // No path lies between the two adjacent sets, so they share a place and their order in
    // 'textured' decides which is drawn first.
    EXPECT_EQ(paths->textured[1].pathsBefore, paths->textured[2].pathsBefore);
    // The test asks which boxes come before and after this place, not how many paths hold them, so
    // merging or splitting paths differently would not break it.
    const size_t middle = paths->textured[1].pathsBefore;
    // Red and green were drawn before the middle triangles and blue after them. A fill on the
    // wrong side of 'middle' would be painted over or under the bitmap in the wrong order.
    EXPECT_EQ(colours(0, middle), (std::vector<uint32_t> { 0xffff0000u, 0xff00ff00u }));
    EXPECT_EQ(colours(middle, all), (std::vector<uint32_t> { 0xff0000ffu }));
}

} // namespace
} // namespace coreplayer
