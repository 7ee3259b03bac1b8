/*
 * Ties the telemetry parts to one player's life. start builds transport, connection and metrics in
 * that order, each on the one before, and returns null if the connection did not come up; then it
 * hooks in the stop signal, the 3D capture, the player's events and the table of links. The
 * destructor undoes those hooks before the parts go. The region reporters come later, with the
 * movie's detailed metrics, and leave when the connection is lost.
 */
#include "services/telemetry/player/PlayerTelemetryLink.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/sockets/TCPSocketStream.h"
#include "render/3d/script/PlayerContext3DTelemetry.h"
#include "services/telemetry/connection/TelemetryConfig.h"
#include "services/telemetry/player/Context3DCapture.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace services::telemetry {

namespace {

// The links of the process by player, for a child player's root number.
std::mutex g_linksLock;
// Keyed by address, so the destructor must erase the entry: a later player at the same address
// would otherwise be given a dead link's number.
std::unordered_map<const coreplayer::CorePlayer*, uint32_t> g_links;

} // namespace

std::optional<uint32_t> PlayerTelemetryLink::instanceOf(const coreplayer::CorePlayer& player)
{
    std::lock_guard<std::mutex> hold(g_linksLock);
    const auto found = g_links.find(&player);
    return found == g_links.end() ? std::nullopt : std::optional<uint32_t>(found->second);
}

std::unique_ptr<PlayerTelemetryLink> PlayerTelemetryLink::start(coreplayer::CorePlayer& player,
    const TelemetryConfig& config, const PlayerDescription& given)
{
    if (!config.isEnabled())
        return nullptr;
    PlayerDescription description = given;
    if (coreplayer::CorePlayer* root = player.rootPlayer(); root && root != &player && !player.isRootPlayer())
        description.rootInstance = instanceOf(*root);
    std::unique_ptr<PlayerTelemetryLink> link(new PlayerTelemetryLink(player));
    link->m_transport = std::make_unique<SocketTelemetryTransport>(&player, config.host, config.port, TelemetryClock::system());
    link->m_telemetry = std::make_unique<Telemetry>(*link->m_transport);
    link->m_telemetry->start(true);
    if (!link->m_telemetry->isConnected())
        return nullptr;
    // The reading function holds the player by reference and already runs inside this constructor;
    // the player must outlive the link.
    link->m_playerTelemetry = std::make_unique<PlayerTelemetry>(*link->m_telemetry, config, description, player.gc(),
        [&player] { return PlayerTelemetry::playerReading(player); });
    link->m_transport->setStopHook(link->m_playerTelemetry.get());
    // The 3D contexts made from now on report here.
    Context3DCapture& capture = Context3DCapture::of(player);
    capture.attach(link->m_telemetry.get(), link->m_playerTelemetry.get());
    coreplayer::setPlayerContext3DTelemetry(player, { &capture, &capture });
    player.addEventListener(link.get());
    std::lock_guard<std::mutex> hold(g_linksLock);
    g_links[&player] = link->m_playerTelemetry->instance();
    return link;
}

PlayerTelemetryLink::~PlayerTelemetryLink()
{
    {
        // Held for the erase alone: drain below can take two seconds, and other players' links
        // need this lock meanwhile.
        std::lock_guard<std::mutex> hold(g_linksLock);
        g_links.erase(&m_player);
    }
    stopRegions();
    m_player.removeEventListener(this);
    drain();
    // The 3D objects keep the capture; it writes nothing from now on.
    if (coreplayer::playerContext3DTelemetry(m_player).records == &Context3DCapture::of(m_player))
        coreplayer::setPlayerContext3DTelemetry(m_player, {});
    // The capture outlives the link, so it must drop both pointers before their objects are
    // destroyed.
    Context3DCapture::of(m_player).attach(nullptr, nullptr);
    if (m_transport)
        m_transport->setStopHook(nullptr);
    // The metrics go first because their destructor still unregisters commands on the connection,
    // and the connection goes before the transport it was built on.
    m_playerTelemetry.reset();
    m_telemetry.reset();
    m_transport.reset();
}

void PlayerTelemetryLink::enableDetailedMetrics(const uint8_t* digest)
{
    m_playerTelemetry->enableDetailedMetrics(digest);
    if (!m_telemetry->isConnected())
        return;
    coreplayer::DisplayTreeState& tree = coreplayer::displayTreeOf(m_player);
    // After a wrong first password the started flags are still down and no reporter is made. A
    // repeated call keeps the reporter it finds, so the pointer held by the tree stays valid.
    if (m_playerTelemetry->customMetricsStarted() && !m_bitmapRegions) {
        m_bitmapRegions = std::make_unique<BitmapRegionReporter>(*m_telemetry, *m_playerTelemetry);
        tree.bitmapRegions = m_bitmapRegions.get();
    }
    if (m_playerTelemetry->displayObjectsStarted() && !m_regions) {
        m_regions = std::make_unique<DisplayRegionReporter>(*m_telemetry, *m_playerTelemetry);
        tree.regions = m_regions.get();
    }
}

void PlayerTelemetryLink::stopRegions()
{
    if (!m_regions && !m_bitmapRegions)
        return;
    coreplayer::DisplayTreeState& tree = coreplayer::displayTreeOf(m_player);
    // The tree holds raw pointers: they are cleared before the reporters are destroyed, and only
    // if they still point to this link's own.
    if (m_regions && tree.regions == m_regions.get())
        tree.regions = nullptr;
    if (m_bitmapRegions && tree.bitmapRegions == m_bitmapRegions.get())
        tree.bitmapRegions = nullptr;
    m_regions.reset();
    m_bitmapRegions.reset();
}

void PlayerTelemetryLink::tick(coreplayer::CorePlayer&)
{
    m_telemetry->tick();
    m_playerTelemetry->tick();
    // A lost connection takes the regions' reporting away with it.
    if (!m_telemetry->isConnected())
        stopRegions();
}

void PlayerTelemetryLink::drain()
{
    if (!m_telemetry || !m_telemetry->isConnected())
        return;
    m_telemetry->flush();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainMs);
    while (m_telemetry->isConnected() && m_transport->hasUnsentBytes() && std::chrono::steady_clock::now() < deadline) {
        // This loop blocks its caller, so it has to service the sockets itself for the queue to
        // shrink; the short sleep keeps it from spinning.
        coreplayer::servicePlayerSockets(m_player);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace services::telemetry
