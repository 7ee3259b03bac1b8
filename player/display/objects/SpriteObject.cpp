/*
 * Gives the children a timeline placed in a sprite their script objects and publishes the named
 * ones as properties of the sprite; it also keeps the sprite's hit area. The walk follows the
 * node's sibling list and leaves construction to constructTimelineChild.
 */
#include "player/display/objects/SpriteObject.h"

#include "player/display/character/SCharacter.h"
#include "player/display/node/SObject.h"
#include "player/display/objects/TimelineChildren.h"
#include "player/host/oxmcore/PlayerOxmCore.h"
#include "player/host/toplevel/PlayerToplevel.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <vector>

namespace coreplayer {

using namespace qorex;

SpriteObject::SpriteObject(DispatchTable* ivtable, OxmObject* delegate) : ContainerObject(ivtable, delegate) { }

SpriteObject* SpriteObject::get_hitArea() { return node() ? static_cast<SpriteObject*>(m_hitArea.get()) : nullptr; }

void SpriteObject::set_hitArea(SpriteObject* value)
{
    if (!node())
        return;
    m_hitArea.set(gc(), this, value);
    invalidateMouseTargets();
}

void SpriteObject::constructChildren()
{
    SObject* own = node();
    PlayerOxmCore* core = playerCore();
    for (SObject* child = own ? own->firstChild() : nullptr; child; child = child->nextSibling()) {
        // A child made before this sprite had its object (a button, at
        // placement) is named here too.
        DisplayObject* made = DisplayObject::ofNode(child);
        // A child that already has an object is passed over unless a timeline placed it, so one
        // added by script is not published.
        if (!made)
            made = constructTimelineChild(*core, child);
        else if (!made->hasFlag(kTimelinePlaced))
            continue;
        // Null means no class applied or the constructor raised; the walk goes on to the next
        // sibling.
        if (!made || (child->flags() & SObject::kGeneratedName) || child->name().empty())
            continue;
        String* name = core->internStringUTF8(child->name().data(), int32_t(child->name().size()));
        if (name)
            top()->setPublicProperty(atom(), name, made->atom());
    }
    // Set even when there was no node or some child could not be constructed.
    setFlag(kChildrenConstructed, true);
}

ShapeObject::ShapeObject(DispatchTable* ivtable, OxmObject* delegate) : DisplayObject(ivtable, delegate) { }

} // namespace coreplayer
