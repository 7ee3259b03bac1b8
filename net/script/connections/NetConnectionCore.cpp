/*
 * Ties a connection's script object to its groups, its shared objects and its status events. What
 * it reports about the session, the encoding and the peer is read through the script object at
 * each call. Shared-object messages leave through the bound session in sendMessage and arrive in
 * receiveMessage, which routes them to the player. Group cores form a linked list under
 * m_groupLock and statuses a queue under m_statusLock; service closes waiting groups first, then
 * delivers statuses, with neither lock taken around a close or a dispatch.
 */
#include "net/script/connections/NetConnectionCore.h"

#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/helpers/EventHelpers.h"
#include "net/script/connections/BoundNetConnectionSession.h"
#include "net/script/connections/GroupProtocol.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "net/script/connections/NetGroupCore.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "storage/shared/SharedObjectList.h"
#include "storage/shared/SharedObjectMessage.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <vector>

namespace coreplayer {

using namespace qorex;

NetConnectionCore::~NetConnectionCore()
{
    // Both calls belong in this body: the lock and the list still exist, and virtual calls still
    // reach this class's overrides, which they would not from the base destructor.
    deleteGroups();
    disconnectSharedObjects();
}

namespace {

// The cast is unchecked, so a core may only be made for a NetConnectionObject.
NetConnectionObject* objectOf(OxmBridgeObject* connection) { return static_cast<NetConnectionObject*>(connection); }

CorePlayer* playerOf(OxmBridgeObject* connection)
{
    return corePlayerOf(static_cast<PlayerToplevel*>(connection->toplevel())->playerCore());
}

} // namespace

bool NetConnectionCore::carriesSharedObjects() const
{
    const BoundNetConnectionSession* session = objectOf(m_scriptConnection)->session();
    return session && session->carriesSharedObjects();
}

uint32_t NetConnectionCore::objectEncoding() const { return objectOf(m_scriptConnection)->get_objectEncoding(); }

std::string NetConnectionCore::remoteUri() const
{
    legacy::ScriptObject* peer = m_scriptConnection->peer();
    const legacy::ScriptVariable* uri = peer ? peer->findVariable("uri") : nullptr;
    // No peer, no "uri" or a value that is not a string gives an empty string, without
    // normalising.
    if (!uri || !uri->value.isString())
        return {};
    return storage::normalizeRemoteUri(std::string(uri->value.stringValue()));
}

bool NetConnectionCore::sendMessage(uint8_t type, const storage::Bytes& body)
{
    BoundNetConnectionSession* session = objectOf(m_scriptConnection)->session();
    return session && session->sendSharedObjectMessage(type, body);
}

bool NetConnectionCore::remoteIdentity(const std::string& name, std::string& identity)
{
    CorePlayer* player = playerOf(m_scriptConnection);
    // Without a content origin no identity can be formed. On every false return the caller's
    // 'identity' is left untouched.
    if (!player || !m_origin)
        return false;
    storage::SharedObjectPaths paths;
    if (!storage::remoteSharedObjectFilePath(sharedObjectsOf(*player).store(), *m_origin, remoteUri(), {}, name, false, false, paths))
        return false;
    identity = paths.identity;
    return true;
}

// Shared-object messages go to the player's shared objects, which drop
// those naming no object of this connection.
void NetConnectionCore::receiveMessage(uint8_t type, const uint8_t* body, size_t size)
{
    // Counted before the player is looked up, so a message that finds no player counts too.
    ++m_receivedMessages;
    if (CorePlayer* player = playerOf(m_scriptConnection))
        storage::routeSharedObjectMessage(sharedObjectsOf(*player), type, body, size, *this);
}

bool NetConnectionCore::isConnected() const
{
    // The flag can only add a yes: with it false, the peer's "isConnected" still decides, and only
    // a Boolean true counts.
    if (m_connected)
        return true;
    legacy::ScriptObject* peer = m_scriptConnection ? m_scriptConnection->peer() : nullptr;
    const legacy::ScriptVariable* variable = peer ? peer->findVariable("isConnected") : nullptr;
    return variable && variable->value.isBoolean() && variable->value.booleanValue();
}

bool NetConnectionCore::isGroupReady() const { return m_protocol && m_protocol->isGroupReady(); }

void NetConnectionCore::linkGroup(NetGroupCore* core)
{
    std::lock_guard<std::recursive_mutex> hold(m_groupLock);
    // The core must not be on the list already: linking the head again would make it its own
    // successor and every walk endless.
    core->setNext(m_groups);
    m_groups = core;
}

void NetConnectionCore::unlinkGroup(NetGroupCore* core)
{
    std::lock_guard<std::recursive_mutex> hold(m_groupLock);
    if (m_groups == core) {
        m_groups = core->next();
    } else {
        // Finds the predecessor: with A, B, C linked and B leaving, A's next becomes C. A core not
        // on the list changes no other link.
        for (NetGroupCore* at = m_groups; at; at = at->next()) {
            if (at->next() == core) {
                at->setNext(core->next());
                break;
            }
        }
    }
    core->setNext(nullptr);
}

void NetConnectionCore::deleteGroups()
{
    // The head is read afresh each round instead of walking on, because detach runs outside the
    // lock and the list may change meanwhile.
    for (;;) {
        NetGroupCore* head;
        {
            std::lock_guard<std::recursive_mutex> hold(m_groupLock);
            head = m_groups;
            if (!head)
                return;
            m_groups = head->next();
            head->setNext(nullptr);
        }
        // Closed while it still has its connection, then deleted off the list.
        head->detach();
        delete head;
    }
}

void NetConnectionCore::postStatus(const std::string& code, const std::string& level, int32_t groupId)
{
    std::lock_guard<std::mutex> hold(m_statusLock);
    m_statuses.push_back({code, level, groupId});
}

size_t NetConnectionCore::pendingStatuses()
{
    std::lock_guard<std::mutex> hold(m_statusLock);
    return m_statuses.size();
}

void NetConnectionCore::service()
{
    // Collected first and closed after the walk, since a close that unlinks its core would cut the
    // chain being followed.
    std::vector<NetGroupCore*> closing;
    {
        std::lock_guard<std::recursive_mutex> hold(m_groupLock);
        for (NetGroupCore* at = m_groups; at; at = at->next()) {
            if (at->closePending()) {
                at->clearClosePending();
                closing.push_back(at);
            }
        }
    }
    for (NetGroupCore* core : closing)
        core->close();
    // The lock is released before each delivery, so a listener can post again. With A and B
    // queued, a C posted by A's listener follows B in this same pass.
    for (;;) {
        QueuedStatus status;
        {
            std::lock_guard<std::mutex> hold(m_statusLock);
            if (m_statuses.empty())
                return;
            status = std::move(m_statuses.front());
            m_statuses.pop_front();
        }
        deliver(status);
    }
}

// A "netStatus" event of the connection with info {code, level, group}:
// the NetGroup whose number the status carries, or null when it has gone.
void NetConnectionCore::deliver(const QueuedStatus& status)
{
    OxmObject* group = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(m_groupLock);
        for (NetGroupCore* at = m_groups; at && !group; at = at->next()) {
            NetGroupObject* object = at->scriptObject();
            // Cores without a script object are skipped; if no number matches, the event still
            // goes out, with a null group.
            if (object && object->groupId() == status.groupId)
                group = object;
        }
    }
    // The code and level pointers borrow from 'status', which service keeps until this call
    // returns.
    m_scriptConnection->dispatchNetStatus({.code = status.code.c_str(), .level = status.level.c_str(),
        .members = {{"group", group ? group->atom() : kNullObjectAtom}}});
}

} // namespace coreplayer
