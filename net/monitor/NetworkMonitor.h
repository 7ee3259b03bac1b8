#pragma once
// The network monitor: the platform watches reachability and tells the
// owner; the policy grammar asks whether an address is local.

#include <memory>

namespace qnet {

class SocketAddress;

// Told when reachability changes (the player dispatches its network-change
// notification and hands the change to its real-time connections).
class ReachabilityListener {
public:
    virtual ~ReachabilityListener() = default;
    virtual void onReachabilityChanged() = 0;
};

class NetworkMonitor {
public:
    NetworkMonitor() = default;
    explicit NetworkMonitor(ReachabilityListener* owner) : m_owner(owner) { }
    virtual ~NetworkMonitor() = default;
    NetworkMonitor(const NetworkMonitor&) = delete;
    NetworkMonitor& operator=(const NetworkMonitor&) = delete;

    virtual bool isLocalAddress(const SocketAddress& address) const = 0;
    virtual void start() = 0;

    ReachabilityListener* owner() const { return m_owner; }

protected:
    // For the platform's subclass.
    void onReachabilityChanged()
    {
        if (m_owner)
            m_owner->onReachabilityChanged();
    }

private:
    ReachabilityListener* m_owner = nullptr;
};

// This platform's monitor: no address counts as local, and reachability is
// not watched, so the owner is never told.
class LinuxNetworkMonitor final : public NetworkMonitor {
public:
    using NetworkMonitor::NetworkMonitor;
    bool isLocalAddress(const SocketAddress&) const override { return false; }
    void start() override { }
};

} // namespace qnet
