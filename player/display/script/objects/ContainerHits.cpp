// The display objects under a stage point in a container's subtree: the
// point goes to the display list's sub-samples through its stage matrix and
// the subtree's shapes are hit-tested there, whatever their interactivity.

#include "player/display/script/objects/ContainerObject.h"

#include "base/Saturating.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/Point.h"
#include "vm/core/toplevel/ArrayOf.h"

#include <cmath>

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

std::vector<DisplayObject*> ContainerObject::objectsUnderPoint(OxmObject* point)
{
    requireArgument(point, "point");
    // Whole pixels first, then twips (the hit tests multiply first).
    auto twips = [](double pixels) {
        return base::saturatingCast<int32_t>(double(base::saturatingCast<int32_t>(pixels)) * kTwipsPerPixel);
    };
    const render::SPOINT stage { twips(ids::PointSlots::get_x(point)), twips(ids::PointSlots::get_y(point)) };
    std::vector<DisplayObject*> objects;
    SObject* own = node();
    DisplayList* list = own ? own->getDisplayList() : nullptr;
    if (!list)
        return objects;
    render::SPOINT device;
    render::MATRIX::transformPoint(list->rootState().matrix, stage, device);
    std::vector<SObject*> nodes;
    SObject* last = nullptr;
    shapesUnder(own, device, last, &nodes);
    for (SObject* n : nodes) {
        if (DisplayObject* object = ofNode(n))
            objects.push_back(object);
    }
    return objects;
}

OxmObject* ContainerObject::getObjectsUnderPoint(OxmObject* point)
{
    if (!node())
        return nullptr;
    const std::vector<DisplayObject*> objects = objectsUnderPoint(point);
    PlayerCodeContext* running = top()->currentCodeContext();
    return newArrayOf(*top(), objects, [&](DisplayObject* object) {
        return mayAccess(running, object->origin()) ? object->atom() : kEmptyAtom;
    });
}

bool ContainerObject::areInaccessibleObjectsUnderPoint(OxmObject* point)
{
    PlayerCodeContext* running = top()->currentCodeContext();
    for (DisplayObject* object : objectsUnderPoint(point)) {
        if (!mayAccess(running, object->origin()))
            return true;
    }
    return false;
}

} // namespace coreplayer
