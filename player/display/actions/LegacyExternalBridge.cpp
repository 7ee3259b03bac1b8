#include "player/display/actions/LegacyExternalBridge.h"

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "legacy/objects/ValueConversions.h"
#include "legacy/objects/ValueStack.h"
#include "player/core/platform/CTPlayer.h"
#include "player/core/platform/ExternalHost.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/display/actions/CurrentMovie.h"
#include "player/display/actions/LegacyActions.h"
#include "player/display/runner/ScriptPlayer.h"

#include <memory>

namespace coreplayer {

namespace {

// One callback of the older content: its function (kept alive by the
// record), the registering context and the timeline it goes with.
class LegacyExternalCallback final : public ExternalCallbackRecord {
public:
    LegacyExternalCallback(CorePlayer& player, std::string name, SecurityContext* context, legacy::ScriptObject* function,
                           ScriptThread* timeline)
        : m_player(player)
        , m_name(std::move(name))
        , m_context(context)
        , m_function(function)
        , m_timeline(timeline)
    {
    }

    const std::string& name() const override { return m_name; }
    SecurityContext* securityContext() const override { return m_context; }
    bool nullClosure() const override { return false; }
    int kind() const override { return 0; }
    const void* owningTimeline() const override { return m_timeline; }

    std::optional<std::string> invoke(const std::string* request) override
    {
        if (!request)
            return std::nullopt;
        legacy::ScriptHeap& heap = m_player.legacyHeap();
        const legacy::ScriptAtom args[1] = {heap.string(*request)};
        legacy::ScriptAtom result;
        if (LegacyActions* actions = LegacyActions::of(m_player)) {
            legacy::ValueStack& stack = actions->argumentStack();
            stack.push(args[0]);
            // Called in the context of the timeline that registered it
            // (the record goes with the timeline).
            LegacyActions::Call call;
            call.function = m_function.get();
            call.timeline = m_timeline;
            call.thisObject = m_timeline ? m_timeline->ensureClipObject(heap) : heap.global();
            call.argumentCount = 1;
            actions->callMethodAndRun(call);
            result = stack.pop();
        } else {
            legacy::callFunction(m_function.get(), heap.global(), args, result);
        }
        return legacy::atomToCString(result, heap.rules());
    }

private:
    CorePlayer& m_player;
    std::string m_name;
    SecurityContext* m_context;
    legacy::ScriptObjectRoot m_function;
    ScriptThread* m_timeline;
};

} // namespace

CTPlayer* LegacyExternalBridge::registryOwner() const { return dynamic_cast<CTPlayer*>(rootPlayerOf(m_player)); }

SecurityContext* LegacyExternalBridge::scriptingContext() const
{
    SecurityContext* context = m_player.security().currentSecurityContext();
    CTPlayer* owner = registryOwner();
    return context && owner && owner->security().canScriptAccess(context, false) ? context : nullptr;
}

void LegacyExternalBridge::installBridgeScript()
{
    CTPlayer* owner = registryOwner();
    if (!owner || owner->externalCallbacks().bridgeScriptInstalled)
        return;
    evaluate(kExternalBridgeScript);
    owner->externalCallbacks().bridgeScriptInstalled = true;
}

bool LegacyExternalBridge::addCallback(std::string_view name, legacy::ScriptObject* function)
{
    SecurityContext* context = scriptingContext();
    if (!context || !function || name.empty())
        return false;
    ScriptThread* timeline = nullptr;
    if (LegacyActions* actions = LegacyActions::of(m_player))
        timeline = actions->codeMovieSlot().movie();
    CTPlayer* owner = registryOwner();
    auto record = std::make_unique<LegacyExternalCallback>(m_player, std::string(name), context, function, timeline);
    if (owner->externalCallbacks().add(std::move(record)))
        return false;
    owner->externalHost().callbackAdded(std::string(name));
    return true;
}

std::optional<std::string> LegacyExternalBridge::evaluate(std::string_view request)
{
    CTPlayer* owner = registryOwner();
    if (request.empty() || !scriptingContext())
        return std::nullopt;
    const bool wasInside = owner->insideExternalCall();
    owner->setInsideExternalCall(true);
    std::optional<std::string> answer = owner->externalHost().evaluate(std::string(request));
    owner->setInsideExternalCall(wasInside);
    return answer;
}

std::optional<std::string> LegacyExternalBridge::callOut(std::string_view request)
{
    if (request.empty() || !scriptingContext())
        return std::nullopt;
    return registryOwner()->externalHost().callOut(std::string(request));
}

bool LegacyExternalBridge::containerAvailable()
{
    CTPlayer* owner = registryOwner();
    return owner && owner->externalHost().available();
}

} // namespace coreplayer
