#pragma once
// The output audio queue the sound output is written against, on Linux: a
// queue of caller-owned buffers that a back end plays in order, handing each
// played buffer back through the queue's callback. Back ends (AudioBackEnd.h):
// an SDL2 device, whose thread plays and calls back; a WAV file and a null
// sink, which play on the host clock when AudioQueueRetireElapsed is called,
// on the calling thread, so headless runs are repeatable byte for byte.
//
// Every call is recorded in the process's call log (AudioCallLog.h).

#include <cstdint>

namespace platform {

using OSStatus = int32_t;

constexpr OSStatus kAudioNoError = 0;
constexpr OSStatus kAudioQueueErrInvalidBuffer = -66687;
constexpr OSStatus kAudioQueueErrBufferEmpty = -66686;
constexpr OSStatus kAudioQueueErrInvalidQueue = -66671;
constexpr OSStatus kAudioQueueErrInvalidDevice = -66680;
constexpr OSStatus kAudioQueueErrBufferEnqueuedTwice = -66666;
constexpr OSStatus kAudioFormatUnsupported = 1718449215;

// Linear PCM, signed integer samples, packed.
constexpr uint32_t kAudioFormatLinearPCM = 0x6C70636D; // 'lpcm'
constexpr uint32_t kAudioFormatFlagIsSignedInteger = 0x4;
constexpr uint32_t kAudioFormatFlagIsPacked = 0x8;

struct AudioStreamBasicDescription {
    double sampleRate = 0;
    uint32_t formatId = 0;
    uint32_t formatFlags = 0;
    uint32_t bytesPerPacket = 0;
    uint32_t framesPerPacket = 0;
    uint32_t bytesPerFrame = 0;
    uint32_t channelsPerFrame = 0;
    uint32_t bitsPerChannel = 0;
};

// Host time in nanoseconds of the back end's clock.
struct AudioTimeStamp {
    uint64_t hostTime = 0;
    bool hostTimeValid = false;
};

struct AudioQueueBuffer {
    uint32_t capacity = 0;
    uint8_t* data = nullptr;
    uint32_t byteSize = 0;
    // The caller's word.
    intptr_t userData = 0;
};

class AudioQueue;
using AudioQueueRef = AudioQueue*;
using AudioQueueOutputCallback = void (*)(void* userData, AudioQueueRef queue, AudioQueueBuffer* buffer);

enum class AudioQueueProperty { IsRunning };
enum class AudioQueueParameter { Volume };

// Linear PCM of 4000 to 96000 Hz (whole), one or two channels, 8-bit or
// 16-bit signed samples, packed.
bool isPlayableFormat(const AudioStreamBasicDescription& format);
// Which of the process's outputs a queue is: the mix's, or one beside it
// (a stream's own player). With the file sink the mix writes the chosen
// file; an output beside it never does (WavFileSink).
enum class AudioQueueRole { Mix, Beside };
// Formats isPlayableFormat refuses give kAudioFormatUnsupported.
OSStatus AudioQueueNewOutput(const AudioStreamBasicDescription& format, AudioQueueOutputCallback callback,
    void* userData, AudioQueueRef* outQueue, AudioQueueRole role = AudioQueueRole::Mix);
OSStatus AudioQueueAllocateBuffer(AudioQueueRef queue, uint32_t capacity, AudioQueueBuffer** outBuffer);
// Appends the buffer's byteSize bytes to the play order; 'actualStart'
// (may be null) receives the host time at which they will start to play.
OSStatus AudioQueueEnqueueBufferWithParameters(AudioQueueRef queue, AudioQueueBuffer* buffer, AudioTimeStamp* actualStart);
OSStatus AudioQueueStart(AudioQueueRef queue);
// Stops playing; queued buffers are dropped without a callback. After it
// returns, no callback of the queue runs.
OSStatus AudioQueueStop(AudioQueueRef queue, bool immediate);
// Stops, frees the queue and its buffers.
OSStatus AudioQueueDispose(AudioQueueRef queue, bool immediate);
OSStatus AudioQueueGetProperty(AudioQueueRef queue, AudioQueueProperty property, uint32_t* value);
OSStatus AudioQueueGetParameter(AudioQueueRef queue, AudioQueueParameter parameter, float* value);
OSStatus AudioQueueSetParameter(AudioQueueRef queue, AudioQueueParameter parameter, float value);

// Clocked back ends (file and null): plays every queued buffer whose time
// has come by the host clock at the queue's rate, calling back for
// each, on the calling thread. Nothing for the SDL back end, whose thread
// plays.
void AudioQueueRetireElapsed(AudioQueueRef queue);

// The host clock of the queues, in nanoseconds.
uint64_t audioHostNanos();

} // namespace platform
