// A group's IP multicast addresses: their sockets, the datagrams heard on
// them, and the member announcements sent there.

#include "net/realtime/rtmfp/engine/RtmfpGroup.h"

#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/engine/RtmfpEngine.h"
#include "net/realtime/rtmfp/engine/RtmfpMulticastSockets.h"
#include "net/realtime/rtmfp/group/GroupCore.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"

#include <cstring>

using namespace rtmfpgroup;

namespace {

// A burst: two soliciting announcements a second apart, the first soon
// after the address came; then one every 25 to 30 s. Hearing another
// member's pushes ours out 15 to 30 s; a solicit heard brings ours forward
// to 125 to 499 ms, and the next five heard after it push nothing out.
constexpr int32_t kBurstAnnouncements = 2;
// Each delay is a base plus a random number below the spread, so the first announcement goes after
// 20 to 79 ms. The spread keeps members from all sending at the same moment.
constexpr int32_t kFirstDelay = 20;
constexpr uint32_t kFirstSpread = 60;
constexpr int32_t kBurstPeriod = 1000;
constexpr int32_t kSteadyDelay = 25000;
constexpr uint32_t kSteadySpread = 5000;
constexpr int32_t kPostponeDelay = 15000;
constexpr uint32_t kPostponeSpread = 15000;
constexpr int32_t kAnswerDelay = 125;
constexpr uint32_t kAnswerSpread = 375;
constexpr int32_t kUnpostponedAfterAnswer = 5;

// Converts by encoding the address and reading it back, on a copy because the origin is changed.
// It succeeds only if the reader consumes every encoded byte; an address without a family is
// refused.
bool wireAddressOf(const RtmfpSocketAddress& source, WireAddress& out)
{
    RtmfpSocketAddress copy;
    copy.assign(source);
    if (!copy.family())
        return false;
    copy.setOrigin(1);
    uint8_t bytes[RtmfpSocketAddress::kIPv6EncodedBytes];
    const int n = copy.encode(bytes);
    return n > 0 && out.read(bytes, bytes + n) == size_t(n);
}

} // namespace

// Empty addresses and those already held are skipped. If nothing new remains, the announcement
// schedule is left alone.
void RtmfpGroup::addMulticastAddresses(const std::vector<MulticastAddressSpec>& addresses)
{
    if (closed())
        return;
    bool added = false;
    for (const MulticastAddressSpec& address : addresses) {
        if (address.empty() || m_multicastAddresses.count(address))
            continue;
        MulticastAddressSpec spec(address);
        spec.attach(this);
        spec.first = m_engine->addMulticastAddress(this, spec);
        // Here first is the engine's number for the address and second the socket's, with -1 for
        // no socket. Both are set before the insert because the group stores a copy.
        spec.second = -1;
        if (spec.first >= 0)
            if (RtmfpMulticastSockets* sockets = m_engine->multicastSockets())
                spec.second = sockets->open(m_engine, m_engine->multicastCookie(), spec.groupAddress(), spec.sourceAddress(), spec.first);
        // Stored even when the engine or the socket refused it, so a repeated request for the same
        // address is not tried again.
        m_multicastAddresses.insert(spec);
        added = true;
    }
    if (!added || !(m_flags & kIPMulticastMemberUpdates))
        return;
    // A new address restarts the whole burst, even if an earlier one was already over.
    m_soliciting = kBurstAnnouncements;
    scheduleAnnouncement(kFirstDelay + int32_t(m_engine->randomNumber() % kFirstSpread));
}

// One timer serves all announcements: a later call moves it, forward or back, and never adds a
// second.
void RtmfpGroup::scheduleAnnouncement(int32_t delay)
{
    if (m_announceTimer) {
        m_announceTimer->rescheduleAfter(delay);
        return;
    }
    m_announceTimer = rtmfpScheduled(m_engine->instance()->timers(), new RtmfpTimer(announceFired, this, false), delay, kBurstPeriod);
}

// Writes the time only when it returns true, which needs a timer that is neither cancelled nor
// unscheduled.
bool RtmfpGroup::nextAnnouncement(int32_t& at) const
{
    if (!m_announceTimer || m_announceTimer->cancelled() || !m_announceTimer->schedule())
        return false;
    at = m_announceTimer->fireTime();
    return true;
}

void RtmfpGroup::announceFired(RtmfpTimer*, int32_t, RtmfpObject* group)
{
    auto* self = static_cast<RtmfpGroup*>(group);
    // Holds the group for the length of the send, in case another holder lets go of it meanwhile.
    self->retain();
    self->sendAnnouncement();
    self->release();
}

void RtmfpGroup::closeMulticastAddress(const MulticastAddressSpec& spec)
{
    // Acts only while the engine still assigns this number to this group, so another group's entry
    // is not removed.
    if (m_engine->multicastGroup(spec.first) != this)
        return;
    if (spec.second >= 0)
        if (RtmfpMulticastSockets* sockets = m_engine->multicastSockets())
            sockets->close(m_engine, m_engine->multicastCookie(), spec.second);
    m_engine->removeMulticastAddress(spec.first, this);
}

void RtmfpGroup::closeMulticastAddresses()
{
    // Stopped before the addresses go, so no announcement comes due for a group without any.
    rtmfpStopTimer(m_announceTimer);
    for (const MulticastAddressSpec& spec : m_multicastAddresses)
        closeMulticastAddress(spec);
    m_multicastAddresses.clear();
}

void RtmfpGroup::sendAnnouncement()
{
    if (closed())
        return;
    uint8_t fingerprint[GroupDatagramOptions::kFingerprintBytes];
    std::vector<uint8_t> datagram;
    RtmfpMulticastSockets* sockets = m_engine->multicastSockets();
    if (m_engine->ownFingerprint(fingerprint)) {
        // Starting from 2, two sends solicit and the count reaches 0, after which the steady
        // period applies. Without an own fingerprint the count does not fall, so the burst is
        // retried every second until there is one.
        const bool solicit = m_soliciting > 0;
        if (solicit)
            --m_soliciting;
        const GroupBytes payload = groupAnnouncementPayload(fingerprint, solicit);
        if (m_datagrams.seal(payload.data(), payload.size(), datagram) && sockets) {
            // Source-specific addresses are only listened to.
            for (const MulticastAddressSpec& spec : m_multicastAddresses) {
                if (spec.sourceAddress())
                    continue;
                if (sockets->send(m_engine, m_engine->multicastCookie(), datagram.data(), datagram.size(), spec.groupAddress()))
                    ++m_multicastCounters.sent;
                else
                    ++m_multicastCounters.sendFailures;
            }
            // Our own announcement ends the protection given by an answered solicit, so the next
            // one heard can postpone again.
            m_unpostponed = 0;
        }
    }
    scheduleAnnouncement(m_soliciting > 0 ? kBurstPeriod : kSteadyDelay + int32_t(m_engine->randomNumber() % kSteadySpread));
}

void RtmfpGroup::onDatagram(const uint8_t* bytes, size_t length, const RtmfpSocketAddress& source)
{
    if (closed())
        return;
    ++m_multicastCounters.received;
    std::vector<uint8_t> plain;
    // Nothing in the datagram is interpreted until the cipher has opened it; failures are only
    // counted.
    switch (m_datagrams.open(bytes, length, plain)) {
    case GroupDatagramCipher::kOpened:
        break;
    case GroupDatagramCipher::kBadTag:
        ++m_multicastCounters.badTag;
        return;
    default:
        ++m_multicastCounters.badSize;
        return;
    }
    ++m_multicastCounters.opened;
    GroupDatagramOptions options;
    options.read(plain.data(), plain.size());

    bool own = false;
    // Without this flag the announcements and member hints are ignored, while stream offers and
    // fragments are still taken.
    const bool updates = m_flags & kIPMulticastMemberUpdates;
    if (updates) {
        uint8_t mine[GroupDatagramOptions::kFingerprintBytes] {};
        const bool haveMine = m_engine->ownFingerprint(mine);
        WireAddress from;
        const bool haveFrom = wireAddressOf(source, from);
        for (const GroupBytes& fingerprint : options.announcements) {
            // Our own announcements can be heard back. They are not offered as members, and the
            // mark keeps us from answering our own solicit below.
            if (haveMine && std::memcmp(fingerprint.data(), mine, sizeof mine) == 0) {
                own = true;
                ++m_multicastCounters.own;
                continue;
            }
            ++m_multicastCounters.announcementsHeard;
            // The first ten announcements heard are linked at once; the
            // count never goes down.
            if (haveFrom) {
                const bool link = m_lanConnects < kLanConnectLimit;
                // Counted before the offer is made, so an offer that is refused still uses up one
                // of the links.
                if (link)
                    ++m_lanConnects;
                if (offerMember(fingerprint, from, link ? kLink : kRecordOnly))
                    ++(link ? m_multicastCounters.offersLinked : m_multicastCounters.offersRecorded);
            }
            if (closed())
                return;
            // After an answered solicit the count is 5: five announcements only lower it, and a
            // sixth may postpone ours if it is still unsent. A burst under way is not postponed.
            if (m_unpostponed > 0)
                --m_unpostponed;
            else if (m_soliciting == 0 && m_announceTimer) {
                ++m_multicastCounters.postponements;
                scheduleAnnouncement(kPostponeDelay + int32_t(m_engine->randomNumber() % kPostponeSpread));
            }
        }
        for (const GroupBytes& hint : options.memberHints) {
            ++m_multicastCounters.memberHints;
            // Hinted members are recorded without linking and do not use the link allowance.
            addMemberByPeerId(hint, kRecordOnly);
        }
    }
    takeStreamOffers(options);
    if (closed())
        return;
    // Runs after the announcements in the same datagram, so a postponement they caused to 15 s or
    // more is overridden by the short answer delay. During our own burst no answer is needed, as
    // an announcement is already due within about a second.
    if (options.solicit && !own && m_announceTimer && m_soliciting == 0) {
        ++m_multicastCounters.solicitsAnswered;
        scheduleAnnouncement(kAnswerDelay + int32_t(m_engine->randomNumber() % kAnswerSpread));
        m_unpostponed = kUnpostponedAfterAnswer;
    }
    takeStreamFragments(options);
}
