/*
 * Ties the LocalConnection class to one player: it supplies the transports, describes the calling
 * movie and drives both managers from the player's tick. The class asks for the caller through a
 * callback, so the movie is looked up at the time of the call and not stored.
 */
#include "net/script/localconnection/PlayerLocalConnections.h"

#include "net/realtime/localconnection/LinuxSharedMemoryTransport.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/url/UrlResolution.h"
#include "player/core/url/UrlText.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/telemetry/Telemetry.h"

namespace coreplayer {

PlayerLocalConnections::PlayerLocalConnections(CorePlayer& player, LegacyGlobalObjects& globals)
    : m_player(player)
    , m_globals(globals)
    , m_class(
          globals.heap(),
          [](bool perUser) -> std::unique_ptr<realtime::SharedMemoryTransport> {
              return std::make_unique<realtime::LinuxSharedMemoryTransport>(perUser ? platform::SemaphoreKind::PerUser : platform::SemaphoreKind::Shared);
          },
          [this] { return caller(); },
          [&player](const std::string& url) { return player.security().getURLDomain(url, false); })
{
    m_globals.serve(LegacyLocalConnectionClass::kClassId, &m_class);
    m_player.addEventListener(this);
}

PlayerLocalConnections::~PlayerLocalConnections()
{
    // The tick and the class row are withdrawn here, before m_class is destroyed as a member, so
    // neither can reach it afterwards.
    m_player.removeEventListener(this);
    m_globals.serve(LegacyLocalConnectionClass::kClassId, nullptr);
}

void PlayerLocalConnections::tick(CorePlayer&)
{
    {
        // Asking with 'create' false keeps the tick from opening a transport nobody has used.
        // Without a machine-wide manager the span gets no telemetry. The braces end the span
        // before the per-user turn.
        PlayerOxmCore* core = m_class.manager(false, false) ? m_player.oxmCore() : nullptr;
        qorex::TelemetrySpan span(core ? core->telemetry() : nullptr, ".network.localconnection.idle");
        m_class.service(false);
    }
    m_class.service(true);
}

LocalConnectionCaller PlayerLocalConnections::caller() const
{
    PlayerSecurity& security = m_player.security();
    LocalConnectionCaller out;
    out.networkingDisabled = security.allowNetworkingMode() == NetworkingMode::None;
    SecurityContext* context = security.currentSecurityContext() ? security.currentSecurityContext() : security.rootSecurityContext();
    // With no context the party keeps its empty domain, so the manager refuses its sends and
    // accepts only names starting with '_' in connect.
    if (!context)
        return out;
    LocalConnectionParty& party = out.party;
    const std::string& url = context->getRealURL();
    // An empty URL counts as local content too, and 'filePath' receives the URL as it stands.
    if (UrlResolution(url).isFile() || url.empty()) {
        party.domain = party.exactDomain = "localhost";
        party.filePath = url;
    } else {
        party.domain = security.getURLDomain(url, false);
        party.exactDomain = security.getURLDomain(url, true);
    }
    party.exactDomains = context->usesExactRealm();
    party.https = startsWithNoCase(url, "https:");
    party.sandboxType = int(context->getSandboxType());
    party.contentVersion = context->contentVersion();
    return out;
}

} // namespace coreplayer
