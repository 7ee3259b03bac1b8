// RemoteNotifierSubscribeOptions on the typed layer: a new options object
// runs its setter with null, so it holds an empty styles vector.

#include "services/notifications/RemoteNotifierObjects.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/RemoteNotifierSubscribeOptions.h"

#include "player/events/bodies/EventBodySupport.h"

namespace qorex::scriptblocks::player {

void RemoteNotifierSubscribeOptionsBodies::instanceInit(script::Env env, RemoteNotifierSubscribeOptionsObject* self)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    self->set_notificationStyles(nullptr);
}

} // namespace qorex::scriptblocks::player
