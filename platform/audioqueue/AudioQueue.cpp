#include "platform/audioqueue/AudioQueue.h"

#include "base/Clock.h"
#include "base/text/strings/PrintfText.h"
#include "platform/audioqueue/AudioBackEnd.h"
#include "platform/audioqueue/AudioCallLog.h"
#include "platform/audioqueue/WavFileSink.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

namespace {
constexpr uint32_t kMinRate = 4000;
constexpr uint32_t kMaxRate = 96000;

void applyVolume(uint8_t* bytes, size_t length, float volume, uint32_t bits)
{
    if (volume == 1.0f)
        return;
    if (bits == 8) {
        for (size_t i = 0; i < length; ++i) {
            long v = std::lround(double(int8_t(bytes[i])) * volume);
            bytes[i] = uint8_t(int8_t(std::clamp<long>(v, -128, 127)));
        }
        return;
    }
    for (size_t i = 0; i + 1 < length; i += 2) {
        int16_t s;
        std::memcpy(&s, bytes + i, 2);
        long v = std::lround(double(s) * volume);
        s = int16_t(std::clamp<long>(v, -32768, 32767));
        std::memcpy(bytes + i, &s, 2);
    }
}
}

class AudioQueue {
public:
    AudioQueueOutputCallback callback = nullptr;
    void* userData = nullptr;
    AudioBackEndKind kind = AudioBackEndKind::Null;
    WavFileSink* sink = nullptr;
    std::mutex mutex;
    std::vector<std::unique_ptr<AudioQueueBuffer>> buffers;
    std::vector<std::unique_ptr<uint8_t[]>> storage;
    // The play order of the enqueued buffers.
    std::deque<AudioQueueBuffer*> order;
    bool running = false;
    float volume = 1.0f;
    // Clocked sinks: the host time of the start and the frames played since.
    uint64_t startNanos = 0;
    uint64_t playedFrames = 0;
    // SDL: the device and the bytes of the front buffer already played.
    SDL_AudioDeviceID device = 0;
    uint32_t frontOffset = 0;
    // The queue's linear PCM format.
    uint64_t rate = 44100;
    uint32_t bytesPerFrame = 4;
    uint32_t channels = 2;
    uint32_t bits = 16;

    uint64_t queuedFrames() const
    {
        uint64_t frames = 0;
        for (const AudioQueueBuffer* b : order)
            frames += b->byteSize / bytesPerFrame;
        return frames - frontOffset / bytesPerFrame;
    }
    int32_t indexOf(const AudioQueueBuffer* buffer) const
    {
        for (size_t i = 0; i < buffers.size(); ++i)
            if (buffers[i].get() == buffer)
                return int32_t(i);
        return -1;
    }

    static void sdlCallback(void* userData, Uint8* stream, int length);
    void playInto(uint8_t* stream, uint32_t length);
};

void AudioQueue::sdlCallback(void* userData, Uint8* stream, int length)
{
    static_cast<AudioQueue*>(userData)->playInto(stream, uint32_t(std::max(length, 0)));
}

// SDL's thread: the front buffers' bytes in order, a played buffer handed
// back (outside the queue's lock: the callback enqueues), silence when
// nothing is queued.
void AudioQueue::playInto(uint8_t* stream, uint32_t length)
{
    uint32_t at = 0;
    while (at < length) {
        AudioQueueBuffer* played = nullptr;
        {
            std::lock_guard<std::mutex> hold(mutex);
            if (!running || order.empty()) {
                std::memset(stream + at, 0, length - at);
                return;
            }
            AudioQueueBuffer* front = order.front();
            uint32_t n = std::min(length - at, front->byteSize - frontOffset);
            std::memcpy(stream + at, front->data + frontOffset, n);
            applyVolume(stream + at, n, volume, bits);
            at += n;
            frontOffset += n;
            if (frontOffset >= front->byteSize) {
                order.pop_front();
                frontOffset = 0;
                played = front;
            }
        }
        if (played)
            callback(userData, this, played);
    }
}

namespace {
bool openSdlDevice(AudioQueue& queue, std::string& reason)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        return false;
    }
    SDL_AudioSpec want {};
    want.freq = int(queue.rate);
    want.format = queue.bits == 8 ? AUDIO_S8 : AUDIO_S16SYS;
    want.channels = Uint8(queue.channels);
    want.samples = 1024;
    want.callback = &AudioQueue::sdlCallback;
    want.userdata = &queue;
    SDL_AudioSpec have {};
    queue.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (queue.device == 0) {
        reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}
}

bool isPlayableFormat(const AudioStreamBasicDescription& format)
{
    return format.formatId == kAudioFormatLinearPCM && format.sampleRate == std::floor(format.sampleRate)
        && format.sampleRate >= kMinRate && format.sampleRate <= kMaxRate
        && (format.channelsPerFrame == 1 || format.channelsPerFrame == 2)
        && (format.bitsPerChannel == 8 || format.bitsPerChannel == 16)
        && format.bytesPerFrame == format.channelsPerFrame * format.bitsPerChannel / 8;
}

OSStatus AudioQueueNewOutput(const AudioStreamBasicDescription& format, AudioQueueOutputCallback callback,
    void* userData, AudioQueueRef* outQueue, AudioQueueRole role)
{
    *outQueue = nullptr;
    AudioCallLog::record(base::printfText("AudioQueueNewOutput %.0f Hz %u ch %u bit", format.sampleRate,
        format.channelsPerFrame, format.bitsPerChannel));
    OSStatus failure = 0;
    if (AudioBackEnd::takeFailure("AudioQueueNewOutput", failure))
        return failure;
    if (!isPlayableFormat(format) || !callback)
        return kAudioFormatUnsupported;
    auto queue = std::make_unique<AudioQueue>();
    queue->rate = uint64_t(format.sampleRate);
    queue->channels = format.channelsPerFrame;
    queue->bits = format.bitsPerChannel;
    queue->bytesPerFrame = format.bytesPerFrame;
    queue->callback = callback;
    queue->userData = userData;
    AudioBackEndChoice choice = AudioBackEnd::selected();
    queue->kind = choice.kind;
    if (choice.kind == AudioBackEndKind::WavFile) {
        queue->sink = WavFileSink::open(choice.path, {uint32_t(queue->rate), queue->channels, queue->bits}, role == AudioQueueRole::Beside);
        if (!queue->sink)
            return kAudioQueueErrInvalidDevice;
    } else if (choice.kind == AudioBackEndKind::Sdl) {
        std::string reason;
        if (!openSdlDevice(*queue, reason)) {
            static std::once_flag told;
            std::call_once(told, [&] { std::fprintf(stderr, "audio: no sound device (%s); playing silently\n", reason.c_str()); });
            AudioCallLog::record("AudioQueue falls back to the null sink");
            queue->kind = AudioBackEndKind::Null;
        }
    }
    *outQueue = queue.release();
    return kAudioNoError;
}

OSStatus AudioQueueAllocateBuffer(AudioQueueRef queue, uint32_t capacity, AudioQueueBuffer** outBuffer)
{
    if (!queue || !outBuffer)
        return kAudioQueueErrInvalidQueue;
    AudioCallLog::record(base::printfText("AudioQueueAllocateBuffer %u", capacity));
    std::lock_guard<std::mutex> hold(queue->mutex);
    auto bytes = std::make_unique<uint8_t[]>(capacity);
    auto buffer = std::make_unique<AudioQueueBuffer>();
    buffer->capacity = capacity;
    buffer->data = bytes.get();
    *outBuffer = buffer.get();
    queue->storage.push_back(std::move(bytes));
    queue->buffers.push_back(std::move(buffer));
    return kAudioNoError;
}

OSStatus AudioQueueEnqueueBufferWithParameters(AudioQueueRef queue, AudioQueueBuffer* buffer, AudioTimeStamp* actualStart)
{
    if (!queue)
        return kAudioQueueErrInvalidQueue;
    std::lock_guard<std::mutex> hold(queue->mutex);
    int32_t index = queue->indexOf(buffer);
    AudioCallLog::record(base::printfText("AudioQueueEnqueueBuffer %d %u", index, buffer ? buffer->byteSize : 0));
    if (index < 0 || buffer->byteSize > buffer->capacity)
        return kAudioQueueErrInvalidBuffer;
    if (buffer->byteSize < queue->bytesPerFrame)
        return kAudioQueueErrBufferEmpty;
    if (std::find(queue->order.begin(), queue->order.end(), buffer) != queue->order.end())
        return kAudioQueueErrBufferEnqueuedTwice;
    if (actualStart) {
        // After everything queued: on the clock, from the end of what has
        // played; on a device, from now.
        const uint64_t now = audioHostNanos();
        const uint64_t ahead = queue->queuedFrames() * 1000000000ull / queue->rate;
        actualStart->hostTimeValid = queue->running;
        actualStart->hostTime = now + ahead;
        if (queue->kind != AudioBackEndKind::Sdl)
            actualStart->hostTime = std::max<uint64_t>(now, queue->startNanos + queue->playedFrames * 1000000000ull / queue->rate + ahead);
    }
    queue->order.push_back(buffer);
    return kAudioNoError;
}

OSStatus AudioQueueStart(AudioQueueRef queue)
{
    if (!queue)
        return kAudioQueueErrInvalidQueue;
    AudioCallLog::record("AudioQueueStart");
    OSStatus failure = 0;
    if (AudioBackEnd::takeFailure("AudioQueueStart", failure))
        return failure;
    {
        std::lock_guard<std::mutex> hold(queue->mutex);
        if (!queue->running) {
            queue->startNanos = audioHostNanos();
            queue->playedFrames = 0;
        }
        queue->running = true;
    }
    if (queue->device)
        SDL_PauseAudioDevice(queue->device, 0);
    return kAudioNoError;
}

OSStatus AudioQueueStop(AudioQueueRef queue, bool immediate)
{
    if (!queue)
        return kAudioQueueErrInvalidQueue;
    AudioCallLog::record(immediate ? "AudioQueueStop immediate" : "AudioQueueStop");
    {
        std::lock_guard<std::mutex> hold(queue->mutex);
        queue->running = false;
    }
    // Waits for a callback SDL's thread is running.
    if (queue->device)
        SDL_PauseAudioDevice(queue->device, 1);
    return kAudioNoError;
}

OSStatus AudioQueueDispose(AudioQueueRef queue, bool immediate)
{
    if (!queue)
        return kAudioQueueErrInvalidQueue;
    AudioQueueStop(queue, immediate);
    AudioCallLog::record("AudioQueueDispose");
    if (queue->device) {
        SDL_CloseAudioDevice(queue->device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (queue->sink)
        WavFileSink::release(queue->sink);
    delete queue;
    return kAudioNoError;
}

OSStatus AudioQueueGetProperty(AudioQueueRef queue, AudioQueueProperty property, uint32_t* value)
{
    if (!queue || !value)
        return kAudioQueueErrInvalidQueue;
    AudioCallLog::record("AudioQueueGetProperty running");
    std::lock_guard<std::mutex> hold(queue->mutex);
    *value = property == AudioQueueProperty::IsRunning && queue->running ? 1 : 0;
    return kAudioNoError;
}

OSStatus AudioQueueGetParameter(AudioQueueRef queue, AudioQueueParameter, float* value)
{
    if (!queue || !value)
        return kAudioQueueErrInvalidQueue;
    std::lock_guard<std::mutex> hold(queue->mutex);
    *value = queue->volume;
    AudioCallLog::record(base::printfText("AudioQueueGetParameter volume %g", double(queue->volume)));
    return kAudioNoError;
}

OSStatus AudioQueueSetParameter(AudioQueueRef queue, AudioQueueParameter, float value)
{
    if (!queue)
        return kAudioQueueErrInvalidQueue;
    AudioCallLog::record(base::printfText("AudioQueueSetParameter volume %g", double(value)));
    std::lock_guard<std::mutex> hold(queue->mutex);
    queue->volume = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 1.0f;
    return kAudioNoError;
}

void AudioQueueRetireElapsed(AudioQueueRef queue)
{
    if (!queue || queue->kind == AudioBackEndKind::Sdl)
        return;
    // Each pass plays one buffer of at least one frame, and a buffer is
    // enqueued again at most once per pass, so this ends once the played
    // frames reach the clock.
    for (;;) {
        AudioQueueBuffer* played = nullptr;
        {
            std::lock_guard<std::mutex> hold(queue->mutex);
            if (!queue->running)
                return;
            const uint64_t now = audioHostNanos();
            const uint64_t due = now > queue->startNanos ? (now - queue->startNanos) * queue->rate / 1000000000ull : 0;
            if (queue->order.empty()) {
                queue->playedFrames = std::max(queue->playedFrames, due);
                return;
            }
            AudioQueueBuffer* front = queue->order.front();
            const uint64_t frames = front->byteSize / queue->bytesPerFrame;
            if (queue->playedFrames + frames > due)
                return;
            queue->order.pop_front();
            queue->playedFrames += frames;
            if (queue->sink) {
                applyVolume(front->data, front->byteSize, queue->volume, queue->bits);
                queue->sink->write(front->data, front->byteSize);
            }
            played = front;
        }
        queue->callback(queue->userData, queue, played);
    }
}

uint64_t audioHostNanos()
{
    return AudioBackEnd::clock().nowNanos();
}

} // namespace platform
