// A sprite turned in 3D drawn by the render walk through its cached
// surface and the perspective of the stage: where its halves land against
// glm's projection, the repaint after the turn changes, a surface whose
// store cannot be made, and a turned sprite inside a turned sprite.

#include "base/FaultInjection.h"
#include "tests/player/display/nodedraw/TurnedSprites.h"

namespace coreplayer::test {
namespace {

using Scene = TurnScene;

// The halves of the sprite under rotationY 'degrees' where glm projects
// them; returns the number of pixels checked inside.
int expectProjected(const Scene& s, const Bytes& ppm, double degrees)
{
    const StageView view;
    const std::string what = std::to_string(degrees) + " degrees";
    return expectRegions(s, ppm, halvesRegions(view, turned(glm::mat4(1.0f), kHalvesX, kHalvesY, 0, degrees)), what.c_str());
}

TEST(ProjectedNodeDrawing, ATurnedSpriteLandsWhereGlmProjectsIt)
{
    Scene s(halvesMovie());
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
    Scene s(halvesMovie());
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
    Scene s(halvesMovie());
    ASSERT_TRUE(s.shown);
    setTransformProperty(s.sprite, displayproperty::kRotationY, 30);
    auto blank = [&](const Bytes& ppm) {
        for (int32_t y = 0; y < kTurnHeight; ++y)
            for (int32_t x = 0; x < kTurnWidth; ++x)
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

// The outer sprite's flat content is drawn through its matrix and the
// inner sprite after it through both, as glm composes them; the inner one
// is not flattened into the outer's plane.
TEST(ProjectedNodeDrawing, ATurnedSpriteInsideATurnedSpriteIsDrawnThroughBothMatrices)
{
    Scene s(nestedMovie());
    ASSERT_TRUE(s.shown);
    SObject* inner = s.sprite->firstChild()->nextSibling();
    ASSERT_NE(inner, nullptr);
    placeChildren(inner);
    const StageView view;
    struct Case {
        double outerY, innerX, innerZ;
    };
    for (const Case& c : {Case {35, 50, 0}, Case {-40, -55, 30}}) {
        setTransformProperty(s.sprite, displayproperty::kRotationY, c.outerY);
        setTransformProperty(inner, displayproperty::kRotationX, c.innerX);
        setTransformProperty(inner, displayproperty::kRotationZ, c.innerZ);
        ASSERT_TRUE(s.sprite->is3D() && inner->is3D());
        const glm::mat4 outer = turned(glm::mat4(1.0f), kHalvesX, kHalvesY, 0, c.outerY);
        std::vector<Region> regions = halvesRegions(view, outer);
        regions.push_back(regionOf(view, turned(outer, kInnerX, kInnerY, c.innerX, 0, c.innerZ), 0, 0, kInnerSide,
                                   kInnerSide, kGreen, true));
        const std::string what = "outer " + std::to_string(c.outerY) + ", inner " + std::to_string(c.innerX);
        const Bytes ppm = s.renderAll();
        expectRegions(s, ppm, regions, what.c_str());
        // Turning the inner one alone repaints what a full render draws.
        setTransformProperty(inner, displayproperty::kRotationX, c.innerX / 2);
        const Bytes changed = s.renderChanges();
        EXPECT_TRUE(changed == s.renderAll()) << what;
    }
}

} // namespace
} // namespace coreplayer::test
