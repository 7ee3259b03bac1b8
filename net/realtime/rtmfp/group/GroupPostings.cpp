#include "net/realtime/rtmfp/group/GroupPostings.h"

#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/group/GroupDelegate.h"
#include "net/realtime/rtmfp/group/GroupMemberLink.h"
#include "net/realtime/rtmfp/group/GroupPostingLink.h"
#include "net/realtime/rtmfp/group/RtmfpGroupService.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"

#include <algorithm>
#include <cstring>

namespace {

int32_t since(int32_t now, int32_t then) { return int32_t(uint32_t(now) - uint32_t(then)); }

void drop(std::vector<GroupMemberLink*>& links, GroupMemberLink* link)
{
    auto at = std::find(links.begin(), links.end(), link);
    if (at != links.end())
        links.erase(at);
}

// Moves the link at 'at' to the end.
void rotate(std::vector<GroupMemberLink*>& links, size_t at)
{
    GroupMemberLink* link = links[at];
    links.erase(links.begin() + long(at));
    links.push_back(link);
}

// Starts a one-shot timer unless it runs.
void arm(RtmfpInstance* instance, RtmfpTimer*& timer, RtmfpTimer::Callback callback, RtmfpObject* argument, int32_t delay)
{
    if (!timer)
        timer = rtmfpScheduled(instance->timers(), new RtmfpTimer(callback, argument, false), std::max<int32_t>(delay, 0), 0);
}

double sumRates(const std::vector<GroupMemberLink*>& links, double (*rate)(const GroupPostingLink*))
{
    double sum = 0;
    for (GroupMemberLink* link : links)
        if (link->posting())
            sum += rate(link->posting());
    return sum;
}

template <typename Flow>
double rateOf(const Flow* flow)
{
    return flow ? flow->bytesPerSecond() : 0;
}

} // namespace

bool GroupPosting::heldBy(const GroupMemberLink* link) const { return holders.count(link->serial()) != 0; }

GroupPostings::GroupPostings(GroupCore* group) : m_group(group) {}

GroupPostings::~GroupPostings() { close(); }

bool GroupPostings::postingId(const RtmfpCryptoAdapter* crypto, const uint8_t* bytes, size_t length, PostingId* out)
{
    uint8_t digest[32];
    static const uint8_t none = 0;
    if (!crypto->digest(length ? bytes : &none, length, digest))
        return false;
    std::memcpy(out->data(), digest, out->size());
    return true;
}

GroupPosting* GroupPostings::find(const PostingId& id) const
{
    auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : it->second;
}

GroupPosting* GroupPostings::findOrMake(const PostingId& id, bool* made)
{
    *made = false;
    if (GroupPosting* posting = find(id))
        return posting;
    if (m_closed || m_byId.size() >= m_cap)
        return nullptr;
    auto* posting = new GroupPosting;
    posting->id = id;
    posting->arrival = m_group->instance()->now();
    m_byId[id] = posting;
    posting->retain();
    m_byAge.push_back(posting);
    arm(m_group->instance(), m_expiryTimer, expiryFired, this, kExpiry);
    *made = true;
    return posting;
}

int GroupPostings::post(const uint8_t* bytes, size_t length, GroupMemberLink* from, bool noAnnounce)
{
    if (m_closed || m_group->closing() || (length && !bytes))
        return 0;
    PostingId id;
    if (!postingId(m_group->instance()->crypto(), bytes, length, &id))
        return 0;
    bool made = false;
    GroupPosting* posting = findOrMake(id, &made);
    if (!posting)
        return 0;
    retain();
    posting->retain();
    int result = 1;
    bool passOn = true;
    if (from) {
        posting->holders.insert(from->serial());
        // A fetch waiting for this message is over.
        if (posting->askedLink && posting->askedLink->posting())
            posting->askedLink->posting()->dropRequest(posting);
        if (posting->known())
            passOn = false;
        else {
            const int answer = m_group->delegate()->postingArrived(m_group, m_group->context(), bytes, length);
            if (m_group->closing())
                result = 0, passOn = false;
            else {
                posting->message.assign(bytes, bytes + length);
                posting->flags = uint8_t((posting->flags | GroupPosting::kKnown) & ~GroupPosting::kQueued);
                passOn = answer == 1;
            }
        }
    } else {
        passOn = !posting->known() && !noAnnounce;
        if (!posting->known()) {
            posting->message.assign(bytes, bytes + length);
            posting->flags = uint8_t((posting->flags | GroupPosting::kKnown) & ~GroupPosting::kQueued);
        }
    }
    if (passOn && !m_closed)
        announce(posting);
    posting->release();
    release();
    return result;
}

void GroupPostings::announce(GroupPosting* posting)
{
    for (GroupMemberLink* link : m_announceLinks)
        if (link->posting())
            link->posting()->queueAnnouncement(posting);
    startAnnounceTimer();
}

void GroupPostings::startAnnounceTimer()
{
    const uint32_t jitter = uint32_t(kAnnounceJitter);
    const int32_t delay = int32_t(m_group->service()->randomInt() % jitter + jitter / 2);
    arm(m_group->instance(), m_announceTimer, announceFired, this, delay);
}

void GroupPostings::announceFired(RtmfpTimer*, int32_t, RtmfpObject* object)
{
    auto* self = static_cast<GroupPostings*>(object);
    rtmfpStopTimer(self->m_announceTimer);
    self->retain();
    self->announceDue();
    self->release();
}

void GroupPostings::announceDue()
{
    for (size_t i = 0; i < m_announceLinks.size() && !m_closed; ++i) {
        GroupMemberLink* link = m_announceLinks[i];
        if (link->posting() && link->posting()->announcePostings()) {
            drop(m_announceLinks, link);
            m_announceLinks.push_back(link);
            startAnnounceTimer();
            return;
        }
    }
}

bool GroupPostings::heard(GroupMemberLink* from, const PostingId& id)
{
    bool made = false;
    GroupPosting* posting = findOrMake(id, &made);
    if (!posting)
        return false;
    posting->holders.insert(from->serial());
    if (needsFetching(posting) && !(posting->flags & GroupPosting::kQueued))
        queueFetch(posting);
    return true;
}

bool GroupPostings::needsFetching(const GroupPosting* posting) const
{
    return !posting->known() && !posting->removed() && !posting->askedLink &&
           since(m_group->instance()->now(), posting->arrival) < kFetchWithin;
}

void GroupPostings::queueFetch(GroupPosting* posting)
{
    posting->flags |= GroupPosting::kQueued;
    posting->retain();
    m_fetchQueue.push_back(posting);
    arm(m_group->instance(), m_fetchTimer, fetchFired, this, kFetchDelay);
}

void GroupPostings::fetchFired(RtmfpTimer*, int32_t now, RtmfpObject* object)
{
    auto* self = static_cast<GroupPostings*>(object);
    rtmfpStopTimer(self->m_fetchTimer);
    self->retain();
    self->fetchDue(now);
    self->release();
}

void GroupPostings::fetchDue(int32_t now)
{
    while (!m_fetchQueue.empty() && !m_closed) {
        GroupPosting* posting = m_fetchQueue.front();
        const int32_t age = since(now, posting->arrival);
        if (!posting->removed() && age < kFetchDelay) {
            arm(m_group->instance(), m_fetchTimer, fetchFired, this, kFetchDelay - age);
            return;
        }
        m_fetchQueue.pop_front();
        if (needsFetching(posting) && fetchFromHolder(posting)) {
            // Stays queued (0x02) until its fetch ends.
        } else
            posting->flags &= uint8_t(~GroupPosting::kQueued);
        posting->release();
    }
}

bool GroupPostings::fetchFromHolder(GroupPosting* posting)
{
    for (size_t i = 0; i < m_fetchLinks.size(); ++i) {
        GroupMemberLink* link = m_fetchLinks[i];
        if (posting->heldBy(link) && link->posting() && link->posting()->requestPosting(posting)) {
            rotate(m_fetchLinks, i);
            return true;
        }
    }
    return false;
}

void GroupPostings::fetchEnded(GroupPosting* posting, GroupMemberLink* link)
{
    if (posting->askedLink == link)
        posting->askedLink = nullptr;
    if (m_closed || !needsFetching(posting) || !fetchFromHolder(posting))
        posting->flags &= uint8_t(~GroupPosting::kQueued);
}

void GroupPostings::expiryFired(RtmfpTimer*, int32_t now, RtmfpObject* object)
{
    auto* self = static_cast<GroupPostings*>(object);
    rtmfpStopTimer(self->m_expiryTimer);
    self->retain();
    self->expireDue(now);
    self->release();
}

void GroupPostings::expireDue(int32_t now)
{
    while (!m_byAge.empty()) {
        GroupPosting* oldest = m_byAge.front();
        const int32_t age = since(now, oldest->arrival);
        if (age < kExpiry) {
            arm(m_group->instance(), m_expiryTimer, expiryFired, this, kExpiry - age);
            return;
        }
        remove(oldest);
    }
}

// Out of both maps; the queues let it go as they reach it.
void GroupPostings::remove(GroupPosting* posting)
{
    posting->flags |= GroupPosting::kRemoved;
    if (posting->askedLink && posting->askedLink->posting())
        posting->askedLink->posting()->dropRequest(posting);
    auto it = m_byId.find(posting->id);
    if (it != m_byId.end() && it->second == posting) {
        m_byId.erase(it);
        posting->release();
    }
    auto at = std::find(m_byAge.begin(), m_byAge.end(), posting);
    if (at != m_byAge.end()) {
        m_byAge.erase(at);
        posting->release();
    }
}

void GroupPostings::linkJoined(GroupMemberLink* link)
{
    if (m_closed)
        return;
    if (std::find(m_fetchLinks.begin(), m_fetchLinks.end(), link) == m_fetchLinks.end())
        m_fetchLinks.push_back(link);
    if (std::find(m_announceLinks.begin(), m_announceLinks.end(), link) == m_announceLinks.end())
        m_announceLinks.push_back(link);
}

void GroupPostings::linkClosed(GroupMemberLink* link)
{
    drop(m_fetchLinks, link);
    drop(m_announceLinks, link);
    for (auto& entry : m_byId)
        entry.second->holders.erase(link->serial());
}

void GroupPostings::close()
{
    if (m_closed)
        return;
    m_closed = true;
    rtmfpStopTimer(m_fetchTimer);
    rtmfpStopTimer(m_announceTimer);
    rtmfpStopTimer(m_expiryTimer);
    m_fetchLinks.clear();
    m_announceLinks.clear();
    while (!m_byAge.empty())
        remove(m_byAge.front());
    while (!m_byId.empty())
        remove(m_byId.begin()->second);
    for (GroupPosting* posting : m_fetchQueue)
        posting->release();
    m_fetchQueue.clear();
}

double GroupPostings::sendDataBytesPerSecond() const
{
    return sumRates(m_announceLinks, [](const GroupPostingLink* p) { return rateOf(p->dataFlow()); });
}

double GroupPostings::sendControlBytesPerSecond() const
{
    return sumRates(m_announceLinks, [](const GroupPostingLink* p) { return rateOf(p->controlFlow()); });
}

double GroupPostings::receiveDataBytesPerSecond() const
{
    return sumRates(m_announceLinks, [](const GroupPostingLink* p) { return rateOf(p->incomingDataFlow()); });
}

double GroupPostings::receiveControlBytesPerSecond() const
{
    return sumRates(m_announceLinks, [](const GroupPostingLink* p) { return rateOf(p->incomingControlFlow()); });
}
