#include "player/vm/oxmcore/PlayerEnvironmentHooks.h"

#include "player/vm/realm/PlayerCodeContext.h"

namespace coreplayer {

qorex::CompatibilityRecord PlayerEnvironmentHooks::compatibilityOf(const qorex::CodeContext* context) const
{
    return context ? PlayerCodeContext::from(context)->compatibility().vm : XMLEnvironmentHooks::compatibilityOf(context);
}

} // namespace coreplayer
