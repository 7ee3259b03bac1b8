/*
 * Ties the host's calls to the sessions: a datagram is matched to a session by its id, decrypted
 * into the one shared packet and handed to that session, while writable interfaces, due timers and
 * finished jobs enter by calls of their own. Lists hold the interfaces, sessions and pending jobs
 * by reference, and their slot indexes serve as the handles callers use. A posted job stays
 * pending until one of its steps runs without posting another. Closing first refuses new sessions,
 * then closes the present ones, and reports the end once, when the session table is empty and the
 * startup session is idle.
 */
#include "net/realtime/rtmfp/session/RtmfpInstance.h"

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpList.h"
#include "net/realtime/rtmfp/base/RtmfpSkipList.h"
#include "net/realtime/rtmfp/base/RtmfpSocketAddress.h"
#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/crypto/RtmfpCryptoAdapter.h"
#include "net/realtime/rtmfp/session/RtmfpFlowListener.h"
#include "net/realtime/rtmfp/session/RtmfpInterface.h"
#include "net/realtime/rtmfp/session/RtmfpJob.h"
#include "net/realtime/rtmfp/session/RtmfpPlatform.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"
#include "net/realtime/rtmfp/session/StartupSession.h"

namespace {

// The instance's timers on the host's clock; a change of the first
// deadline may wake the host.
class InstanceTimers final : public RtmfpTimerList {
public:
    InstanceTimers(RtmfpPlatform* platform, RtmfpSleepContract* sleep, uint32_t seed) : RtmfpTimerList(seed), m_platform(platform), m_sleep(sleep) {}
    int32_t now() const override { return m_platform->now(); }
    // Runs when the first deadline moves. The host is woken only if the sleep contract says so,
    // since it may be waiting on a deadline that no longer holds.
    void changed() override
    {
        if (m_sleep->firstDeadlineChanged(*this))
            m_platform->wake();
    }

private:
    RtmfpPlatform* m_platform;
    RtmfpSleepContract* m_sleep;
};

// Builds a map and drops the creator's reference on the comparator, so that the comparator lives
// as long as the map that uses it.
RtmfpMap* newMap(RtmfpComparator* comparator, uint32_t seed)
{
    auto* map = new RtmfpMap(comparator, seed);
    comparator->release();
    return map;
}

constexpr uint32_t kStartupSessionId = 0;

}

// The timer list gets the address of m_sleep, which is declared later and so not yet constructed;
// the list may store that pointer here but not use it. Each map, and the timer list, gets a seed
// of its own, from seed + 1 to seed + 5.
RtmfpInstance::RtmfpInstance(RtmfpPlatform* platform, RtmfpForwardingDelegate* forwardingDelegate, RtmfpCryptoAdapter* crypto,
                             RtmfpFlowMetadataCodec* metadataCodec, uint32_t seed)
    : m_platform(platform), m_forwardingDelegate(forwardingDelegate), m_crypto(crypto), m_metadataCodec(metadataCodec), m_seed(seed),
      m_interfaces(new RtmfpList), m_sessions(new RtmfpList), m_openingByTag(newMap(new RtmfpBufferComparator, seed + 1)),
      m_openingByEndpoint(newMap(new RtmfpBufferComparator, seed + 2)),
      m_sessionsByAddress(newMap(new RtmfpSocketAddressComparator, seed + 3)),
      m_sessionsByEndpoint(newMap(new RtmfpBufferComparator, seed + 4)), m_timers(new InstanceTimers(platform, &m_sleep, seed + 5)),
      m_pendingJobs(new RtmfpList), m_startupSession(new StartupSession(this)), m_flowListener(RtmfpFlowListener::unclaimed()),
      m_waitingFlows(new RtmfpList)
{
    m_crypto->retain();
    // Set just before the present, so the first idle deadline counts from creation. The unsigned
    // step lets the clock wrap: at INT32_MIN the result is INT32_MAX, with no signed overflow.
    m_lastSendTime = int32_t(uint32_t(platform->now()) - 1);
}

bool RtmfpInstance::setFlowListener(RtmfpFlowListener* listener)
{
    if (!listener)
        return false;
    m_flowListener = listener;
    return true;
}

RtmfpInstance* RtmfpInstance::create(RtmfpPlatform* platform, RtmfpForwardingDelegate* forwardingDelegate, RtmfpCryptoAdapter* crypto,
                                     RtmfpFlowMetadataCodec* metadataCodec, uint32_t seed)
{
    if (!platform || !forwardingDelegate || !crypto || !metadataCodec)
        return nullptr;
    auto* instance = new RtmfpInstance(platform, forwardingDelegate, crypto, metadataCodec, seed);
    // A failed start may leave the timers null or unscheduled; the release then runs a destructor
    // that copes with both.
    if (!instance->start()) {
        instance->release();
        return nullptr;
    }
    return instance;
}

bool RtmfpInstance::start()
{
    if (!m_cookies.init(m_crypto))
        return false;
    m_secondsTimer = new RtmfpTimer(onSecondsTick, this, false);
    m_idleSweepTimer = new RtmfpTimer(onIdleSweep, this, false);
    // The seconds timer fires every 1000 ms. The sweep first fires after an hour, then every 5
    // seconds.
    return m_timers->scheduleTimer(m_secondsTimer, 1000, 1000) && m_timers->scheduleTimer(m_idleSweepTimer, kIdleSweepDelay, kIdleSweepPeriod);
}

RtmfpInstance::~RtmfpInstance()
{
    // Closes the sessions; the host, letting go of the instance, hears
    // nothing more from it.
    m_destroying = true;
    // Must come before the releases below, because closing sessions may still use the maps, the
    // waiting flows and the timers. With m_destroying set, checkCloseFinished posts nothing to the
    // host.
    close(2);
    m_waitingFlows->release();
    for (RtmfpTimer* timer : { m_secondsTimer, m_idleSweepTimer })
        if (timer) {
            timer->cancel();
            timer->release();
        }
    m_startupSession->release();
    m_pendingJobs->release();
    m_timers->release();
    m_sessionsByEndpoint->release();
    m_sessionsByAddress->release();
    m_openingByEndpoint->release();
    m_openingByTag->release();
    m_sessions->release();
    m_interfaces->release();
    m_crypto->release();
}

int32_t RtmfpInstance::now() const { return m_platform->now(); }

int32_t RtmfpInstance::addInterface(int32_t hostId)
{
    auto* interface = new RtmfpInterface(this, hostId);
    const int32_t slot = m_interfaces->append(interface);
    // The list keeps its own reference, so the interface lives until the list lets go of it.
    interface->release();
    return slot;
}

bool RtmfpInstance::hasInterface(int32_t slot) const { return slot > 0 && m_interfaces->isElement(slot); }

RtmfpInterface* RtmfpInstance::interfaceAt(int32_t slot) const
{
    return hasInterface(slot) ? static_cast<RtmfpInterface*>(m_interfaces->get(slot)) : nullptr;
}

bool RtmfpInstance::onInterfaceWritable(int32_t slot)
{
    RtmfpInterface* interface = interfaceAt(slot);
    if (!interface)
        return false;
    // Cleared before the pass, so that only sends made during this pass can set it through
    // noteSendActivity. The send time also moves when data remains queued, even if the flag stayed
    // clear.
    m_sendActivity = false;
    const int result = interface->runSendPass(slot);
    if (m_sendActivity || result == RtmfpSessionBase::kSentMore)
        m_lastSendTime = now();
    return result == RtmfpSessionBase::kSentMore;
}

// The object must really be an RtmfpSessionBase, as the cast is not checked. An unknown slot gives
// false.
bool RtmfpInstance::requestTurn(int32_t slot, RtmfpObject* session, int priority)
{
    RtmfpInterface* interface = interfaceAt(slot);
    return interface && interface->enqueue(static_cast<RtmfpSessionBase*>(session), priority);
}

void RtmfpInstance::onDatagram(const uint8_t* bytes, size_t length, const RtmfpSocketAddress& from, int32_t slot)
{
    // The first 4 bytes yield the session id and the rest is ciphertext, so a 100-byte datagram
    // has 96 bytes to decrypt. This test also keeps length - 4 below from wrapping.
    if (!bytes || length <= 3)
        return;
    const uint32_t id = RtmfpPacket::sessionIdOf(bytes, length);
    RtmfpSessionBase* session = id == kStartupSessionId ? static_cast<RtmfpSessionBase*>(m_startupSession) : sessionAt(id);
    if (!session)
        return;
    size_t plainLength = 0;
    // The plaintext takes at most its capacity: a longer packet cannot be
    // opened into it.
    if (length - 4 > RtmfpPacket::kPlaintextBytes ||
        !m_crypto->decrypt(session->encryptionContext(), bytes + 4, length - 4, m_packet.plaintext(), &plainLength)) {
        // The session gets the whole datagram, id bytes included, and decides whether to keep it,
        // for instance if its keys are not ready.
        session->holdEarlyPacket(from, slot, bytes, length);
        return;
    }
    if (!m_packet.readHeader(plainLength))
        return;
    // Handling the packet may remove the session from the table, so this reference keeps it alive
    // until onPacket returns.
    session->retain();
    session->onPacket(from, id, slot);
    session->release();
}

int32_t RtmfpInstance::sleepTime(bool armWait) { return m_sleep.sleepTime(*m_timers, armWait); }

int RtmfpInstance::runTimers()
{
    // Disarmed before the callbacks run, so deadlines they move are judged against a contract with
    // no wait armed.
    m_sleep.disarm();
    return m_timers->runDue();
}

void RtmfpInstance::onSecondsTick(RtmfpTimer*, int32_t, RtmfpObject* argument) { ++static_cast<RtmfpInstance*>(argument)->m_secondsTick; }

void RtmfpInstance::onIdleSweep(RtmfpTimer* timer, int32_t now, RtmfpObject* argument)
{
    static_cast<RtmfpInstance*>(argument)->idleSweep(timer, now);
}

// Probes at most one session a run, the one silent longest, and only after an hour without send
// activity.
void RtmfpInstance::idleSweep(RtmfpTimer* timer, int32_t now)
{
    // With the last send at 5,000,000 and the sweep firing at 7,000,000, the deadline is 8,600,000
    // and the timer is moved there. The sum is unsigned so that it can wrap with the clock.
    const int32_t deadline = int32_t(uint32_t(m_lastSendTime) + uint32_t(kIdleSweepDelay));
    if (rtmfpTimeBefore(now, deadline)) {
        timer->setFireTime(deadline);
        return;
    }
    struct Oldest {
        RtmfpSession* session = nullptr;
    } oldest;
    // Only sessions registered under an address are considered. The comparison is strict, so of
    // two equally old sessions the first one met is kept.
    m_sessionsByAddress->forEachPair(
        [](const void*, RtmfpObject* value, void* user) {
            auto* found = static_cast<Oldest*>(user);
            auto* session = static_cast<RtmfpSession*>(value);
            if (!session->closing() && (!found->session || rtmfpTimeBefore(session->activityTime(), found->session->activityTime())))
                found->session = session;
            return 1;
        },
        &oldest);
    // The sweep's own probe does not count as send activity.
    if (oldest.session)
        oldest.session->probe(false);
}

void RtmfpInstance::probeOpenSessions()
{
    for (int32_t h = m_sessions->next(0); h > 0; h = m_sessions->next(h)) {
        auto* session = static_cast<RtmfpSession*>(m_sessions->get(h));
        if (session->state() == RtmfpSession::kOpen)
            session->probe();
    }
}

// A job must be in the pending list when it completes, or completeJob ignores it. The first post
// therefore needs keepPending; later posts of the same job add no second entry.
void RtmfpInstance::postEvent(int code, RtmfpJob* job, bool keepPending)
{
    if (job && keepPending && m_pendingJobs->find(job) <= 0)
        m_pendingJobs->append(job);
    if (job && job == m_completing)
        m_successorPosted = true;
    m_platform->postEvent(code, job);
}

bool RtmfpInstance::isPending(const RtmfpJob* job) const { return job && m_pendingJobs->find(job) > 0; }

int32_t RtmfpInstance::pendingCount() const { return m_pendingJobs->count(); }

// For example, a record whose step 1 posts step 2 stays pending; if step 2 then posts nothing, the
// record is removed. An event for a job no longer pending is ignored.
void RtmfpInstance::completeJob(int type, RtmfpJob* job)
{
    if (type == kJobStopped) {
        m_platform->stopped();
        return;
    }
    if (type < 0 || type >= kJobTypeCount || !isPending(job))
        return;
    // The list may hold the last other reference, and removal below would then destroy the job too
    // early.
    job->retain();
    // Saved and restored so that a completion nested inside a step does not disturb the outer
    // job's record of its successor.
    RtmfpJob* outer = m_completing;
    const bool outerPosted = m_successorPosted;
    m_completing = job;
    m_successorPosted = false;
    if (type != kJobDiscard)
        job->complete(this, type);
    // A step that posted no successor (and event 0) was the job's last.
    if (!m_successorPosted)
        m_pendingJobs->remove(m_pendingJobs->find(job));
    m_completing = outer;
    m_successorPosted = outerPosted;
    job->release();
}

RtmfpSession* RtmfpInstance::createSession()
{
    if (m_closing)
        return nullptr;
    auto* session = new RtmfpSession(this);
    const int32_t slot = m_sessions->append(session);
    // If the append failed, this drops the only reference, so the session must not be touched
    // before the slot is checked. Otherwise the table owns it and the caller gets a borrowed
    // pointer.
    session->release();
    if (slot <= 0)
        return nullptr;
    session->setId(uint32_t(slot));
    return session;
}

void RtmfpInstance::removeSession(uint32_t id)
{
    // Ids above INT32_MAX would turn into negative list handles, so they are refused before the
    // cast.
    if (id == kStartupSessionId || id > uint32_t(INT32_MAX))
        return;
    m_sessions->remove(int32_t(id));
    // The removed session may have been the last one a close was waiting for.
    checkCloseFinished();
}

RtmfpSession* RtmfpInstance::sessionAt(uint32_t id) const
{
    // The id may come straight from a datagram, so an unused slot must give null.
    if (id == kStartupSessionId || id > uint32_t(INT32_MAX) || !m_sessions->isElement(int32_t(id)))
        return nullptr;
    return static_cast<RtmfpSession*>(m_sessions->get(int32_t(id)));
}

int32_t RtmfpInstance::sessionCount() const { return m_sessions->count(); }

void RtmfpInstance::close(int reason)
{
    if (!m_closing) {
        m_closing = true;
        // Sessions may leave the table while they close, so the walk uses a copy, which also holds
        // them. A second close changes nothing, its reason included.
        RtmfpList copy;
        copy.appendAll(*m_sessions);
        for (int32_t h = copy.next(0); h > 0; h = copy.next(h))
            static_cast<RtmfpSession*>(copy.get(h))->close(reason);
    }
    checkCloseFinished();
}

// Can be called at any point, as it does nothing until all conditions hold. The flag is set before
// posting, so the stop event goes out once.
void RtmfpInstance::checkCloseFinished()
{
    if (!m_closing || m_closeReported || m_destroying || m_sessions->count() || !m_startupSession->isIdle())
        return;
    m_closeReported = true;
    postEvent(kJobStopped, nullptr, false);
}
