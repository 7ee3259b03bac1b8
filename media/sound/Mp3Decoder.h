#pragma once
// One MPEG audio decoding state (layers I to III, MPEG-1, 2 and 2.5, free
// format included) over libmad's low-level stream, frame and synthesis
// interface. Compressed input arrives in pieces through feed(); decode()
// hands out the PCM of one frame at a time as 16-bit samples, over one or
// more calls.
//
// Invariant: while no bytes are kept, the stream reads the caller's input
// in place, so the caller keeps that input where it is (or says where it
// moved, rebase) until it has been decoded. Only the bytes of a frame cut by
// the end of the input are copied, into the decoder's own buffer, and the
// next feed() appends to them.
//
// libmad decodes a frame only when MAD_BUFFER_GUARD bytes follow it, so the
// last frame of a stream plays only after feedEndOfStream().

#include <cstdint>
#include <memory>

struct mad_header;

namespace media {

enum class Mp3DecodeStatus : int32_t {
    // PCM was handed out (possibly none, after an unusable frame).
    Decoded = 0,
    NeedsInput = 1,
    LostSync = 2,
    Error = 3,
    // A frame without samples, or no memory for the cut-frame buffer.
    NoSamples = 4,
};

// The synthesis output of the last decoded frame, before conversion: fixed
// point with 28 fraction bits (1.0 is full scale).
struct Mp3FixedPcm {
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t length = 0;
    const int32_t* samples[2] = {nullptr, nullptr};
};

class Mp3Decoder {
public:
    // The zero bytes feedEndOfStream() adds (libmad's MAD_BUFFER_GUARD).
    static constexpr int32_t kEndGuardBytes = 8;
    static constexpr int32_t kMaxFrameSamples = 1152;

    Mp3Decoder();
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // Starts over: no input, no kept bytes, a fresh libmad state.
    void reset();
    // Releases the libmad state and the buffer; reset() makes it usable again.
    void finish();

    // Takes the next piece of input; returns the bytes accepted ('length',
    // or 0 when 'length' < 1 or the cut-frame buffer cannot grow). A
    // 'length' below 1 also forgets any kept bytes.
    int32_t feed(int32_t length, const uint8_t* bytes);
    // Feeds the zero bytes libmad needs after the last frame of a stream.
    int32_t feedEndOfStream();

    // Writes up to 'capacityBytes' of interleaved 16-bit samples (mono
    // streams one channel) into 'out'. 'sampleRate' and 'channels' are set
    // whenever a new frame is started.
    Mp3DecodeStatus decode(int16_t* out, int32_t capacityBytes, int32_t& producedBytes, int32_t& sampleRate, int32_t& channels);

    // The caller's input moved from 'oldBlock' to 'newBlock': pointers into
    // [oldBlock, oldBlock + oldLength] keep their offsets.
    void rebase(const uint8_t* oldBlock, int32_t oldLength, const uint8_t* newBlock);
    // True when the whole pending input lies within [block, block + length].
    bool usesBuffer(const uint8_t* block, int32_t length) const;

    Mp3FixedPcm fixedPcm() const;

    // A synthesised sample as 16 bits: rounded, clipped at full scale.
    static int16_t toPcm16(int32_t fixed)
    {
        const int32_t t = fixed + (1 << 12);
        if (t >= (1 << 28))
            return 32767;
        if (t <= -(1 << 28))
            return -32768;
        return int16_t(t >> 13);
    }

private:
    struct Mad;

    enum class State : int32_t { NeedsInput = 0, HasInput = 1 };

    bool decodeHeaderResynchronising(mad_header& header);
    Mp3DecodeStatus keepCutFrame();
    bool reserveBuffer(int32_t bytes, int32_t keep);
    void convert(int16_t* out, int32_t first, int32_t frames) const;

    std::unique_ptr<Mad> m_mad;
    State m_state = State::NeedsInput;
    int32_t m_delivered = 0;
    int32_t m_count = 0;
    int32_t m_leftover = 0;
    std::unique_ptr<uint8_t[]> m_buffer;
    int32_t m_bufferCapacity = 0;
    int32_t m_bufferLength = 0;
    bool m_initialised = false;
};

} // namespace media
