// What arrives on a connection, on its reader thread under the dispatch
// lock: every complete message goes to the connection's own queue (stream
// 0), to the stream bound to its id, or to the orphans until one binds it
// (audio for no stream is dropped); User Control events reach the stream
// they name; every other engine event goes to the writing half.

#include "net/realtime/rtmp/RtmpBytes.h"
#include "net/realtime/rtmp/RtmpConnection.h"
#include "net/realtime/rtmp/RtmpStreamEndpoint.h"

#include "media/stream/tags/KmxTag.h"

#include <cstring>

namespace qnet {

namespace {

constexpr uint16_t kStreamBegin = 0, kStreamEof = 1, kStreamDry = 2, kStreamIsRecorded = 4, kRecordedOff = 5,
                   kPingRequest = 6, kPingResponse = 7, kBufferEmpty = 31, kBufferReady = 32, kTruncate = 43,
                   kTruncateWithEnd = 44, kTruncateAtSwitch = 45;
constexpr uint32_t kCapabilityTruncateWithEnd = 0x20;

// 0x28 is 40, the kind that deliverToStream hands to routeAudio beside 8.
bool isAudio(uint8_t kind) { return kind == 8 || kind == 0x28; }

// In buffered mode these kinds go through receiveTag and any other joins the stream's incoming
// queue. Direct mode names the same seven one by one, so a kind added here needs a branch there
// too.
bool isBufferedKind(uint8_t kind)
{
    return kind == 8 || kind == 9 || kind == 15 || kind == 18 || kind == 40 || kind == 41 || kind == 50;
}

} // namespace

void RtmpConnection::dispatchIncoming()
{
    for (;;) {
        bool more = false;
        // One call yields at most one message; null with 'more' set means only that input remains,
        // so the loop goes on.
        KmxTag* message = m_reader->readerLoop(more);
        if (message)
            deliver(message, nullptr);
        // Tested after the delivery, so a message returned by the call that stopped the reader is
        // still delivered.
        if (m_reader->stopped() || (!message && !more))
            break;
    }
    m_reader->acknowledgeIfDue(1);
    if (m_reader->handshakeDone())
        m_peerHandshakeDone.store(true, std::memory_order_release);
    noteEstablished();
}

void RtmpConnection::injectIncoming(KmxTag* message, RtmpStreamEndpoint* stream)
{
    // Recursive, so a delivery that leads back here on the same thread does not deadlock.
    std::lock_guard<std::recursive_mutex> dispatch(m_dispatchLock);
    // Kinds 1 to 6 go to the reader's own handler and skip deliver, and with it countMessage and
    // the queues.
    if (message->kind() >= 1 && message->kind() <= 6) {
        m_reader->handleControlMessage(message);
        return;
    }
    deliver(message, stream);
}

void RtmpConnection::deliver(KmxTag* message, RtmpStreamEndpoint* stream)
{
    countMessage(0, *message);
    RtmpConnectionOwner* target = owner();
    // Tested ahead of the stream argument: id 0 goes to the connection's queue even when the
    // caller named a stream. With no owner or no queue the message is deleted here, as nobody else
    // will free it.
    if (message->streamId() == 0) {
        RtmpMessageQueue* queue = target ? target->connectionQueue() : nullptr;
        if (queue)
            queue->pushIncoming(message);
        else
            delete message;
        return;
    }
    if (stream) {
        deliverToStream(message, *stream);
        return;
    }
    // The lambda hands the message over during the call, so once 'found' is true it may be gone
    // and must not be touched.
    const bool found = target
        && target->withStream(message->streamId(), [&](RtmpStreamEndpoint& bound) { deliverToStream(message, bound); });
    if (found)
        return;
    if (isAudio(message->kind())) {
        delete message;
        return;
    }
    // takeOrphans and orphanCount hold the same lock around this list.
    std::lock_guard<std::mutex> hold(m_stateLock);
    pushBackBounded(m_orphans, std::unique_ptr<KmxTag>(message), kOrphanLimit, 1);
}

void RtmpConnection::deliverToStream(KmxTag* message, RtmpStreamEndpoint& stream)
{
    const uint8_t kind = message->kind();
    const uint32_t size = message->dataSize();
    stream.countReceivedBytes(kind, size);
    // A bare AVC sequence end arrives as a 1 (a frame): the decoder is told 2.
    if (message->trackIndex() == KmxTag::kVideoTrack && size == 5 && message->codecId() == 7)
        message->data()[1] = 2;
    if (stream.bufferedMode()) {
        if (!isBufferedKind(kind)) {
            stream.queueIncoming(message->trackIndex(), message);
        } else if (message->trackIndex() == KmxTag::kAudioTrack && size >= 1 && size <= 9
            && message->data()[0] == 0x0F) {
            // An audio message of 9 bytes starting with 0x0F ends here; one of 10 bytes goes on to
            // receiveTag.
            delete message;
        } else {
            stream.receiveTag(message);
        }
        return;
    }
    if (kind == 8 || kind == 40)
        stream.routeAudio(message);
    else if (kind == 9 || kind == 41 || kind == 15 || kind == 18 || kind == 50)
        stream.enterDirectMode(message);
    else
        stream.queueIncoming(message->trackIndex(), message);
}

KmxTag* RtmpConnection::takeOrphans(uint32_t streamId)
{
    std::lock_guard<std::mutex> hold(m_stateLock);
    KmxTag* head = nullptr;
    KmxTag* tail = nullptr;
    // Keeps arrival order: with orphans for streams 1, 2, 1, a call for 1 returns the first and
    // third chained by 'next' and leaves the second. The caller owns the chain; null means none
    // matched.
    for (KmxTag* message = m_orphans.head(); message;) {
        // Read before the unlink, because the taken message's 'next' is reused to link the
        // returned chain.
        KmxTag* following = message->next;
        if (message->streamId() != streamId) {
            message = following;
            continue;
        }
        KmxTag* taken = m_orphans.unlink(message).release();
        if (tail)
            tail->next = taken;
        else
            head = taken;
        tail = taken;
        message = following;
    }
    return head;
}

uint32_t RtmpConnection::orphanCount()
{
    std::lock_guard<std::mutex> hold(m_stateLock);
    return uint32_t(m_orphans.count());
}

bool RtmpConnection::onRtmpEvent(RtmpEvent event, const RtmpEventArgument& argument)
{
    // The owner hears of the event before it is handled, so it is told even of one the engine then
    // refuses.
    if (RtmpConnectionOwner* told = owner())
        told->onEngineEvent(event, argument);
    // Must not reach handleEvent, which answers false for UserControl and would so mark the
    // connection closed.
    if (event == RtmpEvent::UserControl) {
        handleUserControl(*argument.message);
        return true;
    }
    const bool accepted = m_engine->handleEvent(event, argument);
    // An accepted event can leave something to send, such as a queued Acknowledgement, so the
    // writer is woken. A refused one, such as a peer version of 2, marks the connection closed.
    if (accepted)
        m_writerEvent.signal();
    else
        markClosed(1);
    return accepted;
}

void RtmpConnection::handleUserControl(const KmxTag& message)
{
    const uint32_t size = message.dataSize();
    // Every event carries its type and a 32-bit value: a shorter one is ignored.
    if (size < 6)
        return;
    const uint8_t* bytes = message.data();
    // Big-endian: bytes 0x00 0x1F give 31, kBufferEmpty.
    const uint16_t type = uint16_t(bytes[0] << 8 | bytes[1]);
    if (type == kPingRequest) {
        // The answer echoes the request's data.
        m_engine->sendUserControl(kPingResponse, bytes + 2, size - 2);
        m_writerEvent.signal();
        return;
    }
    RtmpConnectionOwner* target = owner();
    if (!target)
        return;
    const uint32_t streamId = rtmp::loadBig32(bytes + 2);
    // Type, stream id and time take 2 + 4 + 4 = 10 bytes; with fewer, bytes 6 to 9 must not be
    // read.
    const bool timed = size > 9;
    const uint32_t time = timed ? rtmp::loadBig32(bytes + 6) : 0;
    const uint32_t capabilities = target->serverCapabilities();
    // The result is ignored: an event for an id with no stream is dropped, not kept as orphan
    // messages are.
    target->withStream(streamId, [&](RtmpStreamEndpoint& stream) {
        switch (type) {
        case kStreamBegin:
            // A stream being closed must not have its input restarted by a late begin.
            if (!stream.closing())
                stream.restartInput(true);
            break;
        case kStreamEof:
        case kStreamDry:
            stream.markEndOfInput();
            break;
        case kStreamIsRecorded:
            stream.restartInput(false);
            stream.setRecorded(true);
            stream.useRecordedBufferTime();
            break;
        case kRecordedOff:
            stream.setRecorded(false);
            break;
        case kBufferEmpty:
        case kBufferReady:
            stream.bufferEvent(type);
            break;
        case kTruncate:
            if (timed)
                stream.truncateAt(time, false);
            // Runs even when the event carried no time.
            stream.endRetainedPause();
            break;
        case kTruncateWithEnd:
            // Without this capability bit the whole event is ignored, the end of the retained
            // pause included.
            if (!(capabilities & kCapabilityTruncateWithEnd))
                break;
            if (timed)
                stream.truncateAt(time, true);
            stream.endRetainedPause();
            break;
        case kTruncateAtSwitch:
            // Without a time this event does nothing, unlike the two truncations above.
            if (timed) {
                stream.truncateAt(time, false);
                stream.resetSwitchPoint();
            }
            break;
        default:
            break;
        }
    });
}

} // namespace qnet
