/*
 * Hands the mixer's filled buffers to an output audio queue and has each one refilled once the
 * queue has played it. openDevice starts the queue and primes it; from then on outputCallback
 * keeps the sound going. The link between the two sides is userData of a queue buffer:
 * submitBuffer stores the record's index there, and the callback reads it to know which record to
 * fill next, then marks the buffer free. Fills run under the sound lock, and m_started gates both
 * submissions and callbacks.
 */
#include "media/sound/output/AudioQueueOutput.h"

#include "gc/heap/HeapEnterFrame.h"
#include "gc/util/locks/PlatformCriticalSectionLock.h"
#include "platform/audioqueue/AudioSession.h"

#include <algorithm>
#include <atomic>

namespace media {

using namespace platform;

namespace {
std::atomic<bool> g_applicationInactive { false };
}

AudioQueueOutput* AudioQueueOutput::create()
{
    return new AudioQueueOutput();
}

bool AudioQueueOutput::applicationInactive()
{
    return g_applicationInactive.load(std::memory_order_relaxed);
}

void AudioQueueOutput::applicationWillResignActive(AudioQueueOutput* output)
{
    // Set before the fills below: submitBuffer releases records 2 and up while this flag is false,
    // which would undo the buffers just added.
    g_applicationInactive = true;
    if (!output || !output->m_started)
        return;
    // All eight queue buffers then carry mixed sound: every buffer not yet in
    // circulation is made and filled. (Buffers 0 and 1 circulate already; a
    // second submission of theirs would take the queue buffers of 6 and 7.)
    KKgc::PlatformCriticalSectionLock lock(output->owner()->soundLock());
    for (int32_t i = 0; i < kMaxBuffers; ++i) {
        if (output->record(i))
            continue;
        output->addBuffer(i);
        output->fillBuffer(i, false);
    }
}

void AudioQueueOutput::applicationDidBecomeActive()
{
    // Nothing is released here. Records 2 and up leave circulation one by one, when submitBuffer
    // next handles them and finds the flag cleared.
    g_applicationInactive = false;
}

void AudioQueueOutput::setUseSpeaker(bool speaker)
{
    // Kept as well as passed on, because applyPlaybackMode sets the session's flag from it again
    // for mode 1.
    m_useSpeaker = speaker;
    AudioSession::setSpeakerFlag(speaker);
    AudioSession::applyRouteOverride();
}

void AudioQueueOutput::applyPlaybackMode()
{
    // Added once for the life of this object; closeDevice leaves it in place, unlike the
    // interruption listener.
    if (!m_routeListenerAdded) {
        AudioSession::addRouteChangeListener();
        m_routeListenerAdded = true;
    }
    uint32_t category;
    switch (playbackMode()) {
    case 0:
        category = AudioSession::kCategoryMediaPlayback;
        break;
    case 2:
        category = AudioSession::kCategoryAmbientSound;
        break;
    case 1:
        AudioSession::setSpeakerFlag(m_useSpeaker);
        category = AudioSession::kCategoryPlayAndRecord;
        break;
    default:
        // An unknown mode leaves the session's category, mode and route as they were.
        return;
    }
    AudioSession::setConfigured(true);
    AudioSession::setPlaybackMode(playbackMode());
    AudioSession::setCategory(category);
    AudioSession::applyRouteOverride();
}

void AudioQueueOutput::nativeFormat(uint32_t* format, int32_t* bufferCount, int32_t* bufferBytes)
{
    // 44100 Hz, 16-bit, stereo.
    *format = (*format & 0xFFF0) | 0xF;
    *bufferCount = 2;
    *bufferBytes = kBufferBytes;
    // Besides answering the format, this puts the device state back to its start. The queue
    // pointer is dropped without disposal, so the call belongs before openDevice.
    m_queue = nullptr;
    m_lastOpenError = 0;
    m_started = false;
    // Negative means that no level is known yet; openDevice then reads the queue's own.
    m_volume = -1;
    m_interruptionListenerAdded = false;
}

bool AudioQueueOutput::openDevice(uint32_t*)
{
    AudioSession::ensureInitialized();
    if (!m_interruptionListenerAdded) {
        AudioSession::addInterruptionListener(&AudioQueueOutput::interruptionListener, this);
        m_interruptionListenerAdded = true;
    }
    applyPlaybackMode();
    // Every scratch buffer now, so that no pull allocates.
    for (int32_t i = 0; i < kMaxChannels; ++i)
        nextScratch();
    scratchIndex() = 0;

    // Linear PCM has one frame per packet, so packet and frame are both 4 bytes: 2 channels of 16
    // bits.
    m_streamFormat = {44100.0, kAudioFormatLinearPCM, kAudioFormatFlagIsSignedInteger | kAudioFormatFlagIsPacked, 4, 1, 4, 2, 16};
    AudioQueueRef queue = nullptr;
    OSStatus status = AudioQueueNewOutput(m_streamFormat, &AudioQueueOutput::outputCallback, this, &queue);
    if (status != kAudioNoError) {
        m_queue = nullptr;
        m_lastOpenError = status;
        return false;
    }
    // A failed allocation does not fail the open: its slot stays null and submitBuffer passes over
    // it.
    for (int32_t i = 0; i < kQueueBuffers; ++i) {
        m_queueBuffers[i] = nullptr;
        if (AudioQueueAllocateBuffer(queue, kBufferBytes, &m_queueBuffers[i]) == kAudioNoError)
            m_queueBuffers[i]->userData = kNeverUsed;
    }
    status = AudioQueueStart(queue);
    if (status != kAudioNoError) {
        // Disposing the queue frees its buffers too, so the pointers to them must go as well.
        AudioQueueDispose(queue, true);
        m_queue = nullptr;
        std::fill(std::begin(m_queueBuffers), std::end(m_queueBuffers), nullptr);
        m_lastOpenError = status;
        return false;
    }
    // Both must be set before the priming below, since submitBuffer returns at once without them.
    m_queue = queue;
    m_started = true;
    {
        KKgc::PlatformCriticalSectionLock lock(owner()->soundLock());
        // After a failed open only the first buffer is primed.
        const int32_t primed = m_lastOpenError != 0 ? 1 : kMaxBuffers;
        for (int32_t i = 0; i < primed; ++i)
            fillBuffer(i, true);
    }
    // closeDevice keeps m_volume, so a reopened queue gets the level of the one before it. Only
    // the first open takes the level from the queue.
    if (m_volume >= 0) {
        AudioQueueSetParameter(queue, AudioQueueParameter::Volume, m_volume);
    } else {
        float v = 0;
        m_volume = AudioQueueGetParameter(queue, AudioQueueParameter::Volume, &v) == kAudioNoError ? v : 0;
    }
    return true;
}

void AudioQueueOutput::closeDevice(int32_t)
{
    if (m_interruptionListenerAdded) {
        AudioSession::removeInterruptionListener(&AudioQueueOutput::interruptionListener, this);
        m_interruptionListenerAdded = false;
    }
    // Cleared before the stop, so that a callback starting from here on returns without taking the
    // sound lock or filling a buffer.
    m_started = false;
    if (m_queue) {
        // The stop is immediate rather than after the queued sound has played out.
        AudioQueueStop(m_queue, true);
        AudioQueueDispose(m_queue, true);
    }
    m_queue = nullptr;
    std::fill(std::begin(m_queueBuffers), std::end(m_queueBuffers), nullptr);
    m_lastOpenError = 0;
}

void AudioQueueOutput::shutdownDevice()
{
    closeDevice(0);
}

void AudioQueueOutput::submitBuffer(BufferRecord* record)
{
    if (!m_started || !m_queue)
        return;
    record->submitted = 0;
    AudioQueueBuffer* buffer = nullptr;
    for (AudioQueueBuffer* b : m_queueBuffers) {
        if (b && (b->userData == kNeverUsed || b->userData == kFree)) {
            buffer = b;
            break;
        }
    }
    // No free queue buffer: the submission is dropped and the record is
    // free to be filled again.
    if (!buffer) {
        record->queued = 0;
        return;
    }
    const uint32_t size = uint32_t(std::max(record->size, 0));
    // A queue buffer's first use is cut short. For a 4096-byte record it copies 128 bytes, while
    // 'submitted' below still counts 4096; later uses copy all 4096.
    const uint32_t bytes = buffer->userData == kNeverUsed ? std::min(kPrimingBytes, size) : std::min(size, buffer->capacity);
    std::copy(record->data, record->data + bytes, buffer->data);
    buffer->byteSize = bytes;
    record->submitted = int32_t(std::min(size, buffer->capacity));
    // Set before the enqueue, because the callback may come at any time after it and takes the
    // record's index from here. A failed enqueue sets it back to free.
    buffer->userData = record->index;
    AudioTimeStamp start;
    if (AudioQueueEnqueueBufferWithParameters(m_queue, buffer, &start) != kAudioNoError) {
        buffer->userData = kFree;
        record->queued = 0;
        return;
    }
    // Milliseconds until the buffer starts, rounded down: a start 25,900,000 ns ahead gives 25. A
    // start that is past or unknown gives 0.
    int32_t delay = 0;
    if (start.hostTimeValid) {
        const uint64_t now = audioHostNanos();
        delay = start.hostTime > now ? int32_t((start.hostTime - now) / 1000000) : 0;
    }
    bufferQueued(record->index, delay);
    // While active only buffers 0 and 1 stay in circulation.
    if (!applicationInactive() && record->index >= 2)
        releaseBuffer(record->index);
}

void AudioQueueOutput::outputCallback(void* userData, AudioQueueRef, AudioQueueBuffer* buffer)
{
    auto* self = static_cast<AudioQueueOutput*>(userData);
    // The platform entry guard: refused while the heap aborts; an abort
    // inside unwinds the sound lock through the frame.
    KKgc::HeapEnterFrame frame;
    if (frame.isRefused())
        return;
    frame.run([&] {
        if (!self->m_started)
            return;
        KKgc::PlatformCriticalSectionLock lock(self->owner()->soundLock());
        const intptr_t index = buffer->userData;
        // Freed before the fill, so that the submission that follows can take this same queue
        // buffer even when the others are all in use.
        buffer->userData = kFree;
        self->fillBuffer(int32_t(index), false);
    });
}

void AudioQueueOutput::interruptionListener(void* userData, uint32_t state)
{
    auto* self = static_cast<AudioQueueOutput*>(userData);
    if (state != AudioSession::kEndInterruption || !self->m_queue)
        return;
    // Only a queue that still reports itself running is started again.
    uint32_t running = 0;
    AudioQueueGetProperty(self->m_queue, AudioQueueProperty::IsRunning, &running);
    if (!running)
        return;
    AudioSession::setActive(true);
    // A queue that won't restart is closed, after which isOpen answers false.
    if (AudioQueueStart(self->m_queue) != kAudioNoError)
        self->closeDevice(0);
}

void AudioQueueOutput::clockTick()
{
    if (m_queue)
        AudioQueueRetireElapsed(m_queue);
}

} // namespace media
