// DisplayObject's coordinate conversions, bounds and hit tests: points and
// rectangles cross as pixels and are kept as truncated twips.

#include "player/display/script/objects/DisplayObject.h"

#include "base/Saturating.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/NodeProjection.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/DisplayGeometry.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/input/PointerInputHandler.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/Point.h"
#include "scriptblocks/player/classes/Vector3D.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <algorithm>

#include <cmath>

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

namespace {

// Carries script pixels into the node tree's whole twips: the 2D point conversions and the hit
// tests take script numbers in here, let the nodes do the mapping, and divide by a double on the
// way out. The truncation shows in results: at 20 twips to a pixel, 1.99 becomes 39 twips and
// comes back as 1.95. A value beyond the int32_t range stops at its limit instead of wrapping, so
// a far-off point stays far off on the same side.
int32_t toTwips(double pixels) { return base::saturatingCast<int32_t>(pixels * kTwipsPerPixel); }

// The subtree's bounds in its own space (twips).
render::SRECT ownBounds(SObject* node, SObject::BoundsMode boundsMode) { return node->subtreeBounds(render::MATRIX(), true, boundsMode); }

// Rectangles that only share an edge overlap: an xmax of 100 meets an xmin of 100.
bool overlaps(const render::SRECT& a, const render::SRECT& b)
{
    return !a.isEmpty() && b.xmax >= a.xmin && a.xmax >= b.xmin && b.ymax >= a.ymin && a.ymax >= b.ymin;
}

}

namespace {

// The pointer's last position (view twips) in 'node's space, in whole twips.
TwipsPoint pointerIn(PlayerOxmCore* core, SObject* node)
{
    // Without a core, a player or an input handler the position stays at 0, 0, and that point is
    // still mapped into the node's space below.
    CorePlayer* player = core ? core->corePlayer() : nullptr;
    int32_t x = 0, y = 0;
    if (PointerInputHandler* input = player ? pointerInputOf(*player) : nullptr)
        input->pointerPosition(x, y);
    // With no node there is no space to map into, so the view position is returned as it is.
    if (!node)
        return TwipsPoint(x, y);
    // The mapping is done in floating point and rounded to the nearest twip, unlike toTwips, which
    // truncates.
    const render::FloatPoint local = node->viewToLocalF(x, y);
    return TwipsPoint(int32_t(std::lround(local.x)), int32_t(std::lround(local.y)));
}

}

// Dividing by a double keeps the fraction: 211 twips read 10.55 pixels at 20 twips to a pixel.
double DisplayObject::get_mouseX() { return pointerIn(playerCore(), m_node).p.x / double(kTwipsPerPixel); }

double DisplayObject::get_mouseY() { return pointerIn(playerCore(), m_node).p.y / double(kTwipsPerPixel); }

OxmObject* DisplayObject::globalToLocal(OxmObject* point)
{
    // Without a node the space is the identity; nothing raises.
    if (!m_node && !point)
        return nullptr;
    // A null point gets this far only when there is a node, so only then can it raise.
    requireArgument(point, "point");
    TwipsPoint p(toTwips(ids::PointSlots::get_x(point)), toTwips(ids::PointSlots::get_y(point)));
    if (m_node)
        p = m_node->globalToLocal(p);
    // The result is a new Point; the argument is left unchanged. Without a node it still went
    // through twips, so it may differ slightly from what was passed.
    return newScriptPoint(top(), p.p.x / double(kTwipsPerPixel), p.p.y / double(kTwipsPerPixel));
}

OxmObject* DisplayObject::localToGlobal(OxmObject* point)
{
    // Without a node the space is the identity; nothing raises.
    if (!m_node && !point)
        return nullptr;
    requireArgument(point, "point");
    // Takes the same steps as globalToLocal with the mapping reversed, so a point sent both ways
    // can drift by the truncation to twips.
    TwipsPoint p(toTwips(ids::PointSlots::get_x(point)), toTwips(ids::PointSlots::get_y(point)));
    if (m_node)
        p = m_node->localToGlobal(p);
    return newScriptPoint(top(), p.p.x / double(kTwipsPerPixel), p.p.y / double(kTwipsPerPixel));
}

OxmObject* DisplayObject::globalToLocal3D(OxmObject* point)
{
    // The argument is checked before the node, so a null point raises here even without a node,
    // unlike in globalToLocal.
    requireArgument(point, "point");
    if (!m_node)
        return nullptr;
    // Only a node with 3D data can answer; a flat one raises an argument error.
    if (!m_node->is3D())
        top()->throwArgumentError(kInvalidParameter);
    TwipsPoint p(toTwips(ids::PointSlots::get_x(point)), toTwips(ids::PointSlots::get_y(point)));
    p = m_node->globalToLocal(p);
    ClassClosure* vectors = top()->playerClass(ids::classes::Vector3D::id);
    // The first entry is the class itself as receiver, so construct is told 4 arguments: x, y, z
    // of 0 and w of 1.
    Atom argv[5] = {vectors->atom(), core()->doubleToAtom(p.p.x / double(kTwipsPerPixel)),
                    core()->doubleToAtom(p.p.y / double(kTwipsPerPixel)), core()->doubleToAtom(0), core()->doubleToAtom(1)};
    return atomPointer<OxmObject>(vectors->construct(4, argv));
}

OxmObject* DisplayObject::local3DToGlobal(OxmObject* position)
{
    requireArgument(position, "position");
    if (!m_node)
        return nullptr;
    using V = ids::Vector3DSlots;
    const float x = float(V::get_x(position)), y = float(V::get_y(position)), z = float(V::get_z(position));
    // The draw route changes with the 3D data: the node is repainted.
    ensure3DData(m_node, true);
    // Through the node's 3D matrices and its projection to the list's
    // target, then back through the stage matrix: stage pixels.
    const DisplayList* list = m_node->getDisplayList();
    // Without a display list, or when the point cannot be projected, the answer is the point 0, 0
    // rather than an error.
    float target[2];
    if (!list || !projectFromNode(*m_node, x, y, target, z))
        return newScriptPoint(top(), 0, 0);
    // Inverts the stage matrix by hand: the translation is taken off first, then the 2 by 2 part
    // is undone. With a = d = 2, b = c = 0 and an offset of 80, 40, det is 4 and the result is 40,
    // 20 twips, or 2, 1 pixels.
    const render::MATRIX& s = list->stageMatrix();
    const double a = render::MATRIX::getA(s), b = render::MATRIX::getB(s), c = render::MATRIX::getC(s), d = render::MATRIX::getD(s);
    const double det = a * d - b * c;
    if (det == 0)
        return newScriptPoint(top(), 0, 0);
    const double tx = target[0] - s.tx, ty = target[1] - s.ty;
    return newScriptPoint(top(), (d * tx - c * ty) / det / kTwipsPerPixel, (a * ty - b * tx) / det / kTwipsPerPixel);
}

OxmObject* DisplayObject::boundsIn(DisplayObject* target, bool withStrokes)
{
    if (!m_node)
        return nullptr;
    // Bounds are taken in the node's own space first and then mapped, so under a rotation the
    // result encloses the turned rectangle and may be larger than the content.
    render::SRECT r = ownBounds(m_node, withStrokes ? SObject::kWithStrokes : SObject::kWithoutStrokes);
    // A null target means the object's own space and skips the mapping.
    SObject* targetNode = target ? target->node() : m_node;
    if (targetNode != m_node)
        r = SObject::mapRect(r, m_node, targetNode);
    // Checked after the mapping, so that an empty rectangle's raw coordinates do not reach script.
    if (r.isEmpty())
        return newScriptRectangle(top(), 0, 0, 0, 0);
    const double xmin = r.xmin / double(kTwipsPerPixel), ymin = r.ymin / double(kTwipsPerPixel);
    const double xmax = r.xmax / double(kTwipsPerPixel), ymax = r.ymax / double(kTwipsPerPixel);
    return newScriptRectangle(top(), xmin, ymin, xmax - xmin, ymax - ymin);
}

OxmObject* DisplayObject::getBounds(DisplayObject* target) { return boundsIn(target, true); }

OxmObject* DisplayObject::getRect(DisplayObject* target) { return boundsIn(target, false); }

void DisplayObject::shapesUnder(SObject* node, const render::SPOINT& device, SObject*& hit, std::vector<SObject*>* results)
{
    // The list's root draws nothing itself: its children are tested.
    if (!node->isListRoot()) {
        // The node is tested from its parents' accumulated state, with the point in device
        // coordinates. 'hit' is shared by the tests of one call, so the caller sets it to null
        // first.
        node->hitTestShapes(hit, node->parentChainState(false), device, nullptr, false, false, results);
        return;
    }
    for (SObject* c = node->firstChild(); c; c = c->nextSibling())
        c->hitTestShapes(hit, c->parentChainState(false), device, nullptr, false, false, results);
}

bool DisplayObject::_hitTest(bool usePoint, double x, double y, bool shapeFlag, DisplayObject* other)
{
    // Comes before the argument check, so an object without a node returns false even for a null
    // 'other'.
    if (!m_node)
        return false;
    if (!usePoint) {
        requireArgument(other, "hitTestObject");
        SObject* otherNode = other->node();
        if (!otherNode)
            return false;
        // Compares the two bounding rectangles in global space; the shapes inside them play no
        // part.
        return overlaps(m_node->localToGlobalRect(false), otherNode->localToGlobalRect(false));
    }
    // The shape test: the stage point in the list's device sub-samples,
    // against the shapes of the node's subtree; false without a Stage.
    if (shapeFlag) {
        // The list's root must belong to a Stage object, as the point is carried to device samples
        // by the root's matrix.
        DisplayList* list = m_node->getDisplayList();
        EventDispatcherObject* stage = list && list->root() ? ofNode(list->root()) : nullptr;
        if (!stage || !stage->isStage())
            return false;
        render::SPOINT device;
        render::MATRIX::transformPoint(list->rootState().matrix, render::SPOINT {toTwips(x), toTwips(y)}, device);
        SObject* hit = nullptr;
        shapesUnder(m_node, device, hit, nullptr);
        return hit != nullptr;
    }
    // The box test takes the point in the movie root's space and brings both point and bounds to
    // global space. All four edges count as inside: with bounds from 0 to 2000 twips, an x of 100
    // pixels still hits.
    TwipsPoint p(toTwips(x), toTwips(y));
    if (SObject* root = movieRootNode(m_node))
        p = root->localToGlobal(p);
    const render::SRECT bounds = SObject::mapRect(ownBounds(m_node, SObject::kWithStrokes), m_node, nullptr);
    return !bounds.isEmpty() && p.p.x >= bounds.xmin && p.p.x <= bounds.xmax && p.p.y >= bounds.ymin && p.p.y <= bounds.ymax;
}

} // namespace coreplayer
