// The constructors of LocaleID, Collator and StringTools on the typed layer:
// the base initializer, then the native object's construction.

#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/Collator.h"
#include "scriptblocks/player/classes/LocaleID.h"
#include "scriptblocks/player/classes/StringTools.h"

#include "player/events/bodies/EventBodySupport.h"
#include "services/globalization/GlobalizationNatives.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

void LocaleIDBodies::instanceInit(script::Env env, LocaleIDObject* self, String* name)
{
    eb::constructBase(env, self, {});
    self->ctor(name);
}

void CollatorBodies::instanceInit(script::Env env, CollatorObject* self, String* requestedLocaleIDName, String* initialMode)
{
    eb::constructBase(env, self, {});
    self->ctor(requestedLocaleIDName, initialMode);
}

void StringToolsBodies::instanceInit(script::Env env, StringToolsObject* self, String* requestedLocaleIDName)
{
    eb::constructBase(env, self, {});
    self->ctor(requestedLocaleIDName);
}

} // namespace qorex::scriptblocks::player
