// A stage made from a writer-made movie (solid, gradient and stroked
// shapes, a clip layer and a mask) drawn through the player's node drawer
// into a 320x240 screen at anti-alias factor 4: the same bytes on every run,
// with the background workers and without, as the checked-in golden; and
// solid shapes against cairo painting the same paths.

#include "platform/threads/ProcessorCount.h"
#include "render/raster/paint/BandSize.h"
#include "tests/player/display/nodedraw/StageScene.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace coreplayer::test {
namespace {

constexpr int32_t kWidth = 320, kHeight = 240;
const qvx::Rgba kRed { 200, 40, 30, 255 };
const qvx::Rgba kGreen { 20, 160, 60, 255 };
const qvx::Rgba kNavy { 10, 20, 110, 255 };

std::filesystem::path goldenPath() { return std::filesystem::path(QX_DRAW_TEST_DIR) / "golden" / "stage-aa4.ppm"; }

qvx::QvxWriter stageMovie()
{
    qvx::QvxWriter w(10, { 0, kWidth * 20, 0, kHeight * 20 }, 0x1800);
    // 1: a solid rectangle with a curved side.
    {
        qvx::StyleArrays s;
        s.fills = { qvx::FillStyle::solid(kRed) };
        std::vector<PathOp> ops { { 'M', 400, 400 }, { 'L', 2400, 400 }, { 'Q', 2900, 1200, 2400, 2000 }, { 'L', 400, 2000 }, { 'L', 400, 400 } };
        defineShapeTag(w, 32, 1, boundsOf(ops), qvx::shapeBody(3, s, recordsOf(ops, 1)));
    }
    // 2: a circle with a linear gradient across it.
    {
        qvx::StyleArrays s;
        const qvx::Matrix m { 2000 * 65536 / 32768, 0, 0, 2000 * 65536 / 32768, 4200, 1300 };
        s.fills = { qvx::FillStyle::gradient(0x10, m, { { 0, { 255, 200, 0, 255 } }, { 255, { 0, 80, 255, 255 } } }) };
        std::vector<PathOp> ops = circlePath(4200, 1300, 1000);
        defineShapeTag(w, 32, 2, boundsOf(ops), qvx::shapeBody(3, s, recordsOf(ops, 1)));
    }
    // 3: a translucent triangle with a round-joined outline 5 pixels wide.
    {
        qvx::StyleArrays s;
        s.fills = { qvx::FillStyle::solid({ 250, 180, 40, 160 }) };
        qvx::LineStyle line;
        line.width = 100;
        line.colour = kNavy;
        s.lines = { line };
        std::vector<PathOp> ops { { 'M', 3400, 2600 }, { 'L', 6000, 3000 }, { 'L', 4200, 4400 }, { 'L', 3400, 2600 } };
        defineShapeTag(w, 83, 3, boundsOf(ops, 60), qvx::shapeBody(4, s, recordsOf(ops, 1, 1)));
    }
    // 4: the clip layer's circle; 5: the green square it clips.
    {
        qvx::StyleArrays s;
        s.fills = { qvx::FillStyle::solid(kNavy) };
        std::vector<PathOp> ops = circlePath(1500, 3400, 900);
        defineShapeTag(w, 32, 4, boundsOf(ops), qvx::shapeBody(3, s, recordsOf(ops, 1)));
        s.fills = { qvx::FillStyle::solid(kGreen) };
        std::vector<PathOp> square { { 'M', 400, 2400 }, { 'L', 2400, 2400 }, { 'L', 2400, 4400 }, { 'L', 400, 4400 }, { 'L', 400, 2400 } };
        defineShapeTag(w, 32, 5, boundsOf(square), qvx::shapeBody(3, s, recordsOf(square, 1)));
    }
    // 6: a radial gradient square masked by 7, a star (non-zero: its
    // centre is inside).
    {
        qvx::StyleArrays s;
        const qvx::Matrix m { 1200 * 65536 / 32768, 0, 0, 1200 * 65536 / 32768, 2400, 1000 };
        s.fills = { qvx::FillStyle::gradient(0x12, m, { { 0, { 255, 255, 255, 255 } }, { 255, { 120, 0, 160, 255 } } }) };
        std::vector<PathOp> square { { 'M', 1200, 0 }, { 'L', 3600, 0 }, { 'L', 3600, 2000 }, { 'L', 1200, 2000 }, { 'L', 1200, 0 } };
        defineShapeTag(w, 32, 6, boundsOf(square), qvx::shapeBody(3, s, recordsOf(square, 1)));
        s.fills = { qvx::FillStyle::solid(kNavy) };
        std::vector<PathOp> star = starPath(2400, 1000, 1000);
        defineShapeTag(w, 83, 7, boundsOf(star), qvx::shapeBody(4, s, recordsOf(star, 1)), 0x04);
    }
    for (uint16_t id : { 1, 2, 3 })
        w.placeObject(placed(id, id));
    qvx::Placement clip = placed(4, 4);
    clip.clipDepth = 5;
    w.placeObject(clip);
    w.placeObject(placed(5, 5));
    qvx::Placement masked = placed(6, 6, 2600, 1200);
    masked.name = "masked";
    w.placeObject(masked);
    qvx::Placement mask = placed(7, 7, 2600, 1200);
    mask.name = "mask";
    w.placeObject(mask);
    w.showFrame().end();
    return w;
}

SObject* named(SObject* parent, const std::string& name)
{
    for (SObject* c = parent ? parent->firstChild() : nullptr; c; c = c->nextSibling()) {
        if (c->name() == name)
            return c;
        if (SObject* found = named(c, name))
            return found;
    }
    return nullptr;
}

struct StageRun {
    Bytes ppm;
    int32_t workers = 0;
    bool aborted = false;
};

StageRun renderStage(bool workers)
{
    // The stage's paint is below a band's worth of work: its bands are
    // made smaller here, and the machine counts as idle, so that the
    // workers take part.
    struct SmallBands {
        int64_t kept = render::minimumBandPixels();
        SmallBands()
        {
            render::setMinimumBandPixels(1024);
            platform::PlatformSetIdleProcessorCount(platform::PlatformGetProcessorCount());
        }
        ~SmallBands()
        {
            render::setMinimumBandPixels(kept);
            platform::PlatformSetIdleProcessorCount(-1);
        }
    } smallBands;
    DrawFixture d(10, workers, kWidth, kHeight);
    StageRun run;
    if (!d.show(stageMovie()))
        return run;
    SObject* masked = named(d.root(), "masked");
    SObject* mask = named(d.root(), "mask");
    if (!masked || !mask)
        return run;
    masked->setMaskPartner(mask);
    mask->setMaskPartner(masked);
    mask->setFlags(SObject::kIsMask);
    run.ppm = d.render();
    run.workers = d.raster.lastPaintWorkers();
    run.aborted = d.f.tree.player->contentAborted();
    return run;
}

TEST(StageGolden, TwoRunsWithAndWithoutWorkersGiveTheGoldenBytes)
{
    const StageRun first = renderStage(true);
    const StageRun second = renderStage(true);
    const StageRun alone = renderStage(false);
    ASSERT_FALSE(first.ppm.empty());
    EXPECT_FALSE(first.aborted);
    EXPECT_GT(first.workers, 0) << "the paint was not shared by the workers";
    EXPECT_EQ(alone.workers, 0);
    EXPECT_EQ(first.ppm, second.ppm);
    EXPECT_EQ(first.ppm, alone.ppm);

    // What the golden shows, in pixels: each shape's colour inside it, the
    // clip and the mask cutting what they hold.
    auto at = [&](int x, int y) { return DrawFixture::pixel(first.ppm, kWidth, kHeight, x, y); };
    EXPECT_EQ(at(40, 50), 0xc8281eu) << "solid";
    EXPECT_EQ(at(75, 160), 0x14a03cu) << "green inside the clip circle";
    EXPECT_EQ(at(25, 125), 0xffffffu) << "green outside the clip circle";
    EXPECT_EQ(at(300, 100), 0xffffffu) << "masked square outside the star";
    EXPECT_EQ(at(230, 130), 0x7f0ea5u) << "masked square inside the star";
    EXPECT_EQ(at(190, 175), 0x0a146eu) << "stroke on the triangle's left side";

    if (std::getenv("QX_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(goldenPath().parent_path());
        std::ofstream(goldenPath(), std::ios::binary).write(reinterpret_cast<const char*>(first.ppm.data()), std::streamsize(first.ppm.size()));
    }
    std::ifstream in(goldenPath(), std::ios::binary);
    ASSERT_TRUE(in) << goldenPath();
    const Bytes golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(golden == first.ppm) << "the stage differs from " << goldenPath();
}

TEST(StageGolden, SolidShapesAgreeWithCairo)
{
    const std::vector<SceneShape> shapes {
        { starPath(1600, 1600, 1300), kRed, false },
        { starPath(4600, 1600, 1300), kRed, true },
        { circlePath(1600, 3700, 900), kGreen, false },
        { circlePath(2400, 3700, 900), { 10, 20, 110, 128 }, false },
        { { { 'M', 3500, 3000 }, { 'Q', 6200, 2800, 5800, 4600 }, { 'L', 3500, 4400 }, { 'L', 3500, 3000 } }, kNavy, true },
    };
    DrawFixture d(10, true, kWidth, kHeight);
    qvx::QvxWriter w(10, { 0, kWidth * 20, 0, kHeight * 20 }, 0x1800);
    writeSolidScene(w, shapes);
    w.showFrame().end();
    ASSERT_TRUE(d.show(w));
    const Bytes ours = d.render();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qx-draw-cairo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "scene.json") << sceneJson(shapes, kWidth, kHeight);
    std::ofstream(dir / "ours.ppm", std::ios::binary).write(reinterpret_cast<const char*>(ours.data()), std::streamsize(ours.size()));
    const std::string command = "/usr/bin/python3 " + std::string(QX_DRAW_TEST_DIR) + "/compare_coverage.py " + (dir / "scene.json").string()
        + " " + (dir / "ours.ppm").string();
    FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    int worst = -1;
    double mean = -1;
    const int matched = std::fscanf(pipe, "max %d mean %lf", &worst, &mean);
    const int status = qx::test::closeToolOutput(pipe);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(matched, 2);
    std::printf("against cairo: worst channel difference %d, mean %.4f\n", worst, mean);
    // Edge pixels differ by how each samples coverage (four sub-rows here);
    // interiors are exact.
    EXPECT_LE(worst, 96);
    EXPECT_LT(mean, 1.0);
}

} // namespace
} // namespace coreplayer::test
