#pragma once
// The hosting container as the older content's ExternalInterface (class
// 14) reaches it: the root player's callback registry and external host,
// shared with the script VM's ExternalInterface. A callback this content
// registers belongs to the timeline of the movie whose code registered it
// and goes with that timeline; a call from the host calls its function in
// that timeline's context with the request text and answers the result as
// text.

#include "legacy/natives/ExternalInterfaceNatives.h"

namespace coreplayer {

class CorePlayer;
class CTPlayer;
class SecurityContext;

class LegacyExternalBridge final : public legacy::ExternalBridge {
public:
    explicit LegacyExternalBridge(CorePlayer& player) : m_player(player) { }

    void installBridgeScript() override;
    bool addCallback(std::string_view name, legacy::ScriptObject* function) override;
    std::optional<std::string> evaluate(std::string_view request) override;
    std::optional<std::string> callOut(std::string_view request) override;
    bool containerAvailable() override;
    bool interfaceAvailable() override { return false; }

private:
    // The platform player that owns the registry (the root player's); null
    // when there is none.
    CTPlayer* registryOwner() const;
    // The running movie's context, when it may script the container.
    SecurityContext* scriptingContext() const;

    CorePlayer& m_player;
};

} // namespace coreplayer
