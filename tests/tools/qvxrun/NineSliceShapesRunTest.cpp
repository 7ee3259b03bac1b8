// Movie shapes in nine-slice grids, run by qvxrun under --render gpu and
// --render cpu: a writer-made movie of 100 x 60 px panels with 15-pixel
// rounded corners, each a shape in a sprite the movie places scaled and
// names, whose document class (NineSliceShapesRoot) gives every sprite the
// grid (20, 20, 60, 20) px. The solid and gradient panels' corners lie in
// the corner slices and their sides are lines, so the GPU renderer draws
// them itself through the rasteriser's own mapping, and so a morph whose
// side slants across the grid's lines; an outlined panel and one with a
// bump across a grid line stay the rasteriser's. Both frames
// show the grid (the corners keep their size) and agree within framediff's
// bounds. The same movie made with the movie's own scaling-grid tags in
// place of the document class shows the same frames without script.

#include "tests/tools/qvxrun/ClipBlockRun.h"
#include "tests/tools/qvxrun/GpuFrameDiff.h"

#include "scriptblocks/cliptest/CliptestBlockIds.h"
#include "tools/qvx/ShapeBodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

constexpr int32_t px = 20;
constexpr uint8_t kGround[3] = {24, 32, 48};
constexpr uint8_t kSolid[3] = {64, 128, 192};

qvx::ShapeRecords::Change startAt(int32_t x, int32_t y, uint32_t fill, std::optional<uint32_t> line)
{
    qvx::ShapeRecords::Change c;
    c.move = std::pair {x, y};
    c.fill1 = fill;
    c.line = line;
    return c;
}

// The 100 x 60 px panel with 15-pixel rounded corners (quadratic, their
// control points at the box's corners); 'bump' adds a curve up to 5 px
// over the top side from x 16 to 46 px, across the grid's left line at 20.
qvx::ShapeRecords panel(std::optional<uint32_t> line, bool bump)
{
    const int32_t r = 15 * px;
    qvx::ShapeRecords s;
    s.change(startAt(r, 0, 1, line));
    if (bump)
        s.lineBy(1 * px, 0).curveBy(15 * px, -10 * px, 15 * px, 10 * px).lineBy(100 * px - r - 46 * px, 0);
    else
        s.lineBy(100 * px - 2 * r, 0);
    s.curveBy(r, 0, 0, r).lineBy(0, 60 * px - 2 * r).curveBy(0, r, -r, 0).lineBy(-(100 * px - 2 * r), 0);
    s.curveBy(-r, 0, 0, -r).lineBy(0, -(60 * px - 2 * r)).curveBy(0, -r, r, 0);
    return s;
}

// Where the sprites' grids come from: the document class's script, or
// the movie's own scaling-grid tags (no script at all).
enum class Grids { Script, Tags };

// Shapes 1 (solid), 2 (a linear gradient across), 3 (solid under a 3 px
// outline) and 4 (solid with the bump), sprites 11-14 holding one each, and
// the sprites placed, named s1, s2, ..., by the table below.
std::vector<uint8_t> nineSliceMovie(Grids grids)
{
    qvx::CompiledBlockId block;
    std::copy_n(qorex::scriptblocks::cliptest::descriptor.identifier, block.size(), block.begin());
    qvx::QvxWriter w(13, qvx::Rect {0, 550 * px, 0, 400 * px}, 24 << 8);
    w.fileAttributes(0x08).setBackgroundColor({kGround[0], kGround[1], kGround[2], 255});
    const qvx::FillStyle solid = qvx::FillStyle::solid({kSolid[0], kSolid[1], kSolid[2], 255});
    for (uint16_t id = 1; id <= 4; ++id) {
        qvx::StyleArrays styles;
        if (id == 2)
            styles.fills = {qvx::FillStyle::gradient(0x10, {100 * px * 2, 0, 0, 100 * px * 2, 50 * px, 30 * px},
                {{0, {250, 220, 60, 255}}, {255, {200, 40, 90, 255}}})};
        else
            styles.fills = {solid};
        if (id == 3) {
            qvx::LineStyle l;
            l.width = 3 * px;
            l.colour = {240, 224, 208, 255};
            styles.lines = {l};
        }
        const qvx::Rect bounds {0, 100 * px, id == 4 ? -5 * px : 0, 60 * px};
        qvx::shapeTag(w, 32, id, bounds, qvx::shapeBody(3, styles, panel(id == 3 ? std::optional<uint32_t>(1) : std::nullopt, id == 4)));
        qvx::TagList sprite;
        qvx::Placement p;
        p.character = id;
        sprite.placeObject(p).showFrame();
        w.defineSprite(uint16_t(10 + id), sprite);
    }
    {
        // Morph 5, a 100 x 60 px rectangle whose bottom left corner moves
        // 20 px right, half-way in sprite 15: its left side slants across
        // the grid's top and bottom lines.
        qvx::MorphBody m;
        m.fills = {{solid, solid}};
        m.startEdges.change(startAt(0, 0, 1, std::nullopt));
        m.startEdges.lineBy(100 * px, 0).lineBy(0, 60 * px).lineBy(-100 * px, 0).lineBy(0, -60 * px);
        qvx::ShapeRecords::Change move;
        move.move = std::pair {0, 0};
        m.endEdges.change(move);
        m.endEdges.lineBy(100 * px, 0).lineBy(0, 60 * px).lineBy(-80 * px, 0).lineBy(-20 * px, -60 * px);
        const qvx::Rect box {0, 100 * px, 0, 60 * px};
        qvx::morphTag(w, 5, box, box, qvx::morphBody(m, false));
        qvx::TagList sprite;
        qvx::Placement p;
        p.character = 5;
        p.ratio = 0x8000;
        sprite.placeObject(p).showFrame();
        w.defineSprite(15, sprite);
    }
    // The script's grid, (20, 20, 60, 20) px, in twips.
    if (grids == Grids::Tags)
        for (uint16_t id = 11; id <= 15; ++id)
            w.defineScalingGrid(id, qvx::Rect {20 * px, 80 * px, 20 * px, 40 * px});
    const struct {
        uint16_t sprite;
        double x, y, sx, sy;
    } placings[] = {{11, 10, 10, 2.5, 1.2}, {11, 290, 10, 0.8, 2.6}, {11, 400, 10, 0.4, 0.5}, {12, 10, 110, 2.2, 1.6},
                    {12, 290, 200, 1.7, 0.9}, {13, 10, 230, 1.2, 2.2}, {14, 400, 280, 1.4, 1.0},
                    {15, 160, 270, 2.0, 1.5}};
    uint16_t depth = 0;
    for (const auto& at : placings) {
        ++depth;
        qvx::Placement p;
        p.depth = depth;
        p.character = at.sprite;
        p.name = "s" + std::to_string(depth);
        p.matrix = qvx::Matrix::fromDoubles(at.sx, 0, 0, at.sy, int32_t(at.x * px), int32_t(at.y * px));
        w.placeObject(p);
    }
    if (grids == Grids::Script) {
        w.doTvxReference(block);
        w.symbolClass({{0, "NineSliceShapesRoot"}});
    }
    w.showFrame().showFrame().end();
    return w.finish();
}

struct ModeRun {
    MovieRunOutput output;
    RgbPicture last;
    std::string summary;
};

ModeRun runIn(const char* mode, Grids grids = Grids::Script)
{
    const std::string dir = testing::TempDir() + "nine-slice-shapes-" + mode + "-" + std::to_string(getpid());
    ModeRun run;
    run.output = runClipBlockMovieToPngs(nineSliceMovie(grids), dir, 2, [&](MovieRunOptions& o) {
        o.framesGiven = true;
        o.renderMode = mode;
        o.summary = true;
    });
    for (const std::string& line : run.output.lines())
        if (line.rfind("summary: ", 0) == 0)
            run.summary = line;
    run.last = readPngRgb(dir + "/frame-0001.png");
    std::filesystem::remove_all(dir);
    return run;
}

// The first panel, 2.5 x 1.2 at (10, 10): with the grid its corner keeps
// its 15-pixel curve and (15, 15) is inside; stretched as the sprite is,
// the curve would pass below it. Its centre is filled either way; the
// ground lies between the panels.
void expectGridPanels(const ModeRun& run)
{
    const struct {
        uint32_t x, y;
        const uint8_t* rgb;
    } points[] = {{15, 15, kSolid}, {135, 46, kSolid}, {5, 5, kGround}, {280, 100, kGround}, {260, 315, kSolid}};
    for (const auto& p : points) {
        const uint8_t* seen = run.last.at(p.x, p.y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(seen[c], p.rgb[c], 2) << p.x << ", " << p.y << " channel " << c;
    }
}

// The gpu frame against the cpu one, and how much of it the GPU drew.
void expectGpuWithinBounds(const ModeRun& cpu, const ModeRun& gpu)
{
    EXPECT_NE(gpu.summary.find(" screen=gpu "), std::string::npos) << gpu.summary;
    // The five solid and gradient panels and the morph, on the first
    // frame (the second changes nothing); the outlined and the bumped
    // panel are the rasteriser's.
    EXPECT_EQ(summaryValue(gpu.summary, "gpu-shapes"), 6) << gpu.summary;
    std::string seen;
    const render::FrameComparison r = compareCpuAndGpuFrames(cpu.last, gpu.last, seen);
    // Measured (llvmpipe): interior 1, edges 69 with 1 of 9,452 edge
    // pixels over 64, at the flat bottom of a gradient panel's corner (the
    // solid panels' corners 36 at most): where a curve turns level the
    // rasteriser's walk reads it a sub-row at a time, as outside grids
    // (the movie shapes' row of the demo runs).
    EXPECT_GT(r.edgePixels, 4000) << seen;
    EXPECT_LE(r.maxInteriorDelta, 2) << seen;
    EXPECT_LE(r.maxEdgeDelta, 72) << seen;
    EXPECT_LE(r.edgeOver, 1) << seen;
}

// Both runs played, showed their frames and the grids' panels; the
// script's console says how many sprites it gave a grid, and a movie
// without script logs nothing.
void expectBothRunsShowGrids(const ModeRun& cpu, const ModeRun& gpu, Grids grids)
{
    for (const ModeRun* run : {&cpu, &gpu}) {
        SCOPED_TRACE(run == &cpu ? "cpu" : "gpu");
        ASSERT_EQ(run->output.status, 0) << run->output.text;
        if (grids == Grids::Script)
            EXPECT_NE(run->output.text.find("vm: grids 8"), std::string::npos) << run->output.text;
        else
            EXPECT_EQ(run->output.text.find("vm: "), std::string::npos) << run->output.text;
        ASSERT_TRUE(run->last.error.empty() && !run->last.rgb.empty()) << run->last.error;
        expectGridPanels(*run);
    }
}

TEST(NineSliceShapesRun, GpuModeDrawsMovieShapesInGridsWithinTheSampleBounds)
{
    const ModeRun cpu = runIn("cpu"), gpu = runIn("gpu");
    expectBothRunsShowGrids(cpu, gpu, Grids::Script);
    if (HasFatalFailure())
        return;
    expectGpuWithinBounds(cpu, gpu);
}

// The same sprites with their grids from the movie's scaling-grid tags
// and no script: placing each sprite gives it its character's grid, so
// the cpu frame is the script-given one's, and the gpu frame keeps to the
// same bounds.
TEST(NineSliceShapesRun, MovieDefinedGridsApplyWithoutScript)
{
    const ModeRun cpu = runIn("cpu", Grids::Tags), gpu = runIn("gpu", Grids::Tags);
    expectBothRunsShowGrids(cpu, gpu, Grids::Tags);
    if (HasFatalFailure())
        return;
    const ModeRun scripted = runIn("cpu");
    ASSERT_TRUE(scripted.last.error.empty() && !scripted.last.rgb.empty()) << scripted.last.error;
    ASSERT_EQ(scripted.last.rgb.size(), cpu.last.rgb.size());
    size_t differing = 0;
    for (size_t i = 0; i < cpu.last.rgb.size(); ++i)
        differing += cpu.last.rgb[i] != scripted.last.rgb[i];
    EXPECT_EQ(differing, 0u);
    expectGpuWithinBounds(cpu, gpu);
}

} // namespace
} // namespace coreplayer::test
