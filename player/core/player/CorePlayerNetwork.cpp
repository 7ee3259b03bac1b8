// The player's network detector and what its changes reach: the targets
// (the application object's "networkChange"), then the real-time connections.

#include "player/core/player/CorePlayer.h"

#include "player/entry/PlayerEntryGuard.h"

#include <algorithm>

namespace coreplayer {

namespace {

class NetworkChangeRelay final : public qnet::ReachabilityListener {
public:
    explicit NetworkChangeRelay(CorePlayer& player) : m_player(player) { }
    void onReachabilityChanged() override { m_player.networkChanged(); }

private:
    CorePlayer& m_player;
};

} // namespace

std::unique_ptr<qnet::NetworkMonitor> CorePlayer::createNetworkDetector(qnet::ReachabilityListener* owner)
{
    return std::make_unique<qnet::LinuxNetworkMonitor>(owner);
}

qnet::NetworkMonitor& CorePlayer::ensureNetworkDetector()
{
    if (!m_networkDetector) {
        m_networkRelay = std::make_unique<NetworkChangeRelay>(*this);
        m_networkDetector = createNetworkDetector(m_networkRelay.get());
        m_networkDetector->start();
    }
    return *m_networkDetector;
}

void CorePlayer::addNetworkChangeTarget(NetworkChangeTarget* target)
{
    if (std::find(m_networkChangeTargets.begin(), m_networkChangeTargets.end(), target) == m_networkChangeTargets.end())
        m_networkChangeTargets.push_back(target);
}

void CorePlayer::removeNetworkChangeTarget(NetworkChangeTarget* target)
{
    m_networkChangeTargets.erase(std::remove(m_networkChangeTargets.begin(), m_networkChangeTargets.end(), target),
                                 m_networkChangeTargets.end());
}

void CorePlayer::networkChanged()
{
    if (m_closing)
        return;
    // A target may go (and unregister) while an earlier one's listeners run:
    // each is looked up again before it is told.
    PlayerEntryGuard::enter(*this, [&] {
        const std::vector<NetworkChangeTarget*> targets = m_networkChangeTargets;
        for (NetworkChangeTarget* target : targets)
            if (std::find(m_networkChangeTargets.begin(), m_networkChangeTargets.end(), target) != m_networkChangeTargets.end())
                target->dispatchNetworkChange();
        m_rtmpConnections.networkChanged(m_networkDetector.get());
    });
}

} // namespace coreplayer
