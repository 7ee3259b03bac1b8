#include "player/display/actions/ActionsCallPath.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ValueStack.h"
#include "player/core/legacy/LegacyClassRegistry.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/display/actions/LegacyActions.h"

#include <string>

namespace coreplayer {

namespace {

// Pushes 'args' last first, makes 'call' with them, and pops its one result.
void callThrough(LegacyActions& actions, LegacyActions::Call call, std::span<const legacy::ScriptAtom> args,
    legacy::ScriptAtom& result)
{
    legacy::ValueStack& stack = actions.argumentStack();
    for (size_t i = args.size(); i-- > 0;)
        stack.push(args[i]);
    call.argumentCount = int32_t(args.size());
    actions.callMethodAndRun(call);
    result = stack.pop();
}

} // namespace

void ActionsCallPath::callFunction(legacy::ScriptObject* function, legacy::ScriptObject* self,
    std::span<const legacy::ScriptAtom> args, legacy::ScriptAtom& result)
{
    LegacyActions* actions = LegacyActions::of(m_player);
    if (!actions)
        return m_direct.callFunction(function, self, args, result);
    if (!function)
        return;
    LegacyActions::Call call;
    call.function = function;
    call.thisObject = self ? self : actions->heap().global();
    callThrough(*actions, call, args, result);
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
    callThrough(*actions, call, args, result);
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

void ActionsCallPath::trace(std::string_view text)
{
    if (LegacyActions* actions = LegacyActions::of(m_player))
        actions->trace(text);
}

} // namespace coreplayer
