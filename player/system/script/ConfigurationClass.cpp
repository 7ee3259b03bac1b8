/*
 * Hands script the test-automation text held in the globals, or null if there is none.
 */
#include "player/system/script/ConfigurationClass.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreStrings.h"

namespace qorex {

String* ConfigurationClass::get_testAutomationConfiguration()
{
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(this->toplevel());
    coreplayer::CorePlayer* player = corePlayerOf(toplevel->playerCore());
    // Without a player the globals come from CTGlobals::current(). That pointer and the text
    // pointer are both tested before the text is dereferenced.
    coreplayer::CTGlobals* globals = player ? &globalsOf(*player) : coreplayer::CTGlobals::current();
    if (!globals || !globals->testAutomationConfiguration())
        return nullptr;
    const std::string& text = *globals->testAutomationConfiguration();
    return CoreStrings::of(core()).internStringUTF8(text.data(), int32_t(text.size()));
}

} // namespace qorex
