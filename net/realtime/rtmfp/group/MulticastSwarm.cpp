/*
 * Runs one stream of numbered fragments over links to the group's neighbours. Data enters through
 * fragmentArrived, which stores a fragment, pushes it on and hands it to the subclass through
 * fragmentStored. What neighbours hold enters through availabilityReceived, which makes empty
 * records that the fetch timer later turns into requests. Four link lists, each in its own order,
 * decide whom a job turns to first, and they have to hold the same links as m_links. The maps own
 * one reference to each link and fragment, and once m_closed is set no new link or fragment record
 * is made.
 */
#include "net/realtime/rtmfp/group/MulticastSwarm.h"

#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupDelegate.h"
#include "net/realtime/rtmfp/group/GroupIndexLists.h"
#include "net/realtime/rtmfp/group/GroupMemberLink.h"
#include "net/realtime/rtmfp/group/RtmfpGroupService.h"
#include "net/realtime/rtmfp/group/SwarmLink.h"
#include "net/realtime/rtmfp/group/SwarmMessages.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"

#include <algorithm>

using namespace rtmfpgroup;

// The timer carries this fragment as its callback object, so it has to stop before the memory
// goes.
SwarmFragment::~SwarmFragment() { rtmfpStopTimer(fetchTimer); }

// The random starting phase, 0 to 7, lets members begin recruiting at different residue classes
// instead of all asking for the same one first.
MulticastSwarm::MulticastSwarm(GroupCore* group, bool publisher)
    : m_group(group), m_publisher(publisher), m_recruitPhase(group->service()->randomInt() % 8)
{
    if (publisher)
        m_settings.idleTimeout = 300000;
}

// Inside a destructor the call reaches this class's close(), not a subclass's override.
MulticastSwarm::~MulticastSwarm() { close(); }

int32_t MulticastSwarm::now() const { return m_group->instance()->now(); }

// A timer that is already set is left as it is, so a callback must clear its pointer before it can
// arm the timer again. A closed swarm arms nothing, and a negative delay counts as 0.
void MulticastSwarm::startTimer(RtmfpTimer*& timer, void (*callback)(RtmfpTimer*, int32_t, RtmfpObject*), int32_t delay)
{
    if (!timer && !m_closed)
        timer = rtmfpScheduled(m_group->instance()->timers(), new RtmfpTimer(callback, this, false), std::max<int32_t>(delay, 0), 0);
}

void MulticastSwarm::fireNow(RtmfpTimer* timer)
{
    if (timer)
        timer->setFireTime(now());
}

void MulticastSwarm::setWindowDuration(uint32_t ms)
{
    // The window has a floor of 40 ms, so a request for 0 or 10 stores 40.
    m_settings.window = std::max<uint32_t>(ms, 40);
    fireNow(m_windowTimer);
}

void MulticastSwarm::setRelayMargin(uint32_t ms)
{
    m_settings.relayMargin = ms;
    fireNow(m_relayTimer);
}

void MulticastSwarm::setIdleTimeout(uint32_t ms)
{
    m_settings.idleTimeout = ms;
    // The callback measures the quiet time again and arms itself with the new value. When no timer
    // is set, the value is first used by the next fragment or by startIdleTimer.
    fireNow(m_idleTimer);
}

void MulticastSwarm::setAvailabilityUpdatePeriod(uint32_t ms)
{
    m_settings.availabilityPeriod = ms;
    fireNow(m_availabilityTimer);
}

void MulticastSwarm::setFetchPeriod(uint32_t ms)
{
    m_settings.fetchPeriod = ms;
    fireNow(m_fetchTimer);
}

void MulticastSwarm::writeHeader(GroupBytes& out) const { out.push_back(kSwarmAnnouncement); }

// Built on the first call and then returned from the cache, so a setting changed later does not
// show in it while m_announcementBuilt stays true.
const GroupBytes& MulticastSwarm::announcement()
{
    if (m_announcementBuilt)
        return m_announcement;
    GroupBytes header;
    writeHeader(header);
    GroupBytes out = header;
    StreamMetadata options;
    options.hasSwarmId = true;
    options.swarmId = m_swarmId;
    options.push = m_settings.pushLimit != 0;
    options.sendToAll = m_settings.sendToAll;
    options.hasWindow = options.hasIdle = options.hasAvailabilityPeriod = options.hasFetchPeriod = true;
    options.window = m_settings.window;
    options.idle = m_settings.idleTimeout;
    options.availabilityPeriod = m_settings.availabilityPeriod;
    options.fetchPeriod = m_settings.fetchPeriod;
    options.hasName = !m_streamName.empty();
    options.name = m_streamName;
    GroupBytes body;
    writeStreamMetadata(options, body);
    // The options follow the header's own (its 0x21 byte is the body's).
    out.insert(out.end(), body.begin() + 1, body.end());
    m_announcement = out;
    m_announcementBuilt = true;
    return m_announcement;
}

void MulticastSwarm::touch() { m_lastReceive = now(); }

SwarmLink* MulticastSwarm::linkFor(const GroupMemberLink* neighbour) const
{
    // Links are keyed by the neighbour's serial, whereas a fragment's holders and asked sets use
    // the link's own serial. The two must not be mixed.
    auto it = m_links.find(neighbour->serial());
    return it == m_links.end() ? nullptr : it->second;
}

SwarmLink* MulticastSwarm::ensureLink(GroupMemberLink* neighbour)
{
    if (m_closed || !neighbour->joined() || neighbour->has(GroupMemberLink::kClosing))
        return nullptr;
    if (SwarmLink* link = linkFor(neighbour))
        return link;
    // The reference from new belongs to m_links; linkClosed or close() gives it up.
    auto* link = new SwarmLink(this, neighbour);
    m_links[neighbour->serial()] = link;
    m_pushOrder.push_back(link);
    m_recruitOrder.push_back(link);
    m_fetchOrder.push_back(link);
    m_announceOrder.push_back(link);
    // The link is in the map and all four orders before it opens, so whatever runs during open()
    // can already find it.
    link->open();
    sendAvailability(link);
    return link;
}

void MulticastSwarm::activate()
{
    if (m_closed)
        return;
    // From here on neighbourJoined links newcomers too; before this it ignores them.
    m_linked = true;
    std::vector<GroupMemberLink*> neighbours = m_group->neighbours();
    for (GroupMemberLink* n : neighbours)
        ensureLink(n);
}

void MulticastSwarm::neighbourJoined(GroupMemberLink* neighbour)
{
    if (m_linked)
        ensureLink(neighbour);
}

void MulticastSwarm::neighbourGone(GroupMemberLink* neighbour)
{
    if (SwarmLink* link = linkFor(neighbour))
        linkClosed(link);
}

void MulticastSwarm::moveToEnd(std::vector<SwarmLink*>& order, SwarmLink* link)
{
    auto at = std::find(order.begin(), order.end(), link);
    if (at == order.end())
        return;
    order.erase(at);
    order.push_back(link);
}

// Taking the link out of the map first makes a repeated or nested call return at the check above
// the retain. The swarm holds itself until the end because closing a link can lead back into it.
void MulticastSwarm::linkClosed(SwarmLink* link)
{
    auto it = m_links.find(link->neighbour()->serial());
    if (it == m_links.end() || it->second != link)
        return;
    retain();
    m_links.erase(it);
    for (auto* order : { &m_pushOrder, &m_recruitOrder, &m_fetchOrder, &m_announceOrder })
        order->erase(std::remove(order->begin(), order->end(), link), order->end());
    std::vector<SwarmFragment*> fetched;
    for (auto& entry : m_fragments) {
        entry.second->holders.erase(link->serial());
        entry.second->asked.erase(link->serial());
        if (entry.second->fetchingFrom == link)
            fetched.push_back(entry.second);
    }
    link->close();
    // Fragments that were waiting on this link have their fetch timer brought forward, so
    // fragmentFetchFired can try another neighbour without sitting out the rest of the timeout.
    for (SwarmFragment* f : fetched) {
        f->fetchingFrom = nullptr;
        fireNow(f->fetchTimer);
    }
    // The lost link may have been a pusher, so recruiting is brought forward; recruitDue still
    // asks only if m_recruit is set.
    fireNow(m_recruitTimer);
    link->release();
    release();
}

SwarmFragment* MulticastSwarm::fragment(uint64_t index) const
{
    auto it = m_fragments.find(index);
    return it == m_fragments.end() ? nullptr : it->second;
}

// Returns an existing record even behind the delivery point, but makes none there. The creation
// time is when the index was first heard of, perhaps from availability alone, and the window,
// relay and fetch ages all count from it, not from the arrival of the data.
SwarmFragment* MulticastSwarm::findOrMake(uint64_t index)
{
    if (SwarmFragment* f = fragment(index))
        return f;
    if (index < m_nextToDeliver || m_closed)
        return nullptr;
    auto* f = new SwarmFragment;
    f->index = index;
    f->created = now();
    f->swarm = this;
    m_fragments[index] = f;
    m_recruit = true;
    return f;
}

void MulticastSwarm::dropFragment(SwarmFragment* f)
{
    auto it = m_fragments.find(f->index);
    if (it == m_fragments.end() || it->second != f)
        return;
    m_fragments.erase(it);
    m_have.removeRange(f->index, f->index);
    f->fetchingFrom = nullptr;
    rtmfpStopTimer(f->fetchTimer);
    f->release();
}

void MulticastSwarm::dropThrough(uint64_t index)
{
    while (!m_fragments.empty() && m_fragments.begin()->first <= index)
        dropFragment(m_fragments.begin()->second);
    m_have.removeRange(0, index);
    // Index 100 makes 101 the lowest kept and moves delivery to at least 101. For the largest
    // 64-bit index the sum would wrap to 0, so the index itself is used.
    m_lowestKept = std::max(m_lowestKept, index + 1 == 0 ? index : index + 1);
    if (m_nextToDeliver < m_lowestKept)
        m_nextToDeliver = m_lowestKept;
}

bool MulticastSwarm::fragmentArrived(SwarmLink* from, uint8_t flags, uint64_t index, uint32_t following, const uint8_t* bytes,
                                     size_t length)
{
    // A publisher takes fragments only from itself, which it marks by passing no link.
    if (m_closed || (from && m_publisher))
        return false;
    startTimer(m_windowTimer, windowFired, int32_t(m_settings.window));
    startTimer(m_relayTimer, relayFired, int32_t(m_settings.window + m_settings.relayMargin));
    SwarmFragment* f = findOrMake(index);
    if (!f)
        return false;
    retain();
    if (f->hasData) {
        ++m_counters.duplicates;
        // A copy nobody asked this link for means two neighbours push the same residue class. The
        // link is told to stop by sending the whole remaining mask without that bit, and it
        // becomes the last choice for recruiting. A copy that answers an earlier fetch is not held
        // against it.
        if (from && f->fetchingFrom != from && !f->asked.count(from->serial())) {
            moveToEnd(m_recruitOrder, from);
            const uint8_t bit = uint8_t(1u << (index % SwarmLink::kPushAskedBits));
            if (from->pushAsked() & bit) {
                from->setPushAsked(uint8_t(from->pushAsked() & ~bit));
                const GroupBytes request { kSwarmPushRequest, from->pushAsked() };
                from->writeControl(request, RtmfpMessageLimits::kNoLimit, RtmfpMessageLimits::kNoLimit);
            }
        }
        release();
        return true;
    }
    f->data.assign(bytes, bytes + length);
    f->hasData = true;
    f->flags = flags;
    f->following = following;
    if (from) {
        f->holders.insert(from->serial());
        // Asking moves a link to the back of the fetch order and answering brings it to the front,
        // so responsive neighbours are tried first. An answer that comes after its fetch timed out
        // is no longer the awaited one and counts as pushed.
        if (f->fetchingFrom == from) {
            rtmfpStopTimer(f->fetchTimer);
            m_fetchOrder.erase(std::remove(m_fetchOrder.begin(), m_fetchOrder.end(), from), m_fetchOrder.end());
            m_fetchOrder.insert(m_fetchOrder.begin(), from);
            m_counters.bytesRequestedFromPeers += length;
            ++m_counters.fragmentsRequestedFromPeers;
        } else {
            m_counters.bytesPushedFromPeers += length;
            ++m_counters.fragmentsPushedFromPeers;
        }
    }
    f->fetchingFrom = nullptr;
    rtmfpStopTimer(f->fetchTimer);
    ++m_receivedCount;
    m_recruit = true;
    // The count and the held set are updated before activate(), so that the first availability
    // sent on a newly made link already includes this fragment.
    m_have.add(index);
    touch();
    // A swarm that went idle takes up its stream again: it no longer
    // closes, and it can go idle once more.
    rtmfpStopTimer(m_closeTimer);
    if (m_settings.idleTimeout)
        startTimer(m_idleTimer, idleFired, int32_t(m_settings.idleTimeout));
    m_highestIndex = std::max(m_highestIndex, index);
    startTimer(m_availabilityTimer, availabilityFired, int32_t(m_settings.availabilityPeriod));
    activate();
    push(f);
    // The delegate or the subclass may drop the fragment, so it is held until both have returned.
    f->retain();
    if (m_notify)
        m_group->delegate()->swarmFragmentArrived(this, m_streamContext, index);
    fragmentStored(f);
    f->release();
    release();
    return true;
}

// The push order is never rotated, so when the limit cuts the round short, the links made earliest
// are served. A limit of 0 turns pushing off.
void MulticastSwarm::push(SwarmFragment* f)
{
    if (!m_settings.pushLimit)
        return;
    uint32_t pushes = 0;
    const std::vector<SwarmLink*> order = m_pushOrder;
    for (SwarmLink* link : order) {
        if (!link->pushWanted(f->index) || link->peerHas().contains(f->index) || f->index < link->lowWater() ||
            f->holders.count(link->serial()))
            continue;
        sendFragment(link, f);
        m_counters.bytesPushedToPeers += f->data.size();
        ++m_counters.fragmentsPushedToPeers;
        if (++pushes > m_settings.pushLimit)
            break;
    }
}

void MulticastSwarm::sendFragment(SwarmLink* link, SwarmFragment* f)
{
    if (link->closed() || !link->incomingControlFlow())
        return;
    RtmfpSendFlow* flow = link->ensureDataFlow();
    if (!flow)
        return;
    GroupBytes message;
    writeSwarmData(f->flags, f->index, f->following, f->data.data(), f->data.size(), message);
    // A fragment that ends a message is written with the flow's default limits. Others get 1000 ms
    // plus the round trip, so 1080 for a round trip of 80; an unmeasured round trip adds nothing.
    if (f->flags & kFragmentEnd)
        flow->write(message.data(), message.size());
    else
        flow->write(message.data(), message.size(), kFetchStartWithin + int32_t(link->roundTrip() == uint32_t(kNoRoundTrip) ? 0 : link->roundTrip()),
                    -1);
}

void MulticastSwarm::availabilityReceived(SwarmLink* from, const RtmfpRangeSet& indexes)
{
    RtmfpRangeSet set;
    set.addAll(indexes);
    if (m_nextToDeliver > 0)
        set.removeRange(0, m_nextToDeliver - 1);
    if (set.isEmpty())
        return;
    retain();
    activate();
    const std::vector<uint64_t> list = numbersOf(set);
    // Walks from the newest index down, so once a record is refused the older ones are not worth
    // trying. Records without data start the fetch timer on a receiver.
    for (auto it = list.rbegin(); it != list.rend() && !m_closed; ++it) {
        SwarmFragment* f = findOrMake(*it);
        if (!f)
            break;
        m_highestIndex = std::max(m_highestIndex, *it);
        f->holders.insert(from->serial());
        if (!m_publisher && !f->hasData)
            startTimer(m_fetchTimer, fetchFired, int32_t(m_settings.fetchPeriod));
    }
    // With 40000 as the highest index, everything through 7232 goes, which leaves room for exactly
    // 32768 indexes. The first test keeps the subtraction from wrapping below zero.
    if (m_highestIndex > kFragmentCap && m_fragments.size() > kFragmentCap)
        dropThrough(m_highestIndex - kFragmentCap);
    release();
}

void MulticastSwarm::sendAvailability(SwarmLink* link)
{
    // Nothing is sent unless a fragment was stored since the last announcement. The count is
    // recorded only after a successful write, so a failed one is tried again.
    if (link->closed() || !link->incomingControlFlow() || m_receivedCount <= link->lastAnnouncedCount())
        return;
    GroupBytes message;
    if (!writeAvailability(m_have, link->lowWater(), message))
        return;
    if (link->writeControl(message, RtmfpMessageLimits::kNoLimit, RtmfpMessageLimits::kNoLimit))
        link->setLastAnnouncedCount(m_receivedCount);
}

void MulticastSwarm::sendLowWater(SwarmLink* link)
{
    // The peer leaves out of its availability everything at or below the
    // value, so it is one below the first index still wanted.
    const uint64_t value = m_nextToDeliver - 1;
    // The initial next index of 1 gives 0 and sends nothing. The value told to a link only rises:
    // with 42 next to deliver it is 41, sent once.
    if (m_publisher || !value || value <= link->lowWaterSent() || link->closed() || !link->incomingControlFlow())
        return;
    GroupBytes message { kSwarmLowWater };
    appendVlu(value, message);
    if (link->writeControl(message, RtmfpMessageLimits::kNoLimit, RtmfpMessageLimits::kNoLimit))
        link->setLowWaterSent(value);
}

void MulticastSwarm::fetchRequested(SwarmLink* from, uint64_t index)
{
    SwarmFragment* f = fragment(index);
    // A request for something not held gets no reply; the asking side moves on by its own timeout.
    if (!f || !f->hasData)
        return;
    sendFragment(from, f);
    m_counters.bytesRequestedByPeers += f->data.size();
    ++m_counters.fragmentsRequestedByPeers;
}

// Asks one neighbour, or gives up for good. Created at 10000 with a window of 8000, a fragment has
// its deadline at 18000; a fetch margin of 1000 stops requests at 17000. At 16900 a link with a
// round trip of 1200 is passed over, since its answer would come at 18100.
void MulticastSwarm::fetchFragment(SwarmFragment* f)
{
    const int32_t deadline = int32_t(uint32_t(f->created) + m_settings.window);
    const int32_t t = now();
    if (rtmfpTimeBefore(t, int32_t(uint32_t(deadline) - m_settings.fetchMargin))) {
        const std::vector<SwarmLink*> order = m_fetchOrder;
        for (SwarmLink* link : order) {
            if (!link->peerHas().contains(f->index) || !link->controlFlow())
                continue;
            if (!rtmfpTimeBefore(int32_t(uint32_t(t) + link->roundTrip()), deadline))
                continue;
            GroupBytes message { kSwarmFetch };
            appendVlu(f->index, message);
            if (!link->writeControl(message, kFetchStartWithin, -1))
                continue;
            ++m_counters.fetchesSent;
            moveToEnd(m_fetchOrder, link);
            f->fetchingFrom = link;
            f->asked.insert(link->serial());
            rtmfpStopTimer(f->fetchTimer);
            // The wait is 1000 ms plus twice the link's retransmit timeout, so 1500 for a timeout
            // of 250. Then fragmentFetchFired tries the next neighbour.
            f->fetchTimer = rtmfpScheduled(m_group->instance()->timers(), new RtmfpTimer(fragmentFetchFired, f, false),
                                           int32_t(kFetchStartWithin + 2 * link->retransmitTimeout()), 0);
            return;
        }
    }
    // fetchDue skips a fragment marked here, though data that still arrives is accepted. The
    // delegate hears of it only with a fetch margin and a stream context set.
    f->givenUp = true;
    ++m_counters.givenUp;
    if (m_settings.fetchMargin && m_streamContext)
        m_group->delegate()->swarmFragmentMissing(this, m_streamContext, f->index);
}

void MulticastSwarm::startRecruiting() { startTimer(m_recruitTimer, recruitFired, kRecruitDelay); }

void MulticastSwarm::wentIdle()
{
    // linkClosed erases from m_links, so the loop runs over a copy. The fragments stay, and one
    // arriving within the 900000 ms cancels the close and links the neighbours again.
    std::vector<SwarmLink*> links;
    for (auto& entry : m_links)
        links.push_back(entry.second);
    for (SwarmLink* link : links)
        linkClosed(link);
    startTimer(m_closeTimer, closeAfterIdleFired, kCloseAfterIdle);
}

void MulticastSwarm::close()
{
    if (m_closed)
        return;
    // Set before anything is torn down, so that nested calls return at once and startTimer refuses
    // to arm.
    m_closed = true;
    retain();
    for (RtmfpTimer** t : { &m_idleTimer, &m_closeTimer, &m_windowTimer, &m_relayTimer, &m_fetchTimer, &m_availabilityTimer, &m_recruitTimer })
        rtmfpStopTimer(*t);
    while (!m_links.empty()) {
        SwarmLink* link = m_links.begin()->second;
        // Erased before the link closes, so a linkClosed call coming back from it finds nothing
        // and does not release it twice.
        m_links.erase(m_links.begin());
        link->close();
        link->release();
    }
    m_pushOrder.clear();
    m_recruitOrder.clear();
    m_fetchOrder.clear();
    m_announceOrder.clear();
    while (!m_fragments.empty())
        dropFragment(m_fragments.begin()->second);
    m_group->forgetSwarm(this, m_swarmId);
    release();
}

double MulticastSwarm::sumRates(double (*rate)(const SwarmLink*)) const
{
    double sum = 0;
    for (auto& entry : m_links)
        sum += rate(entry.second);
    return sum;
}

namespace {

template <typename Flow>
double rateOf(const Flow* flow)
{
    // A link whose flow is not open yet adds 0 to the sum.
    return flow ? flow->bytesPerSecond() : 0;
}

} // namespace

double MulticastSwarm::sendDataBytesPerSecond() const
{
    return sumRates([](const SwarmLink* l) { return rateOf(l->dataFlow()); });
}

double MulticastSwarm::sendControlBytesPerSecond() const
{
    return sumRates([](const SwarmLink* l) { return rateOf(l->controlFlow()); });
}

double MulticastSwarm::receiveDataBytesPerSecond() const
{
    return sumRates([](const SwarmLink* l) { return rateOf(l->incomingDataFlow()); });
}

double MulticastSwarm::receiveControlBytesPerSecond() const
{
    return sumRates([](const SwarmLink* l) { return rateOf(l->incomingControlFlow()); });
}
