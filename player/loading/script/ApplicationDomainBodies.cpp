// The compiled constructor of ApplicationDomain.

#include "scriptblocks/player/classes/ApplicationDomain.h"

#include "player/events/bodies/EventBodySupport.h"

namespace qorex::scriptblocks::player {

// The base part is constructed before ctor gives the object its domain. A null parentDomain is
// allowed and selects the library environment as base.
void ApplicationDomainBodies::instanceInit(script::Env env, ApplicationDomainObject* self, ApplicationDomainObject* parentDomain)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    self->ctor(parentDomain);
}

} // namespace qorex::scriptblocks::player
