#pragma once
// The decoder of sounds whose samples script code computes (code 256): a
// ring of 16-bit stereo frames at 44100 Hz. The main thread pushes the
// frames a "sampleData" listener wrote; the mixer drains them on the audio
// thread. The part of the ring in use (capacity) is sized by the first
// block and grows with the largest block; it grows only while the buffered
// frames do not wrap, so no stale frames come between them.
//
// A push writes only into free space; frames that do not fit wait in the
// decoder and go in first at the next push, so none is lost or replayed.
// One slot stays free, so a full ring is never mistaken for an empty one.

#include "media/sound/decoders/SoundDecoder.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace media {

class SampleDataDecoder final : public SoundDecoder {
public:
    static constexpr int32_t kRingFrames = 44100;
    // Capacity before the first push: not sized yet.
    static constexpr int32_t kUnsized = 88200;

    SampleDataDecoder();

    // Up to 'frames' frames; an empty ring that has not ended gives silence
    // for the frames asked. 0 once ended and drained.
    int32_t decode(int16_t* out, int32_t frames, int32_t flag) override;
    // 0 while the source runs; 1 once it has ended and the ring is
    // drained, which lets the mixer complete the sound.
    int32_t status() const override;
    // The channel (re)started: counting starts again, and a given
    // definition clears the end (a looping sound asks again).
    void reset(const SoundDef* def, int32_t flag) override;

    // Frames generated so far: consumed + buffered − max(pending, 0).
    int64_t position() const;
    int32_t buffered() const;
    int32_t capacity() const;
    int32_t maxBlock() const;
    // Frames kept back from the last push for want of room.
    int32_t waiting() const;
    bool ended() const;
    void setEnded();

    // One listener block of 'frames' stereo frames (16-bit, interleaved);
    // 'mixerBuffering' is the frames the mixer itself buffers, added to what
    // the largest block asks for. The block sizes the ring, then it and what
    // waited go in as far as room allows.
    void pushBlock(const int16_t* stereo, int32_t frames, int32_t mixerBuffering);
    // What waited, as far as room allows now.
    void flushWaiting();

private:
    int32_t bufferedLocked() const;
    void flushWaitingLocked();
    void writeLocked(const int16_t* stereo, int32_t frames);

    mutable std::mutex m_lock;
    std::unique_ptr<int16_t[]> m_ring;
    std::vector<int16_t> m_waiting;
    int64_t m_pending = 0;
    int64_t m_consumed = 0;
    bool m_ended = false;
    int32_t m_writeIndex = 0;
    int32_t m_readIndex = 0;
    int32_t m_capacity = kUnsized;
    // The capacity the largest block asks for, taken when the frames do not wrap.
    int32_t m_wantedCapacity = 0;
    int32_t m_maxBlock = 0;
};

} // namespace media
