// The constructors of CameraRoll and CameraRollBrowseOptions: the natives'
// checks, then the base class.

#include "player/events/EventNatives.h"
#include "scriptblocks/player/classes/CameraRoll.h"
#include "scriptblocks/player/classes/CameraRollBrowseOptions.h"

#include "player/events/bodies/EventBodySupport.h"

namespace qorex::scriptblocks::player {

void CameraRollBodies::instanceInit(script::Env env, CameraRollObject* self)
{
    self->construct();
    coreplayer::eventbodies::constructBase(env, self, {});
}

void CameraRollBrowseOptionsBodies::instanceInit(script::Env env, CameraRollBrowseOptionsObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    self->construct();
}

} // namespace qorex::scriptblocks::player
