#pragma once
// The way the legacy natives of one player call back into script: through
// the player's call protocol (LegacyActions: the argument stack, the
// recursion limit, the deferred calls while the debugger holds the action
// thread, the queued actions run after the call), the class registry of
// the running security context, the trace output and the debugger. Each
// call finds the player's runtime anew; before the session made one (or
// after it is gone) the natives are called straight.

#include "legacy/natives/NativeCallPath.h"
#include "player/display/actions/LegacyExternalBridge.h"

namespace coreplayer {

class CorePlayer;

class ActionsCallPath final : public legacy::NativeCallPath {
public:
    explicit ActionsCallPath(CorePlayer& player)
        : m_player(player)
        , m_bridge(player)
    {
    }

    // For 'movie' when it is one of the player's timelines.
    void callFunction(legacy::ScriptObject* function, legacy::ScriptObject* self, std::span<const legacy::ScriptAtom> args,
        legacy::ScriptAtom& result, legacy::ScriptTimeline* movie = nullptr) override;
    void callMethod(legacy::ScriptObject* object, std::string_view name, std::span<const legacy::ScriptAtom> args,
        legacy::ScriptAtom& result) override;
    void runPendingActions() override;
    // In the current security context's registry; false without one.
    bool registerClass(std::string_view name, legacy::ScriptObject* constructor) override;
    void trace(std::string_view text) override;
    legacy::ExternalBridge* externalBridge() override { return &m_bridge; }
    // As the player's runtime judges it; everything without one.
    bool canAccessObject(const legacy::ScriptObject& object) const override;
    // Through the player's text fields.
    void restyleFields(legacy::ScriptObject& sheet) override;

private:
    CorePlayer& m_player;
    legacy::DirectCallPath m_direct;
    LegacyExternalBridge m_bridge;
};

// Whether code of the security context 'running' may reach objects made by
// code of 'owner' (keys of the player's contexts): as the access rules
// between the two contexts say. A key that is no context of the player's
// (the VM content's) is not judged: true.
bool contextMayReach(CorePlayer& player, const void* running, const void* owner);

} // namespace coreplayer
