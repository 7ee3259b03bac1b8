// The display object classes as script code sees them: construction and its
// refusals, names, the geometry properties in 2D and 3D, bounds and hit
// tests, the child list with its errors and the tree events in order, and
// the sprite's state.

#include "tests/player/display/script/objects/DisplayWorld.h"
#include "tests/player/display/script/objects/SpriteChain.h"
#include "tests/player/display/script/objects/WorldScreen.h"

#include "player/display/character/SCharacter.h"
#include "player/display/surface/RenderSurface.h"
#include "player/display/surface/Surface3D.h"
#include "render/raster/matrix3d/Matrix3DMath.h"

#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace coreplayer::test {
namespace {

using namespace qorex;

// A Shape whose character has the bounds (in pixels) of a drawn rectangle.
Atom boxShape(DisplayWorld& w, int32_t width, int32_t height)
{
    Atom shape = w.make("Shape");
    SCharacter* character = w.node(shape)->character();
    // Written straight into the character, with no drawing call. The order is x min, x max, y min,
    // y max in twips, 20 to the pixel: a 100 by 40 box becomes {0, 2000, 0, 800}.
    character->bounds = render::SRECT {0, width * 20, 0, height * 20};
    character->edgeBounds = character->bounds;
    return shape;
}

TEST(DisplayObjectClasses, AbstractClassesRefuseAndConcreteOnesGetANode)
{
    DisplayWorld::run([](DisplayWorld& w) {
        for (const char* name : {"DisplayObject", "InteractiveObject", "DisplayObjectContainer"})
            EXPECT_EQ(w.raised([&] { w.make(name); }), "ArgumentError #2012") << name;
        Atom sprite = w.make("Sprite");
        Atom shape = w.make("Shape");
        // The node must exist as soon as the constructor returns, with a character of the kind
        // that belongs to the class.
        EXPECT_EQ(w.node(sprite)->characterType(), kCharSprite);
        EXPECT_EQ(w.node(shape)->characterType(), kCharShape);
        EXPECT_EQ(w.text(w.get(sprite, "numChildren")), "0");
        EXPECT_EQ(w.text(sprite), "[object Sprite]");
        // Script-made names are the player's numbering, and settable.
        EXPECT_EQ(w.text(w.get(shape, "name")).rfind("instance", 0), 0u);
        w.set(shape, "name", w.str("square"));
        EXPECT_EQ(w.text(w.get(shape, "name")), "square");
        EXPECT_EQ(w.raised([&] { w.set(shape, "name", kNullObjectAtom); }), "ArgumentError #2007");
        EXPECT_EQ(w.raised([&] { w.set(shape, "metaData", kNullObjectAtom); }), "TypeError #2004");
        EXPECT_EQ(w.raised([&] { w.set(shape, "metaData", w.num(3)); }), "TypeError #2004");
        Atom data = w.make("Object");
        w.set(shape, "metaData", data);
        // Atoms are compared, so the getter has to return the very object that was set, not an
        // equal one.
        EXPECT_EQ(w.get(shape, "metaData"), data);
    });
}

// A node a timeline placed is handed over through the VM core's pending
// slot: the object is bound to it, renaming it is refused, and a node of
// another kind aborts the content.
TEST(DisplayObjectClasses, TimelinePlacedNodesAreTakenOverAndKeepTheirNames)
{
    DisplayWorld::run([](DisplayWorld& w) {
        SObject* placed = SObject::create(w.player->gc(), w.player);
        auto* character = new SCharacter(nullptr, 3, kCharShape, 2);
        placed->setCharacter(character, true);
        placed->setName("placed");
        // The slot holds one node for the next display object made, so the node needs its
        // character and name by now, and nothing else may be constructed between this line and the
        // Shape.
        w.core.setPendingNode(placed);
        Atom shape = w.make("Shape");
        EXPECT_EQ(w.node(shape), placed);
        // Taking the node over empties the slot; otherwise the next object made would be bound to
        // the same node.
        EXPECT_EQ(w.core.pendingNode(), nullptr);
        EXPECT_EQ(w.text(w.get(shape, "name")), "placed");
        // Unlike the script-made shape of the test above, which accepts a new name, this one
        // refuses it, and the refused write leaves the old name in place.
        EXPECT_EQ(w.raised([&] { w.set(shape, "name", w.str("other")); }), "IllegalOperationError #2078");
        EXPECT_EQ(w.text(w.get(shape, "name")), "placed");

        SObject* sprite = SObject::create(w.player->gc(), w.player);
        // A sprite's character waits in the slot while script code makes a Shape, so the kinds
        // cannot match.
        sprite->setCharacter(new SCharacter(nullptr, 4, kCharSprite, 39), true);
        w.core.setPendingNode(sprite);
        // Checked before the construction as well, so that the abort can be put down to this one
        // mismatch.
        EXPECT_FALSE(w.player->contentAborted());
        EXPECT_EQ(w.raised([&] { w.make("Shape"); }), "InvalidQVXError #2136");
        EXPECT_TRUE(w.player->contentAborted());
        // The refused node does not keep its kind: its character type now reads as that of the
        // class being made.
        EXPECT_EQ(sprite->characterType(), kCharShape);
    });
}

TEST(DisplayObjectGeometry, PropertiesReadBackThroughTwipsPercentsAndThe3DMatrix)
{
    DisplayWorld::run([](DisplayWorld& w) {
        struct Case {
            const char* property;
            double value;
            const char* reads;
        };
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Positions are cut to whole twips towards zero: 10.07 * 20 = 201.4 becomes 201 and reads
        // 10.05, and -3.333 * 20 = -66.66 becomes -66 and reads -3.3, where rounding would give
        // -3.35. Rotations are brought into the half turn on either side of zero: 190 - 360 =
        // -170, and -540 + 360 = -180.
        const Case cases[] = {
            {"x", 10.07, "10.05"},
            {"x", nan, "0"},
            {"y", -3.333, "-3.3"},
            {"alpha", 0.5, "0.5"},
            {"alpha", 2, "2"},
            {"rotation", 190, "-170"},
            {"rotation", -540, "-180"},
            {"scaleX", 2.5, "2.5"},
            {"width", -5, "100"},
            {"width", 50, "50"},
            {"height", 200, "200"},
            {"z", 0, "0"},
        };
        // A fresh 100 by 40 box for each case, so that no scale or rotation carries over into the
        // next reading.
        for (const Case& c : cases) {
            Atom box = boxShape(w, 100, 40);
            w.set(box, c.property, w.num(c.value));
            EXPECT_EQ(w.text(w.get(box, c.property)), c.reads) << c.property << " = " << c.value;
        }
        // The stored forms: 201 twips, 8.8 alpha multipliers, the scale a width gives.
        Atom box = boxShape(w, 100, 40);
        w.set(box, "x", w.num(10.07));
        EXPECT_EQ(w.node(box)->matrix().tx, 201);
        w.set(box, "alpha", w.num(0.5));
        // The multiplier counts 256 as one: 0.5 * 256 = 128. An alpha of 2 gives 512 below, so
        // values above one are kept rather than clamped.
        EXPECT_EQ(w.node(box)->aux().colorTransform.terms.aMul, 128);
        w.set(box, "alpha", w.num(2));
        EXPECT_EQ(w.node(box)->aux().colorTransform.terms.aMul, 512);
        w.set(box, "width", w.num(50));
        // Width is not stored by itself; setting it changes the scale: 50 over the box's own 100
        // is 0.5.
        EXPECT_EQ(w.text(w.get(box, "scaleX")), "0.5");
        w.set(box, "width", w.num(-5));
        EXPECT_EQ(w.text(w.get(box, "scaleX")), "0.5") << "a negative width changes nothing";
        EXPECT_EQ(w.text(w.get(box, "scaleZ")), "1");
        // Neither the 2D writes above nor the reading of scaleZ may turn the node into a 3D one.
        EXPECT_FALSE(w.node(box)->is3D());
    });
}

// A script that sets a property to the value the node already holds, as
// frame code often does each frame, leaves the screen clean; a real change
// still repaints where the node was.
TEST(DisplayObjectGeometry, SettingTheValueANodeHoldsRepaintsNothing)
{
    DisplayWorld::run([](DisplayWorld& w) {
        struct Case {
            const char* property;
            Atom value;
        };
        WorldScreen screen(w, 200, 160);
        Atom box = boxShape(w, 100, 40);
        w.call(w.stage, "addChild", {box});
        w.set(box, "x", w.num(30));
        w.set(box, "y", w.num(20));
        w.set(box, "alpha", w.num(0.5));
        w.set(box, "rotation", w.num(30));
        w.set(box, "scaleX", w.num(1.5));
        // These values must match what the box holds at this point. Five repeat the writes above;
        // visible and scaleY have not been written and stand at their defaults.
        const Case cases[] = {
            {"visible", kTrueAtom}, {"x", w.num(30)}, {"y", w.num(20)}, {"alpha", w.num(0.5)},
            {"rotation", w.num(30)}, {"scaleX", w.num(1.5)}, {"scaleY", w.num(1)},
        };
        RenderSurface& surface = w.list.surface();
        // Rendering first clears the damage left by earlier steps, so the count read after
        // calcRender belongs to this change alone. Without it, the writes that set the box up
        // would be counted in the first case.
        auto dirtyAfter = [&](const std::function<void()>& change) {
            screen.render();
            change();
            w.list.calcRender();
            return surface.dirty().count;
        };
        for (const Case& c : cases)
            EXPECT_EQ(dirtyAfter([&] { w.set(box, c.property, c.value); }), 0) << c.property;
        // From here each step starts in the state the previous one left: hidden, hidden again,
        // altered while hidden, shown, then moved. Reordering them changes the expected counts.
        EXPECT_EQ(dirtyAfter([&] { w.set(box, "visible", kFalseAtom); }), 1) << "hiding repaints where it was";
        EXPECT_EQ(dirtyAfter([&] { w.set(box, "visible", kFalseAtom); }), 0) << "hidden again";
        EXPECT_EQ(dirtyAfter([&] { w.set(box, "alpha", w.num(0.25)); }), 0) << "a hidden node draws nothing";
        EXPECT_EQ(dirtyAfter([&] { w.set(box, "visible", kTrueAtom); }), 1) << "shown again";
        EXPECT_EQ(w.text(w.get(box, "visible")), "true");
        EXPECT_EQ(dirtyAfter([&] { w.set(box, "x", w.num(31)); }), 1) << "moved a pixel: where it was and is, in one rectangle";
    });
}

TEST(DisplayObjectGeometry, ThreeDPropertiesMakeTheObject3DAndKeepItInvertible)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom box = boxShape(w, 100, 40);
        w.set(box, "x", w.num(7));
        // A turn about y does not fit a 2D matrix, so this write makes the node 3D. The x set
        // before it is there to show that the position is carried over.
        w.set(box, "rotationY", w.num(30));
        ASSERT_TRUE(w.node(box)->is3D());
        EXPECT_NEAR(w.number(box, "rotationY"), 30, 1e-4);
        EXPECT_EQ(w.text(w.get(box, "scaleZ")), "1");
        EXPECT_EQ(w.text(w.get(box, "x")), "7") << "the 2D translation moved into the 4x4 matrix";
        w.set(box, "x", w.num(10.1));
        // 10.1 is exactly 202 twips and would read back as 10.1 in 2D. The longer number is the
        // nearest 32-bit float, so a 3D node does not cut its position to twips.
        EXPECT_EQ(w.text(w.get(box, "x")), "10.100000381469727") << "single precision";
        w.set(box, "rotation", w.num(45));
        // On a 3D node rotation acts as the turn about z, and the turn about y made earlier has to
        // survive it.
        EXPECT_NEAR(w.number(box, "rotationZ"), 45, 1e-4);
        EXPECT_NEAR(w.number(box, "rotationY"), 30, 1e-4);

        // A true zero would flatten the matrix and leave it without an inverse, which the next
        // lines rule out.
        w.set(box, "scaleZ", w.num(0));
        // A copy, so that inverting it below leaves the node's own matrix as it is.
        render::Matrix44 m = w.node(box)->aux().cacheSurface->surface3D()->matrix;
        EXPECT_NE(render::Matrix3DMath::determinant(m), 0.0f);
        EXPECT_EQ(render::Matrix3DMath::invert(m), 1) << "a zero scale is held at the smallest scale";
        EXPECT_GT(w.number(box, "scaleZ"), 0);
        // The scale reads back as a tiny positive number, not as the zero written. Normal 32-bit
        // floats reach down to about 1.2e-38, so this bound leaves some room above the smallest
        // scale.
        EXPECT_LT(w.number(box, "scaleZ"), 1e-35);
        EXPECT_NEAR(w.number(box, "scaleX"), 1, 1e-6);
    });
}

// The rotations written are read back as written while they describe the
// matrix; once the matrix itself is written they are its decomposition.
TEST(DisplayObjectGeometry, ThreeDRotationsReadAsWrittenUntilTheMatrixIsWritten)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom box = boxShape(w, 100, 40);
        w.set(box, "rotationY", w.num(200));
        w.set(box, "scaleX", w.num(2.2));
        // Compared as text, so the reading must be exact. A value worked out from the matrix would
        // come out as about -20 with half turns on the other axes, as it does further down.
        EXPECT_EQ(w.text(w.get(box, "rotationY")), "200");
        EXPECT_EQ(w.text(w.get(box, "scaleX")), "2.2");
        Atom transform = w.get(box, "transform");
        // The clone holds the same numbers, so the matrix does not change in value. What changes
        // the readings is the write itself, which drops the remembered angles.
        w.set(transform, "matrix3D", w.call(w.get(transform, "matrix3D"), "clone", {}));
        // Turning 200 degrees about y is turning 180 about x and z and -20 about y.
        EXPECT_NEAR(std::fabs(w.number(box, "rotationX")), 180, 1e-3);
        EXPECT_NEAR(w.number(box, "rotationY"), -20, 1e-3);
        // 180 and -180 are the same turn and rounding may give either sign, hence the absolute
        // value here and for rotationX.
        EXPECT_NEAR(std::fabs(w.number(box, "rotationZ")), 180, 1e-3);
        EXPECT_NEAR(w.number(box, "scaleX"), 2.2, 1e-5);
    });
}

// A rotated, scaled and moved chain of three sprites against the same
// chain in doubles. Each level holds its translation in whole twips, so the
// stage point is within a twip per level (and the final truncation); the
// way back returns the point within a twip.
TEST(DisplayObjectGeometry, ChainsMapPointsBothWaysWithinATwip)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // Stage x is a * x + c * y + tx and stage y is b * x + d * y + ty; the identity stands for
        // the stage itself.
        double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;   // the chain so far, stage from local
        Atom parent = w.stage;
        // Runs from the outermost level inwards: each new sprite goes into the one before it, so
        // the product grows on its right-hand side.
        for (const ChainLevel& l : kChainLevels) {
            Atom sprite = addChainLevel(w, parent, l);
            const double r = l.rotation * M_PI / 180;
            const double la = std::cos(r) * l.scaleX, lb = std::sin(r) * l.scaleX;
            const double lc = -std::sin(r) * l.scaleY, ld = std::cos(r) * l.scaleY;
            // Held in new variables because every entry of the product still needs the old a, b, c
            // and d.
            const double na = a * la + c * lb, nb = b * la + d * lb, nc = a * lc + c * ld, nd = b * lc + d * ld;
            // The level's offset is measured in its parent's space, so it goes through the matrix
            // of the levels outside it. This has to happen before a to d are replaced below.
            tx += a * l.x + c * l.y;
            ty += b * l.x + d * l.y;
            a = na, b = nb, c = nc, d = nd;
            parent = sprite;
        }
        // One twip for each of the three levels and one for the final truncation: 4 * 0.05 = 0.2
        // pixels.
        const double twip = 0.05, chainTolerance = twip * (std::size(kChainLevels) + 1);
        const std::pair<double, double> points[] = {{0, 0}, {10, -20}, {-33.35, 12.6}, {250, 400.05}};
        for (auto [px, py] : points) {
            Atom local = w.make("zolvo.geom.Point", {w.num(px), w.num(py)});
            // After the loop, parent is the innermost sprite, so the point passes through the
            // whole chain.
            Atom global = w.call(parent, "localToGlobal", {local});
            EXPECT_NEAR(w.number(global, "x"), a * px + c * py + tx, chainTolerance) << px << "," << py;
            EXPECT_NEAR(w.number(global, "y"), b * px + d * py + ty, chainTolerance) << px << "," << py;
            // Starts from the point the player returned, not from the exact one in doubles. Both
            // directions then use the same stored matrices and the level errors cancel, which is
            // why one twip is enough here.
            Atom back = w.call(parent, "globalToLocal", {global});
            EXPECT_NEAR(w.number(back, "x"), px, twip) << px << "," << py;
            EXPECT_NEAR(w.number(back, "y"), py, twip) << px << "," << py;
        }
    });
}

TEST(DisplayObjectBounds, EmptySpritesAndTouchingEdges)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom sprite = w.make("Sprite");
        // A sprite with no content answers a zero rectangle at the origin rather than raising an
        // error.
        EXPECT_EQ(w.text(w.call(sprite, "getBounds", {sprite})), "(x=0, y=0, w=0, h=0)");
        Atom a = boxShape(w, 100, 100);
        Atom b = boxShape(w, 50, 50);
        w.call(w.stage, "addChild", {a});
        w.call(w.stage, "addChild", {b});
        w.call(w.stage, "addChild", {sprite});
        // Puts the left edge of b exactly on the right edge of a, at 100 pixels.
        w.set(b, "x", w.num(100));
        EXPECT_EQ(w.text(w.call(a, "hitTestObject", {b})), "true") << "touching edges hit";
        // One twip further is the smallest gap that positions can express, and it already ends the
        // hit.
        w.set(b, "x", w.num(100.05));
        EXPECT_EQ(w.text(w.call(a, "hitTestObject", {b})), "false");
        // The empty sprite sits at (0, 0), on the corner of a, so the missing hit comes from its
        // empty bounds and not from its position.
        EXPECT_EQ(w.text(w.call(sprite, "hitTestObject", {a})), "false") << "empty bounds never hit";
        EXPECT_EQ(w.raised([&] { w.call(a, "hitTestObject", {kNullObjectAtom}); }), "ArgumentError #2007");
        // The far corner belongs to the box, just as touching edges count above; one twip to the
        // right is outside.
        EXPECT_EQ(w.text(w.call(a, "hitTestPoint", {w.num(100), w.num(100)})), "true");
        EXPECT_EQ(w.text(w.call(a, "hitTestPoint", {w.num(100.05), w.num(0)})), "false");
        EXPECT_EQ(w.text(w.call(a, "hitTestPoint", {w.num(50), w.num(50), kTrueAtom})), "false") << "no Stage object";
        // Bounds in another object's space.
        w.set(a, "x", w.num(10));
        // On the stage the box now runs from 10 to 10 + 2 * 100 = 210, hence x=10 and w=200. Asked
        // in its own space it is still 100 wide at 0, since its own position and scale do not
        // count there.
        w.set(a, "scaleX", w.num(2));
        EXPECT_EQ(w.text(w.call(a, "getBounds", {w.stage})), "(x=10, y=0, w=200, h=100)");
        EXPECT_EQ(w.text(w.call(a, "getRect", {a})), "(x=0, y=0, w=100, h=100)");
    });
}

// hitTestObject takes the bounds of each child through the whole chain, not
// the mapped corners of the subtree's own box: a sprite turned 45 degrees
// with boxes at opposite corners covers a narrow band only.
TEST(DisplayObjectBounds, HitTestObjectUsesTheSubtreeOnTheStage)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom turned = w.make("Sprite");
        w.call(w.stage, "addChild", {turned});
        // In the sprite's own space the boxes cover 0 to 10 and, once moved, 90 to 100 on both
        // axes, so their common box is a square of 100 that is mostly empty.
        Atom near = boxShape(w, 10, 10), far = boxShape(w, 10, 10);
        w.call(turned, "addChild", {near});
        w.call(turned, "addChild", {far});
        w.set(far, "x", w.num(90));
        w.set(far, "y", w.num(90));
        w.set(turned, "x", w.num(200));
        w.set(turned, "y", w.num(50));
        // Maps (x, y) to (200 + 0.707 * (x - y), 50 + 0.707 * (x + y)). Points near the diagonal
        // stay close to x 200: the corner (10, 0) lands at x 207.1 and (0, 10) at 192.9.
        w.set(turned, "rotation", w.num(45));
        Atom probe = boxShape(w, 5, 5);
        w.call(w.stage, "addChild", {probe});
        // The band: x 192.9 to 207.1, y 50 to 191.4; the turned box reaches x 129.3 to 270.7.
        const struct {
            double x, y;
            const char* hit;
        } cases[] = {{240, 100, "false"}, {150, 120, "false"}, {205, 185, "true"}, {186, 52, "false"}, {189, 52, "true"}};
        // The first two positions miss the band but lie within the turned box, so they tell the
        // two methods apart. The probe is 5 wide: from 186 it ends at 191, short of 192.9, while
        // from 189 it ends at 194 and overlaps.
        for (const auto& c : cases) {
            w.set(probe, "x", w.num(c.x));
            w.set(probe, "y", w.num(c.y));
            EXPECT_EQ(w.text(w.call(probe, "hitTestObject", {turned})), c.hit) << c.x << "," << c.y;
            // The answer must not depend on which of the two objects is asked.
            EXPECT_EQ(w.text(w.call(turned, "hitTestObject", {probe})), c.hit) << c.x << "," << c.y;
        }
    });
}

// A point mapped into an object whose matrix has no inverse stays as given.
TEST(DisplayObjectGeometry, GlobalToLocalThroughAFlatMatrixKeepsThePoint)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom outer = w.make("Sprite");
        Atom inner = w.make("Sprite");
        w.call(w.stage, "addChild", {outer});
        w.call(outer, "addChild", {inner});
        w.set(outer, "x", w.num(10));
        w.set(outer, "y", w.num(20));
        w.set(inner, "x", w.num(5));
        const struct {
            const char* property;
            double value;
        } cases[] = {{"scaleX", 0}, {"scaleY", 0}};
        for (const auto& c : cases) {
            // A zero scale on outer takes the inverse away from both nodes: inner's own matrix is
            // sound, but its chain passes through outer.
            w.set(outer, c.property, w.num(c.value));
            for (Atom node : {outer, inner}) {
                Atom local = w.call(node, "globalToLocal", {w.make("zolvo.geom.Point", {w.num(30.5), w.num(-40)})});
                EXPECT_EQ(w.text(local), "(x=30.5, y=-40)") << c.property;
            }
            // Undone before the next case, so that one axis at a time is flat. The inner point
            // then is 30.5 - 10 - 5 = 15.5 and -40 - 20 = -60, which shows that the zero scale did
            // not disturb the positions.
            w.set(outer, c.property, w.num(1));
            Atom local = w.call(inner, "globalToLocal", {w.make("zolvo.geom.Point", {w.num(30.5), w.num(-40)})});
            EXPECT_EQ(w.text(local), "(x=15.5, y=-60)") << c.property << " restored";
        }
    });
}

TEST(DisplayObjectContainer, ChildListErrorsAndRanges)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom c = w.make("Sprite");
        Atom kids[3];
        for (Atom& k : kids)
            k = w.call(c, "addChild", {w.make("Shape")});
        // Stays without a parent through all the cases, so c must refuse to remove it or give its
        // index.
        Atom loose = w.make("Shape");
        struct Case {
            const char* what;
            std::function<void()> run;
            const char* raises;
        };
        // The container holds three children, at 0 to 2. Adding accepts index 3 as an append, so
        // its first bad index is 4; the calls that name an existing child already fail at 3. An
        // end of 3 is also out of range for removeChildren.
        const Case cases[] = {
            {"addChildAt past the end", [&] { w.call(c, "addChildAt", {loose, w.num(4)}); }, "RangeError #2006"},
            {"addChildAt below 0", [&] { w.call(c, "addChildAt", {loose, w.num(-1)}); }, "RangeError #2006"},
            {"removeChildren(2, 1)", [&] { w.call(c, "removeChildren", {w.num(2), w.num(1)}); }, "RangeError #2006"},
            {"removeChildren(5, 5)", [&] { w.call(c, "removeChildren", {w.num(5), w.num(5)}); }, "RangeError #2006"},
            {"removeChildren(0, 3)", [&] { w.call(c, "removeChildren", {w.num(0), w.num(3)}); }, "RangeError #2006"},
            {"getChildAt(-1)", [&] { w.call(c, "getChildAt", {w.num(-1)}); }, "RangeError #2006"},
            {"getChildAt(numChildren)", [&] { w.call(c, "getChildAt", {w.num(3)}); }, "RangeError #2006"},
            {"removeChildAt(3)", [&] { w.call(c, "removeChildAt", {w.num(3)}); }, "RangeError #2006"},
            {"setChildIndex(3)", [&] { w.call(c, "setChildIndex", {kids[0], w.num(3)}); }, "RangeError #2006"},
            {"swapChildrenAt(0, 3)", [&] { w.call(c, "swapChildrenAt", {w.num(0), w.num(3)}); }, "RangeError #2006"},
            {"addChild(null)", [&] { w.call(c, "addChild", {kNullObjectAtom}); }, "ArgumentError #2007"},
            {"addChild(itself)", [&] { w.call(c, "addChild", {c}); }, "ArgumentError #2024"},
            {"removeChild of another's child", [&] { w.call(c, "removeChild", {loose}); }, "ArgumentError #2025"},
            {"getChildIndex of another's child", [&] { w.call(c, "getChildIndex", {loose}); }, "ArgumentError #2025"},
            {"contains(null)", [&] { w.call(c, "contains", {kNullObjectAtom}); }, "ArgumentError #2007"},
            {"getChildByName(null)", [&] { w.call(c, "getChildByName", {kNullObjectAtom}); }, "ArgumentError #2007"},
        };
        for (const Case& k : cases) {
            EXPECT_EQ(w.raised(k.run), k.raises) << k.what;
            // The cases share one container, so a refused call must leave its list untouched or
            // the later cases would test other ranges.
            EXPECT_EQ(w.text(w.get(c, "numChildren")), "3") << k.what;
        }
        // An ancestor cannot become a child.
        Atom inner = w.call(c, "addChild", {w.make("Sprite")});
        // inner is a child of c, so putting c into it would close a loop in the tree.
        EXPECT_EQ(w.raised([&] { w.call(inner, "addChild", {c}); }), "ArgumentError #2150");
        // Brings the list back to the three shapes that the counts below rely on.
        w.call(c, "removeChild", {inner});

        // No end is given here, and a begin of 5 is then accepted; the same begin with an explicit
        // end of 5 raised an error above.
        w.call(c, "removeChildren", {w.num(5)});
        EXPECT_EQ(w.text(w.get(c, "numChildren")), "3") << "a begin past the end removes nothing";
        // An object counts as contained in itself, although addChild refuses to put it there.
        EXPECT_EQ(w.text(w.call(c, "contains", {c})), "true");
        EXPECT_EQ(w.text(w.call(c, "contains", {kids[2]})), "true");
        // Without an end, everything from index 1 on goes: of three children the first is left.
        w.call(c, "removeChildren", {w.num(1)});
        EXPECT_EQ(w.text(w.get(c, "numChildren")), "1");
        EXPECT_EQ(w.call(c, "getChildAt", {w.num(0)}), kids[0]);
        EXPECT_EQ(w.get(kids[1], "parent"), kNullObjectAtom);
        // The list now has one child, so index 1 is its end. This is also where loose gets its
        // first parent.
        w.call(c, "addChildAt", {loose, w.num(1)});
        EXPECT_EQ(w.call(c, "getChildAt", {w.num(1)}), loose) << "an index equal to numChildren appends";
    });
}

TEST(DisplayObjectContainer, ReorderingMovesWithinTheList)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom c = w.make("Sprite");
        const char* names[] = {"a", "b", "c", "d"};
        Atom kids[4];
        // kids keeps the order of creation for the whole test: kids[0] is "a" wherever it moves in
        // the child list.
        for (int i = 0; i < 4; ++i) {
            kids[i] = w.call(c, "addChild", {w.make("Shape")});
            w.set(kids[i], "name", w.str(names[i]));
        }
        auto order = [&] {
            std::string s;
            const int n = int(w.number(c, "numChildren"));
            for (int i = 0; i < n; ++i)
                s += w.text(w.get(w.call(c, "getChildAt", {w.num(i)}), "name"));
            return s;
        };
        // The index is the child's place in the finished list: taking "a" out of "abcd" leaves
        // "bcd", and place 3 is then the end. Each step below works on the order left by the one
        // before.
        w.call(c, "setChildIndex", {kids[0], w.num(3)});
        EXPECT_EQ(order(), "bcda");
        w.call(c, "swapChildrenAt", {w.num(0), w.num(3)});
        EXPECT_EQ(order(), "acdb");
        // Swaps "c" and "b" by object, whatever places they hold: "acdb" becomes "abdc".
        w.call(c, "swapChildren", {kids[2], kids[1]});
        EXPECT_EQ(order(), "abdc");
        // Swapping a child with itself is allowed and changes nothing.
        w.call(c, "swapChildren", {kids[3], kids[3]});
        EXPECT_EQ(order(), "abdc");
        w.call(c, "addChild", {kids[0]});
        EXPECT_EQ(order(), "bdca") << "re-adding a held child moves it to the end";
        w.call(c, "addChildAt", {kids[0], w.num(0)});
        EXPECT_EQ(order(), "abdc");
        EXPECT_EQ(w.text(w.call(c, "getChildIndex", {kids[3]})), "2");
        EXPECT_EQ(w.call(c, "getChildByName", {w.str("c")}), kids[2]);
        // An unknown name gives null and raises no error, unlike a null name.
        EXPECT_EQ(w.call(c, "getChildByName", {w.str("z")}), kNullObjectAtom);
    });
}

// Listeners for the four tree events on every object of a tree log
// "<name> <type>:<phase>" through one Array's push.
TEST(DisplayObjectContainer, TreeEventsOfABuildAndTearDownArriveInTreeOrder)
{
    DisplayWorld::run([](DisplayWorld& w) {
        std::string log;
        Atom push = w.listener([&](EventObject* e) {
            // Logs currentTarget, the object whose listener runs, so a bubbling event shows up
            // once for every ancestor it reaches. Phase 2 is the target itself and 3 is bubbling.
            log += (log.empty() ? "" : " ") + w.text(w.get(w.get(e->atom(), "currentTarget"), "name")) + " " +
                   w.text(w.get(e->atom(), "type")) + ":" + w.text(w.get(e->atom(), "eventPhase"));
        });
        auto named = [&](const char* type, const char* name) {
            // Named before its listeners are added, because the log identifies objects by name.
            Atom o = w.make(type);
            w.set(o, "name", w.str(name));
            for (const char* event : {"added", "addedToStage", "removed", "removedFromStage"})
                w.call(o, "addEventListener", {w.str(event), push});
            return o;
        };
        // Hands over the log and empties it, so every comparison covers just the events since the
        // last one.
        auto take = [&] { return std::exchange(log, std::string()); };
        for (const char* event : {"added", "addedToStage", "removed", "removedFromStage"})
            w.call(w.stage, "addEventListener", {w.str(event), push});
        Atom a = named("Sprite", "a");
        Atom b = named("Sprite", "b");
        Atom c = named("Shape", "c");
        w.call(w.stage, "addChild", {a});
        // added bubbles up to the stage, while addedToStage is heard by the object alone, after
        // the bubbling is done.
        EXPECT_EQ(take(), "a added:2 stage added:3 a addedToStage:2");

        w.call(b, "addChild", {c});
        EXPECT_EQ(take(), "c added:2 b added:3") << "off the stage: no addedToStage";
        w.call(a, "addChild", {b});
        // added is sent once, for the root of the moved branch, but addedToStage goes to each
        // object in it, parent before child.
        EXPECT_EQ(take(), "b added:2 a added:3 stage added:3 b addedToStage:2 c addedToStage:2");
        w.call(a, "addChild", {b});
        EXPECT_EQ(take(), "") << "re-adding a held child sends nothing";
        // b still belongs to a, so this is a move: the whole removal from the old parent is
        // reported before the adding starts, even though b ends on the stage again.
        w.call(w.stage, "addChild", {b});
        EXPECT_EQ(take(), "b removed:2 a removed:3 stage removed:3 b removedFromStage:2 c removedFromStage:2 "
                          "b added:2 stage added:3 b addedToStage:2 c addedToStage:2");
        w.call(w.stage, "removeChild", {b});
        EXPECT_EQ(take(), "b removed:2 stage removed:3 b removedFromStage:2 c removedFromStage:2");
        // With no arguments the whole list goes. a is the last child left and empty by now, since
        // b was moved out of it, so neither b nor c is heard.
        w.call(w.stage, "removeChildren");
        EXPECT_EQ(take(), "a removed:2 stage removed:3 a removedFromStage:2");
        EXPECT_EQ(w.get(a, "stage"), kNullObjectAtom);
        // Taking b off the stage does not break up its branch: c is still its child.
        EXPECT_EQ(w.get(c, "parent"), b);
    });
}

TEST(DisplayObjectClasses, InteractiveAndSpriteState)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom s = w.make("Sprite");
        // One counter for all three event types, compared once near the end, so each write to a
        // tab property below counts towards the total.
        int changes = 0;
        Atom push = w.listener([&](EventObject*) { ++changes; });
        for (const char* event : {"tabEnabledChange", "tabIndexChange", "tabChildrenChange"})
            w.call(s, "addEventListener", {w.str(event), push});
        EXPECT_EQ(w.text(w.get(s, "mouseEnabled")), "true");
        EXPECT_EQ(w.text(w.get(s, "mouseChildren")), "true");
        EXPECT_EQ(w.text(w.get(s, "doubleClickEnabled")), "false");
        EXPECT_EQ(w.text(w.get(s, "useHandCursor")), "true");
        EXPECT_EQ(w.text(w.get(s, "tabEnabled")), "false");
        EXPECT_EQ(w.text(w.get(s, "tabIndex")), "-1");
        EXPECT_EQ(w.get(s, "focusRect"), kNullObjectAtom);
        EXPECT_EQ(w.get(s, "hitArea"), kNullObjectAtom);
        // A sprite's tabEnabled follows buttonMode until it is set.
        w.set(s, "buttonMode", kTrueAtom);
        EXPECT_EQ(w.text(w.get(s, "tabEnabled")), "true");
        EXPECT_TRUE(w.answers.isButtonModeSprite(w.node(s)));
        w.set(s, "tabEnabled", kTrueAtom);
        w.set(s, "tabEnabled", kFalseAtom);
        // Written again after tabEnabled was set to false: the explicit value must win over the
        // one derived from buttonMode.
        w.set(s, "buttonMode", kTrueAtom);
        EXPECT_EQ(w.text(w.get(s, "tabEnabled")), "false");
        w.set(s, "tabIndex", w.num(-1));
        w.set(s, "tabIndex", w.num(4));
        w.set(s, "tabIndex", w.num(4));
        // -1, the initial value, is accepted when written above, and -2 is the first value
        // refused. The refused write leaves 4 in place and sends no event.
        EXPECT_EQ(w.raised([&] { w.set(s, "tabIndex", w.num(-2)); }), "RangeError #2027");
        EXPECT_EQ(w.text(w.get(s, "tabIndex")), "4");
        w.set(s, "tabChildren", kTrueAtom);
        w.set(s, "tabChildren", kFalseAtom);
        // The three are tabEnabled going from true to false, tabIndex from -1 to 4 and tabChildren
        // from true to false. Writing tabEnabled true adds none, as buttonMode had already made it
        // read true.
        EXPECT_EQ(changes, 3) << "one event per change";
        // focusRect has three states: null, true and false. A number is not converted by its truth
        // value, so 1 reads as false.
        w.set(s, "focusRect", w.num(1));
        EXPECT_EQ(w.text(w.get(s, "focusRect")), "false");
        w.set(s, "focusRect", kTrueAtom);
        EXPECT_EQ(w.text(w.get(s, "focusRect")), "true");
        w.set(s, "focusRect", kNullObjectAtom);
        EXPECT_EQ(w.get(s, "focusRect"), kNullObjectAtom);
        Atom area = w.make("Sprite");
        w.set(s, "hitArea", area);
        EXPECT_EQ(w.get(s, "hitArea"), area);
        // Asked through the node: a Sprite must not pass for a shape, even though both classes are
        // display objects with a character.
        EXPECT_FALSE(w.answers.isShape(w.node(s)));
        EXPECT_TRUE(w.answers.isShape(w.node(w.make("Shape"))));
    });
}

} // namespace
} // namespace coreplayer::test
