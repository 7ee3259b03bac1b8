#pragma once
// The native record that binds a NetGroup to its NetConnection: it sits on
// the connection's list of groups, keeps the group's specifier and whether
// the peer-protocol session joined it, carries every command of the script
// methods to that session (handleCommand), and turns the group's own
// statuses into events of the NetGroup object (dispatchStatus).
//
// Life cycle: created and linked by the join (command 203) → joined, or
// never joined (bad specifier, refused permission, peer-to-peer networking
// disabled by the administrator, no specifier text) → closed (the group left
// in the session; the core stays linked) → detached and deleted, when the
// NetGroup object goes or the connection deletes its groups. A close asked
// from inside the group's own status callback waits for the connection's
// next service pass.
//
// The core is the native data of the NetGroup object's legacy peer (a group,
// kind 41): the legacy NetGroup class (LegacyNetGroupClass) makes it so at
// the join and carries every command of the object's peer here.
//
// Plain memory, main thread only. The core points at its NetGroup object
// without keeping it alive: the object deletes its core when it goes, and a
// core deleted first (the connection's groups deleted) tells the object.

#include "net/script/connections/GroupProtocol.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace qorex {
class ResponderObject;
class Toplevel;
}

namespace coreplayer {

class CorePlayer;
class NetConnectionCore;
class NetGroupObject;

// The errors of group commands and natives.
constexpr int32_t kGroupConnectionNotConnected = 2126;   // ArgumentError
constexpr int32_t kGroupNotServed = 2154;                // Error

struct GroupStatus {
    std::string code;
    std::string level;
    OptionalText description;
    OptionalText details;
};

class NetGroupCore {
public:
    // The join command's number.
    static constexpr uint32_t kJoin = 203;
    // The commands of the script class (its constants).
    enum Command : uint32_t {
        kClose = 0,
        kPost = 344,
        kSendToNearest = 345,
        kSendToNeighbor = 346,
        kGetReceiveMode = 347,
        kSetReceiveMode = 348,
        kGetEstimatedMemberCount = 349,
        kGetNeighborCount = 350,
        kGetLocalCoverageFrom = 353,
        kGetLocalCoverageTo = 354,
        kGetReplicationStrategy = 355,
        kSetReplicationStrategy = 356,
        kUpdateHaveBlocks = 357,
        kUpdateWantBlocks = 358,
        kWriteRequestedBlock = 359,
        kDenyRequestedBlock = 360,
        kAddNeighbor = 361,
        kAddMemberHint = 362,
    };

    NetGroupCore(CorePlayer* player, NetConnectionCore* connection) : m_player(player), m_connection(connection) { }
    virtual ~NetGroupCore();
    NetGroupCore(const NetGroupCore&) = delete;
    NetGroupCore& operator=(const NetGroupCore&) = delete;

    // A group's own status. Without a script object: error statuses go to
    // the connection's queue.
    virtual void dispatchStatus(const GroupStatus& status);
    virtual NetGroupObject* scriptObject() const { return nullptr; }

    // Command 'command' of the script class (or the join) with its
    // arguments; answers undefined for a command without an answer. Raises
    // ArgumentError 2126 when the connection is no longer connected and
    // Error 2154 for a peer-to-peer group the connection cannot serve.
    qorex::Atom handleCommand(qorex::Toplevel* top, uint32_t command, const qorex::Atom* args, uint32_t count);
    // Leaves the group (and posts "NetGroup.Connect.Closed" where the
    // connection has a script object to receive it).
    void close();
    // close (when still on a connection), then off the connection.
    void detach();

    NetConnectionCore* connection() const { return m_connection; }
    void forgetConnection() { m_connection = nullptr; }
    bool joined() const { return m_joined; }
    const OptionalText& groupspec() const { return m_groupspec; }
    int32_t groupId() const;

    // A message the group received, read with the codec its posts are
    // written with; undefined when it cannot be read.
    qorex::Atom deserialize(qorex::Toplevel* top, const uint8_t* bytes, size_t count);
    // SHA-256 of the bytes as 64 lowercase hexadecimal digits.
    static std::string messageId(const uint8_t* bytes, size_t count);

    bool closePending() const { return m_closePending; }
    void clearClosePending() { m_closePending = false; }
    NetGroupCore* next() const { return m_next; }
    void setNext(NetGroupCore* next) { m_next = next; }

protected:
    bool m_inCallback = false;

private:
    void join(qorex::Toplevel* top, const qorex::Atom* args, uint32_t count);
    GroupProtocol* protocol() const;
    // The connection's message bytes for 'value' and their SHA-256 as 64
    // lower-case hexadecimal digits.
    std::string serialize(qorex::Toplevel* top, qorex::Atom value, std::string* digest);

    CorePlayer* m_player;
    NetConnectionCore* m_connection;
    OptionalText m_groupspec;
    bool m_joined = false;
    bool m_closePending = false;
    NetGroupCore* m_next = nullptr;
};

class NetGroupScriptCore final : public NetGroupCore {
public:
    NetGroupScriptCore(CorePlayer* player, NetConnectionCore* connection, NetGroupObject* object)
        : NetGroupCore(player, connection), m_object(object)
    {
    }
    // Detaches, then tells the NetGroup object it has no core.
    ~NetGroupScriptCore() override;

    // A "netStatus" event of the NetGroup object, with an info object of
    // code, level and the description and details given.
    void dispatchStatus(const GroupStatus& status) override;
    NetGroupObject* scriptObject() const override { return m_object; }
    // A "netStatus" event of the NetGroup object (level "status") with
    // the group event's own info members after code and level.
    void dispatchEvent(const char* code, std::initializer_list<std::pair<const char*, qorex::Atom>> members);
    // The result (kind 1) or status function of 'responder' with 'value'.
    void deliverResult(int kind, qorex::ResponderObject* responder, qorex::Atom value);
    // The object went first.
    void objectDestroyed() { m_object = nullptr; }

private:
    NetGroupObject* m_object;
};

} // namespace coreplayer
