// The compiled constructor of zolvo.geom::Transform: the Object constructor,
// then the native that binds the display object.

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "player/events/EventNatives.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/Transform.h"

#include "player/geom/script/ScriptGeometry.h"

namespace qorex::scriptblocks::player {

void TransformBodies::instanceInit(script::Env env, TransformObject* self, DisplayObject* displayObject)
{
    geom::constructObject(env, self);
    self->ctor(displayObject);
}

} // namespace qorex::scriptblocks::player
