/*
 * Receives one flow: turns numbered fragments into messages for the listener and reports what has
 * arrived. take() records each number, queues the fragment in order, moves the cumulative point
 * and then calls deliver(), which finds whole messages with runOf() and hands them over with
 * deliverRun(). Received numbers are kept as m_cumulative plus the separate ranges above it, and
 * writeAcknowledgement() sends both with the free buffer space. A flow ends through close() or,
 * once all is received and delivered, through deliver(); after completion it lingers before the
 * session forgets it.
 */
#include "net/realtime/rtmfp/session/RtmfpRecvFlow.h"

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/base/RtmfpTimer.h"
#include "net/realtime/rtmfp/session/RtmfpJob.h"
#include "net/realtime/rtmfp/session/RtmfpSession.h"
#include "net/realtime/rtmfp/session/RtmfpFlowListener.h"
#include "net/realtime/rtmfp/session/RtmfpHandshakeChunks.h"
#include "net/realtime/rtmfp/session/RtmfpInstance.h"
#include "net/realtime/rtmfp/session/RtmfpPacket.h"
#include "net/realtime/rtmfp/session/RtmfpSendFlow.h"
#include "net/realtime/rtmfp/session/RtmfpSessionChunks.h"

RtmfpRecvFragment::~RtmfpRecvFragment() { rtmfpRelease(data); }

RtmfpRecvFlow::RtmfpRecvFlow(RtmfpInstance* instance, uint64_t flowId) : RtmfpFlow(instance), m_flowId(flowId) {}

RtmfpRecvFlow::~RtmfpRecvFlow()
{
    stopTimer(m_reportTimer);
    stopTimer(m_lingerTimer);
    rtmfpRelease(m_returnFlow);
}

void RtmfpRecvFlow::setMetadata(const uint8_t* bytes, size_t length)
{
    m_metadata.setLength(0);
    m_hasMetadata = m_metadata.append(bytes, length);
}

RtmfpSendFlow* RtmfpRecvFlow::returnFlow() const { return m_returnFlow && m_returnFlow->isOpen() ? m_returnFlow : nullptr; }

void RtmfpRecvFlow::setReturnFlow(RtmfpSendFlow* flow)
{
    // Retaining first keeps the flow alive when the one already held is set again.
    rtmfpRetain(flow);
    rtmfpRelease(m_returnFlow);
    m_returnFlow = flow;
}

void RtmfpRecvFlow::onAddressChanged()
{
    if (m_accepted)
        listener()->onRecvAddressChanged(this, owner());
}

void RtmfpRecvFlow::sessionEnded()
{
    stopTimer(m_reportTimer);
    stopTimer(m_lingerTimer);
    bindSession(nullptr);
}

// Must come before the first fragment is taken: take() keeps fragment data only for an accepted
// flow.
bool RtmfpRecvFlow::accept(uint32_t bufferCapacity, RtmfpObject* owner, int mode)
{
    if (!awaitingAcceptance() || mode < kInOrder || mode > kHold)
        return false;
    m_capacity = bufferCapacity;
    setOwner(owner);
    m_mode = mode;
    m_accepted = true;
    return true;
}

bool RtmfpRecvFlow::setDeliveryMode(int mode)
{
    if (!m_accepted || mode < kInOrder || mode > kHold)
        return false;
    if (mode != m_mode) {
        m_mode = mode;
        // Delivery under the new mode runs later from onJob(), not inside this call, so a listener
        // may change the mode from onMessage() without being entered again.
        postJob(kJobDeliveryModeChange);
    }
    return true;
}

void RtmfpRecvFlow::onJob(int type)
{
    if (type != kJobDeliveryModeChange)
        return;
    retain();
    deliver();
    // Delivery and the mode both affect the free space that is advertised, so the sender is told
    // again.
    if (session())
        session()->scheduleAcknowledgement(this);
    release();
}

// Repeats the exception until the flow completes or the session is no longer open. The next report
// follows after twice erto: at 1000 ms with an erto of 250 it is due at 1500. The unsigned sum
// lets the clock wrap.
void RtmfpRecvFlow::reportFired(RtmfpTimer* timer, int32_t now, RtmfpObject* object)
{
    auto* flow = static_cast<RtmfpRecvFlow*>(object);
    if (!flow->sessionOpen() || flow->m_complete) {
        stopTimer(flow->m_reportTimer);
        return;
    }
    uint8_t report[2 * kVluMaxBytes];
    int n = vluEncode(flow->m_flowId, report);
    n += vluEncode(flow->m_exceptionCode, report + n);
    RtmfpSession* session = flow->session();
    session->sendSingleChunk(kChunkFlowException, report, size_t(n));
    session->armRetransmitTimer();
    timer->setFireTime(int32_t(uint32_t(now) + 2 * session->rtt().erto));
}

void RtmfpRecvFlow::lingerFired(RtmfpTimer*, int32_t, RtmfpObject* object)
{
    auto* flow = static_cast<RtmfpRecvFlow*>(object);
    // forgetReceivingFlow() may drop the last other reference to the flow.
    flow->retain();
    stopTimer(flow->m_lingerTimer);
    if (RtmfpSession* session = flow->session())
        session->forgetReceivingFlow(flow);
    flow->release();
}

void RtmfpRecvFlow::reject()
{
    if (m_rejected)
        return;
    const bool wasAccepted = m_accepted;
    m_rejected = true;
    m_accepted = false;
    m_exceptionCode = 0;
    // Only a flow that had been accepted reports by timer; one refused from the start is reported
    // by writeAcknowledgement().
    if (wasAccepted && !m_complete && sessionOpen())
        m_reportTimer = startTimer(reportFired, 0, 0);
}

void RtmfpRecvFlow::close()
{
    if (!m_accepted)
        return;
    // reject() clears m_accepted before the listener runs, so a close() from inside the callback
    // does nothing.
    reject();
    listener()->onRecvFlowEnded(this, owner(), 1);
}

int32_t RtmfpRecvFlow::handleAt(uint64_t sequence, bool* present) const
{
    // From the tail: fragments mostly arrive in order. The handle returned
    // is the one to insert behind (0: at the front).
    *present = false;
    // Handle 0 stands for the list itself: prev(0) is the tail and next(0) the head. With 5, 6 and
    // 9 queued, 7 goes behind 6.
    for (int32_t h = m_fragments.prev(0); h > 0; h = m_fragments.prev(h)) {
        const uint64_t s = at(h)->sequence;
        if (s == sequence)
            *present = true;
        if (s <= sequence)
            return h;
    }
    return 0;
}

// Returns whether an acknowledgement should go out at once. forward is the number up to which the
// cumulative point may move even if fragments below it never came.
bool RtmfpRecvFlow::take(uint8_t flags, const uint8_t* data, size_t length, uint64_t sequence, uint64_t forward)
{
    // A gap in the numbers, or fewer than 2 blocks advertised last time, calls for a prompt
    // answer.
    bool ackNow = !m_received.isEmpty() || m_lastBlocks < 2;
    if (m_finalSeen && sequence > m_finalSequence)
        return ackNow;
    // A duplicate is acknowledged again, as the earlier acknowledgement may have been lost.
    if (sequence <= m_cumulative || m_received.contains(sequence))
        return true;
    const bool final = flags & kDataFinal;
    const bool abandoned = flags & kDataAbandoned;
    // An abandoned fragment that is not final is not recorded; it is passed over only through
    // forward.
    if (!abandoned || final) {
        // Bounded intake: past either bound the fragment is not taken (and
        // so not acknowledged).
        const bool nextInOrder = sequence == m_cumulative + 1;
        // With 10 as the cumulative point and 13 to 14 received, 12 and 15 extend that range, 17
        // opens a new one and 11 is next in order.
        const bool newRange = !m_received.contains(sequence - 1) && !m_received.contains(sequence + 1) && !nextInOrder;
        // The next number in order passes even when the buffer is full, since it may be the one
        // that completes a message and frees space.
        if ((newRange && m_received.rangeCount() >= kMaxReceivedRanges) ||
            (m_accepted && !nextInOrder && m_queuedBytes + length > m_capacity))
            return true;
        m_received.add(sequence);
        recordTransfer(length, 0, 0);
        if (m_accepted) {
            uint8_t mine = final ? RtmfpRecvFragment::kFinal : 0;
            // Marked as a whole message of its own, an abandoned final fragment cannot hold up the
            // queue; deliverRun() removes it without calling the listener.
            if (abandoned)
                mine |= RtmfpRecvFragment::kAbandoned | RtmfpRecvFragment::kFirst | RtmfpRecvFragment::kLast;
            else {
                // Position 0 is a message in one fragment and sets both ends; a middle fragment
                // sets neither.
                const uint8_t position = flags & kDataPositionMask;
                if (position == 0 || position == kDataBegin)
                    mine |= RtmfpRecvFragment::kFirst;
                if (position == 0 || position == kDataEnd)
                    mine |= RtmfpRecvFragment::kLast;
            }
            auto* fragment = new RtmfpRecvFragment(sequence, mine);
            if (length && !abandoned)
                fragment->data = new RtmfpBuffer(data, uint32_t(length), RtmfpBuffer::kOwned);
            bool present = false;
            const int32_t behind = handleAt(sequence, &present);
            m_fragments.insertAfter(fragment, behind);
            fragment->release();
            if (fragment->data)
                m_queuedBytes += fragment->data->length();
        }
    }
    // With the point at 4, forward 6 and 5 to 8 received, the point first moves to 6, which leaves
    // the range 7 to 8, and then joins it to reach 8.
    moveCumulative(forward);
    // Numbers received right above the cumulative point join it.
    if (const RtmfpRange* first = m_received.firstRange(); first && first->start == m_cumulative + 1)
        moveCumulative(first->end);
    if (final) {
        if (!m_finalSeen) {
            m_finalSeen = true;
            m_finalSequence = sequence;
        }
        ackNow = true;
    }
    // Complete means that each number up to the final one was received or passed over. The flow
    // then stays with the session for kLinger.
    if (!m_complete && m_finalSeen && m_received.isEmpty() && m_cumulative >= m_finalSequence) {
        m_complete = true;
        stopTimer(m_reportTimer);
        if (session())
            m_lingerTimer = startTimer(lingerFired, kLinger, 0);
    }
    // Comes after the completion check, because deliver() also ends a complete flow.
    if (m_accepted)
        deliver();
    return ackNow || !m_received.isEmpty() || !m_accepted;
}

// The point never moves back, and the ranges left in m_received all lie above it.
void RtmfpRecvFlow::moveCumulative(uint64_t to)
{
    if (to <= m_cumulative)
        return;
    m_cumulative = to;
    m_received.removeRange(0, to);
}

// Widens from the handle to the message's ends, stopping at a missing number or a neighbouring
// message. The ends found are set even when the result is false, so that deliver() can drop a dead
// run. With 3 as a first, 4 as a middle and 6 as a last fragment, 4 gives the run 3 to 4 and
// false.
bool RtmfpRecvFlow::runOf(int32_t handle, int32_t* first, int32_t* last) const
{
    int32_t a = handle;
    while (!(at(a)->flags & RtmfpRecvFragment::kFirst)) {
        const int32_t p = m_fragments.prev(a);
        if (p <= 0 || at(p)->sequence + 1 != at(a)->sequence || (at(p)->flags & RtmfpRecvFragment::kLast))
            break;
        a = p;
    }
    int32_t b = handle;
    while (!(at(b)->flags & RtmfpRecvFragment::kLast)) {
        const int32_t n = m_fragments.next(b);
        if (n <= 0 || at(b)->sequence + 1 != at(n)->sequence || (at(n)->flags & RtmfpRecvFragment::kFirst))
            break;
        b = n;
    }
    *first = a;
    *last = b;
    return (at(a)->flags & RtmfpRecvFragment::kFirst) && (at(b)->flags & RtmfpRecvFragment::kLast);
}

void RtmfpRecvFlow::removeRun(int32_t first, int32_t last)
{
    for (int32_t h = first;;) {
        // The next handle is read before the removal makes this one invalid.
        const int32_t n = m_fragments.next(h);
        if (const RtmfpBuffer* data = at(h)->data)
            m_queuedBytes -= data->length();
        m_fragments.remove(h);
        if (h == last)
            break;
        h = n;
    }
}

void RtmfpRecvFlow::deliverRun(int32_t first, int32_t last)
{
    const uint64_t sequence = at(first)->sequence;
    uint32_t count = 0;
    bool abandoned = false;
    uint64_t total = 0;
    for (int32_t h = first;; h = m_fragments.next(h)) {
        ++count;
        abandoned |= (at(h)->flags & RtmfpRecvFragment::kAbandoned) != 0;
        total += at(h)->data ? at(h)->data->length() : 0;
        if (h == last)
            break;
    }
    // The fragments leave the list before the listener runs: it may close
    // the flow or change its mode from there.
    RtmfpBuffer* single = nullptr;
    RtmfpBuffer& joined = instance()->reassemblyBuffer();
    bool ready = !abandoned;
    // A single fragment is passed on without copying; the extra reference keeps its data alive
    // once removeRun() has dropped the fragment.
    if (ready && count == 1) {
        single = at(first)->data;
        rtmfpRetain(single);
    } else if (ready) {
        // The joining buffer belongs to the instance and is used again for later messages, so the
        // listener must copy what it wants to keep.
        ready = total <= UINT32_MAX && joined.setLength(0);
        for (int32_t h = first; ready; h = m_fragments.next(h)) {
            if (at(h)->data)
                ready = joined.append(at(h)->data);
            if (h == last)
                break;
        }
    }
    removeRun(first, last);
    if (ready && count == 1)
        listener()->onMessage(this, owner(), single ? single->data() : nullptr, single ? single->length() : 0, sequence, 1);
    else if (ready)
        listener()->onMessage(this, owner(), joined.data(), joined.length(), sequence, count);
    rtmfpRelease(single);
}

void RtmfpRecvFlow::deliver()
{
    // The listener may let go of the flow while messages are being delivered.
    retain();
    while (m_accepted && m_mode != kHold && m_fragments.count()) {
        int32_t first = 0;
        int32_t last = 0;
        const bool whole = runOf(m_fragments.next(0), &first, &last);
        if (!whole) {
            // Numbers at or below the cumulative point are never taken again:
            // a run missing its start there, or its end below it, is dead.
            const bool startGone = !(at(first)->flags & RtmfpRecvFragment::kFirst) && at(first)->sequence <= m_cumulative + 1;
            // With the point at 7, a run that begins at 8 without a first fragment is dropped, as
            // is a run 3 to 5 without its last; a run ending at 7 may still go on with 8.
            if (startGone || at(last)->sequence < m_cumulative) {
                removeRun(first, last);
                continue;
            }
            break;
        }
        // The message is whole but an earlier number is still missing, so ordered delivery waits
        // for it.
        if (at(first)->sequence > m_cumulative && m_mode != kWhenComplete)
            break;
        deliverRun(first, last);
    }
    // Mode 1: each message as soon as it is whole, wherever it lies.
    if (m_accepted && m_mode == kWhenComplete) {
        for (int32_t h = m_fragments.next(0); h > 0;) {
            int32_t first = 0;
            int32_t last = 0;
            const bool whole = runOf(h, &first, &last);
            // Read before deliverRun() removes the run; if the listener closes the flow, the walk
            // ends instead of using it.
            const int32_t after = m_fragments.next(last);
            if (whole)
                deliverRun(first, last);
            h = m_accepted ? after : 0;
        }
    }
    // The end is told only once the queue is empty, so a held flow keeps its messages first.
    // reject() starts no exception report here because m_complete is set.
    if (m_accepted && m_complete && !m_fragments.count() && !m_ended) {
        m_ended = true;
        reject();
        listener()->onRecvFlowEnded(this, owner(), 0);
    }
    release();
}

// Counts 1024-byte blocks, capacity rounded up and queued bytes rounded down: 5000 with 2500
// queued gives 5 - 2 = 3. A full buffer still offers 1 block unless held or without capacity,
// matching take(), which accepts the next number in order.
uint32_t RtmfpRecvFlow::bufferBlocksAvailable() const
{
    const int64_t blocks = m_capacity > 0xFFFFFC00u ? int64_t(kMaxBlocks) : (int64_t(m_capacity) + 1023) / 1024;
    const int64_t free = blocks - int64_t(m_queuedBytes / 1024);
    if (free > 0)
        return uint32_t(free);
    return m_capacity && m_mode != kHold ? 1 : 0;
}

bool RtmfpRecvFlow::writeAcknowledgement(RtmfpPacket& packet)
{
    if (!m_accepted && !m_complete) {
        if (!packet.startChunk(kChunkFlowException) || !packet.appendVluToChunk(m_flowId) || !packet.appendVluToChunk(m_exceptionCode)) {
            packet.discardChunk();
            return false;
        }
    }
    const uint32_t blocks = bufferBlocksAvailable();
    if (!packet.startChunk(kChunkAckRanges) || !packet.appendVluToChunk(m_flowId) || !packet.appendVluToChunk(blocks) ||
        !packet.appendVluToChunk(m_cumulative)) {
        packet.discardChunk();
        return false;
    }
    uint64_t previousEnd = m_cumulative;
    for (int32_t h = m_received.ranges().next(0); h > 0; h = m_received.ranges().next(h)) {
        const auto* range = static_cast<const RtmfpRange*>(m_received.ranges().get(h));
        uint8_t pair[2 * kVluMaxBytes];
        // Each pair holds the missing numbers less one and the range's length less one: after 10,
        // the range 13 to 15 is written as 1 and 2. Ranges are at least one number apart, so the
        // subtraction cannot go below zero.
        int n = vluEncode(range->start - previousEnd - 2, pair);
        n += vluEncode(range->end - range->start, pair + n);
        // Both values go in with one call, so a full packet ends the list after a complete pair;
        // the ranges left out are just not reported this time.
        if (!packet.appendToChunk(pair, size_t(n)))
            break;
        previousEnd = range->end;
    }
    // take() reads this to decide whether the sender needs a prompt update of the space.
    m_lastBlocks = blocks;
    return true;
}
