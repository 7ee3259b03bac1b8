// Bounds and matrices of node chains in other spaces, checked against a
// double-precision computation in Python, and the mapping of points
// between the stage and a node.

#include "player/core/player/DisplayTreeState.h"
#include "player/display/list/DisplayList.h"
#include "tests/player/display/RenderFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

// Reads "stage" then the node matrices (a b c d tx ty, the outermost
// first) and the shape's bounds; writes the concatenated matrix in script
// units, the stage bounds in sub-samples and in stage twips, and the
// rounding each may carry:
// half a unit of translation per concatenation, carried by the linear
// parts applied after it, and single-precision products.
const char* const kOracle = R"PY(
import math, sys

AA = 4.0

def concat(first, second):
    # first applied, then second
    a1, b1, c1, d1, x1, y1 = first
    a2, b2, c2, d2, x2, y2 = second
    return (a1 * a2 + b1 * c2, a1 * b2 + b1 * d2, c1 * a2 + d1 * c2, c1 * b2 + d1 * d2,
            x1 * a2 + y1 * c2 + x2, x1 * b2 + y1 * d2 + y2)

def norm(m):
    return max(abs(m[0]) + abs(m[2]), abs(m[1]) + abs(m[3]))

for line in sys.stdin:
    parts = line.split('|')
    mats = [tuple(float(v) for v in p.split()) for p in parts[:-1]]
    box = [float(v) for v in parts[-1].split()]
    # mats[0] is the stage, then the outermost node down to the shape.
    chain = list(reversed(mats))          # shape first, stage last
    m = chain[0]
    for nxt in chain[1:]:
        m = concat(m, nxt)
    # Rounding of the translation at each step, and single-precision error
    # of each translation, carried by the linear parts that follow; the
    # stage step and the node's own step round without a later scale.
    tol = 1.0
    reach = 0.0
    for k in range(1, len(chain) + 1):
        after = (1, 0, 0, 1, 0, 0)
        for nxt in chain[k:]:
            after = concat(after, nxt)
        if k < len(chain):
            tol += 0.5 * norm(after)
        reach += (abs(chain[k - 1][4]) + abs(chain[k - 1][5])) * norm(after)
    size = 1.0
    for x in chain:
        size *= max(1.0, norm(x))
    linTol = 1e-6 * size
    tol += 1e-6 * reach
    corner = max(abs(v) for v in box) * norm(m) * 1e-6
    k = 20.0 / AA
    xs, ys = [], []
    for (x, y) in ((box[0], box[2]), (box[1], box[2]), (box[0], box[3]), (box[1], box[3])):
        xs.append(m[0] * x + m[2] * y + m[4])
        ys.append(m[1] * x + m[3] * y + m[5])
    # The same box before the stage matrix (stage twips).
    n = chain[0]
    for nxt in chain[1:-1]:
        n = concat(n, nxt)
    us, vs = [], []
    for (x, y) in ((box[0], box[2]), (box[1], box[2]), (box[0], box[3]), (box[1], box[3])):
        us.append(n[0] * x + n[2] * y + n[4])
        vs.append(n[1] * x + n[3] * y + n[5])
    print(m[0] * k, m[1] * k, m[2] * k, m[3] * k, m[4] / AA, m[5] / AA, linTol * k, tol / AA,
          min(xs), max(xs), min(ys), max(ys), tol + corner + 1, min(us), max(us), min(vs), max(vs))
)PY";

// mkstemp replaces the X characters inside the buffer, so it needs a writable string. It also
// creates the file, which stays on disk empty after the descriptor is closed, and the caller
// removes it. The returned string is a copy made before the buffer goes away. The result is empty
// on failure.
std::string temporaryPath()
{
    std::string pathText = qx::test::temporaryPath("qx-mapping-XXXXXX");
    char* path = pathText.data();
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    close(fd);
    return path;
}

// Runs the oracle over 'input' and answers its output lines.
std::vector<std::string> runOracle(const std::vector<std::string>& input)
{
    // Three files carry the script, its input and its output, so the whole exchange needs just one
    // shell command with redirections.
    const std::string script = temporaryPath(), in = temporaryPath(), out = temporaryPath();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before Python opens it.
    std::ofstream(script) << kOracle;
    {
        // The inner block closes the input file before the command runs; otherwise the last lines
        // could still sit in the stream's buffer.
        std::ofstream s(in);
        for (const std::string& line : input)
            s << line << '\n';
    }
    const std::string command = "python3 " + script + " < " + in + " > " + out;
    std::vector<std::string> lines;
    // A failed command leaves the result empty, which the caller notices because the number of
    // lines no longer matches the number of chains.
    if (qx::test::shell(command.c_str()) == 0) {
        std::ifstream s(out);
        for (std::string line; std::getline(s, line);)
            lines.push_back(line);
    }
    // The files are removed whether or not the command succeeded.
    for (const std::string& path : { script, in, out })
        std::remove(path.c_str());
    return lines;
}

// Nine significant digits carry a single-precision value through text without loss, so the oracle
// starts from the same numbers as the player. The closing bar separates this matrix from the next
// part of the line. An identity matrix reads "1 0 0 1 0 0|".
std::string matrixText(const render::MATRIX& m)
{
    char text[200];
    std::snprintf(text, sizeof text, "%.9g %.9g %.9g %.9g %d %d|", render::MATRIX::getA(m), render::MATRIX::getB(m), render::MATRIX::getC(m),
        render::MATRIX::getD(m), m.tx, m.ty);
    return text;
}

// A float matrix of scale, rotation, skew and translation.
render::MATRIX randomMatrix(std::mt19937& rng, double minScale, double maxSkew)
{
    // Scales lie between the given minimum and 3, and translations within 20000 twips, or 1000
    // pixels, either way. A skew limit of 0 gives no skew.
    std::uniform_real_distribution<double> scale(minScale, 3.0), angle(-180, 180), skew(-maxSkew, maxSkew), move(-20000, 20000);
    std::bernoulli_distribution flip(0.2);
    // About one matrix in five is mirrored, along x alone, so the bounds code also meets negative
    // determinants.
    const double sx = scale(rng) * (flip(rng) ? -1 : 1), sy = scale(rng);
    const double r = angle(rng) * M_PI / 180, k = skew(rng) * M_PI / 180;
    render::MATRIX m;
    // Chooses the float form before the entries are written.
    render::MATRIX::setIdentity(m, true);
    // The x axis is turned by r and the y axis by r + k, so the determinant is sx * sy * cos(k).
    // With scales of at least 0.25 and a skew of up to 30 degrees it stays away from zero, and the
    // matrices remain invertible.
    render::MATRIX::set(m, sx * std::cos(r), sx * std::sin(r), -sy * std::sin(r + k), sy * std::cos(r + k), int32_t(move(rng)),
        int32_t(move(rng)));
    return m;
}

// A chain of sprites with random matrices below the root, ending in a shape.
SObject* randomChain(RenderFixture& t, std::mt19937& rng, int depth, double minScale, double maxSkew, const render::SRECT& bounds)
{
    SObject* parent = t.root();
    int32_t rootDepth = 1;
    // Takes the depth after the last child of the root. This relies on the children being linked
    // in rising depth, since the last one visited sets the result. With no children the depth is
    // 1.
    for (const SObject* c = t.root()->firstChild(); c; c = c->nextSibling())
        rootDepth = c->depth() + 1;
    for (int i = 0; i < depth; ++i) {
        const bool last = i == depth - 1;
        // The last link alone is a shape and gets the bounds; the sprites above it have no content
        // of their own.
        SCharacter* c = t.character(last ? kCharShape : kCharSprite);
        if (last)
            c->bounds = bounds;
        // Just the first node shares its parent with earlier chains and needs a free depth.
        // Further down each parent is new and empty, so 1 is free.
        PlaceRecord r = TreeFixture::record(c, i == 0 ? rootDepth : 1);
        r.matrix = randomMatrix(rng, minScale, maxSkew);
        // The new node becomes the parent of the next round, which is what turns the loop into a
        // chain.
        parent = DisplayList::placeObject(t.player, parent, r);
        if (!parent)
            return nullptr;
    }
    return parent;
}

// The input for 200 chains is gathered first and the oracle runs once over all of it, so Python
// starts a single time. The shapes stay placed in the same list until their results are compared,
// and the index ties shape i to output line i.
TEST(CoordinateMapping, ChainsAgreeWithADoublePrecisionComputation)
{
    RenderFixture t;
    // The fixed seed repeats the same sequence on each run, so a failing index can be looked up
    // again.
    std::mt19937 rng(43);
    std::vector<SObject*> shapes;
    std::vector<std::string> input;
    for (int i = 0; i < 200; ++i) {
        std::uniform_int_distribution<int32_t> at(-3000, 3000), size(1, 4000);
        const int32_t x = at(rng), y = at(rng);
        // Sizes start at 1, so no box is empty and the four transformed corners describe a real
        // area.
        const render::SRECT bounds { x, x + size(rng), y, y + size(rng) };
        // One to six levels, with shrinking down to a quarter and skew up to 30 degrees.
        SObject* shape = randomChain(t, rng, 1 + int(rng() % 6), 0.25, 30, bounds);
        ASSERT_TRUE(shape);
        // The oracle takes the first matrix of a line as the stage, so it has to come before the
        // nodes.
        std::string line = matrixText(t.list->stageMatrix());
        std::vector<const SObject*> chain;
        // The walk goes up from the shape, and inserting at the front turns the order round to
        // outermost first. The root itself is left out.
        for (const SObject* n = shape; n != t.root(); n = n->parent())
            chain.insert(chain.begin(), n);
        for (const SObject* n : chain)
            line += matrixText(n->matrix());
        char box[100];
        // The box ends the line without a bar, because the oracle reads the last part as the box
        // and everything before it as matrices.
        std::snprintf(box, sizeof box, "%d %d %d %d", bounds.xmin, bounds.xmax, bounds.ymin, bounds.ymax);
        input.push_back(line + box);
        shapes.push_back(shape);
    }
    const std::vector<std::string> expected = runOracle(input);
    ASSERT_EQ(expected.size(), shapes.size()) << "python3 runs the oracle";
    for (size_t i = 0; i < shapes.size(); ++i) {
        std::istringstream s(expected[i]);
        double a, b, c, d, tx, ty, linTol, moveTol, xmin, xmax, ymin, ymax, boxTol, uMin, uMax, vMin, vMax;
        // The order has to match the oracle's print statement value for value.
        s >> a >> b >> c >> d >> tx >> ty >> linTol >> moveTol >> xmin >> xmax >> ymin >> ymax >> boxTol >> uMin >> uMax >> vMin >>
            vMax;
        // The script's matrix is in pixels, while the chain ends in sub-samples. At 4 sub-samples
        // a pixel the oracle multiplies the linear entries by 20 / 4 = 5 and divides the
        // translation by 4: a stage entry of 0.2 becomes 1, and sub-sample 400 becomes pixel 100.
        const DoubleMatrix m = shapes[i]->concatenatedMatrix();
        EXPECT_NEAR(m.a, a, linTol) << i;
        EXPECT_NEAR(m.b, b, linTol) << i;
        EXPECT_NEAR(m.c, c, linTol) << i;
        EXPECT_NEAR(m.d, d, linTol) << i;
        EXPECT_NEAR(m.tx, tx, moveTol) << i;
        EXPECT_NEAR(m.ty, ty, moveTol) << i;
        // A turned or mirrored box is compared through the smallest and largest of its four
        // corners, so xmin stays the lower side whatever the matrix does.
        const render::SRECT r = shapes[i]->getStageBounds(SObject::ThroughParents {}, SObject::kWithStrokes, false).r;
        EXPECT_NEAR(r.xmin, xmin, boxTol) << i;
        EXPECT_NEAR(r.xmax, xmax, boxTol) << i;
        EXPECT_NEAR(r.ymin, ymin, boxTol) << i;
        EXPECT_NEAR(r.ymax, ymax, boxTol) << i;
        // Stage rectangles: the view's twips are five per sub-sample; stage
        // twips come from the chain for older content and from whole pixels
        // of the stage bounds from version 8.
        const double subsample = 20.0 / t.list->antialiasFactor();
        // One version on each side of 8. The tree is not touched in between, so any difference
        // comes from the version alone.
        for (int version : { 7, 10 }) {
            t.player->setApplicationContentVersion(version);
            const render::SRECT view = shapes[i]->localToGlobalRect(true);
            EXPECT_NEAR(view.xmin, xmin * subsample, boxTol * subsample) << i << " v" << version;
            EXPECT_NEAR(view.xmax, xmax * subsample, boxTol * subsample) << i << " v" << version;
            EXPECT_NEAR(view.ymin, ymin * subsample, boxTol * subsample) << i << " v" << version;
            EXPECT_NEAR(view.ymax, ymax * subsample, boxTol * subsample) << i << " v" << version;
            const render::SRECT stage = shapes[i]->localToGlobalRect(false);
            // Rounding to whole pixels can move an edge by up to one pixel more. With a box
            // tolerance of 2 and 4 sub-samples a pixel, version 7 allows 2 * 5 = 10 twips and
            // version 10 allows (2 + 4) * 5 = 30.
            const double tol = (boxTol + (version < 8 ? 0 : t.list->antialiasFactor())) * subsample;
            EXPECT_NEAR(stage.xmin, uMin, tol) << i << " v" << version;
            EXPECT_NEAR(stage.xmax, uMax, tol) << i << " v" << version;
            EXPECT_NEAR(stage.ymin, vMin, tol) << i << " v" << version;
            EXPECT_NEAR(stage.ymax, vMax, tol) << i << " v" << version;
            if (version >= 8) {
                EXPECT_EQ(stage.xmin % kTwipsPerPixel, 0) << i << ": whole pixels";
            }
        }
    }
}

TEST(CoordinateMapping, LocalToGlobalAndBackReturnsThePointWithinATwip)
{
    // Chains that do not shrink: a stage point in whole twips then holds
    // the local point within one twip.
    RenderFixture t;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> at(-5000, 5000);
    for (int i = 0; i < 300; ++i) {
        // A minimum scale of 1 and no skew mean the inverse does not enlarge the rounding made on
        // the stage. At a scale of 0.25 an error of half a twip there would come back as two
        // twips.
        SObject* shape = randomChain(t, rng, 1 + int(rng() % 5), 1.0, 0, { 0, 100, 0, 100 });
        ASSERT_TRUE(shape);
        // The points may lie far outside the shape's 100-twip box; the mapping is about
        // coordinates and does not depend on the bounds.
        const TwipsPoint local(at(rng), at(rng));
        const TwipsPoint back = shape->globalToLocal(shape->localToGlobal(local));
        EXPECT_LE(std::abs(back.p.x - local.p.x), 1) << i;
        EXPECT_LE(std::abs(back.p.y - local.p.y), 1) << i;
    }
}

TEST(CoordinateMapping, PointsMapToStageTwipsOrDeviceSubSamples)
{
    RenderFixture t;
    SObject* parent = t.sprite(nullptr, 1, "parent", 2000, 1000);
    // Starts from a copy of the sprite's matrix, changes its entries to a doubling with the same
    // translation, and hands it back through setMatrix.
    render::MATRIX doubled = parent->matrix();
    render::MATRIX::set(doubled, 2, 0, 0, 2, 2000, 1000);
    parent->setMatrix(doubled);
    // The child's offset of 100 is inside the doubled parent, so it counts 200 on the stage. Its
    // point (50, 25) goes to (50 + 100) * 2 + 2000 = 2300 and 25 * 2 + 1000 = 1050, and a fifth of
    // that is device (460, 210).
    SObject* child = t.shape(parent, 1, { 0, 400, 0, 400 }, "child", 100, 0);
    // The stage matrix is a fifth (4 sub-samples per 20 twips).
    const struct {
        SObject* node;
        render::SPOINT local, stage, device;
    } cases[] = {
        { parent, { 0, 0 }, { 2000, 1000 }, { 400, 200 } },
        { parent, { 50, -25 }, { 2100, 950 }, { 420, 190 } },
        { child, { 0, 0 }, { 2200, 1000 }, { 440, 200 } },
        { child, { 50, 25 }, { 2300, 1050 }, { 460, 210 } },
    };
    // The coordinates are chosen to divide evenly, so both directions can be compared exactly and
    // without a tolerance.
    for (const auto& c : cases) {
        const std::string at = c.node->name() + " " + std::to_string(c.local.x) + "," + std::to_string(c.local.y);
        EXPECT_EQ(c.node->localToGlobal(TwipsPoint(c.local)).p, c.stage) << at;
        EXPECT_EQ(c.node->localToGlobal(TwipsPoint(c.local), true).p, c.device) << at;
        EXPECT_EQ(c.node->globalToLocal(TwipsPoint(c.stage)).p, c.local) << at;
        EXPECT_EQ(c.node->globalToLocal(TwipsPoint(c.device), true).p, c.local) << at;
    }
    // Off the list: the whole parent chain for newer content, nothing for older.
    ASSERT_EQ(DisplayList::removeChildNode(t.player, parent, false), TreeEdit::kDone);
    // Both nodes are still used after the removal. The parent's doubling and offset remain in its
    // matrix, so (50, 25) can still map to (2300, 1050) when the chain is followed, or stay (50,
    // 25) when it is not.
    for (int version : { 8, 9 }) {
        t.player->setApplicationContentVersion(version);
        const render::SPOINT expected = version < SObject::kMapsOffListFromVersion ? render::SPOINT { 50, 25 } : render::SPOINT { 2300, 1050 };
        EXPECT_EQ(child->localToGlobal(TwipsPoint(50, 25)).p, expected) << version;
        EXPECT_EQ(child->localToGlobal(TwipsPoint(50, 25), true).p, expected) << version << ": no device matrix without a list";
        // The inverse has to make the same choice as the forward mapping, or the point would not
        // come back.
        EXPECT_EQ(child->globalToLocal(TwipsPoint(expected)).p, (render::SPOINT { 50, 25 })) << version;
    }
}

TEST(CoordinateMapping, StageRectanglesFollowTheContentVersion)
{
    RenderFixture t;
    // 100.05 to 120.05 pixels across: sub-samples 400.2 to 480.2.
    SObject* shape = t.shape(nullptr, 1, { 0, 400, 0, 400 }, "shape", 2001, 1000);
    // A sprite without children has a position but no area, so its rectangle is empty in each
    // version and unit.
    SObject* empty = t.sprite(nullptr, 2, "empty", 2001, 1000);
    const struct {
        int version;
        bool toTwips;
        render::SRECT expected;
    } cases[] = {
        { 7, false, { 2001, 2401, 1000, 1400 } },   // through the chain
        { 7, true, { 2001, 2401, 1000, 1400 } },    // view twips at scale 1
        { 10, false, { 2000, 2400, 1000, 1400 } },  // whole pixels of the stage bounds
        { 10, true, { 2000, 2400, 1000, 1400 } },   // whole sub-samples, five twips each
    };
    // From version 8 the odd twip is lost: 2001 twips is 400.2 sub-samples, which becomes 400, or
    // pixel 100, or 2000 twips. In y, 1000 twips is exactly 200 sub-samples and does not change.
    for (const auto& c : cases) {
        t.player->setApplicationContentVersion(c.version);
        EXPECT_EQ(shape->localToGlobalRect(c.toTwips), c.expected) << c.version << " " << c.toTwips;
        EXPECT_TRUE(empty->localToGlobalRect(c.toTwips).isEmpty()) << c.version << " " << c.toTwips;
    }
    // The version is still 10 from the last case, yet 2001 comes back unrounded, so the rounding
    // belongs to nodes on the list.
    ASSERT_EQ(DisplayList::removeChildNode(t.player, shape, false), TreeEdit::kDone);
    EXPECT_EQ(shape->localToGlobalRect(false), (render::SRECT { 2001, 2401, 1000, 1400 })) << "off the list: twips as they are";
}

TEST(CoordinateMapping, StageBoundsOfADetachedNodeUseOnlyItsOwnChain)
{
    RenderFixture t;
    SObject* parent = t.sprite(nullptr, 1, "parent", 2000, 0);
    SObject* child = t.shape(parent, 1, { 0, 400, 0, 400 }, "child", 100, 0);
    // Through the parents the child starts at 100 + 2000 = 2100 twips and then passes the stage
    // matrix, which puts it at sub-sample 420.
    EXPECT_EQ(child->getStageBounds(SObject::ThroughParents {}, SObject::kWithStrokes, false).r, deviceOf({ 2100, 2500, 0, 400 }));
    // In its parent's space a node applies just its own matrix: 100..500 for the child. The sprite
    // has no content of its own and shows its child moved by its 2000.
    EXPECT_EQ(child->getStageBounds(SObject::InParentSpace {}, SObject::kWithStrokes).r, (render::SRECT { 100, 500, 0, 400 }));
    EXPECT_EQ(parent->getStageBounds(SObject::InParentSpace {}, SObject::kWithStrokes).r, (render::SRECT { 2100, 2500, 0, 400 }));
    ASSERT_EQ(DisplayList::removeChildNode(t.player, parent, false), TreeEdit::kDone);
    // The numbers are now plain twips. The removed parent's 2000 still counts, since the child
    // remains attached to it.
    EXPECT_EQ(child->getStageBounds(SObject::ThroughParents {}, SObject::kWithStrokes, false).r, (render::SRECT { 2100, 2500, 0, 400 }))
        << "no stage matrix without the list";
}

TEST(CoordinateMapping, PixelBoundsAreTheSubtreeOnTheStageInPixels)
{
    RenderFixture t;
    // In y, 990 twips is 198 sub-samples, and 198 / 4 cuts 49.5 down to 49.
    SObject* empty = t.sprite(nullptr, 1, "empty", 2010, 990);
    // 2010 twips: 402 sub-samples, pixel 100 (402 / 4); a zero rectangle there.
    EXPECT_EQ(empty->pixelBounds().r, (render::SRECT { 100, 100, 49, 49 }));
    SObject* holder = t.sprite(nullptr, 2, "holder", 200, 0);
    t.shape(holder, 1, { 0, 400, 0, 200 }, "a");
    // Inside the holder this shape covers 600..1000 by 100..300. Joined with the first shape and
    // moved by the holder's 200, that gives the range worked out below; the height is (4 + 60 - 1)
    // / 4 = 15.
    t.shape(holder, 2, { 0, 400, 0, 200 }, "b", 600, 100);
    // Twips 200..1200 by 0..300: sub-samples 40..240 by 0..60; pixels 10, width (4 + 200 - 1) / 4.
    EXPECT_EQ(holder->pixelBounds().r, (render::SRECT { 10, 60, 0, 15 }));
}

TEST(CoordinateMapping, ConcatenatedColourTransformsRunFromTheNodeToTheRoot)
{
    RenderFixture t;
    SObject* outer = t.sprite(nullptr, 1, "outer");
    SObject* inner = t.shape(outer, 1, { 0, 10, 0, 10 }, "inner");
    render::ColorTransform half;
    // The kind names both operations, and the terms are filled in to match. A multiplier of 128
    // out of 256 halves the red value.
    half.kind = render::ColorTransform::kMultiply | render::ColorTransform::kAdd;
    half.terms.rMul = 128;
    half.terms.rAdd = 20;
    outer->setColorTransform(half);
    render::ColorTransform add;
    add.kind = render::ColorTransform::kAdd;
    add.terms.rAdd = 100;
    inner->setColorTransform(add);
    // Inner first: (c + 100) * 128 / 256 + 20.
    const render::ColorTransform ct = inner->concatenatedColorTransform();
    EXPECT_EQ(ct.terms.rMul, 128);
    // The inner 100 is halved to 50 and then gains 20, giving 70. The opposite order would add 20
    // and 100 to 120, so the value shows which transform ran first.
    EXPECT_EQ(ct.terms.rAdd, 70);
    // Black has a red value of 0, so the additions alone show: 0 + 100 = 100, then 100 / 2 + 20 =
    // 70. The combined transform has to give the same colour as the two steps.
    EXPECT_EQ(render::ColorTransform::applyToColor(ct, 0xff000000), render::ColorTransform::applyToColor(half, render::ColorTransform::applyToColor(add, 0xff000000)));
}

// The device matrix is the stage matrix with the sub-samples taken out, in
// the player's matrix form; the stage scale reads its a and d in device
// pixels per content pixel, and a draw into a bitmap counts a scale off 1
// as exactly 1.
TEST(CoordinateMapping, TheDeviceMatrixAndStageScaleTakeTheSubSamplesOut)
{
    RenderFixture t;
    // Writes the stage matrix in the wanted form and sets the tree's float switch with it, so the
    // two agree before the device matrix is asked for.
    auto stage = [&](bool floatForm, double a, double b, double c, double d, int32_t tx, int32_t ty) {
        render::MATRIX::setIdentity(t.list->stageMatrix(), floatForm);
        render::MATRIX::set(t.list->stageMatrix(), a, b, c, d, tx, ty);
        t.player->displayTree().floatMatrices = floatForm;
    };
    // A factor of 1 has to reproduce the entries exactly. Division leaves a small rounding error:
    // 1e-7 in float form and two parts in 65536 in fixed form.
    const struct {
        const char* what;
        bool floatForm;
        int32_t aa;
        double scale;   // of every entry, tx and ty included
        double precision;
    } cases[] = {
        {"no sub-samples, float", true, 1, 1, 0},
        {"no sub-samples, fixed", false, 1, 1, 0},
        {"4 sub-samples, float", true, 4, 0.25, 1e-7},
        {"4 sub-samples, fixed", false, 4, 0.25, 2.0 / 65536},
        {"16 sub-samples, float", true, 16, 1.0 / 16, 1e-7},
    };
    for (const auto& c : cases) {
        t.list->setAntialiasFactor(c.aa);
        stage(c.floatForm, 0.2, 0.04, -0.08, 0.4, 4000, -2000);
        const render::MATRIX device = t.list->deviceMatrix();
        EXPECT_EQ(device.isFloat(), c.floatForm) << c.what;
        // Compares with the entry read back from the stage matrix rather than with 0.2, because
        // storing the value may already have rounded it.
        EXPECT_NEAR(render::MATRIX::getA(device), render::MATRIX::getA(t.list->stageMatrix()) * c.scale, c.precision) << c.what;
        EXPECT_NEAR(render::MATRIX::getB(device), render::MATRIX::getB(t.list->stageMatrix()) * c.scale, c.precision) << c.what;
        EXPECT_NEAR(render::MATRIX::getC(device), render::MATRIX::getC(t.list->stageMatrix()) * c.scale, c.precision) << c.what;
        EXPECT_NEAR(render::MATRIX::getD(device), render::MATRIX::getD(t.list->stageMatrix()) * c.scale, c.precision) << c.what;
        // The translations divide evenly: 4000 gives 1000 at 4 sub-samples and 250 at 16, so this
        // does not depend on a rounding direction.
        EXPECT_EQ(device.tx, int32_t(4000 * c.scale)) << c.what;
        EXPECT_EQ(device.ty, int32_t(-2000 * c.scale)) << c.what;
        if (c.aa == 1) {
            // With nothing to take out, the result matches the stage matrix byte for byte, form
            // included.
            EXPECT_EQ(std::memcmp(&device, &t.list->stageMatrix(), sizeof device), 0) << c.what << ": a copy";
        }
    }

    t.list->setAntialiasFactor(4);
    // The scale is the device entry times 20 twips: 0.125 * 20 = 2.5. Into a bitmap, 1.0002 on one
    // side turns both sides into 1, while a difference of 0.00005 is left as read. The quarter
    // turn gives 0, because b and c are not looked at.
    const struct {
        const char* what;
        double a, b, c, d;   // of the device matrix
        bool drawingToBitmap;
        double x, y;
    } scales[] = {
        {"an eighth of a twip", 0.125, 0, 0, 0.125, false, 2.5, 2.5},
        {"the same into a bitmap", 0.125, 0, 0, 0.125, true, 1, 1},
        {"just off 1 into a bitmap", 1.00005 / 20, 0, 0, 0.99995 / 20, true, 1.00005, 0.99995},
        {"one side off 1 into a bitmap", 1.0 / 20, 0, 0, 1.0002 / 20, true, 1, 1},
        {"a quarter turn: a and d only", 0, 0.05, -0.05, 0, false, 0, 0},
        {"uneven", 0.1, 0, 0, 0.05, false, 2, 1},
    };
    for (const auto& c : scales) {
        // Multiplying by the 4 sub-samples makes the device matrix come out as the values in the
        // table.
        stage(true, c.a * 4, c.b * 4, c.c * 4, c.d * 4, 0, 0);
        // A depth above zero stands for a draw into a bitmap in progress.
        t.player->displayTree().drawingDepth = c.drawingToBitmap ? 1 : 0;
        const DisplayList::StageScale scale = t.list->stageScale();
        EXPECT_NEAR(scale.x, c.x, 1e-6) << c.what;
        EXPECT_NEAR(scale.y, c.y, 1e-6) << c.what;
    }
    // Puts the depth back to zero before the fixture is torn down.
    t.player->displayTree().drawingDepth = 0;
}

} // namespace
