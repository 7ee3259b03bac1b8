#pragma once
// The native core of a NetConnection script object, as far as groups and
// statuses need it: whether it is connected, its peer-protocol session (the
// group operations; none until the real-time subsystem makes one), the list
// of its group cores and its queue of statuses.
//
// Invariants: every core on the list points back at this connection; the
// list changes only under the group lock, and a core is deleted outside it.
// Statuses are queued under the status lock by whoever posts them and
// delivered, in posting order, by the service pass on the main thread, as
// "netStatus" events of the connection's script object; a status of a group
// carries the group's number, by which delivery finds the NetGroup again.
//
// The remote shared objects registered with the connection travel over
// its session (the RTMP connection its script object's connect made):
// their messages go out on stream 0 of that session, and the session hands
// every shared-object message it receives to this core, which routes it to
// the player's shared objects. The session disconnects them when it lets
// go of the script object (close, a lost transport); destroying the core
// does too.
//
// The connection offers no legacy script object on this platform
// (scriptObject() answers null): groups then choose the script VM's message
// writer, post no close status, and refuse the commands of peer-to-peer
// groups (see NetGroupCore).

#include "storage/shared/SharedObjectConnection.h"
#include "storage/shared/SharedObjectPaths.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace coreplayer {

class OxmBridgeObject;
class GroupProtocol;
class NetGroupCore;

class NetConnectionCore final : public storage::SharedObjectConnection {
public:
    explicit NetConnectionCore(OxmBridgeObject* scriptConnection) : m_scriptConnection(scriptConnection) { }
    // The script object that owns this core.
    OxmBridgeObject* scriptConnection() const { return m_scriptConnection; }
    // Deletes the groups, disconnects the shared objects.
    ~NetConnectionCore();
    NetConnectionCore(const NetConnectionCore&) = delete;
    NetConnectionCore& operator=(const NetConnectionCore&) = delete;

    // The legacy peer says so (or a test set the core connected).
    bool isConnected() const;
    // Connected without a session: what the group tests stand on.
    void setConnected(bool connected) { m_connected = connected; }
    // Not owned; null: no peer-protocol session.
    GroupProtocol* groupProtocol() const { return m_protocol; }
    void setGroupProtocol(GroupProtocol* protocol) { m_protocol = protocol; }
    bool isGroupReady() const;
    // The connection object that serves peer-to-peer groups: the
    // peer-protocol session over the RTMFP adapter, once one serves them;
    // none before (the connection's peer-to-peer groups are then refused).
    void* scriptObject() const { return m_servesPeerGroups ? m_protocol : nullptr; }
    void setServesPeerGroups(bool serves) { m_servesPeerGroups = serves; }

    double httpIdleTimeout() const { return m_httpIdleTimeout; }
    void setHttpIdleTimeout(double seconds) { m_httpIdleTimeout = seconds; }

    // ---- The remote shared objects ----
    // Whether the connection's session is a connected server connection.
    bool carriesSharedObjects() const;
    // The origin by which received messages name shared objects: that of
    // the content whose shared object first connected.
    void setContentOrigin(const storage::SharedObjectOrigin& origin)
    {
        if (!m_origin)
            m_origin = origin;
    }
    // One shared-object message the session received: to the player's
    // shared objects.
    void receiveMessage(uint8_t type, const uint8_t* body, size_t size);
    // Shared-object messages received so far.
    uint64_t receivedMessages() const { return m_receivedMessages; }
    // The peer's "uri" (the connect URL), normalised.
    std::string remoteUri() const override;
    // The script object's encoding.
    uint32_t objectEncoding() const override;
    bool sendMessage(uint8_t type, const storage::Bytes& body) override;
    bool remoteIdentity(const std::string& name, std::string& identity) override;

    // ---- Groups ----
    void linkGroup(NetGroupCore* core);
    void unlinkGroup(NetGroupCore* core);
    // Unlinks and deletes every group core, one at a time.
    void deleteGroups();
    NetGroupCore* firstGroup() const { return m_groups; }

    // ---- Statuses ----
    // Thread-safe. 'groupId' names the NetGroup the status is about.
    void postStatus(const std::string& code, const std::string& level, int32_t groupId);
    size_t pendingStatuses();
    // The per-frame service pass: closes the groups whose close waited for their status callback, then
    // delivers the queued statuses. May run script (the listeners); main
    // thread only.
    void service();

private:
    struct QueuedStatus {
        std::string code;
        std::string level;
        int32_t groupId;
    };
    void deliver(const QueuedStatus& status);

    OxmBridgeObject* m_scriptConnection;   // owns this core
    bool m_connected = false;
    GroupProtocol* m_protocol = nullptr;
    bool m_servesPeerGroups = false;
    uint64_t m_receivedMessages = 0;
    std::optional<storage::SharedObjectOrigin> m_origin;
    double m_httpIdleTimeout = 0;
    std::recursive_mutex m_groupLock;
    NetGroupCore* m_groups = nullptr;
    std::mutex m_statusLock;
    std::deque<QueuedStatus> m_statuses;
};

} // namespace coreplayer
