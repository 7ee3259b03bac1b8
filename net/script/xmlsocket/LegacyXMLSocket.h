#pragma once
// The legacy engine's XMLSocket (class 400 of the class table): connect
// (method 0), send (1) and close (2) over an XMLSocketStream, the
// constructor (100, which leaves the object plain) and the prototype's
// onData (101), which parses the text as an XML document through the XML
// class and hands it to "onXML".
//
// A connect first asks the player's policy question for "xmlsocket://"
// host:port (the object's kind is 40 while it waits), then attaches a
// stream (kind 1) to the object. Failures never throw: "onConnect" hears
// true as soon as the connection is up, false only at the connect's
// time-out (XMLSocketTimeouts). Messages reach "onData", the connection's
// end "onClose"; a message past 16 MiB without its zero byte ends the
// connection the same way.
//
// The natives keep one record per connect (LegacySocketLink, the object's
// native data) and sweep the time-outs on every player tick. They outlive
// no player: when they go, every object loses its link and every stream is
// detached.

#include "legacy/objects/NativeCalls.h"
#include "net/script/xmlsocket/XMLSocketTimeouts.h"
#include "player/core/player/PlayerListeners.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace legacy {
class NativeCallPath;
}

namespace coreplayer {

class CorePlayer;
class CrossDomainRequest;
class LegacySocketLink;
class SecurityContext;

class LegacyXMLSocketNatives final : public legacy::NativeHandler, private PlayerEventListener {
public:
    static constexpr uint32_t kClassId = 400;
    enum Method : int32_t { kConnect = 0, kSend = 1, kClose = 2, kConstruct = 100, kOnData = 101 };
    // The object's kinds: a stream attached, a policy question pending.
    static constexpr uint8_t kSocketKind = 1;
    static constexpr uint8_t kPolicyPendingKind = 40;

    LegacyXMLSocketNatives(CorePlayer& player, legacy::NativeCallPath& path);
    ~LegacyXMLSocketNatives() override;
    LegacyXMLSocketNatives(const LegacyXMLSocketNatives&) = delete;
    LegacyXMLSocketNatives& operator=(const LegacyXMLSocketNatives&) = delete;

    void call(legacy::NativeCall& call) override;

    // The time-outs' sweep (each tick of the player).
    void sweep();
    const XMLSocketTimeouts& timeouts() const { return m_timeouts; }

private:
    friend class LegacySocketLink;

    void tick(CorePlayer&) override { sweep(); }

    void connect(legacy::NativeCall& call);
    void send(legacy::NativeCall& call);
    void close(legacy::ScriptObject& object);
    void parseAndCallOnXML(legacy::NativeCall& call);

    // Asks the policy question for host:port; 'mode' is the address state
    // the request starts with.
    void startConnect(legacy::ScriptObject& object, SecurityContext& context, const std::string& host, int32_t port,
        int32_t mode);
    // The policy answer: a stream connects, or the failure waits for the time-out.
    void policyDone(LegacySocketLink& link, CrossDomainRequest& request, bool allowed);
    // The link the object holds (kind 1 or 40), or null.
    LegacySocketLink* linkOf(legacy::ScriptObject& object) const;
    // A new link made the object's native data with 'kind'.
    LegacySocketLink& attach(legacy::ScriptObject& object, uint8_t kind);
    // The object's native data, kind and destructor cleared.
    static void clearLink(legacy::ScriptObject& object);
    // Calls the method with the arguments, then the actions it queued.
    void callHandler(legacy::ScriptObject& object, const char* name, std::span<const legacy::ScriptAtom> args);
    void dropEndedLinks();

    CorePlayer& m_player;
    legacy::NativeCallPath& m_path;
    XMLSocketTimeouts m_timeouts;
    std::vector<std::shared_ptr<LegacySocketLink>> m_links;
};

} // namespace coreplayer
