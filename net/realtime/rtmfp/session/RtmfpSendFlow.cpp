/*
 * Sends one flow's messages: write() cuts them into numbered fragments in a queue, the session
 * calls sendDue() to pack them into packets, and acknowledgements, losses or expiry take them out
 * of flight or out of the queue. Before that the flow looks for a session, holding several
 * candidates until bind() settles on one. The queue stays in sequence order, which the walks over
 * it rely on. Closing marks the end of the stream with a final fragment, and once the queue is
 * empty a linger timer ends the flow on its session.
 */
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"

#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/session/RtmfpJob.h"
#include "net/realtime/rtmfp/session/RtmfpFlowListener.h"
#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpPacket.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"
#include "net/realtime/rtmfp/session/RtmfpSessionChunks.h"

#include <algorithm>

// The limits are shared by the fragments of one message, so each fragment keeps its own reference.
// The starting firstSent is a placeholder: expired() reads it only after a transmission, and
// writeFragment() sets it at the first one.
RtmfpSendFragment::RtmfpSendFragment(uint64_t sequence, uint8_t flags, RtmfpMessageLimits* limits, int32_t queued)
    : sequence(sequence), flags(flags), limits(limits), queued(queued), firstSent(int32_t(uint32_t(queued) - 1))
{
    rtmfpRetain(limits);
}

RtmfpSendFragment::~RtmfpSendFragment() { rtmfpRelease(limits); }

RtmfpSendFlow::RtmfpSendFlow(RtmfpInstance* instance, uint32_t bufferCapacity, int priority)
    : RtmfpFlow(instance), m_capacity(bufferCapacity), m_priority(std::clamp(priority, 0, 7))
{
}

// Fragments still in flight are registered with the session and point back at this flow, so they
// are withdrawn before the flow goes.
RtmfpSendFlow::~RtmfpSendFlow()
{
    dropCandidates();
    stopTimer(m_probeTimer);
    stopTimer(m_lingerTimer);
    for (int32_t h = m_queue.next(0); h > 0; h = m_queue.next(h))
        leaveFlight(at(h));
}

void RtmfpSendFlow::notifyWritable()
{
    m_writableWanted = true;
    considerWritable();
}

// At most one writable job is outstanding: the posted flag stays set until onJob() has finished,
// so calls made from inside the listener don't queue another.
void RtmfpSendFlow::considerWritable()
{
    if (m_writableWanted && !m_writablePosted && sessionOpen() && m_open && m_queuedBytes < m_capacity) {
        m_writablePosted = true;
        postJob(kJobFlowWritable);
    }
}

void RtmfpSendFlow::onJob(int type)
{
    if (type != kJobFlowWritable)
        return;
    retain();
    // The listener is asked again while it returns true and the queue is below capacity. Capacity
    // is tested only here and in considerWritable(); write() itself accepts a message that goes
    // past it.
    while (m_writableWanted && sessionOpen() && m_open && m_queuedBytes < m_capacity)
        m_writableWanted = listener()->onWritable(this, owner());
    m_writablePosted = false;
    postJob(kJobDiscard);
    release();
}

// Starts the linger once the flow is closed and its last fragment has left the queue. The flag
// stays set, so a later acknowledgement can't start a second timer.
void RtmfpSendFlow::checkLinger()
{
    if (m_open || m_lingering || m_queue.count() || !sessionOpen())
        return;
    m_lingering = true;
    stopTimer(m_probeTimer);
    m_lingerTimer = startTimer(lingerFired, kLinger, 0);
}

void RtmfpSendFlow::lingerFired(RtmfpTimer*, int32_t, RtmfpObject* object)
{
    auto* flow = static_cast<RtmfpSendFlow*>(object);
    // Ending on the session can give up references to the flow, so one is kept until the last use
    // of it.
    flow->retain();
    stopTimer(flow->m_lingerTimer);
    flow->endOnSession();
    flow->release();
}

// Clearing the flag before letGo() pairs the hold taken in bind() with exactly one release, even
// if this is reached again.
void RtmfpSendFlow::endOnSession()
{
    RtmfpSession* s = session();
    if (!s)
        return;
    s->flowEnded(this, m_flowId);
    if (m_holdsSession) {
        m_holdsSession = false;
        s->letGo();
    }
}

void RtmfpSendFlow::setPeerIdentity(const uint8_t* discriminator, size_t length)
{
    m_identity.setLength(0);
    m_identity.append(discriminator, length);
}

// One hold per listed session: a duplicate is refused, so each removal from the list can be
// matched by one letGo().
void RtmfpSendFlow::addCandidate(RtmfpSession* session)
{
    if (!session || m_candidates.find(session) > 0)
        return;
    m_candidates.append(session);
    session->hold();
}

void RtmfpSendFlow::dropCandidates()
{
    while (m_candidates.count()) {
        auto* candidate = static_cast<RtmfpSession*>(m_candidates.first());
        // The list's own reference goes with removeFirst(), so the session is retained across it
        // to be still there for letGo().
        candidate->retain();
        m_candidates.removeFirst();
        candidate->letGo();
        candidate->release();
    }
    m_tried.clear();
    if (m_waiting) {
        m_waiting = false;
        instance()->removeWaitingFlow(this);
    }
}

// True when the flow was bound at once or now waits on at least one candidate. A known identity
// needs one opening session that greets all the addresses; without one each new address gets a
// session of its own, because different addresses may lead to different peers.
bool RtmfpSendFlow::addCandidates(const RtmfpList& addresses, int32_t firstDelay, int32_t delayStep)
{
    if (session() || !m_open)
        return false;
    RtmfpSession* existing = m_identity.length() ? instance()->findSessionFor(m_identity) : instance()->findSessionFor(addresses);
    if (existing && existing->state() == RtmfpSession::kOpen) {
        bind(existing);
        return true;
    }
    retain();
    if (m_identity.length()) {
        RtmfpSession* opening = instance()->findOpeningEndpoint(m_identity);
        if (!opening && (opening = instance()->createSession()) && !opening->startInitiator(m_identity))
            opening = nullptr;
        addCandidate(opening);
        // The greetings are staggered: with a first delay of 0 and a step of 500, three addresses
        // are tried at 0, 500 and 1000.
        int32_t delay = firstDelay;
        for (int32_t h = addresses.next(0); opening && h > 0; h = addresses.next(h), delay += delayStep)
            opening->addHelloTarget(*static_cast<RtmfpSocketAddress*>(addresses.get(h)), delay);
    } else {
        int32_t delay = firstDelay;
        for (int32_t h = addresses.next(0); h > 0; h = addresses.next(h)) {
            const auto* address = static_cast<RtmfpSocketAddress*>(addresses.get(h));
            // An address tried before is skipped without using up a delay step, so calling again
            // with a longer list starts only the new ones.
            if (tried(*address))
                continue;
            auto* copy = new RtmfpSocketAddress;
            copy->assign(*address);
            m_tried.append(copy);
            copy->release();
            RtmfpSession* opening = instance()->findOpeningTo(*address);
            if (!opening && (opening = instance()->createSession()) &&
                (!opening->startInitiator(RtmfpBuffer()) || !opening->addHelloTarget(*address, delay)))
                opening = nullptr;
            addCandidate(opening);
            delay += delayStep;
        }
    }
    const bool waiting = m_candidates.count() > 0;
    if (waiting && !m_waiting) {
        m_waiting = true;
        instance()->addWaitingFlow(this);
    }
    release();
    return waiting;
}

bool RtmfpSendFlow::tried(const RtmfpSocketAddress& address) const
{
    for (int32_t t = m_tried.next(0); t > 0; t = m_tried.next(t))
        if (static_cast<RtmfpSocketAddress*>(m_tried.get(t))->equals(&address))
            return true;
    return false;
}

// A known identity decides alone; the far address counts only for a flow that was given none.
bool RtmfpSendFlow::concerns(RtmfpSession* session) const
{
    if (m_candidates.find(session) > 0)
        return true;
    if (m_identity.length())
        return session->discriminator().equals(&m_identity);
    return tried(session->farAddress());
}

// A handshake has shown who answers. The flow takes part if the session is its candidate, the
// identity is the one it seeks or, having no identity, it tried that address. It then narrows its
// candidates to one session, or binds at once if that one is open.
void RtmfpSendFlow::onPeerLearned(RtmfpSession* session, RtmfpSession* existing, const RtmfpBuffer& identity,
                                  const RtmfpSocketAddress& from)
{
    if (this->session() || !m_open)
        return;
    const bool mine = m_identity.length() && m_identity.equals(&identity);
    if (m_candidates.find(session) <= 0 && !mine && (m_identity.length() || !tried(from)))
        return;
    RtmfpSession* use = session;
    // A session already keying or open with the same peer is preferred, so that the flow doesn't
    // wait on a second one, but only if the flow may use it: as a candidate or by identity.
    if (existing && existing != session && (existing->state() == RtmfpSession::kKeying || existing->state() == RtmfpSession::kOpen) &&
        (m_candidates.find(existing) > 0 || mine))
        use = existing;
    if (use->state() == RtmfpSession::kOpen) {
        bind(use);
        return;
    }
    // The only candidate from now on.
    retain();
    // The chosen session is added before the others are dropped, so the list never becomes empty
    // on the way. The next handle is read before the removal that would invalidate the current
    // one.
    use->retain();
    addCandidate(use);
    for (int32_t h = m_candidates.next(0); h > 0;) {
        const int32_t after = m_candidates.next(h);
        auto* other = static_cast<RtmfpSession*>(m_candidates.get(h));
        if (other != use) {
            other->retain();
            m_candidates.remove(h);
            other->letGo();
            other->release();
        }
        h = after;
    }
    use->release();
    release();
}

void RtmfpSendFlow::onSessionOpened(RtmfpSession* session)
{
    if (!this->session() && m_open && session->state() == RtmfpSession::kOpen && concerns(session))
        bind(session);
}

// Called when a candidate fails. While others remain the flow keeps waiting; when the last goes it
// closes and its listener hears exception 0.
void RtmfpSendFlow::dropCandidate(RtmfpSession* session)
{
    const int32_t handle = m_candidates.find(session);
    if (handle <= 0)
        return;
    retain();
    m_candidates.remove(handle);
    session->letGo();
    if (!m_candidates.count() && !this->session() && m_open) {
        // The last candidate went: nobody is left to carry the flow.
        m_open = false;
        // No candidates are left to drop here; the call clears the tried addresses and takes the
        // flow off the instance's waiting list.
        dropCandidates();
        listener()->onSendException(this, owner(), 0);
    }
    release();
}

void RtmfpSendFlow::bind(RtmfpSession* session)
{
    retain();
    // The flow's own hold comes before dropCandidates(), which gives up the hold the same session
    // may have had as a candidate. In the other order its holds could run out in between.
    session->hold();
    m_holdsSession = true;
    bindSession(session);
    dropCandidates();
    // A session that refuses the flow leaves it closed with exception 0; otherwise a writable
    // request made before binding can now be served.
    if (!session->addFlow(this)) {
        m_open = false;
        listener()->onSendException(this, owner(), 0);
    } else {
        considerWritable();
    }
    release();
}

// Repeats the probe while the peer's window is zero. It stops when the window opens, the session
// is no longer open or the flow is closing or lingering.
void RtmfpSendFlow::probeFired(RtmfpTimer* timer, int32_t now, RtmfpObject* object)
{
    auto* flow = static_cast<RtmfpSendFlow*>(object);
    if (flow->m_peerWindow || !flow->sessionOpen() || flow->m_lingering || flow->m_closing) {
        stopTimer(flow->m_probeTimer);
        return;
    }
    uint8_t id[kVluMaxBytes];
    flow->session()->sendSingleChunk(kChunkBufferProbe, id, size_t(vluEncode(flow->m_flowId, id)));
    flow->m_probeInterval = nextProbeInterval(flow->m_probeInterval, flow->session()->rtt().erto);
    // The sum is taken unsigned because the clock may wrap past the top of its 32-bit range.
    timer->setFireTime(int32_t(uint32_t(now) + uint32_t(flow->m_probeInterval)));
}

void RtmfpSendFlow::onAddressChanged()
{
    if (m_open)
        listener()->onSendAddressChanged(this, owner());
}

double RtmfpSendFlow::defaultDeliveryRatio() const { return !m_queue.count() || meters().deliveredInWindow() ? 1.0 : 0.0; }

// Until the first acknowledgement the first chunk of a packet also carries the options and a
// one-byte terminator, so that room is set aside: 100 bytes of options leave kFragmentBytes - 101.
// The floor of 1 keeps write() advancing however long the options are.
uint32_t RtmfpSendFlow::fragmentSize() const
{
    if (m_optionsAcknowledged || !m_options.length())
        return kFragmentBytes;
    return m_options.length() < kFragmentBytes - 1 ? kFragmentBytes - 1 - m_options.length() : 1;
}

// Walks from the head, so the cost grows with the index. Zero or less gives the head, an index
// past the end null.
const RtmfpSendFragment* RtmfpSendFlow::fragmentAt(int32_t index) const
{
    int32_t h = m_queue.next(0);
    for (; h > 0 && index > 0; --index)
        h = m_queue.next(h);
    return h > 0 ? at(h) : nullptr;
}

// Takes over the caller's reference: the list keeps its own and the one from creation is released
// here. m_anyQueued is never cleared, which lets close() tell an unused flow from a drained one.
void RtmfpSendFlow::queue(RtmfpSendFragment* fragment)
{
    m_queue.append(fragment);
    m_queuedBytes += fragment->data.length();
    m_anyQueued = true;
    fragment->release();
}

bool RtmfpSendFlow::write(const uint8_t* bytes, size_t length, int32_t startWithin, int32_t finishWithin)
{
    if (!m_open || !sessionOpen() || (length && !bytes) || length > UINT32_MAX)
        return false;
    auto* limits = new RtmfpMessageLimits(startWithin, finishWithin);
    const uint32_t size = fragmentSize();
    const int32_t queued = now();
    size_t at = 0;
    // The body runs at least once, so an empty message still becomes one whole fragment without
    // data. With a size of 1000, 2500 bytes become a begin of 1000, a middle of 1000 and an end of
    // 500.
    do {
        const size_t n = std::min<size_t>(size, length - at);
        uint8_t flags = kDataWhole;
        if (n < length)
            flags = at == 0 ? kDataBegin : at + n == length ? kDataEnd : kDataMiddle;
        auto* fragment = new RtmfpSendFragment(m_nextSequence++, flags, limits, queued);
        if (n)
            fragment->data.append(bytes + at, n);
        queue(fragment);
        at += n;
    } while (at < length);
    limits->release();
    requestSchedule();
    return true;
}

// A zero window also asks for a turn, because sendDue() is what starts the probe timer. A closing
// flow ignores the window, so its end isn't held up by a peer that takes nothing.
void RtmfpSendFlow::requestSchedule()
{
    if (sessionOpen() && m_queue.count() && (m_bytesInFlight < m_peerWindow || m_peerWindow == 0 || m_closing))
        session()->enqueueFlow(this);
}

// Can be called again without harm: the handle and the inFlight flag guard the two steps, so the
// bytes are subtracted once. The fragment stays in the queue.
void RtmfpSendFlow::leaveFlight(RtmfpSendFragment* fragment)
{
    if (fragment->inFlightHandle && session())
        session()->removeInFlight(fragment);
    if (fragment->inFlight)
        m_bytesInFlight -= fragment->data.length();
    fragment->inFlight = false;
}

// The fragment keeps its place in the queue, so the next sendDue() meets it before newer ones and
// sends it again.
void RtmfpSendFlow::onLost(RtmfpSendFragment* fragment)
{
    leaveFlight(fragment);
    requestSchedule();
}

void RtmfpSendFlow::onSessionEnded()
{
    const bool wasOpen = m_open;
    // Closed before the listener is called, so a write from the callback is refused. A flow that
    // was already closed drops its fragments silently.
    m_open = false;
    m_closing = true;
    stopTimer(m_probeTimer);
    stopTimer(m_lingerTimer);
    retain();
    while (m_queue.count())
        removeFragment(m_queue.next(0));
    if (wasOpen)
        listener()->onSendException(this, owner(), 0);
    release();
}

// Marks messages only; sendDue() removes their fragments later. Zero marks the whole queue.
// Fragments lie in the order they were queued, so the first young enough one ends the walk: at
// time 5000 with a limit of 1000, one queued at 3900 is marked and one queued at 4000 stops it.
void RtmfpSendFlow::abandonQueued(int32_t olderThan)
{
    const int32_t t = now();
    for (int32_t h = m_queue.next(0); h > 0; h = m_queue.next(h)) {
        RtmfpSendFragment* fragment = at(h);
        if (olderThan && int32_t(uint32_t(t) - uint32_t(fragment->queued)) <= olderThan)
            break;
        fragment->limits->abandoned = true;
    }
}

bool RtmfpSendFlow::addOption(uint64_t type, const uint8_t* value, size_t length)
{
    // Options belong to the opening of the flow, so they are fixed once any fragment has been
    // sent.
    if (m_anySent || (length && !value))
        return false;
    return appendOption(type, value, length, &m_options);
}

bool RtmfpSendFlow::associateReturn(uint64_t receivingFlowId)
{
    uint8_t id[kVluMaxBytes];
    const int n = vluEncode(receivingFlowId, id);
    return sessionOpen() && !m_anySent && addOption(kOptionReturnFlow, id, size_t(n));
}

void RtmfpSendFlow::fail(uint32_t reason)
{
    // Set first, so that the remaining fragments are no longer bound by the window and sendDue()
    // may drop even a final one that is abandoned. The listener hears of it only if the flow was
    // still open.
    m_closing = true;
    if (m_open) {
        close();
        listener()->onSendException(this, owner(), reason);
    }
    abandonQueued(0);
}

void RtmfpSendFlow::close()
{
    if (!m_open)
        return;
    m_open = false;
    if (!session())
        dropCandidates();
    if (!sessionOpen())
        return;
    // Nothing was ever queued, so there is no end to announce and no linger to wait for.
    if (!m_anyQueued) {
        endOnSession();
        return;
    }
    RtmfpSendFragment* last = m_queue.count() ? at(m_queue.prev(0)) : nullptr;
    // The final flag can ride on the newest fragment only while that is still queued and unsent;
    // once sent, its flags may already have reached the peer. Otherwise an empty fragment takes
    // the next number to carry it, with no limits, so time alone can't expire it.
    if (last && !last->transmissions && last->sequence + 1 == m_nextSequence) {
        last->flags |= kDataFinal;
        return;
    }
    auto* limits = new RtmfpMessageLimits(RtmfpMessageLimits::kNoLimit, RtmfpMessageLimits::kNoLimit);
    queue(new RtmfpSendFragment(m_nextSequence++, kDataFinal | kDataAbandoned, limits, now()));
    limits->release();
    requestSchedule();
}

// Before its first transmission a fragment is measured from when it was queued against
// startWithin, afterwards from when it was first sent against finishWithin. The limit itself is
// still in time: queued at 1000 with 500 allowed, it passes at 1500 and is late at 1501. The
// verdict goes into the shared limits and so abandons the whole message, while each fragment is
// counted once.
bool RtmfpSendFlow::expired(RtmfpSendFragment* fragment, int32_t t)
{
    RtmfpMessageLimits* limits = fragment->limits;
    if (!limits->abandoned) {
        const int32_t since = int32_t(uint32_t(t) - uint32_t(fragment->transmissions ? fragment->firstSent : fragment->queued));
        const int32_t limit = fragment->transmissions ? limits->finishWithin : limits->startWithin;
        limits->abandoned = limit != RtmfpMessageLimits::kNoLimit && since > limit;
    }
    if (limits->abandoned && !fragment->abandonCounted) {
        fragment->abandonCounted = true;
        recordTransfer(0, 0, 1);
    }
    return limits->abandoned;
}

void RtmfpSendFlow::removeFragment(int32_t handle)
{
    RtmfpSendFragment* fragment = at(handle);
    // The flight and byte counts are settled first, because removing the fragment may free it.
    leaveFlight(fragment);
    m_queuedBytes -= fragment->data.length();
    m_queue.remove(handle);
}

// Appends one chunk or leaves the packet and the fragment's state as they were. A 'next' chunk
// omits the flow, sequence and forward numbers, so it may only follow the fragment numbered one
// less in the same packet.
bool RtmfpSendFlow::writeFragment(RtmfpPacket& packet, RtmfpSendFragment* fragment, bool next, bool firstOfFlow, int32_t t)
{
    const bool withOptions = firstOfFlow && !m_optionsAcknowledged && m_options.length();
    const bool abandoned = fragment->flags & kDataAbandoned;
    const uint8_t flags = uint8_t(fragment->flags | (withOptions ? kDataOptions : 0));
    bool fits = packet.startChunk(next ? kChunkNextUserData : kChunkUserData) && packet.appendToChunk(&flags, 1);
    if (fits && !next)
        fits = packet.appendVluToChunk(m_flowId) && packet.appendVluToChunk(fragment->sequence) &&
               packet.appendVluToChunk(fragment->sequence - m_forwardSequence);
    if (fits && withOptions)
        fits = packet.appendToChunk(m_options.data(), m_options.length()) && packet.appendVluToChunk(0);
    if (fits && !abandoned && fragment->data.length())
        fits = packet.appendToChunk(fragment->data.data(), fragment->data.length());
    if (!fits) {
        packet.discardChunk();
        return false;
    }
    if (!fragment->transmissions)
        fragment->firstSent = t;
    ++fragment->transmissions;
    fragment->inFlight = true;
    fragment->flow = this;
    // The full length is counted even when the data was left out, since leaveFlight() subtracts
    // that same length.
    m_bytesInFlight += fragment->data.length();
    m_anySent = true;
    if (session())
        session()->addInFlight(fragment);
    if (m_priority > 3 && session())
        session()->noteTimeCriticalSending(t);
    return true;
}

// Walks the queue from the head and writes what is neither in flight nor late. kNoRoom means that
// not even the first chunk fitted, so the caller needs an emptier packet; once something was
// written, a full packet still gives kWrote.
int RtmfpSendFlow::sendDue(RtmfpPacket& packet)
{
    if (m_bytesInFlight >= m_peerWindow && !m_closing) {
        // A closed window is probed, the first probe at once.
        if (!m_peerWindow && !m_probeTimer && !m_lingering && sessionOpen()) {
            m_probeInterval = 0;
            m_probeTimer = startTimer(probeFired, 0, 0);
        }
        return kNothing;
    }
    const int32_t t = now();
    int result = kNothing;
    RtmfpSendFragment* abandonedHead = nullptr;
    uint64_t previous = 0;
    bool wrote = false;
    for (int32_t h = m_queue.next(0); h > 0;) {
        RtmfpSendFragment* fragment = at(h);
        const int32_t after = m_queue.next(h);
        if (fragment->inFlight) {
            h = after;
            continue;
        }
        const bool late = expired(fragment, t);
        if (late && (fragment->flags & kDataFinal) && !m_closing) {
            // The end of the stream outlives its message: the fragment stays,
            // empty, and goes again like any other until acknowledged, or the
            // receiver would never learn that the flow ended.
            fragment->flags |= kDataAbandoned;
        } else if (late) {
            // At the head it goes, and the forward number with it; behind a
            // fragment in flight it waits for the head.
            if (h == m_queue.next(0)) {
                // Only the head moves the forward number. After a chunk is written its fragment
                // stays queued ahead of the rest, so the number can't change again within this
                // packet and 'next' chunks may leave it out.
                m_forwardSequence = std::max(m_forwardSequence, fragment->sequence);
                // Kept past its removal because its flags and sequence may be needed below; a
                // later abandoned head replaces it, as the highest number covers the earlier ones.
                rtmfpRetain(fragment);
                rtmfpRelease(abandonedHead);
                abandonedHead = fragment;
                removeFragment(h);
            }
            h = after;
            continue;
        }
        // Tested before each fragment, so the last one may overshoot: with a window of 3000 and
        // fragments of 1200, three go out and 3600 bytes are in flight.
        if (m_bytesInFlight >= m_peerWindow && !m_closing)
            break;
        if (!writeFragment(packet, fragment, wrote && previous + 1 == fragment->sequence, !wrote, t)) {
            if (!wrote)
                result = kNoRoom;
            break;
        }
        wrote = true;
        result = kWrote;
        previous = fragment->sequence;
        h = after;
    }
    if (!wrote && abandonedHead) {
        // The receiver learns of the abandonment from an empty chunk.
        const uint8_t flags = uint8_t(abandonedHead->flags | kDataAbandoned);
        if (packet.startChunk(kChunkUserData) && packet.appendToChunk(&flags, 1) && packet.appendVluToChunk(m_flowId) &&
            packet.appendVluToChunk(abandonedHead->sequence) && packet.appendVluToChunk(abandonedHead->sequence - m_forwardSequence))
            result = kWrote;
        else {
            packet.discardChunk();
            result = kNoRoom;
        }
    }
    rtmfpRelease(abandonedHead);
    return result;
}

namespace {

// Accepts each range unseen, so that the walk only tests whether the ranges can be read to the
// end.
bool acceptRange(uint64_t, uint64_t, void*) { return true; }

}

bool RtmfpSendFlow::onAcknowledgement(const RtmfpAckChunk& ack, uint64_t* highestRound)
{
    // An acknowledgement of numbers not yet given out, or with ranges that can't be walked, is
    // refused before any state changes.
    if (ack.cumulative >= m_nextSequence || !forEachAcknowledgedRange(ack, acceptRange, nullptr))
        return false;
    // A first acknowledgement shows that the receiver knows the flow, so the options needn't be
    // repeated and later messages use full-size fragments.
    if (!m_optionsAcknowledged) {
        m_optionsAcknowledged = true;
        m_options.setLength(0);
    }
    m_peerWindow = ack.bufferAvailable;
    if (m_peerWindow)
        stopTimer(m_probeTimer);
    m_forwardSequence = std::max(m_forwardSequence, ack.cumulative);
    uint64_t bytes = 0;
    uint32_t count = 0;
    auto take = [&](int32_t h) {
        // The round is read before removeFragment(), which clears inFlight. Fragments already
        // counted lost don't raise it.
        if (highestRound && at(h)->inFlight)
            *highestRound = std::max(*highestRound, at(h)->round);
        bytes += at(h)->data.length();
        ++count;
        removeFragment(h);
    };
    while (m_queue.count() && at(m_queue.next(0))->sequence <= ack.cumulative)
        take(m_queue.next(0));
    // The queue is walked once between the acknowledged ends, whatever
    // numbers they span.
    struct Walk {
        RtmfpSendFlow* flow;
        int32_t cursor;
        decltype(take)* remove;
    } walk { this, m_queue.next(0), &take };
    // The cursor carries over between ranges, which relies on their ascending order. With 5 to 9
    // queued and ranges 6-7 and 9, the first passes 5, removes 6 and 7 and stops at 8; the second
    // passes 8 and removes 9.
    forEachAcknowledgedRange(
        ack,
        [](uint64_t first, uint64_t last, void* user) {
            auto* w = static_cast<Walk*>(user);
            while (w->cursor > 0) {
                RtmfpSendFragment* fragment = w->flow->at(w->cursor);
                if (fragment->sequence > last)
                    return true;
                const int32_t after = w->flow->m_queue.next(w->cursor);
                if (fragment->sequence >= first)
                    (*w->remove)(w->cursor);
                w->cursor = after;
            }
            return false;
        },
        &walk);
    recordTransfer(bytes, count, 0);
    // The removals may have freed buffer space, emptied a closed flow or made room in the window;
    // the three calls act on these in turn.
    retain();
    considerWritable();
    checkLinger();
    requestSchedule();
    release();
    return true;
}

// A number no longer queued, or queued but already out of flight, is ignored, so a late loss
// report doesn't schedule it twice.
void RtmfpSendFlow::onFragmentLost(uint64_t sequence)
{
    for (int32_t h = m_queue.next(0); h > 0; h = m_queue.next(h)) {
        RtmfpSendFragment* fragment = at(h);
        if (fragment->sequence > sequence)
            return;
        if (fragment->sequence == sequence && fragment->inFlight) {
            onLost(fragment);
            return;
        }
    }
}

// Grows by about the square root of 2, doubling every two probes: from 10000 to 14140, if the
// ceiling allows. The retransmission timeout is applied after the ceiling and may exceed it. The
// 64-bit product keeps a long interval from overflowing.
int32_t RtmfpSendFlow::nextProbeInterval(int32_t interval, uint32_t retransmitTimeout)
{
    int32_t next = interval < kProbeStart ? kProbeStart : int32_t(int64_t(interval) * 1414 / 1000);
    next = std::min(next, kProbeCeiling);
    return int32_t(std::min<int64_t>(std::max<int64_t>(next, retransmitTimeout), INT32_MAX));
}
