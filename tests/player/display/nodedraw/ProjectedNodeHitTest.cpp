// Points of the stage taken back onto sprites turned in 3D: the plane point
// under a stage point against glm's unProject, the shapes the list's hit
// test finds where the projected sprite is drawn (not where it would lie
// flat), the stage-to-local mapping both ways, and a turned sprite inside a
// turned sprite.

#include "player/display/list/DisplayList.h"
#include "player/display/list/NodeProjection.h"
#include "tests/player/display/nodedraw/TurnedSprites.h"

namespace coreplayer::test {
namespace {

constexpr int32_t kAa = DrawFixture::kAntialias;

struct Turn {
    double rx, ry, rz;
};

void turn(SObject* node, const Turn& t)
{
    setTransformProperty(node, displayproperty::kRotationX, t.rx);
    setTransformProperty(node, displayproperty::kRotationY, t.ry);
    setTransformProperty(node, displayproperty::kRotationZ, t.rz);
}

std::string nameOf(const Turn& t)
{
    return "turn " + std::to_string(t.rx) + "," + std::to_string(t.ry) + "," + std::to_string(t.rz);
}

// Inside the square of 'side' pixels by more than a pixel (1), outside it by
// more than a pixel (0), or too near its edge to tell (-1).
int insideSquare(const glm::dvec2& p, double side)
{
    const double d = std::min(std::min(p.x, side - p.x), std::min(p.y, side - p.y));
    return d > 1.0 ? 1 : d < -1.0 ? 0 : -1;
}

bool flatSquareHolds(double sx, double sy)
{
    return sx >= kHalvesX && sx <= kHalvesX + kSide && sy >= kHalvesY && sy <= kHalvesY + kSide;
}

const Turn kTurns[] = {{0, 45, 0}, {0, -60, 0}, {30, 20, 15}, {-50, 0, 70}};

// check(scene, shape, turn, model) for each of kTurns applied to the sprite
// of a halves scene; 'model' is glm's matrix of the turned square.
template<class Check> void forEachTurn(Check&& check)
{
    TurnScene s(halvesMovie());
    ASSERT_TRUE(s.shown);
    SObject* shape = s.sprite->firstChild();
    for (const Turn& t : kTurns) {
        turn(s.sprite, t);
        check(s, shape, t, turned(glm::mat4(1.0f), kHalvesX, kHalvesY, t.rx, t.ry, t.rz));
    }
}

TEST(ProjectedNodeHits, PlanePointsUnderStagePointsMatchGlmUnProject)
{
    TurnScene s(halvesMovie());
    ASSERT_TRUE(s.shown);
    const StageView view;
    for (const Turn& t : kTurns) {
        turn(s.sprite, t);
        const glm::mat4 model = turned(glm::mat4(1.0f), kHalvesX, kHalvesY, t.rx, t.ry, t.rz);
        int checked = 0;
        for (double sy = 60; sy <= 240; sy += 15) {
            for (double sx = 90; sx <= 310; sx += 15) {
                render::Float4 local;
                ASSERT_TRUE(unprojectToNode(*s.sprite, float(sx * kAa), float(sy * kAa), local))
                    << nameOf(t) << " at " << sx << "," << sy;
                const glm::dvec2 expected = view.unproject(model, sx, sy);
                EXPECT_NEAR(local.x, expected.x, 0.02) << nameOf(t) << " at " << sx << "," << sy;
                EXPECT_NEAR(local.y, expected.y, 0.02) << nameOf(t) << " at " << sx << "," << sy;
                EXPECT_EQ(local.z, 0.0f);
                // And forward again onto the same stage point.
                float back[2];
                ASSERT_TRUE(projectFromNode(*s.sprite, local.x, local.y, back));
                EXPECT_NEAR(back[0], sx * kAa, 0.05) << nameOf(t);
                EXPECT_NEAR(back[1], sy * kAa, 0.05) << nameOf(t);
                ++checked;
            }
        }
        EXPECT_EQ(checked, 13 * 15);
    }
}

TEST(ProjectedNodeHits, ARayThatMeetsThePlaneBehindTheEyeMissesIt)
{
    TurnScene s(halvesMovie());
    ASSERT_TRUE(s.shown);
    // Turned edge-on about its left edge (x 150): the plane is x = 150 in
    // front of the stage left of the centre and behind the eye right of it.
    turn(s.sprite, {0, 90, 0});
    s.renderAll();
    render::Float4 local;
    EXPECT_FALSE(unprojectToNode(*s.sprite, 300.0f * kAa, 150.0f * kAa, local));
    EXPECT_TRUE(unprojectToNode(*s.sprite, 120.0f * kAa, 150.0f * kAa, local));
    EXPECT_EQ(s.d.f.tree.list->hitTestShapesAt({300 * 20, 150 * 20}), nullptr);
}

// A grid of stage points, each expected to hit the shape exactly where glm
// puts a point of the turned square under it; some points of the grid lie
// inside the flat square only and some inside the turned one only.
TEST(ProjectedNodeHits, TheListFindsTheShapeWhereTheTurnedSpriteIsDrawn)
{
    forEachTurn([](TurnScene& s, SObject* shape, const Turn& t, const glm::mat4& model) {
        s.renderAll();
        const StageView view;
        int flatOnly = 0, turnedOnly = 0, hits = 0;
        for (double sy = 50.5; sy < 260; sy += 6) {
            for (double sx = 80.5; sx < 330; sx += 6) {
                const int expected = insideSquare(view.unproject(model, sx, sy), kSide);
                if (expected < 0)
                    continue;
                SObject* found = s.d.f.tree.list->hitTestShapesAt({int32_t(sx * 20), int32_t(sy * 20)});
                EXPECT_EQ(found, expected ? shape : nullptr) << nameOf(t) << " at " << sx << "," << sy;
                hits += expected;
                flatOnly += !expected && flatSquareHolds(sx, sy);
                turnedOnly += expected && !flatSquareHolds(sx, sy);
            }
        }
        EXPECT_GT(hits, 50) << nameOf(t);
        EXPECT_GT(flatOnly + turnedOnly, 10) << nameOf(t);
    });
}

TEST(ProjectedNodeHits, StageAndLocalPointsMapThroughTheProjection)
{
    forEachTurn([](TurnScene& s, SObject* shape, const Turn& t, const glm::mat4& model) {
        const StageView view;
        for (const glm::dvec2 local : {glm::dvec2 {0, 0}, glm::dvec2 {100, 0}, glm::dvec2 {37, 81}, glm::dvec2 {100, 100}}) {
            const glm::vec2 stage = view.project(model, local.x, local.y);
            // Into the sprite and into its shape (the shape's own matrix is
            // the identity), and back out to the stage.
            for (SObject* node : {s.sprite, shape}) {
                const TwipsPoint in = node->globalToLocal(TwipsPoint(int32_t(std::lround(stage.x * 20)), int32_t(std::lround(stage.y * 20))));
                EXPECT_NEAR(in.p.x / 20.0, local.x, 0.15) << nameOf(t);
                EXPECT_NEAR(in.p.y / 20.0, local.y, 0.15) << nameOf(t);
                const TwipsPoint out = node->localToGlobal(TwipsPoint(int32_t(local.x * 20), int32_t(local.y * 20)));
                EXPECT_NEAR(out.p.x / 20.0, stage.x, 0.1) << nameOf(t);
                EXPECT_NEAR(out.p.y / 20.0, stage.y, 0.1) << nameOf(t);
                // The same through device sub-samples (the stage matrix applied).
                render::SPOINT device;
                render::MATRIX::transformPoint(s.d.f.tree.list->stageMatrix(), render::SPOINT {int32_t(std::lround(stage.x * 20)), int32_t(std::lround(stage.y * 20))}, device);
                const TwipsPoint inFromDevice = node->globalToLocal(TwipsPoint(device), true);
                EXPECT_NEAR(inFromDevice.p.x / 20.0, local.x, 0.3) << nameOf(t);
                EXPECT_NEAR(inFromDevice.p.y / 20.0, local.y, 0.3) << nameOf(t);
                render::SPOINT expectedDevice;
                render::MATRIX::transformPoint(s.d.f.tree.list->stageMatrix(), out.p, expectedDevice);
                const TwipsPoint outDevice = node->localToGlobal(TwipsPoint(int32_t(local.x * 20), int32_t(local.y * 20)), true);
                EXPECT_LE(std::abs(outDevice.p.x - expectedDevice.x), 1) << nameOf(t);
                EXPECT_LE(std::abs(outDevice.p.y - expectedDevice.y), 1) << nameOf(t);
            }
        }
    });
}

// Each grid point finds the inner sprite's square where glm puts it through
// both turns, else the outer sprite's halves where they are drawn, else
// nothing.
TEST(ProjectedNodeHits, AnInnerTurnedSpriteIsHitThroughBothMatrices)
{
    TurnScene s(nestedMovie());
    ASSERT_TRUE(s.shown);
    SObject* halves = s.sprite->firstChild();
    SObject* inner = halves->nextSibling();
    ASSERT_NE(inner, nullptr);
    placeChildren(inner);
    SObject* square = inner->firstChild();
    const StageView view;
    for (const auto& [outerTurn, innerTurn] : {std::pair {Turn {0, 35, 0}, Turn {50, 0, 0}}, std::pair {Turn {20, -40, 0}, Turn {-55, 0, 30}}}) {
        turn(s.sprite, outerTurn);
        turn(inner, innerTurn);
        s.renderAll();
        const glm::mat4 outer = turned(glm::mat4(1.0f), kHalvesX, kHalvesY, outerTurn.rx, outerTurn.ry, outerTurn.rz);
        const glm::mat4 model = turned(outer, kInnerX, kInnerY, innerTurn.rx, innerTurn.ry, innerTurn.rz);
        int innerHits = 0;
        for (double sy = 50.5; sy < 260; sy += 5) {
            for (double sx = 80.5; sx < 330; sx += 5) {
                const int inInner = insideSquare(view.unproject(model, sx, sy), kInnerSide);
                const int inOuter = insideSquare(view.unproject(outer, sx, sy), kSide);
                if (inInner < 0 || (!inInner && inOuter < 0))
                    continue;
                SObject* expected = inInner ? square : inOuter ? halves : nullptr;
                EXPECT_EQ(s.d.f.tree.list->hitTestShapesAt({int32_t(sx * 20), int32_t(sy * 20)}), expected)
                    << nameOf(outerTurn) << " " << nameOf(innerTurn) << " at " << sx << "," << sy;
                innerHits += inInner;
            }
        }
        EXPECT_GT(innerHits, 10);
        // The inner square's corner, from the stage and back.
        const glm::vec2 corner = view.project(model, kInnerSide, kInnerSide);
        const TwipsPoint in = square->globalToLocal(TwipsPoint(int32_t(std::lround(corner.x * 20)), int32_t(std::lround(corner.y * 20))));
        EXPECT_NEAR(in.p.x / 20.0, kInnerSide, 0.15);
        EXPECT_NEAR(in.p.y / 20.0, kInnerSide, 0.15);
    }
}

} // namespace
} // namespace coreplayer::test
