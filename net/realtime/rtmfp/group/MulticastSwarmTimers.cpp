// The swarm's timers: fetching missing fragments, the delivery window, the
// relay margin, availability, recruiting pushers and idleness.

#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupDelegate.h"
#include "net/realtime/rtmfp/group/MulticastSwarm.h"
#include "net/realtime/rtmfp/group/RtmfpGroupService.h"
#include "net/realtime/rtmfp/group/SwarmLink.h"
#include "net/realtime/rtmfp/group/SwarmMessages.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"

#include <algorithm>

using namespace rtmfpgroup;

namespace {

// Unsigned subtraction keeps the result right when the millisecond clock wraps: from 2147483647 to
// -2147483648 is 1.
int32_t since(int32_t now, int32_t then) { return int32_t(uint32_t(now) - uint32_t(then)); }

// Runs 'due' on the swarm with its timer let go first.
template <void (MulticastSwarm::*Due)()>
void runDue(RtmfpTimer*& timer, MulticastSwarm* swarm)
{
    // Stopping also clears the pointer; otherwise startTimer would take the timer as still running
    // and the job could not arm it again. The retain keeps the swarm alive through callbacks made
    // by the job.
    rtmfpStopTimer(timer);
    swarm->retain();
    (swarm->*Due)();
    swarm->release();
}

} // namespace

void MulticastSwarm::fetchFired(RtmfpTimer*, int32_t, RtmfpObject* object)
{
    auto* self = static_cast<MulticastSwarm*>(object);
    runDue<&MulticastSwarm::fetchDue>(self->m_fetchTimer, self);
}

void MulticastSwarm::fetchDue()
{
    const int32_t t = now();
    int32_t next = int32_t(m_settings.fetchPeriod);
    bool waiting = false;
    std::vector<SwarmFragment*> due;
    for (auto it = m_fragments.lower_bound(m_nextToDeliver); it != m_fragments.end(); ++it) {
        SwarmFragment* f = it->second;
        if (f->hasData || f->givenUp || f->fetchingFrom)
            continue;
        const int32_t age = since(t, f->created);
        // Fragments within 20 ms of their time are taken now rather than in a separate firing.
        // With a period of 2500, an age of 2485 is due, while 2300 sets the next firing 200 ms
        // ahead.
        if (age >= int32_t(m_settings.fetchPeriod) - 20) {
            f->retain();
            due.push_back(f);
        } else {
            next = std::min(next, int32_t(m_settings.fetchPeriod) - age);
            waiting = true;
        }
    }
    for (SwarmFragment* f : due) {
        // An earlier fetch in this loop may have called the delegate, which can close the swarm or
        // drop fragments, so each one is checked again before use.
        if (!m_closed && f->swarm == this && fragment(f->index) == f)
            fetchFragment(f);
        f->release();
    }
    // With nothing left waiting the timer stays off until availabilityReceived starts it again.
    if (waiting)
        startTimer(m_fetchTimer, fetchFired, next);
}

// Runs when a fetch got no answer in time or its link closed. The silent link goes to the back of
// the order, and if the fragment is still wanted fetchFragment asks the next candidate or gives
// up.
void MulticastSwarm::fragmentFetchFired(RtmfpTimer*, int32_t, RtmfpObject* object)
{
    auto* f = static_cast<SwarmFragment*>(object);
    MulticastSwarm* self = f->swarm;
    rtmfpStopTimer(f->fetchTimer);
    f->retain();
    self->retain();
    if (SwarmLink* link = f->fetchingFrom)
        self->moveToEnd(self->m_fetchOrder, link);
    f->fetchingFrom = nullptr;
    if (!self->m_closed && !f->hasData && f->index >= self->m_nextToDeliver && self->fragment(f->index) == f)
        self->fetchFragment(f);
    self->release();
    f->release();
}

void MulticastSwarm::windowFired(RtmfpTimer*, int32_t, RtmfpObject* object)
{
    auto* self = static_cast<MulticastSwarm*>(object);
    runDue<&MulticastSwarm::windowDue>(self->m_windowTimer, self);
}

void MulticastSwarm::windowDue()
{
    const int32_t t = now();
    const int32_t window = int32_t(m_settings.window);
    SwarmFragment* target = nullptr;
    SwarmFragment* oldest = nullptr;
    // Searching from the highest index down finds the furthest stored fragment that has outlived
    // the window; delivery may skip gaps up to it.
    for (auto it = m_fragments.rbegin(); it != m_fragments.rend(); ++it) {
        SwarmFragment* f = it->second;
        if (!f->hasData)
            continue;
        if (since(t, f->created) >= window) {
            target = f;
            break;
        }
        oldest = f;
    }
    if (target) {
        // Only the index is kept, because fragmentStored may lead to the fragment being dropped.
        const uint64_t to = target->index;
        fragmentStored(nullptr);
        // Delivery steps from one stored index to the next so the subclass gets a chance at each.
        // With 5 next, 7, 8 and 12 stored and 12 as the target, it goes 7, 8, 12 unless the
        // subclass moves it further itself.
        while (m_nextToDeliver < to && !m_closed) {
            // The next stored index, or the target.
            auto next = m_fragments.upper_bound(m_nextToDeliver);
            while (next != m_fragments.end() && !next->second->hasData)
                ++next;
            m_nextToDeliver = next == m_fragments.end() ? to : std::min(to, next->first);
            fragmentStored(nullptr);
        }
    }
    // The next fragment to pass the window, if any still waits.
    SwarmFragment* first = nullptr;
    for (auto it = m_fragments.lower_bound(m_nextToDeliver); it != m_fragments.end(); ++it)
        if (it->second->hasData && since(t, it->second->created) < window) {
            first = it->second;
            break;
        }
    (void)oldest;
    // A fragment aged 3000 in a window of 8000 sets the timer 5000 ahead.
    if (first)
        startTimer(m_windowTimer, windowFired, window - since(t, first->created));
}

void MulticastSwarm::relayFired(RtmfpTimer*, int32_t, RtmfpObject* object)
{
    auto* self = static_cast<MulticastSwarm*>(object);
    runDue<&MulticastSwarm::relayDue>(self->m_relayTimer, self);
}

void MulticastSwarm::relayDue()
{
    const int32_t t = now();
    const int32_t keep = int32_t(m_settings.window + m_settings.relayMargin);
    SwarmFragment* last = nullptr;
    SwarmFragment* oldest = nullptr;
    for (auto it = m_fragments.rbegin(); it != m_fragments.rend(); ++it) {
        SwarmFragment* f = it->second;
        // Fragments beyond the next one to deliver are not considered, so dropping here cannot
        // carry delivery more than one index forward.
        if (!f->hasData || f->givenUp || f->index > m_nextToDeliver)
            continue;
        if (since(t, f->created) >= keep) {
            last = f;
            break;
        }
        oldest = f;
    }
    if (last)
        dropThrough(last->index);
    // What waits next: the oldest kept fragment with data.
    oldest = nullptr;
    for (auto& entry : m_fragments)
        if (entry.second->hasData) {
            oldest = entry.second;
            break;
        }
    // The oldest kept fragment can be overdue already when delivery has not reached it, hence the
    // floor of 1 ms.
    if (oldest)
        startTimer(m_relayTimer, relayFired, std::max<int32_t>(1, keep - since(t, oldest->created)));
}

void MulticastSwarm::availabilityFired(RtmfpTimer*, int32_t, RtmfpObject* object)
{
    auto* self = static_cast<MulticastSwarm*>(object);
    runDue<&MulticastSwarm::availabilityDue>(self->m_availabilityTimer, self);
}

void MulticastSwarm::availabilityDue()
{
    if (m_have.isEmpty() || m_closed)
        return;
    const std::vector<SwarmLink*> order = m_announceOrder;
    for (SwarmLink* link : order)
        sendLowWater(link);
    if (m_settings.sendToAll) {
        for (SwarmLink* link : order)
            sendAvailability(link);
        // In this mode the timer is not armed again here; the next fragment stored starts it.
        return;
    }
    for (SwarmLink* link : order) {
        const uint64_t before = link->lastAnnouncedCount();
        sendAvailability(link);
        // A changed count shows that the write succeeded. Only one link is served per firing and
        // then goes to the back, so with five neighbours and a period of 100 ms each hears about
        // every 500 ms while fragments keep coming.
        if (link->lastAnnouncedCount() != before) {
            moveToEnd(m_announceOrder, link);
            break;
        }
    }
    startTimer(m_availabilityTimer, availabilityFired, int32_t(m_settings.availabilityPeriod));
}

void MulticastSwarm::recruitFired(RtmfpTimer*, int32_t, RtmfpObject* object)
{
    auto* self = static_cast<MulticastSwarm*>(object);
    runDue<&MulticastSwarm::recruitDue>(self->m_recruitTimer, self);
}

void MulticastSwarm::recruitDue()
{
    if (m_closed)
        return;
    // Set whenever a fragment record is made or filled, so a swarm with nothing new recruits
    // nobody.
    if (m_recruit) {
        const std::vector<SwarmLink*> order = m_recruitOrder;
        const uint8_t bit = uint8_t(1u << (m_recruitPhase % SwarmLink::kPushAskedBits));
        for (SwarmLink* link : order) {
            if ((link->pushAsked() & bit) || !link->controlFlow())
                continue;
            // The request carries the full mask, not just the new class: bit 4 added to a mask of
            // 1 sends 5. The phase advances only once a link was asked, so a class without a
            // candidate is tried again.
            link->setPushAsked(uint8_t(link->pushAsked() | bit));
            const GroupBytes request { kSwarmPushRequest, link->pushAsked() };
            link->writeControl(request, RtmfpMessageLimits::kNoLimit, RtmfpMessageLimits::kNoLimit);
            moveToEnd(m_recruitOrder, link);
            m_recruit = false;
            ++m_recruitPhase;
            break;
        }
    }
    // The next round comes 1950 to 2049 ms later, which keeps members from asking in step.
    startTimer(m_recruitTimer, recruitFired, kRecruitDelay + int32_t(m_group->service()->randomInt() % kRecruitJitter));
}

void MulticastSwarm::idleFired(RtmfpTimer*, int32_t, RtmfpObject* object)
{
    auto* self = static_cast<MulticastSwarm*>(object);
    rtmfpStopTimer(self->m_idleTimer);
    // An idle timeout of 0: the stream never ends for quiet.
    if (self->m_settings.idleTimeout == 0)
        return;
    self->retain();
    // Arriving fragments only stamp the time and do not move the timer. If the last came 30000 ms
    // ago under a timeout of 120000, it is armed again for the remaining 90000.
    const int32_t quiet = since(self->now(), self->m_lastReceive);
    if (quiet >= int32_t(self->m_settings.idleTimeout))
        self->wentIdle();
    else
        self->startTimer(self->m_idleTimer, idleFired, int32_t(self->m_settings.idleTimeout) - quiet);
    self->release();
}

void MulticastSwarm::startIdleTimer()
{
    // The stamp starts at 0, so without this the quiet time would be measured from clock zero.
    touch();
    if (m_settings.idleTimeout)
        startTimer(m_idleTimer, idleFired, int32_t(m_settings.idleTimeout));
}

void MulticastSwarm::closeAfterIdleFired(RtmfpTimer*, int32_t, RtmfpObject* object)
{
    auto* self = static_cast<MulticastSwarm*>(object);
    rtmfpStopTimer(self->m_closeTimer);
    // close() holds the swarm itself while it runs, so no retain is needed here.
    self->close();
}
