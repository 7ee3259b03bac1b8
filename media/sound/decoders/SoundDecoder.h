#pragma once
// A sound decoder turns the data of one SoundDef into 16-bit signed samples
// in native order, interleaved left and right for stereo, at the sound's
// declared rate and channel count (PCM decoders hand the data's own samples
// through). A channel or a stream player makes one per playing sound
// through create(), binds it with start(), then asks it for frames.
//
// The virtual operations keep the order callers rely on: start, restart,
// decode, status, decodeOrConceal, activity, refersTo, reset.

#include <cstdint>
#include <memory>

namespace media {

struct SoundDef;

class SoundDecoder {
public:
    virtual ~SoundDecoder() = default;
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    // The decoder for a format code shifted left by 4 (the codec bits of
    // the format word), or null when the code has none.
    static std::unique_ptr<SoundDecoder> create(uint32_t codeShifted);

    // Binds 'def' (its data pointer is taken now), then reset(def, flag).
    // 'restart' 1 puts the decoder back at the start of the data.
    virtual void start(SoundDef* def, int32_t restart, int32_t flag);
    virtual void restart(SoundDef* def) {}
    // Up to 'frames' frames into 'out'; with a null 'out' the frames are
    // skipped. Answers the frames produced or skipped.
    virtual int32_t decode(int16_t* out, int32_t frames, int32_t flag) { return 0; }
    virtual int32_t status() const { return 0; }
    // decode(), or a concealed frame when no data came.
    virtual int32_t decodeOrConceal(int16_t* out, int32_t frames) { return 0; }
    // Speech activity, 0 to 100.
    virtual int32_t activity() const { return 100; }
    // True when the decoder still reads input inside [address, address + length].
    virtual bool refersTo(const uint8_t* address, int32_t length) const { return false; }
    virtual void reset(const SoundDef* def, int32_t flag) {}

protected:
    SoundDecoder() = default;

    const uint8_t* m_data = nullptr;
    SoundDef* m_def = nullptr;
};

} // namespace media
