// A sprite turned in 3D drawn by the render walk through its cached
// surface and the perspective of the stage: where its halves land against
// glm's projection, the repaint after the turn changes, and a surface whose
// store cannot be made.

#include "base/FaultInjection.h"
#include "player/display/objects/DisplayGeometry.h"
#include "player/display/surface/RenderSurface.h"
#include "tests/player/display/draw/StageScene.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace coreplayer::test {
namespace {

constexpr int32_t kWidth = 400, kHeight = 300;
constexpr uint32_t kRed = 0xc81e14, kBlue = 0x0a28dc, kWhite = 0xffffff;
constexpr double kX = 150, kY = 100, kSide = 100;

// A sprite (id 2) holding a 100 x 100 pixel square, its left half red and
// its right half blue, placed at (150, 100) pixels.
qvx::QvxWriter halvesMovie()
{
    qvx::QvxWriter w(10, {0, kWidth * 20, 0, kHeight * 20}, 0x1800);
    std::vector<PathOp> left {{'M', 0, 0}, {'L', 1000, 0}, {'L', 1000, 2000}, {'L', 0, 2000}, {'L', 0, 0}};
    std::vector<PathOp> right {{'M', 1000, 0}, {'L', 2000, 0}, {'L', 2000, 2000}, {'L', 1000, 2000}, {'L', 1000, 0}};
    qvx::StyleArrays s;
    s.fills = {qvx::FillStyle::solid({0xc8, 0x1e, 0x14, 255}), qvx::FillStyle::solid({0x0a, 0x28, 0xdc, 255})};
    qvx::ShapeRecords records = recordsOf(left, 1);
    qvx::ShapeRecords second = recordsOf(right, 2);
    records.records.insert(records.records.end(), second.records.begin(), second.records.end());
    defineShapeTag(w, 32, 1, {0, 2000, 0, 2000}, qvx::shapeBody(3, s, records));
    qvx::TagList inner;
    inner.placeObject(placed(1, 1)).showFrame();
    w.defineSprite(2, inner);
    w.placeObject(placed(1, 2, int32_t(kX * 20), int32_t(kY * 20))).showFrame().end();
    return w;
}

struct Scene {
    Scene() : d(10, false, kWidth, kHeight)
    {
        // The stage is the movie's frame: the default perspective is centred on it.
        d.f.tree.list->setMovieFrame({0, kWidth * 20, 0, kHeight * 20});
        ScriptPlayer* movie = d.show(halvesMovie());
        shown = movie != nullptr;
        sprite = shown ? d.root()->firstChild()->firstChild() : nullptr;
        // The sprite places its square on its own first frame.
        if (auto* timeline = sprite ? dynamic_cast<ScriptThread*>(sprite->timeline()) : nullptr)
            timeline->advanceFrame();

    }
    Bytes renderAll() { return d.render(); }
    // Only what the change calculation invalidated.
    Bytes renderChanges()
    {
        d.f.tree.list->render();
        return d.ppm();
    }
    uint32_t at(const Bytes& ppm, int32_t x, int32_t y) const { return DrawFixture::pixel(ppm, kWidth, kHeight, x, y); }

    DrawFixture d;
    bool shown = false;
    SObject* sprite = nullptr;
};

// The stage point of a local point of the sprite under rotationY 'degrees',
// through glm: the default perspective (55 degrees over the stage width,
// centred on the stage) as a camera on the stage normal looking along +z
// with the screen's y pointing down.
glm::vec2 expectedPoint(double degrees, double lx, double ly)
{
    const float fov = glm::radians(55.0f);
    const float focal = float(kWidth / 2) / std::tan(fov / 2);
    const glm::vec3 centre(kWidth / 2.0f, kHeight / 2.0f, 0);
    const glm::mat4 camera = glm::lookAt(centre - glm::vec3(0, 0, focal), centre, glm::vec3(0, -1, 0));
    const glm::mat4 projection = glm::perspective(fov, 1.0f, 1.0f, 10000.0f);
    glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(float(kX), float(kY), 0));
    model = glm::rotate(model, glm::radians(float(degrees)), glm::vec3(0, 1, 0));
    // The viewport is the square of the stage's width around the centre.
    const glm::vec4 viewport(0, centre.y - kWidth / 2.0f, kWidth, kWidth);
    const glm::vec3 win = glm::project(glm::vec3(float(lx), float(ly), 0), camera * model, projection, viewport);
    return {win.x, 2 * centre.y - win.y};
}

// Signed distance of p from the convex quadrilateral's sides (positive inside).
double insideBy(const glm::vec2 q[4], glm::vec2 p)
{
    double area = 0;
    for (int i = 0; i < 4; ++i)
        area += double(q[i].x) * q[(i + 1) % 4].y - double(q[(i + 1) % 4].x) * q[i].y;
    double d = 1e9;
    for (int i = 0; i < 4; ++i) {
        const glm::vec2 a = q[i], b = q[(i + 1) % 4];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double cross = ex * (p.y - a.y) - ey * (p.x - a.x);
        d = std::min(d, (area > 0 ? cross : -cross) / std::hypot(ex, ey));
    }
    return d;
}

// Every pixel more than a pixel inside the projected left or right half is
// that half's colour, every pixel more than one and a half pixels outside
// the square is the background (the stored pixels reach a pixel beyond the
// square, where smoothing leaves a faint fringe, magnified where the square
// comes closer); returns the number of pixels checked inside.
int expectProjected(const Scene& s, const Bytes& ppm, double degrees)
{
    const glm::vec2 a = expectedPoint(degrees, 0, 0), b = expectedPoint(degrees, kSide / 2, 0),
                    c = expectedPoint(degrees, kSide, 0), d = expectedPoint(degrees, kSide, kSide),
                    e = expectedPoint(degrees, kSide / 2, kSide), f = expectedPoint(degrees, 0, kSide);
    const glm::vec2 left[4] = {a, b, e, f}, right[4] = {b, c, d, e}, whole[4] = {a, c, d, f};
    int inside = 0, wrong = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const glm::vec2 p(x + 0.5f, y + 0.5f);
            const uint32_t v = s.at(ppm, x, y);
            uint32_t expected;
            if (insideBy(left, p) > 1.0)
                expected = kRed;
            else if (insideBy(right, p) > 1.0)
                expected = kBlue;
            else if (insideBy(whole, p) < -1.5)
                expected = kWhite;
            else
                continue;
            inside += expected != kWhite;
            // Outside, a faint fringe of the corners' smoothing is background.
            const bool matches = expected == kWhite ? ((v >> 16) & 0xff) >= 0xf0 && ((v >> 8) & 0xff) >= 0xf0 && (v & 0xff) >= 0xf0
                                                    : v == expected;
            if (!matches && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << v << " not " << expected;
        }
    }
    EXPECT_EQ(wrong, 0) << degrees << " degrees";
    return inside;
}

TEST(ProjectedNodeDrawing, ATurnedSpriteLandsWhereGlmProjectsIt)
{
    Scene s;
    ASSERT_TRUE(s.shown);
    for (double degrees : {45.0, -60.0}) {
        setTransformProperty(s.sprite, displayproperty::kRotationY, degrees);
        ASSERT_TRUE(s.sprite->is3D());
        const Bytes ppm = s.renderAll();
        // Foreshortened: the turned square covers well under its flat area.
        const int inside = expectProjected(s, ppm, degrees);
        EXPECT_GT(inside, 4000) << degrees;
        EXPECT_LT(inside, int(kSide * kSide * 0.8)) << degrees;
    }
}

TEST(ProjectedNodeDrawing, TurningAgainRepaintsTheOldAndTheNewArea)
{
    Scene s;
    ASSERT_TRUE(s.shown);
    setTransformProperty(s.sprite, displayproperty::kRotationY, 70);
    s.renderAll();
    setTransformProperty(s.sprite, displayproperty::kRotationY, -50);
    const Bytes changed = s.renderChanges();
    expectProjected(s, changed, -50);
    EXPECT_TRUE(changed == s.renderAll()) << "the changes alone repaint what a full render draws";
}

TEST(ProjectedNodeDrawing, AStoreThatCannotBeMadeDrawsNothingUntilALayoutMakesItAgain)
{
    Scene s;
    ASSERT_TRUE(s.shown);
    setTransformProperty(s.sprite, displayproperty::kRotationY, 30);
    auto blank = [&](const Bytes& ppm) {
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                if (s.at(ppm, x, y) != kWhite)
                    return false;
        return true;
    };
    base::FaultInjection::failPixelStores(1);
    const Bytes failed = s.renderAll();
    base::FaultInjection::failPixelStores(0);
    EXPECT_TRUE(blank(failed)) << "neither projected nor drawn flat";
    // The next layout still sees the failure and keeps no pixels; the one
    // after it makes the store.
    EXPECT_TRUE(blank(s.renderAll()));
    expectProjected(s, s.renderAll(), 30);
}

} // namespace
} // namespace coreplayer::test
