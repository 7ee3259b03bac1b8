#include "player/display/actions/ActionsCallPath.h"

#include "legacy/objects/ScriptHeap.h"
#include "player/core/legacy/LegacyClassRegistry.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/actions/LegacyActions.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/hooks/TextFields.h"

#include <string>

namespace coreplayer {

void ActionsCallPath::callFunction(legacy::ScriptObject* function, legacy::ScriptObject* self,
    std::span<const legacy::ScriptAtom> args, legacy::ScriptAtom& result, legacy::ScriptTimeline* movie)
{
    LegacyActions* actions = LegacyActions::of(m_player);
    if (!actions)
        return m_direct.callFunction(function, self, args, result, movie);
    if (!function)
        return;
    LegacyActions::Call call;
    call.function = function;
    call.timeline = dynamic_cast<ScriptThread*>(movie);
    call.thisObject = self ? self : actions->heap().global();
    result = actions->callWithArguments(call, args);
}

void ActionsCallPath::callMethod(legacy::ScriptObject* object, std::string_view name,
    std::span<const legacy::ScriptAtom> args, legacy::ScriptAtom& result)
{
    LegacyActions* actions = LegacyActions::of(m_player);
    if (!actions)
        return m_direct.callMethod(object, name, args, result);
    if (!object || name.empty())
        return;
    LegacyActions::Call call;
    call.thisObject = object;
    call.name = name;
    result = actions->callWithArguments(call, args);
}

void ActionsCallPath::runPendingActions()
{
    if (LegacyActions* actions = LegacyActions::of(m_player))
        actions->doActions(1);
}

bool ActionsCallPath::registerClass(std::string_view name, legacy::ScriptObject* constructor)
{
    SecurityContext* context = m_player.security().currentSecurityContext();
    if (!context)
        return false;
    context->getLegacyClassTable().registerClass(name, constructor);
    return true;
}

bool ActionsCallPath::canAccessObject(const legacy::ScriptObject& object) const
{
    LegacyActions* actions = LegacyActions::of(m_player);
    return !actions || actions->canAccessObject(object);
}

void ActionsCallPath::restyleFields(legacy::ScriptObject& sheet)
{
    if (TextFields* fields = textFieldsOf(m_player))
        fields->restyleLegacyFields(sheet);
}

bool contextMayReach(CorePlayer& player, const void* running, const void* owner)
{
    const SecurityContextTable& contexts = player.security().securityContexts();
    SecurityContext* from = contexts.listedContext(running);
    SecurityContext* to = contexts.listedContext(owner);
    return !from || !to || from == to || from->checkAccess(to) == 1;
}

void ActionsCallPath::trace(std::string_view text)
{
    if (LegacyActions* actions = LegacyActions::of(m_player))
        actions->trace(text);
}

} // namespace coreplayer
