/*
 * Plays an owner's stream frames through an audio queue. start primes each buffer with fill, and
 * the queue then hands played buffers back through fillCallback to the same method. fill copies
 * pending frames or writes silence, gives finished frames back, pulls new ones when few are left
 * and enqueues the buffer again. m_lock guards the pending list, the flags and the queue handle,
 * but is released before the owner is called and before the queue is stopped or disposed of.
 * Frames left over after a stop go back to the owner.
 */
#include "platform/audioqueue/StreamAudioOutput.h"

#include "gc/heap/HeapEnterFrame.h"
#include "platform/audioqueue/AudioSession.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {
constexpr uint32_t kRates[4] = {5512, 11025, 22050, 44100};
// The test in fill includes this number, so with four pending a callback still pulls two and
// leaves six.
constexpr uint32_t kPullBelowPending = 4;
constexpr int32_t kPullsPerCallback = 2;

// The word holds stereo in bit 0, 16-bit samples in bit 1, the rate index in bits 2-3 and the
// codec in bits 4-15. 0x2F reads as codec 2, 44100 Hz, 16-bit stereo.
uint32_t codecOf(uint32_t word) { return (word >> 4) & 0xFFF; }
uint32_t channelsOf(uint32_t word) { return (word & 1) ? 2 : 1; }
uint32_t bitsOf(uint32_t word) { return (word & 2) ? 16 : 8; }
}

uint32_t PlatformStreamAudioOutput::sampleRateFor(uint32_t word)
{
    // These codecs fix their own rate, and the word's rate bits are ignored for them.
    switch (codecOf(word)) {
    case 5:
    case 7:
    case 8:
        return 8000;
    case 4:
    case 11:
        return 16000;
    default:
        return kRates[(word >> 2) & 3];
    }
}

AudioStreamBasicDescription PlatformStreamAudioOutput::formatFor(uint32_t word)
{
    AudioStreamBasicDescription f;
    f.sampleRate = sampleRateFor(word);
    f.formatId = kAudioFormatLinearPCM;
    f.formatFlags = kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked;
    f.framesPerPacket = 1;
    f.channelsPerFrame = channelsOf(word);
    f.bitsPerChannel = bitsOf(word);
    // 16 bits in two channels make 4 bytes, and for PCM a packet is a single frame.
    f.bytesPerFrame = f.bytesPerPacket = f.bitsPerChannel * f.channelsPerFrame / 8;
    return f;
}

// A tenth of a second, or 40 ms for codecs 7, 8 and 11. 0x2F gives 176400 bytes a second and so
// 17640 bytes; 0xB2, codec 11 in 16-bit mono, gives 1280.
uint32_t PlatformStreamAudioOutput::bufferSizeFor(uint32_t word)
{
    const double bytesPerSecond = double(channelsOf(word)) * sampleRateFor(word) * bitsOf(word) * 0.125;
    const uint32_t codec = codecOf(word);
    if (codec == 7 || codec == 8 || codec == 11)
        return uint32_t(bytesPerSecond / 100 * 4);
    return uint32_t(bytesPerSecond / 10);
}

std::unique_ptr<PlatformStreamAudioOutput> PlatformStreamAudioOutput::create(StreamAudioFrameOwner* owner, AudioQueueRole role)
{
    return std::unique_ptr<PlatformStreamAudioOutput>(new PlatformStreamAudioOutput(owner, role));
}

PlatformStreamAudioOutput::PlatformStreamAudioOutput(StreamAudioFrameOwner* owner, AudioQueueRole role)
    : m_owner(owner)
    , m_role(role)
{
    AudioSession::ensureInitialized();
}

PlatformStreamAudioOutput::~PlatformStreamAudioOutput()
{
    close();
}

// The result is true on every path; isStarted tells whether the output is really running. A paused
// output is not started here, and resume only clears the flag, so start has to be called again
// after it.
bool PlatformStreamAudioOutput::start()
{
    if (!m_listenerRegistered) {
        AudioSession::addInterruptionListener(&PlatformStreamAudioOutput::interruptionHandler, this);
        m_listenerRegistered = true;
    }
    AudioSession::addRouteChangeListener();
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        if (m_paused || m_started)
            return true;
    }
    const uint32_t word = m_owner->outputFormatWord();
    // At 11025 Hz in 16-bit stereo this is 4410 bytes, which the rounding below cuts to 4408.
    m_bufferSize = bufferSizeFor(word);
    m_frameBytes = formatFor(word).bytesPerFrame;
    // Whole frames only, so a queue never plays half a sample.
    m_bufferSize -= m_bufferSize % m_frameBytes;
    AudioQueueRef queue = nullptr;
    if (m_bufferSize == 0 || AudioQueueNewOutput(formatFor(word), &PlatformStreamAudioOutput::fillCallback, this, &queue, m_role)
            != kAudioNoError)
        return true;
    AudioQueueSetParameter(queue, AudioQueueParameter::Volume, 1.0f);
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_queue = queue;
        // Priming fills and enqueues as the callback does.
        m_started = true;
    }
    bool ok = true;
    // Each buffer is filled and enqueued before the queue starts, so playback begins with data in
    // hand.
    for (int32_t i = 0; i < kBuffers && ok; ++i) {
        AudioQueueBuffer* buffer = nullptr;
        ok = AudioQueueAllocateBuffer(queue, m_bufferSize, &buffer) == kAudioNoError;
        if (ok) {
            buffer->userData = i;
            m_buffers[i] = buffer;
            fill(buffer);
        }
    }
    if (ok)
        ok = AudioQueueStart(queue) == kAudioNoError;
    if (!ok) {
        {
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            // The state is cleared before the queue is disposed of, so a late fill returns at
            // once. returnPending needs it as well, since it does nothing while m_started is set.
            m_started = false;
            m_queue = nullptr;
            std::fill(std::begin(m_buffers), std::end(m_buffers), nullptr);
        }
        AudioQueueDispose(queue, true);
        returnPending();
    }
    return true;
}

void PlatformStreamAudioOutput::stop()
{
    AudioQueueRef queue = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // Whoever clears m_started takes the queue handle with it, so two stops cannot dispose of
        // the same queue.
        if (!m_started)
            return;
        m_started = false;
        queue = m_queue;
        m_queue = nullptr;
    }
    // Outside the lock: stopping a device waits for a callback in progress,
    // which takes the lock. After the stop no callback runs.
    AudioQueueStop(queue, false);
    AudioQueueDispose(queue, false);
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        std::fill(std::begin(m_buffers), std::end(m_buffers), nullptr);
    }
    returnPending();
}

void PlatformStreamAudioOutput::close()
{
    // Unregistered first, so that interruptions raised from here on no longer reach an output that
    // is closing.
    if (m_listenerRegistered) {
        AudioSession::removeInterruptionListener(&PlatformStreamAudioOutput::interruptionHandler, this);
        m_listenerRegistered = false;
    }
    stop();
    // Frames pushed while stopped belong to the owner again.
    returnPending();
}

void PlatformStreamAudioOutput::pause()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // The queue keeps running: fill plays silence and pending frames hold their place until
    // resume.
    m_paused = true;
}

void PlatformStreamAudioOutput::resume()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_paused = false;
}

bool PlatformStreamAudioOutput::isPaused() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_paused;
}

bool PlatformStreamAudioOutput::isStarted() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_started;
}

int32_t PlatformStreamAudioOutput::pendingCount() const
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_pendingCount;
}

// From here the frame belongs to the output until returnFrame gives it back. Pushing while stopped
// is allowed; the frames wait in the list.
void PlatformStreamAudioOutput::pushFrame(StreamAudioFrame* frame)
{
    if (!frame)
        return;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    appendPending(frame);
}

void PlatformStreamAudioOutput::appendPending(StreamAudioFrame* frame)
{
    // Needs m_lock held. The list runs through the frame itself, so a frame can be in one list at
    // a time.
    frame->outputNext = nullptr;
    frame->consumed = 0;
    if (m_pendingTail)
        m_pendingTail->outputNext = frame;
    else
        m_pendingHead = frame;
    m_pendingTail = frame;
    ++m_pendingCount;
}

void PlatformStreamAudioOutput::retireElapsed()
{
    AudioQueueRef queue;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        queue = m_queue;
    }
    // The clocked sinks call back on this thread, which takes the lock.
    if (queue)
        AudioQueueRetireElapsed(queue);
}

void PlatformStreamAudioOutput::fillCallback(void* userData, AudioQueueRef, AudioQueueBuffer* buffer)
{
    auto* self = static_cast<PlatformStreamAudioOutput*>(userData);
    // Refused while the heap aborts (the buffer is then not enqueued again);
    // an abort inside unwinds back here.
    KKgc::HeapEnterFrame frame;
    if (frame.isRefused())
        return;
    frame.run([&] { self->fill(buffer); });
}

// The owner is called with the lock released: getFrame, fillFrame and
// returnFrame take the owner's lock, so holding ours across them would
// order the two locks against any owner that asks its output under its
// own lock.
void PlatformStreamAudioOutput::fill(AudioQueueBuffer* buffer)
{
    AudioQueueRef queue;
    uint32_t frameBytes;
    StreamAudioFrame* played = nullptr;
    bool pull = false;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // After a stop the buffer is dropped rather than enqueued on a queue that is going away.
        if (!m_started)
            return;
        queue = m_queue;
        // The format the output started with: a change of format stops the
        // output first.
        frameBytes = m_frameBytes;
        // Buffers are reused and still carry the count of their last round; copyPending adds to
        // this value.
        buffer->byteSize = 0;
        if (m_paused) {
            // Samples are signed at both widths, so zero bytes are silence.
            std::memset(buffer->data, 0, m_bufferSize);
            buffer->byteSize = m_bufferSize;
        } else {
            played = copyPending(buffer);
            if (buffer->byteSize == 0) {
                // With nothing to play, half a buffer of silence brings the callback back sooner
                // to look for new frames: 8820 bytes where a full buffer is 17640.
                uint32_t half = m_bufferSize / 2;
                half -= half % frameBytes;
                std::memset(buffer->data, 0, half);
                buffer->byteSize = std::max(half, frameBytes);
            }
            pull = uint32_t(m_pendingCount) <= kPullBelowPending;
        }
    }
    // Played frames go back before new ones are asked for. Frames pulled by refill are heard in a
    // later buffer, as this one is already filled.
    returnFrames(played);
    if (pull)
        refill();
    if (AudioQueueEnqueueBufferWithParameters(queue, buffer, nullptr) != kAudioNoError)
        AudioQueueStop(queue, false);
}

// Whole frames while they fit; a frame longer than the room left gives what
// fits and stays at the head with the rest, so no frame blocks the list.
// Answers the frames that played whole, in order, for the owner.
StreamAudioFrame* PlatformStreamAudioOutput::copyPending(AudioQueueBuffer* buffer)
{
    // Needs m_lock held. With room for 1000 bytes and two frames of 600, the first is used up and
    // the second gives 400 and stays at the head; the next buffer begins with its last 200.
    StreamAudioFrame* played = nullptr;
    // Points at the link to fill next, so the first played frame needs no special case.
    StreamAudioFrame** playedTail = &played;
    while (m_pendingHead && buffer->byteSize < m_bufferSize) {
        StreamAudioFrame* f = m_pendingHead;
        // The inner minimum keeps the unsigned subtraction from wrapping should 'consumed' exceed
        // the length.
        const uint32_t left = f->length - std::min(f->consumed, f->length);
        const uint32_t room = m_bufferSize - buffer->byteSize;
        const uint32_t n = std::min(left, room);
        std::memcpy(buffer->data + buffer->byteSize, f->samples.get() + f->consumed, n);
        buffer->byteSize += n;
        f->consumed += n;
        if (f->consumed < f->length)
            break;
        m_pendingHead = f->outputNext;
        if (!m_pendingHead)
            m_pendingTail = nullptr;
        --m_pendingCount;
        // The same link now joins the list of played frames, so it is cleared only after the head
        // has moved on.
        f->outputNext = nullptr;
        f->consumed = 0;
        *playedTail = f;
        playedTail = &f->outputNext;
    }
    return played;
}

void PlatformStreamAudioOutput::returnFrames(StreamAudioFrame* frames)
{
    while (StreamAudioFrame* f = frames) {
        // Read before the frame is given back, because the owner may reuse it at once.
        frames = f->outputNext;
        f->outputNext = nullptr;
        m_owner->returnFrame(f);
    }
}

// Up to two frames from the owner, outside the lock.
void PlatformStreamAudioOutput::refill()
{
    for (int32_t i = 0; i < kPullsPerCallback; ++i) {
        StreamAudioFrame* f = m_owner->getFrame(m_bufferSize);
        if (!f)
            return;
        // Zero or less means the owner has no data now: the frame goes straight back and pulling
        // ends until a later callback.
        if (m_owner->fillFrame(f) <= 0) {
            m_owner->returnFrame(f);
            return;
        }
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        appendPending(f);
    }
}

void PlatformStreamAudioOutput::returnPending()
{
    StreamAudioFrame* frames;
    {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // While the output runs the list belongs to the callbacks, so callers clear m_started
        // first.
        if (m_started)
            return;
        frames = m_pendingHead;
        m_pendingHead = nullptr;
        m_pendingTail = nullptr;
        m_pendingCount = 0;
    }
    for (StreamAudioFrame* f = frames; f; f = f->outputNext)
        f->consumed = 0;
    returnFrames(frames);
}

void PlatformStreamAudioOutput::interruptionHandler(void* clientData, uint32_t state)
{
    auto* self = static_cast<PlatformStreamAudioOutput*>(clientData);
    AudioQueueRef queue;
    {
        std::lock_guard<std::recursive_mutex> hold(self->m_lock);
        queue = self->m_queue;
    }
    if (!queue)
        return;
    // Stays zero if the property cannot be read, which then counts as not running.
    uint32_t running = 0;
    AudioQueueGetProperty(queue, AudioQueueProperty::IsRunning, &running);
    // Only the end of an interruption acts, and only on a queue that still counts as running; one
    // that was stopped is not revived.
    if (state != AudioSession::kEndInterruption || !running)
        return;
    AudioSession::setActive(true);
    // close removes this very listener, which works because interrupt calls from a copy with the
    // session's lock released.
    if (AudioQueueStart(queue) != kAudioNoError)
        self->close();
}

} // namespace platform
