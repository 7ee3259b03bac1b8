// The stage position of pointer events on a display object inside
// transformed parents: the local point, in whole twips, mapped through
// every matrix up to the top of the tree, against a double-precision
// reference.

#include "player/events/input/InputEventObjects.h"
#include "render/raster/primitives/Matrix.h"
#include "tests/player/events/EventWorld.h"
#include "scriptblocks/player/ids/MouseEventIds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace coreplayer::test {
namespace {

struct Affine {
    double a, b, c, d;
    int32_t tx, ty;
};

TEST(StageCoordinates, AMouseEventOnATransformedChildMapsItsLocalPointThroughTheChain)
{
    struct Case {
        const char* name;
        Affine parent;
        Affine child;
        double localX, localY;
    };
    const Case cases[] = {
        {"translated", {1, 0, 0, 1, 100, 40}, {1, 0, 0, 1, -20, 60}, 3.5, -2},
        {"scaled parent, rotated child", {2, 0, 0, 2, 100, 40}, {0, 1, -1, 0, 200, 0}, 3.5, -2},
        {"skewed and mirrored", {1.5, 0.25, -0.5, -1, 0, 300}, {0.75, 0, 0, 0.5, 33, -7}, 12.34, 5.67},
        {"fraction of a twip dropped", {1, 0, 0, 1, 0, 0}, {3, 0, 0, 3, 0, 0}, 0.049, -0.049},
    };
    for (const Case& c : cases) {
        EventWorld w;
        TestDispatcherObject* parent = w.newDisplayObject();
        TestDispatcherObject* child = w.newDisplayObject(parent);
        render::MATRIX::set(parent->displayNode()->matrix(), c.parent.a, c.parent.b, c.parent.c, c.parent.d, c.parent.tx, c.parent.ty);
        render::MATRIX::set(child->displayNode()->matrix(), c.child.a, c.child.b, c.child.c, c.child.d, c.child.tx, c.child.ty);
        double seenX = NAN, seenY = NAN;
        w.add(child, "mouseDown", w.logger("down", [&](EventObject* e) {
            auto* mouse = static_cast<MouseEventObject*>(e);
            seenX = mouse->getStageX();
            seenY = mouse->getStageY();
        }));
        auto* event = static_cast<EventObject*>(w.make(qorex::scriptblocks::player::classes::MouseEvent::id,
                                                       {w.s("mouseDown"), qorex::kTrueAtom, qorex::kFalseAtom, w.n(c.localX), w.n(c.localY)}));
        w.dispatch(child, event);
        // The reference: x' = a x + c y + tx, y' = b x + d y + ty, child first.
        double x = std::trunc(c.localX * 20), y = std::trunc(c.localY * 20);
        for (const Affine& m : {c.child, c.parent}) {
            double nx = m.a * x + m.c * y + m.tx, ny = m.b * x + m.d * y + m.ty;
            x = nx;
            y = ny;
        }
        EXPECT_NEAR(seenX, x / 20, 0.1) << c.name;   // within two twips of rounding in the fixed-point matrices
        EXPECT_NEAR(seenY, y / 20, 0.1) << c.name;
        EXPECT_EQ(w.log.size(), 1u) << c.name;
    }
}

} // namespace
} // namespace coreplayer::test
