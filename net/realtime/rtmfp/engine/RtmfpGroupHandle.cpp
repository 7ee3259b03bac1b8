/*
 * Gives one caller its own view of a shared group. The rights it was granted become flags at
 * construction, and calls that depend on a right test it and the core before passing work on. The
 * handle keeps a reference to its group until it is destroyed, so the group pointer stays valid
 * after close(). A start is put on a timer and then replays the neighbours and stream names
 * already known. Closing withdraws the handle's streams, clears the open flag and only then leaves
 * the group.
 */
#include "net/realtime/rtmfp/engine/RtmfpGroupHandle.h"

#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/engine/GroupAddressText.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/engine/RtmfpGroup.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupListener.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupStreams.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupMediaPublisher.h"
#include "net/realtime/rtmfp/group/GroupReplication.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"

using namespace rtmfpgroup;

RtmfpGroupHandle::RtmfpGroupHandle(RtmfpGroup* group, void* cookie, RtmfpGroupListener* listener, bool mayPublish, bool mayPost,
                                   bool routing, bool objectReplication)
    : m_group(group), m_cookie(cookie), m_listener(listener)
{
    m_group->retain();
    // A handle is open from the start, but kStarted stays clear until start() runs. With only
    // posting and routing granted, the flags are kOpen, kMayPost and kRouting.
    m_flags = uint8_t(kOpen | (mayPublish ? kMayPublish : 0) | (mayPost ? kMayPost : 0) | (routing ? kRouting : 0) |
                      (objectReplication ? kObjectReplication : 0));
}

RtmfpGroupHandle::~RtmfpGroupHandle()
{
    rtmfpStopTimer(m_startTimer);
    rtmfpStopTimer(m_streamTimer);
    rtmfpRelease(m_publishedStream);
    rtmfpRelease(m_attachedStream);
    // Released after everything else the handle holds, as this may be the group's last reference.
    m_group->release();
}

GroupCore* RtmfpGroupHandle::core() const { return m_group->core(); }

RtmfpEngine* RtmfpGroupHandle::engine() const { return m_group->engine(); }

void RtmfpGroupHandle::close()
{
    if (!isOpen())
        return;
    // removeHandle gives up the group's reference to this handle, which may be the last one; this
    // one keeps the object alive to the end of the function.
    retain();
    unpublish();
    detachStream();
    m_group->streams().removeWaiting(this);
    m_wantsStream = false;
    // Cleared before removeHandle, so that a group closing with its last handle already sees this
    // one as closed, and a nested close() returns at the first test.
    m_flags &= uint8_t(~kOpen);
    rtmfpStopTimer(m_startTimer);
    m_group->removeHandle(this);
    release();
}

bool RtmfpGroupHandle::scheduleStart()
{
    // A handle that already has a start timer is refused, so a start is not queued twice.
    if (m_startTimer || !isOpen())
        return false;
    // With no delay the start still runs from the timer and not inside this call, so the caller
    // can finish its own work before the listener hears anything.
    m_startTimer = rtmfpScheduled(engine()->instance()->timers(), new RtmfpTimer(startFired, this, false), 0, 0);
    return m_startTimer != nullptr;
}

void RtmfpGroupHandle::startFired(RtmfpTimer*, int32_t, RtmfpObject* handle) { static_cast<RtmfpGroupHandle*>(handle)->start(); }

void RtmfpGroupHandle::start()
{
    if (started() || !isOpen())
        return;
    // Set before the first listener call, so a nested start() returns at once and nothing is
    // replayed twice. The reference taken next keeps the handle alive if a listener closes it.
    m_flags |= kStarted;
    retain();
    // A copy: a listener may close handles on the way.
    const std::map<std::string, std::string> neighbours = m_group->neighbours();
    for (const auto& [address, peerId] : neighbours) {
        // Tested before each notice: once a listener has closed the handle, the rest of the replay
        // is dropped.
        if (!isOpen())
            break;
        m_listener->onNeighborConnect(this, m_cookie, address.c_str(), peerId.c_str());
    }
    for (const GroupBytes& name : m_group->streams().names()) {
        if (!isOpen())
            break;
        // The name is a plain run of bytes; this copy adds the terminating zero the listener needs
        // and lasts only for the one call.
        const std::string text(name.begin(), name.end());
        m_listener->onStreamPublishNotify(this, m_cookie, text.c_str());
    }
    release();
}

bool RtmfpGroupHandle::post(const uint8_t* bytes, size_t length)
{
    if (!(m_flags & kMayPost) || !isOpen() || !core())
        return false;
    // Any result of the core other than 1 is reported as false.
    return core()->post(bytes, length) == 1;
}

int RtmfpGroupHandle::sendToNearest(const uint8_t* bytes, size_t length, const char* address, const char* rangeFrom, const char* rangeTo)
{
    RtmfpUInt256 target, from, to;
    // The range needs both ends or neither. With rangeFrom alone the two negations are false and
    // true, so they differ and the call is refused.
    if (!rangeFrom != !rangeTo)
        return kRefused;
    if (rangeFrom) {
        if (!parseGroupAddressText(rangeFrom, from) || !parseGroupAddressText(rangeTo, to))
            return kRefused;
    } else {
        // With no range given, zero to the maximum spans the whole address space.
        from.setZero();
        to.setMax();
    }
    if (!parseGroupAddressText(address, target) || !(m_flags & kRouting) || !isOpen() || !core())
        return kRefused;
    // The core's own result goes back unchanged; kRefused marks a call that was stopped before
    // reaching it.
    return core()->sendToNearest(target, from, to, bytes, length, 0);
}

int RtmfpGroupHandle::sendToNeighbor(const uint8_t* bytes, size_t length, int direction)
{
    if (!(m_flags & kRouting) || !isOpen() || !core())
        return kRefused;
    return core()->sendToNeighbor(direction, bytes, length, 0);
}

bool RtmfpGroupHandle::addNeighbor(const std::string& peerId, bool asked)
{
    GroupBytes fingerprint;
    // A peer ID that does not decode returns false before the group is asked.
    return decodePeerId(peerId, fingerprint) && m_group->addMemberByPeerId(fingerprint, asked ? RtmfpGroup::kAskedFor : RtmfpGroup::kLink);
}

bool RtmfpGroupHandle::addMemberHint(const std::string& peerId)
{
    GroupBytes fingerprint;
    return decodePeerId(peerId, fingerprint) && m_group->addMemberByPeerId(fingerprint, RtmfpGroup::kRecordOnly);
}

// Returns a copy of the text the group keeps, so a later coverage change does not alter what the
// caller holds.
std::string RtmfpGroupHandle::localCoverageFrom() const { return m_group->coverageFrom(); }

std::string RtmfpGroupHandle::localCoverageTo() const { return m_group->coverageTo(); }

bool RtmfpGroupHandle::updateHaveObjects(uint64_t first, uint64_t last, bool add)
{
    if (!replicating() || !core())
        return false;
    if (add)
        core()->replication()->addHaveObjects(first, last);
    else
        core()->replication()->removeHaveObjects(first, last);
    // True means the range was handed to the replication, not that it changed the set.
    return true;
}

bool RtmfpGroupHandle::updateWantObjects(uint64_t first, uint64_t last, bool add)
{
    if (!replicating() || !core())
        return false;
    if (add)
        core()->replication()->addWantObjects(first, last);
    else
        core()->replication()->removeWantObjects(first, last);
    return true;
}

bool RtmfpGroupHandle::writeRequestedObject(uint32_t requestId, const uint8_t* bytes, size_t length)
{
    // The request ID is the one given with the object request. True says the answer was passed on,
    // not that the request was still waiting.
    if (!replicating() || !core())
        return false;
    core()->replication()->writeRequestedObject(requestId, bytes, length);
    return true;
}

bool RtmfpGroupHandle::denyRequestedObject(uint32_t requestId)
{
    // The same conditions hold for a denial as for writing the object.
    if (!replicating() || !core())
        return false;
    core()->replication()->denyRequestedObject(requestId);
    return true;
}
