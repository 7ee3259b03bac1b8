#include "net/script/dns/DnsNatives.h"

#include "player/events/helpers/EventHelpers.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "scriptblocks/player/classes/NetworkInfo.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

void DNSResolverObject::lookup(String*, ClassClosure*)
{
    coreplayer::dispatchErrorEventById(this, core()->strings().internConstantString("error"), false, false,
                                       coreplayer::kFeatureNotAvailable);
}

} // namespace qorex

namespace qorex::scriptblocks::player {

// No NetworkInfo is ever made: the class has no dispatcher instances (its
// objects are plain), so the refusal comes before any base construction.
void NetworkInfoBodies::instanceInit(script::Env env, OxmObject*)
{
    env.toplevel()->throwArgumentError(kCantInstantiate, CoreStrings::of(env.core()).internStringLatin1("NetworkInfo"));
}

OxmObject* NetworkInfoBodies::findInterfaces(script::Env, OxmObject*) { return nullptr; }

} // namespace qorex::scriptblocks::player
