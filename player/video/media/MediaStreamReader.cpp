/*
 * Feeds a picture's encoded bytes to a script stream in steps. start runs a thread that encodes
 * the source, then raises m_loaded step by step, sets pending flags and posts a message; deliver,
 * on the main thread, turns the flags into events and raises m_delivered, the limit for read.
 * m_lock guards the flags and counters both threads use, and m_wakeup rouses the thread when a
 * step is answered or it should stop. An error or detachCloseAndFinish ends the reader for good,
 * while one that was merely closed can be started again.
 */
#include "player/video/media/MediaStreamReader.h"

#include "player/core/async/NetworkASyncMessageImpl.h"
#include "player/core/player/PlayerFacts.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/video/media/MediaBuffer.h"
#include "player/video/media/MediaNatives.h"
#include "gc/roots/ObjectHold.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <algorithm>

namespace coreplayer {

namespace {

// From the fourth undelivered step in a row the thread waits.
constexpr int kPassesBeforeWaiting = 3;

class DeliveryMessage final : public NetworkASyncMessageImpl {
public:
    DeliveryMessage() : NetworkASyncMessageImpl(0) { }
    void run(ASyncObject* target) override { static_cast<MediaStreamReader*>(target)->deliver(); }
};

} // namespace

MediaStreamReader::MediaStreamReader(CorePlayer* player, qorex::OxmCore* core, qorex::InputMediaStreamObject* owner,
                                     std::unique_ptr<MediaBufferSource> source)
    : ASyncObject(asyncOwnerOf(player))
    , m_core(core)
    , m_owner(owner)
    , m_source(std::move(source))
    , m_thread(platform::ThreadType::Untyped, platform::TSafeThread::HeapGuard::None)
{
    m_total = m_source ? m_source->availableSize() : 0;
}

MediaStreamReader::~MediaStreamReader()
{
    {
        std::lock_guard hold(m_lock);
        // Set under the lock so that a thread about to wait cannot miss it. The join must follow,
        // because the thread works on this object's members.
        m_abort = true;
        m_wakeup.notify_all();
    }
    m_thread.join();
}

bool MediaStreamReader::closed()
{
    std::lock_guard hold(m_lock);
    return m_closed;
}

bool MediaStreamReader::sourceLoaded() const { return m_source && m_source->isBufferLoaded(); }

uint32_t MediaStreamReader::total()
{
    std::lock_guard hold(m_lock);
    return m_total;
}

// Call with m_lock held. At most one message is on its way; it carries no data, and whatever flags
// are set by the time it runs are delivered together.
void MediaStreamReader::post()
{
    if (m_messagePending)
        return;
    m_messagePending = true;
    postMessage(new DeliveryMessage());
}

void MediaStreamReader::updateHold()
{
    // The stream object is kept from collection only while something may still reach it: a
    // message, an encoding, or a stop the thread has yet to answer. Call on the main thread with
    // the lock held.
    bool keep = m_owner && !finished() && !m_released
        && (m_messagePending || m_loading || (m_stopRequested && m_thread.isRunning()));
    if (!keep)
        m_hold.reset();
    else if (!m_hold || m_hold->object() != m_owner)
        m_hold = std::make_unique<KKgc::ObjectHold<qorex::InputMediaStreamObject>>(m_owner);
}

void MediaStreamReader::start()
{
    std::unique_lock hold(m_lock);
    if (!m_closed || m_released)
        return;
    // A thread that was asked to stop and has not yet ended is let finish
    // first; one still encoding goes on with this open.
    if (!m_loading) {
        m_stopRequested = true;
        m_wakeup.notify_all();
        // The old thread needs the lock to finish, so joining with it held would deadlock.
        hold.unlock();
        m_thread.join();
        hold.lock();
    }
    // Takes back a stop asked for by a close during the encoding, so the running thread carries on
    // for this open.
    m_stopRequested = false;
    if (!m_loading) {
        m_loaded = m_delivered = m_readPosition = 0;
        m_loading = true;
        setIdle(false);
        updateHold();
        if (!m_thread.start([this](platform::TSafeThread&) { run(); }, "media stream")) {
            m_loading = false;
            // A thread that cannot start is reported like a failed encoding, through a message and
            // not from within this call.
            m_errorPending = true;
            post();
            setIdle(true);
        }
    }
    m_closed = false;
    updateHold();
}

void MediaStreamReader::close()
{
    std::lock_guard hold(m_lock);
    if (m_closed)
        return;
    // The "close" event is not sent here: the thread sees the request and posts it, and updateHold
    // keeps the owner until then.
    m_stopRequested = true;
    m_wakeup.notify_all();
    updateHold();
    m_closed = true;
}

uint32_t MediaStreamReader::available()
{
    std::lock_guard hold(m_lock);
    // Cannot go below zero, since read never moves past m_delivered and start resets both.
    return m_delivered - m_readPosition;
}

void MediaStreamReader::read(void* destination, uint32_t count)
{
    std::unique_lock hold(m_lock);
    // All or nothing: with 100 bytes delivered and 90 read, asking for 11 raises EOFError and the
    // position stays at 90.
    if (m_delivered - m_readPosition < count || !m_source
        || !m_source->readBufferTo(static_cast<uint8_t*>(destination), count, m_readPosition)) {
        hold.unlock();
        throwEOFError();
    }
    m_readPosition += count;
}

void MediaStreamReader::detachCloseAndFinish()
{
    qorex::InputMediaStreamObject* owner = nullptr;
    {
        std::lock_guard hold(m_lock);
        if (m_released)
            return;
        // m_released makes a second call do nothing and stops messages that are still queued from
        // reaching the owner.
        m_released = m_abort = true;
        owner = m_owner;
        m_owner = nullptr;
        m_hold.reset();
        m_closed = true;
        m_wakeup.notify_all();
    }
    if (owner)
        owner->readerGone(this);
    setFinished();
    cancelAndRelease();
}

// ---- Delivery, on the main thread ----

void MediaStreamReader::deliver()
{
    std::unique_lock hold(m_lock);
    // Cleared before the flags are read, so anything the thread sets later gets a message of its
    // own.
    m_messagePending = false;
    qorex::InputMediaStreamObject* owner = m_owner;
    if (!owner || m_released)
        return;
    bool error = false, progress = false, complete = false, closing = false;
    if (m_errorPending) {
        // An error replaces progress and completion that were still pending.
        m_errorPending = m_completePending = m_progressPending = false;
        error = true;
    } else if (m_progressPending) {
        m_progressPending = false;
        progress = m_loaded != m_readPosition || m_completePending;
    }
    if (m_completePending) {
        m_completePending = false;
        m_closed = complete = true;
    }
    // What the events announce is what script may read.
    if (progress || complete)
        m_delivered = m_loaded;
    if (m_closePending) {
        m_closePending = false;
        m_closed = closing = true;
    }
    // Copied because the thread may raise m_loaded once the lock is open. It has to be open during
    // the events, as their handlers call methods that take it.
    const uint32_t loaded = m_loaded, total = m_total;
    hold.unlock();

    qorex::CoreStrings& strings = m_core->strings();
    if (error) {
        dispatchIOErrorEvent(owner, strings.internConstantString("ioError"), false, false, kStreamError, nullptr);
    }
    if (progress)
        dispatchProgressEvent(owner, strings.internConstantString("progress"), false, false, loaded, total);
    if (complete)
        dispatchSimpleEvent(owner, strings.internConstantString("complete"), false, false);
    if (closing)
        dispatchSimpleEvent(owner, strings.internConstantString("close"), false, false);

    hold.lock();
    // A waiting thread goes on only after the handlers have returned.
    if (m_readerWaiting)
        m_wakeup.notify_all();
    if (error) {
        hold.unlock();
        detachCloseAndFinish();
        return;
    }
    updateHold();
}

// ---- The thread ----

void MediaStreamReader::run()
{
    // Encodes without the lock, so the main thread is not held up meanwhile.
    const bool encoded = m_source && m_source->loadDataBuffer();
    std::unique_lock hold(m_lock);
    m_loading = false;
    if (!encoded) {
        m_errorPending = true;
        post();
        hold.unlock();
        setIdle(true);
        return;
    }
    m_total = m_source->availableSize();
    // A stop asked for during the encoding goes to the loop instead, and ends in "close" even with
    // no bytes.
    if (m_total == 0 && !m_stopRequested && !m_abort) {
        // Nothing to deliver: complete at once.
        m_completePending = true;
        post();
    } else {
        int unanswered = 0;
        while (!m_abort) {
            if (m_stopRequested) {
                m_stopRequested = false;
                m_closePending = true;
                post();
                break;
            }
            if (m_progressPending) {
                if (++unanswered > kPassesBeforeWaiting) {
                    m_readerWaiting = true;
                    // Waiting opens the lock for deliver. After any wake the loop tests abort,
                    // stop and the pending step afresh, and waits again if nothing has changed.
                    m_wakeup.wait(hold);
                    m_readerWaiting = false;
                }
                continue;
            }
            m_progressPending = true;
            // Compares what is left, so the sum cannot run past the total: two full steps plus one
            // byte take three rounds, the last adding one byte.
            m_loaded = m_total - m_loaded <= kStepBytes ? m_total : m_loaded + kStepBytes;
            const bool last = m_loaded == m_total;
            // Set along with the last progress, so one message gives "progress" and then
            // "complete".
            if (last)
                m_completePending = true;
            post();
            unanswered = 0;
            if (last)
                break;
        }
    }
    hold.unlock();
    setIdle(true);
}

} // namespace coreplayer
