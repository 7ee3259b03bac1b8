/*
 * Builds drawing lists and checks the renderer paths, fills and strokes that the GPU conversion
 * makes of them. The path tests run buildGpuPaths against a RecordingSink, whose RecordedPath
 * objects keep the drawing calls as short strings beside the fills and strokes handed over, so an
 * expectation is a comparison of text. The last two tests need no sink: they read the first
 * command back from a list and convert it alone with gpuFillFromCommand. Coordinates given to
 * moveTo and lineTo come out unchanged, while a line width is multiplied by 20.
 */
#include "player/display/drawing/DrawingGpu.h"

#include "player/display/drawing/DrawingList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace coreplayer {
namespace {

using namespace drawing;

struct RecordedPath final : GpuRendererPath {
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<GpuFill>> fills;
    std::vector<std::unique_ptr<GpuStroke>> strokes;
    bool isEmpty() const override { return calls.empty(); }
    void setFill(int32_t index, std::unique_ptr<GpuFill> fill) override
    {
        // Indices are one-based and must arrive without gaps: with two fills stored, the next has
        // to be number 3. That is why a test can find fill n at fills[n - 1].
        EXPECT_EQ(index, int32_t(fills.size()) + 1);
        fills.push_back(std::move(fill));
    }
    void setStroke(int32_t index, std::unique_ptr<GpuStroke> stroke) override
    {
        EXPECT_EQ(index, int32_t(strokes.size()) + 1);
        strokes.push_back(std::move(stroke));
    }
};

// Records drawing calls into the path begun last; fill and stroke
// selections count as calls only once something is drawn.
class RecordingSink final : public GpuPathSink {
public:
    // m_pending is not cleared here, so notes left after the last drawn segment of an earlier path
    // turn up at the head of the next one.
    void beginPath() override { m_path = std::make_unique<RecordedPath>(); }
    std::unique_ptr<GpuRendererPath> takePath() override { return std::move(m_path); }
    void setFill(int32_t index, int32_t flag) override { note("fill " + std::to_string(index) + "/" + std::to_string(flag)); }
    void setStroke(int32_t index) override { note("stroke " + std::to_string(index)); }
    void moveTo(int32_t x, int32_t y) override { note("M " + xy(x, y)); }
    void lineTo(int32_t x, int32_t y) override { draw("L " + xy(x, y)); }
    void curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) override { draw("Q " + xy(cx, cy) + " " + xy(x, y)); }

private:
    static std::string xy(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
    void note(const std::string& s) { m_pending.push_back(s); }
    void draw(const std::string& s)
    {
        // takePath leaves m_path null, so drawing outside a path is dropped and the pending notes
        // wait for the next path.
        if (!m_path)
            return;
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
    // The downcast holds because RecordingSink creates no other kind of path. at() throws on an
    // index past the end instead of reading beyond the vector.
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
    for (int i = 0; i < 600; ++i)
        rectangle(l, (i % 30) * 120, (i / 30) * 120, 0x010101u * uint32_t(i % 200));
    RecordingSink sink;
    auto paths = buildGpuPaths(l, sink, nullptr);
    ASSERT_EQ(paths->paths.size(), 2u);
    EXPECT_EQ(pathAt(*paths, 0).fills.size(), 513u);
    EXPECT_EQ(pathAt(*paths, 1).fills.size(), 87u);
    EXPECT_TRUE(pathAt(*paths, 0).strokes.empty());
    // The second path starts with rectangle 513, whose colour factor is 513 % 200 = 113. Together
    // with 513 + 87 = 600 this shows that the split neither loses nor repeats a fill.
    EXPECT_EQ(pathAt(*paths, 1).fills[0]->argb, 0xff000000u | (0x010101u * 113));
}

TEST(DrawingGpu, AnEmptyListGivesNoPaths)
{
    DrawingList l(nullptr);
    // The list does hold commands, but none of them draws, and a fill without a segment must not
    // produce a path.
    l.beginFill(0xff, 100, false);
    l.endFill();
    RecordingSink sink;
    EXPECT_TRUE(buildGpuPaths(l, sink, nullptr)->paths.empty());
}

TEST(DrawingGpu, StrokedSubpathsGetTheirOwnStrokeAndFillsCloseToTheirStart)
{
    DrawingList l(nullptr);
    // Width 2 becomes 40, the miter value 768 / 256 = 3.0, and alpha 50 gives 50 * 255 / 100 =
    // 127.5, cut to 0x7f.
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
    // Stroke 1 is replaced by stroke 2 before anything is drawn, yet both show, because the
    // pending notes are written out together at the first segment. Each of the two subpaths ends
    // up with a number of its own.
    EXPECT_EQ(strokes.calls, (std::vector<std::string> { "stroke 1", "stroke 2", "M 0,0", "L 100,0", "stroke 3",
                                  "M 0,50", "Q 50,100 100,50" }));
    ASSERT_EQ(strokes.strokes.size(), 3u);
    const GpuStroke& s = *strokes.strokes[0];
    EXPECT_EQ(s.width, 40);
    EXPECT_EQ(s.miterLimit, 3.0f);
    EXPECT_EQ(s.joints, 2);
    EXPECT_EQ(s.startCaps, 1);
    EXPECT_EQ(s.endCaps, 2);
    EXPECT_EQ(s.fill->argb, 0x7f00ff00u);
    // A fill under a line style starts a new renderer path; its subpath is
    // closed back to its start.
    const RecordedPath& filled = pathAt(*paths, 1);
    ASSERT_EQ(filled.fills.size(), 1u);
    EXPECT_EQ(filled.fills[0]->argb, 0xffff0000u);
    EXPECT_EQ(filled.calls.back(), "L 10,10");
}

TEST(DrawingGpu, AStraightCubicIsSentAsOneQuadraticThroughItsChordMidpoint)
{
    DrawingList l(nullptr);
    l.beginFill(0, 100, false);
    l.moveTo(0, 0);
    // The control points lie on the chord from (0, 0) to (300, 300), so one quadratic with its
    // control at the midpoint (150, 150) is enough. The next cubic bends strongly and has to be
    // split.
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
    // Without the straight cubic, n = curves - 1 pieces remain, and n & (n - 1) is 0 just for
    // powers of two: 5 curves give 4 & 3 = 0.
    EXPECT_EQ((curves - 1) & (curves - 2), 0) << "the bent cubic is cut into 2^k pieces";
}

// One gradient and the values its converted fill must have; in the table type 0 is linear, 1
// radial and 2 focal.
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
    // The low nine bits of options hold a signed focal value in 256ths. 0x101 is 257, which reads
    // as 257 - 512 = -255; the result is held at -0.9765625, that is -250 / 256.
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
        ASSERT_TRUE(l.beginGradientFill(c.kind, 2, colors, alphas, ratios, MATRIX(), false, c.options, false));
        uint32_t offset = 0;
        Command cmd;
        ASSERT_TRUE(l.read(offset, cmd));
        auto fill = gpuFillFromCommand(l, cmd);
        EXPECT_EQ(fill->kind, GpuFill::Kind::Gradient);
        EXPECT_EQ(fill->gradientType, c.type);
        EXPECT_EQ(fill->focal, c.focal);
        EXPECT_EQ(fill->spread, c.spread);
        EXPECT_EQ(fill->linearRgb, (c.options & 0x200) != 0);
        EXPECT_EQ(fill->stops, 2);
        EXPECT_EQ(fill->colors[1], 0xff0000ffu);
        EXPECT_TRUE(fill->matrix.isFloat());
    }
    DrawingList l(nullptr);
    // With no shader to draw, the conversion falls back to a solid opaque cyan.
    l.beginShaderFill(nullptr, nullptr, MATRIX(), false);
    uint32_t offset = 0;
    Command cmd;
    ASSERT_TRUE(l.read(offset, cmd));
    EXPECT_EQ(gpuFillFromCommand(l, cmd)->argb, 0xFF00FFFFu);
}

TEST(DrawingGpu, BitmapFillsCarryTheirMatrixRepeatAndSmoothing)
{
    DrawingList l(nullptr);
    MATRIX m;
    // Fixed point with 16 fraction bits: 0x20000 is 2.0 and 0x8000 is 0.5, the values expected
    // from the float matrix below.
    m.fx = { 0x20000, 0, 0, 0x8000 };
    m.tx = 40;
    m.ty = -20;
    l.beginBitmapFill(nullptr, m, true, true, false);
    uint32_t offset = 0;
    Command cmd;
    ASSERT_TRUE(l.read(offset, cmd));
    auto fill = gpuFillFromCommand(l, cmd);
    EXPECT_EQ(fill->kind, GpuFill::Kind::Bitmap);
    EXPECT_FALSE(fill->repeat);
    EXPECT_TRUE(fill->smooth);
    EXPECT_FLOAT_EQ(fill->matrix.fl.a, 2);
    EXPECT_FLOAT_EQ(fill->matrix.fl.d, 0.5f);
    EXPECT_EQ(fill->matrix.tx, 40);
}

} // namespace
} // namespace coreplayer
