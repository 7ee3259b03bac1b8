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
// The connection's message channel (the stand-in for its real-time media
// channel, see MessageChannel.h) carries the messages of the remote shared
// objects registered with it: the service pass routes every received
// shared-object message to the player's shared objects, and a channel that
// ends disconnects them. Closing the channel, or destroying the core, does
// too.
//
// The connection offers no legacy script object on this platform
// (scriptObject() answers null): groups then choose the script VM's message
// writer, post no close status, and refuse the commands of peer-to-peer
// groups (see NetGroupCore).

#include "net/script/connections/MessageChannel.h"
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

    // The message channel is connected, or the legacy peer says so.
    bool isConnected() const;
    // The message channel's state.
    void setConnected(bool connected) { m_connected = connected; }
    // Not owned; null: no peer-protocol session.
    GroupProtocol* groupProtocol() const { return m_protocol; }
    void setGroupProtocol(GroupProtocol* protocol) { m_protocol = protocol; }
    bool isGroupReady() const;
    // The legacy engine's connection object: none here.
    void* scriptObject() const { return nullptr; }

    double httpIdleTimeout() const { return m_httpIdleTimeout; }
    void setHttpIdleTimeout(double seconds) { m_httpIdleTimeout = seconds; }

    // ---- The message channel and the remote shared objects ----
    // The connection now talks to the server at 'uri' over 'channel', with
    // values of 'objectEncoding'; connected.
    void attachChannel(std::unique_ptr<MessageChannel> channel, std::string uri, uint32_t objectEncoding);
    // Ends the channel and disconnects the shared objects; not connected.
    void closeChannel();
    bool hasChannel() const { return m_channel != nullptr; }
    // The origin by which received messages name shared objects: that of
    // the content whose shared object first connected.
    void setContentOrigin(const storage::SharedObjectOrigin& origin)
    {
        if (!m_origin)
            m_origin = origin;
    }
    std::string uri() const { return m_uri; }
    std::string remoteUri() const override;
    uint32_t objectEncoding() const override { return m_objectEncoding; }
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
    // The per-frame service pass: routes the messages the channel received,
    // closes the groups whose close waited for their status callback, then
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
    void serviceChannel();

    OxmBridgeObject* m_scriptConnection;   // owns this core
    bool m_connected = false;
    GroupProtocol* m_protocol = nullptr;
    std::unique_ptr<MessageChannel> m_channel;
    std::string m_uri;
    uint32_t m_objectEncoding = 3;
    std::optional<storage::SharedObjectOrigin> m_origin;
    double m_httpIdleTimeout = 0;
    std::recursive_mutex m_groupLock;
    NetGroupCore* m_groups = nullptr;
    std::mutex m_statusLock;
    std::deque<QueuedStatus> m_statuses;
};

} // namespace coreplayer
