/*
 * Keeps the table of joined groups for one connection and turns a specifier text into a handle on
 * a group, opening the group on its first join and sharing it afterwards. It also hands out the
 * indexes by which received multicast datagrams find their group, and holds the flows to and from
 * the server. The table holds a reference to each group, and a group gives that up through
 * forgetGroup when it closes. Closing the engine closes the groups first, then drops the sockets,
 * flows and service they relied on.
 */
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"

#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/engine/GroupAddressText.h"
#include "net/realtime/rtmfp/engine/GroupSpecifier.h"
#include "net/realtime/rtmfp/engine/RtmfpGroup.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupHandle.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/RtmfpGroupService.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"

using namespace rtmfpgroup;

RtmfpEngine* RtmfpEngine::create(RtmfpInstance* instance)
{
    if (!instance)
        return nullptr;
    auto* engine = new RtmfpEngine(instance);
    engine->m_service = RtmfpGroupService::create(instance);
    if (!engine->m_service || !engine->m_service->startGrantTimer()) {
        engine->release();
        return nullptr;
    }
    if (const char* peerId = instance->crypto()->peerId())
        engine->m_ownPeerId = peerId;
    return engine;
}

// Each group retains the engine while the table retains the group, so an engine with open groups
// is not destroyed by dropping outside references; calling close breaks that circle.
RtmfpEngine::~RtmfpEngine() { close(); }

bool RtmfpEngine::start(RtmfpRecvFlow* serverReturnFlow)
{
    if (m_closed || m_started)
        return false;
    m_started = true;
    m_serverReturnFlow = serverReturnFlow;
    rtmfpRetain(serverReturnFlow);
    return true;
}

void RtmfpEngine::setServerLink(RtmfpSendFlow* flow)
{
    // A closed engine still accepts null, which is how close lets the held flow go.
    if (m_closed && flow)
        return;
    RtmfpSendFlow* old = m_serverLink;
    m_serverLink = flow;
    // The new flow is retained before the old one is released, so setting the same flow again
    // cannot drop its last reference in between.
    rtmfpRetain(flow);
    rtmfpRelease(old);
}

bool RtmfpEngine::serverAddress(WireAddress& out) const
{
    if (!m_serverLink || !m_serverLink->session())
        return false;
    RtmfpSocketAddress address;
    address.assign(m_serverLink->session()->farAddress());
    if (!address.family())
        return false;
    address.setOrigin(kServerAddressOrigin);
    uint8_t bytes[RtmfpSocketAddress::kIPv6EncodedBytes];
    const int n = address.encode(bytes);
    // The encoded address has to be read back in full; a shorter read counts as having no address.
    return out.read(bytes, bytes + n) == size_t(n);
}

RtmfpGroup* RtmfpEngine::group(const GroupBytes& name) const
{
    auto it = m_groups.find(name);
    return it == m_groups.end() ? nullptr : it->second;
}

void RtmfpEngine::forgetGroup(RtmfpGroup* group)
{
    auto it = m_groups.find(group->name());
    // The name may by now belong to a different group, so the pointer is compared too. A second
    // call for the same group finds no match and releases nothing.
    if (it != m_groups.end() && it->second == group) {
        m_groups.erase(it);
        group->release();
    }
}

RtmfpGroup* RtmfpEngine::openGroup(const GroupBytes& name, const GroupBytes& memberKey, const GroupSpecifier& specifier, bool hasServer,
                                   const WireAddress& server, RtmfpReleasePool& made)
{
    // A failed open is cleaned up by joinGroup through the pool's first object, so nothing else
    // may enter the pool before the group.
    RtmfpGroup* group = made.take(new RtmfpGroup(this, name, specifier));
    GroupCore* core = group ? m_service->openGroupCore(name, memberKey, &m_dispatcher, group) : nullptr;
    if (!core)
        return nullptr;
    // attachCore stores the pointer without retaining it; this is the reference the group's
    // destructor drops.
    core->retain();
    group->attachCore(core);
    core->setPeerExpiry(kMemberLifetime);
    if (hasServer)
        core->addExtraAddress(server);
    // The table entry and its reference exist before the keys are set. If setting them fails,
    // closing the group takes both away again.
    m_groups[name] = group;
    group->retain();
    if (!group->setKeys(specifier))
        return nullptr;
    uint8_t address[GroupSpecifier::kDigestBytes];
    // A failed channel leaves the group without one.
    if (specifier.serverChannelEnabled && specifier.groupAddress(address))
        group->openServerChannel(address);
    core->setReceiveMode(GroupCore::kExact);
    group->keepStreams(specifier.keptStreams);
    return group;
}

RtmfpGroupHandle* RtmfpEngine::joinGroup(std::string_view text, void* cookie, RtmfpGroupListener* listener)
{
    GroupSpecifier specifier;
    GroupBytes name, memberKey;
    if (m_closed || !m_service || !listener || !GroupSpecifier::parse(text, specifier) || !specifier.groupName(name) ||
        !specifier.memberKeyText(m_instance->crypto(), memberKey))
        return nullptr;
    WireAddress server;
    const bool hasServer = serverAddress(server);
    // What the join makes or holds lives here until it ends; a join that
    // fails closes a group it opened, and the pool lets the rest go.
    RtmfpReleasePool made;
    // An existing group is held for the length of the join, so it stays alive even if its last
    // handle goes meanwhile.
    RtmfpGroup* group = made.hold(this->group(name));
    const bool opened = !group;
    if (opened && !(group = openGroup(name, memberKey, specifier, hasServer, server, made))) {
        if (RtmfpGroup* half = static_cast<RtmfpGroup*>(made.first()))
            half->close();
        return nullptr;
    }
    group->addMulticastAddresses(specifier.multicastAddresses);
    // The neighbour count is read again for each peer: at 9 a peer is linked, and once the count
    // has reached 10 the rest are only recorded.
    if (hasServer)
        for (const GroupBytes& peer : specifier.bootstrapPeers)
            group->addMemberByPeerId(peer, group->core()->neighborCount() < kBootstrapLinkBelow ? RtmfpGroup::kLink : RtmfpGroup::kRecordOnly);
    auto* handle = made.take(new RtmfpGroupHandle(group, cookie, listener, specifier.mayPublish(), specifier.mayPost(),
                                                  specifier.routingEnabled, specifier.objectReplicationEnabled));
    if (!handle || !group->addHandle(handle)) {
        // A group left without handles has no removeHandle call to close it, so it is closed here;
        // a group that others share stays open.
        if (group->handles().empty())
            group->close();
        return nullptr;
    }
    if (specifier.hasPublishAuthorization)
        handle->setPublishAuthorization(specifier.publishAuthorization);
    handle->scheduleStart();
    // The caller's reference.
    handle->retain();
    return handle;
}

void RtmfpEngine::setMulticastSockets(RtmfpMulticastSockets* sockets, void* cookie)
{
    m_multicastSockets = sockets;
    m_multicastCookie = cookie;
}

int32_t RtmfpEngine::addMulticastAddress(RtmfpGroup* group, const MulticastAddressSpec& spec)
{
    // Indexes are int32_t and -1 means refused, so the table may not outgrow that type.
    if (m_closed || !group || m_multicastAddresses.size() >= size_t(INT32_MAX))
        return -1;
    m_multicastAddresses.emplace_back(group, spec);
    return int32_t(m_multicastAddresses.size() - 1);
}

RtmfpGroup* RtmfpEngine::multicastGroup(int32_t index) const
{
    return index >= 0 && size_t(index) < m_multicastAddresses.size() ? m_multicastAddresses[size_t(index)].first : nullptr;
}

void RtmfpEngine::removeMulticastAddress(int32_t index, const RtmfpGroup* group)
{
    // The slot is emptied rather than erased, since erasing would shift the later indexes that
    // groups and sockets still use.
    if (multicastGroup(index) == group)
        m_multicastAddresses[size_t(index)] = { nullptr, MulticastAddressSpec() };
}

void RtmfpEngine::onMulticastDatagram(const uint8_t* bytes, size_t length, const RtmfpSocketAddress& source, int32_t index)
{
    RtmfpGroup* group = multicastGroup(index);
    if (m_closed || !group)
        return;
    // Handling the datagram may close the group and drop the table's reference, so one is held
    // across the call.
    group->retain();
    group->onDatagram(bytes, length, source);
    group->release();
}

bool RtmfpEngine::ownFingerprint(uint8_t out[32]) const
{
    GroupBytes bytes;
    if (!decodePeerId(m_ownPeerId, bytes) || bytes.size() != 32)
        return false;
    std::copy(bytes.begin(), bytes.end(), out);
    return true;
}

uint32_t RtmfpEngine::randomNumber() const
{
    uint8_t bytes[4] {};
    m_instance->crypto()->randomBytes(bytes, sizeof bytes);
    // The first byte is the highest: 0, 0, 1, 2 gives 1 << 8 | 2 = 258.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

void RtmfpEngine::close()
{
    // Set before the groups close, so a listener called during the loop can neither join a group
    // nor add an address.
    m_closed = true;
    m_started = false;
    // Closing a group erases its table entry, so the loop takes the first entry afresh each time
    // instead of keeping an iterator.
    while (!m_groups.empty()) {
        RtmfpGroup* group = m_groups.begin()->second;
        group->retain();
        group->close();
        // A group that was closed already returns from close at once; forgetting it here as well
        // makes sure the loop shrinks the table on every pass.
        forgetGroup(group);
        group->release();
    }
    // The groups gave their addresses back; the sockets are the
    // connection's and may go once it has closed the engine.
    m_multicastAddresses.clear();
    m_multicastSockets = nullptr;
    m_multicastCookie = nullptr;
    setServerLink(nullptr);
    rtmfpRelease(m_serverReturnFlow);
    m_serverReturnFlow = nullptr;
    // Nothing of the instance is reached from here on, even by groups and
    // handles others still hold.
    rtmfpRelease(m_service);
    m_service = nullptr;
}
