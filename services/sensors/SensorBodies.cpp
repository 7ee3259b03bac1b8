// Accelerometer and Geolocation on the typed layer: construction (the
// dispatcher base, then the sandbox check) and isSupported.

#include "player/events/EventNatives.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/Accelerometer.h"
#include "scriptblocks/player/classes/Geolocation.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "services/sensors/SensorObject.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

void AccelerometerBodies::instanceInit(script::Env env, AccelerometerObject* self)
{
    eb::constructBase(env, self, {});
    self->construct();
}

bool AccelerometerBodies::static_get_isSupported(script::Env env, ClassClosure*)
{
    return coreplayer::accelerometerSupported(static_cast<coreplayer::PlayerOxmCore*>(env.core()));
}

void GeolocationBodies::instanceInit(script::Env env, GeolocationObject* self)
{
    eb::constructBase(env, self, {});
    self->construct();
}

bool GeolocationBodies::static_get_isSupported(script::Env env, ClassClosure*)
{
    return coreplayer::geolocationSupported(static_cast<coreplayer::PlayerOxmCore*>(env.core()));
}

} // namespace qorex::scriptblocks::player
