// DocClass's constructor: after Sprite's (which takes over the movie's root
// node and makes the script objects of the children on it), one console
// line with what the object sees.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/docclass/DocclassScriptBodies.h"
#include "scriptblocks/docclass/classes/DocClass.h"

#include "player/display/list/SObject.h"
#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"

#include <string>

namespace qorex::scriptblocks::docclass {

namespace {

std::string nameOf(coreplayer::DisplayObject* object)
{
    if (!object || !object->node())
        return "none";
    return object->node()->name();
}

}

void DocClassBodies::instanceInit(script::Env env, OxmObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    auto* root = static_cast<coreplayer::SpriteObject*>(coreplayer::DisplayObject::cast(self));
    auto* square = coreplayer::DisplayObject::cast(DocClassSlots::get_square(self));
    auto* holder = dynamic_cast<coreplayer::ContainerObject*>(coreplayer::DisplayObject::cast(DocClassSlots::get_holder(self)));
    std::string line = "DocClass: root=" + std::string(root && root->get_root() == root ? "self" : "other") +
                       " children=" + std::to_string(root ? root->get_numChildren() : -1) + " square=" + nameOf(square) +
                       " holder=" + nameOf(holder) + (holder ? " (container)" : "");
    root->playerCore()->consoleWriteLine(line);
}

} // namespace qorex::scriptblocks::docclass
