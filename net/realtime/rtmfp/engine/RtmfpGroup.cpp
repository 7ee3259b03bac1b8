/*
 * Joins one group core to the handles that applications hold on the group. Events from the core
 * come in through the methods at the end and go out to the listeners of the open handles, while
 * members and keys go the other way, towards the core and the datagram cipher. The list holds a
 * reference to each handle, and the group closes when the last one leaves. Closing can be reached
 * from inside a handle's own close, so the code marks the group closed first and keeps itself
 * alive with an extra reference.
 */
#include "net/realtime/rtmfp/engine/RtmfpGroup.h"

#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/engine/GroupAddressText.h"
#include "net/realtime/rtmfp/engine/GroupSpecifier.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupFlowEvents.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupHandle.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupListener.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupStreams.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupDelegate.h"
#include "net/realtime/rtmfp/group/GroupPeerRecord.h"

#include <algorithm>

using namespace rtmfpgroup;

RtmfpGroup::RtmfpGroup(RtmfpEngine* engine, const GroupBytes& name, const GroupSpecifier& specifier)
    : m_name(name), m_flowEvents(std::make_unique<RtmfpGroupFlowEvents>(this)), m_engine(engine), m_version(int(specifier.version())),
      m_identityText(specifier.identityText()), m_streams(std::make_unique<RtmfpGroupStreams>(this)), m_flags(0)
{
    m_engine->retain();
    // Joins with the same identity share this group, so it keeps the rules by which publishers are
    // checked but not the authorizations of the join that happened to open it. Each handle is
    // given its own rights in joinGroup.
    m_rights = specifier;
    m_rights.hasPublishAuthorization = m_rights.hasPostingAuthorization = false;
    m_rights.publishAuthorization.clear();
    m_rights.postingAuthorization.clear();
    m_flags = uint8_t((specifier.routingEnabled ? kRouting : 0) | (specifier.multicastEnabled ? kMulticast : 0) |
                      (specifier.objectReplicationEnabled ? kObjectReplication : 0) | (specifier.postingEnabled ? kPosting : 0) |
                      (specifier.ipMulticastMemberUpdatesEnabled ? kIPMulticastMemberUpdates : 0));
}

RtmfpGroup::~RtmfpGroup()
{
    closeMulticastAddresses();
    rtmfpStopTimer(m_keptTimer);
    for (RtmfpGroupHandle* handle : m_handles)
        handle->release();
    m_handles.clear();
    // The streams before the core they belong to; no flow of the server's
    // is left pointing at the group's flow events.
    m_streams.reset();
    closeServerChannel();
    m_flowEvents->close();
    rtmfpRelease(m_core);
    for (RtmfpObject* key : { static_cast<RtmfpObject*>(m_mac), static_cast<RtmfpObject*>(m_cipherEncrypt), static_cast<RtmfpObject*>(m_cipherDecrypt) })
        rtmfpRelease(key);
    // Released last, so the engine outlives every step above.
    m_engine->release();
}

bool RtmfpGroup::setKeys(const GroupSpecifier& specifier)
{
    uint8_t key[16];
    // Keys are made once only: a group that has a MAC key, or is closed, refuses. The cipher key
    // is 16 bytes of the identity digest, while the MAC key is the whole identity text.
    const bool keyed = !m_mac && !closed() && specifier.cipherKey(key) &&
                       GroupDatagramCipher::makeKeys(key, reinterpret_cast<const uint8_t*>(m_identityText.data()), m_identityText.size(), m_mac,
                                                     m_cipherEncrypt, m_cipherDecrypt);
    // The writes go through a volatile pointer because the array is about to die and plain writes
    // could be optimised away. They run whether or not the keys were made.
    volatile uint8_t* wipe = key;
    for (size_t i = 0; i < sizeof key; ++i)
        wipe[i] = 0;
    return keyed && m_datagrams.useKeys(m_mac, m_cipherEncrypt, m_cipherDecrypt);
}

void RtmfpGroup::attachCore(GroupCore* core)
{
    // Set before the coverage texts are made, since without a core they are left as they were.
    m_core = core;
    updateCoverageTexts();
}

bool RtmfpGroup::addHandle(RtmfpGroupHandle* handle)
{
    // A handle already listed is refused, so each list entry stands for exactly one reference.
    if (closed() || !handle || std::find(m_handles.begin(), m_handles.end(), handle) != m_handles.end())
        return false;
    handle->retain();
    m_handles.push_back(handle);
    return true;
}

void RtmfpGroup::removeHandle(RtmfpGroupHandle* handle)
{
    auto it = std::find(m_handles.begin(), m_handles.end(), handle);
    if (it == m_handles.end())
        return;
    m_handles.erase(it);
    // Closing below drops the engine table's reference, and releasing the handle may drop another,
    // so the group holds itself until it is done.
    retain();
    handle->release();
    if (m_handles.empty())
        close();
    release();
}

void RtmfpGroup::close()
{
    if (closed())
        return;
    // Marked before anything else is closed: the last handle to leave calls close again through
    // removeHandle, and that inner call must return at once.
    m_flags |= kClosed;
    retain();
    if (m_core)
        m_core->close();
    closeServerChannel();
    // Closing a handle removes it from the list.
    while (!m_handles.empty()) {
        RtmfpGroupHandle* handle = m_handles.front();
        // The list's reference may go while the handle closes; this one keeps the pointer usable
        // for the search and the release that follow.
        handle->retain();
        handle->close();
        // A handle that did not leave by itself leaves now.
        auto it = std::find(m_handles.begin(), m_handles.end(), handle);
        if (it != m_handles.end()) {
            m_handles.erase(it);
            handle->release();
        }
        handle->release();
    }
    m_streams->clear();
    m_flowEvents->close();
    closeMulticastAddresses();
    m_neighbours.clear();
    // The table's reference goes here, so from this point the group may be alive only through the
    // retain above.
    m_engine->forgetGroup(this);
    release();
}

bool RtmfpGroup::addMemberByPeerId(const GroupBytes& fingerprint, int mode)
{
    WireAddress server;
    // Without a server flow that has an address there is no way to reach the peer, so the member
    // is not offered at all.
    return !closed() && m_engine->serverAddress(server) && offerMember(fingerprint, server, mode);
}

bool RtmfpGroup::offerMember(const GroupBytes& fingerprint, const WireAddress& address, int mode)
{
    GroupBytes identity;
    if (closed() || !m_core || !identityOfFingerprint(fingerprint, identity))
        return false;
    // A hint only tells the core that the member exists; no neighbour is added.
    if (mode == kRecordOnly)
        return m_core->addMemberHint(identity, &address) == 1;
    if (m_core->addNeighbor(identity, &address) != 1)
        return false;
    // A plain link carries neither of the application's marks.
    if (mode == kLink)
        if (GroupPeerRecord* record = m_core->peerRecord(identity, false))
            record->flags = uint8_t(record->flags & ~(GroupPeerRecord::kApplicationNeighbour | GroupPeerRecord::kMemberHint));
    return true;
}

void RtmfpGroup::updateCoverageTexts()
{
    if (!m_core)
        return;
    RtmfpUInt256 from, to;
    m_core->coverage(from, to);
    m_coverageFrom = groupAddressText(from);
    m_coverageTo = groupAddressText(to);
}

void RtmfpGroup::holdOpenHandles(RtmfpReleasePool& held) const
{
    // The pool takes a reference to each open handle, giving callers a list that stays valid while
    // listeners add or close handles and m_handles changes.
    for (RtmfpGroupHandle* handle : m_handles)
        if (handle->isOpen())
            held.hold(handle);
}

// The pool stores plain objects, so this cast holds only for a pool that holdOpenHandles filled.
RtmfpGroupHandle* RtmfpGroup::handleAt(const RtmfpReleasePool& held, int32_t at) { return static_cast<RtmfpGroupHandle*>(held.get(at)); }

bool RtmfpGroup::handleOpen(const RtmfpGroupHandle* handle) { return handle->isOpen(); }

RtmfpGroupListener* RtmfpGroup::handleListener(const RtmfpGroupHandle* handle) { return handle->listener(); }

void RtmfpGroup::neighborConnected(const std::string& address, const std::string& peerId)
{
    if (closed())
        return;
    // Stored before any handle is told, so that a handle started below already finds this
    // neighbour. A repeated address replaces the peer ID kept for it.
    m_neighbours[address] = peerId;
    forEachOpenHandle([&](RtmfpGroupHandle* handle, RtmfpGroupListener& listener) {
        // An unstarted handle hears of this neighbour in its replay.
        if (!handle->started())
            handle->start();
        else
            listener.onNeighborConnect(handle, handle->cookie(), address.c_str(), peerId.c_str());
    });
}

void RtmfpGroup::neighborDisconnected(const std::string& address, const std::string& peerId)
{
    // The address is erased even when the group is closed. An address that was not in the table is
    // not reported, so a second disconnect for the same neighbour stays silent.
    if (!m_neighbours.erase(address) || closed())
        return;
    forEachOpenHandle([&](RtmfpGroupHandle* handle, RtmfpGroupListener& listener) { listener.onNeighborDisconnect(handle, handle->cookie(), address.c_str(), peerId.c_str()); });
}

void RtmfpGroup::localCoverageChanged()
{
    // The texts are renewed first, so they are up to date by the time the listeners are called.
    updateCoverageTexts();
    forEachOpenHandle([&](RtmfpGroupHandle* handle, RtmfpGroupListener& listener) { listener.onLocalCoverageNotify(handle, handle->cookie()); });
}

void RtmfpGroup::messageArrived(const std::string& address, bool fromLocal, const uint8_t* bytes, size_t length)
{
    // The flag comes from the specifier that opened the group; without routing the message is
    // dropped before any handle sees it.
    if (!(m_flags & kRouting))
        return;
    forEachOpenHandle([&](RtmfpGroupHandle* handle, RtmfpGroupListener& listener) { listener.onSendToNotify(handle, handle->cookie(), address.c_str(), fromLocal, bytes, length); });
}

bool RtmfpGroup::postingArrived(const uint8_t* bytes, size_t length)
{
    if (!(m_flags & kPosting))
        return false;
    // Open handles hear of a post whatever its length; the size limit below affects only the
    // returned answer.
    forEachOpenHandle([&](RtmfpGroupHandle* handle, RtmfpGroupListener& listener) { listener.onPostingNotify(handle, handle->cookie(), bytes, length); });
    // Only posts the application may take are passed on.
    return length <= GroupDelegate::kLargestPosting;
}

void RtmfpGroup::fetchSending(uint64_t index)
{
    // Unlike messages and posts, the object events from here on are not checked against the
    // group's flags.
    forEachOpenHandle([&](RtmfpGroupHandle* handle, RtmfpGroupListener& listener) { listener.onFetchSendNotify(handle, handle->cookie(), index); });
}

void RtmfpGroup::fetchFailed(uint64_t index)
{
    forEachOpenHandle([&](RtmfpGroupHandle* handle, RtmfpGroupListener& listener) { listener.onFetchFailed(handle, handle->cookie(), index); });
}

bool RtmfpGroup::objectRequested(uint64_t index, uint32_t requestId)
{
    bool heard = false;
    forEachOpenHandle([&](RtmfpGroupHandle* handle, RtmfpGroupListener& listener) {
        heard = true;
        listener.onReplicationRequest(handle, handle->cookie(), index, requestId);
    });
    // True means at least one open handle was told of the request, not that the object will be
    // sent. With no open handle the answer is false.
    return heard;
}

void RtmfpGroup::objectReceived(uint64_t index, const uint8_t* bytes, size_t length)
{
    forEachOpenHandle([&](RtmfpGroupHandle* handle, RtmfpGroupListener& listener) { listener.onFetchResult(handle, handle->cookie(), index, bytes, length); });
}

void RtmfpGroup::streamNameNotice(const GroupBytes& name, bool published)
{
    // The copy supplies the closing zero that the listeners' C strings need. A zero byte inside
    // the name would end it early for them.
    const std::string text(name.begin(), name.end());
    forEachOpenHandle([&](RtmfpGroupHandle* handle, RtmfpGroupListener& listener) {
        // An unstarted handle hears the names known in its replay (and of
        // none gone that it never heard of).
        if (!handle->started())
            handle->start();
        else if (published)
            listener.onStreamPublishNotify(handle, handle->cookie(), text.c_str());
        else
            listener.onStreamUnpublishNotify(handle, handle->cookie(), text.c_str());
    });
}
