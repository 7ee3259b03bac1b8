#include "player/display/objects/SpriteObject.h"

#include "player/core/input/PointerInputHandler.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/character/SCharacter.h"
#include "player/display/node/SObject.h"
#include "player/display/objects/TimelineChildren.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/Rectangle.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <cmath>
#include <vector>

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

SpriteObject::SpriteObject(DispatchTable* ivtable, OxmObject* delegate) : ContainerObject(ivtable, delegate) { }

SpriteObject* SpriteObject::get_hitArea() { return static_cast<SpriteObject*>(m_hitArea.get()); }

void SpriteObject::set_hitArea(SpriteObject* value) { m_hitArea.set(gc(), this, value); }

void SpriteObject::startDrag(bool lockCenter, OxmObject* bounds)
{
    CorePlayer* player = playerCore()->corePlayer();
    PointerInputHandler* input = player ? player->pointerInput() : nullptr;
    if (!input || !node())
        return;
    double left = 0, top = 0, right = 0, bottom = 0;
    if (bounds) {
        using S = ids::RectangleSlots;
        const double x = S::get_x(bounds), y = S::get_y(bounds);
        left = std::trunc(x);
        top = std::trunc(y);
        right = std::trunc(x + S::get_width(bounds));
        bottom = std::trunc(y + S::get_height(bounds));
    }
    input->startDrag(node(), lockCenter, bounds != nullptr, left, top, right, bottom);
}

void SpriteObject::stopDrag()
{
    CorePlayer* player = playerCore()->corePlayer();
    if (PointerInputHandler* input = player ? player->pointerInput() : nullptr)
        input->stopDrag();
}

void SpriteObject::constructChildren()
{
    SObject* own = node();
    PlayerOxmCore* core = playerCore();
    for (SObject* child = own ? own->firstChild() : nullptr; child; child = child->nextSibling()) {
        // A child made before this sprite had its object (a button, at
        // placement) is named here too.
        DisplayObject* made = DisplayObject::ofNode(child);
        if (!made)
            made = constructTimelineChild(*core, child);
        else if (!made->hasFlag(kTimelinePlaced))
            continue;
        if (!made || (child->flags() & SObject::kGeneratedName) || child->name().empty())
            continue;
        String* name = core->internStringUTF8(child->name().data(), int32_t(child->name().size()));
        if (name)
            top()->setPublicProperty(atom(), name, made->atom());
    }
    setFlag(kChildrenConstructed, true);
}

ShapeObject::ShapeObject(DispatchTable* ivtable, OxmObject* delegate) : DisplayObject(ivtable, delegate) { }

} // namespace coreplayer
