#include "media/sound/Mp3WholeDecode.h"

#include "media/sound/Mp3Decoder.h"

#include <algorithm>
#include <climits>

namespace media {

namespace {

void appendFixed(std::vector<float>& out, const Mp3FixedPcm& pcm)
{
    constexpr float kScale = 1.0f / float(1 << 28);
    for (int32_t i = 0; i < pcm.length; ++i) {
        for (int32_t c = 0; c < pcm.channels; ++c)
            out.push_back(float(pcm.samples[c][i]) * kScale);
    }
}

} // namespace

Mp3WholeDecode decodeWholeMp3(const uint8_t* bytes, size_t length, size_t pieceBytes, bool keepFixed)
{
    Mp3WholeDecode result;
    Mp3Decoder decoder;
    const size_t piece = std::min<size_t>(pieceBytes ? pieceBytes : length, INT32_MAX);
    size_t fed = 0;
    bool guardFed = false;
    // With room for a whole frame, every call that produces samples
    // synthesised exactly one new frame.
    std::vector<int16_t> out(size_t(Mp3Decoder::kMaxFrameSamples) * 2);
    const int32_t capacity = int32_t(out.size() * sizeof(int16_t));
    // Every status but Decoded moves the stream on by at least a byte, or
    // asks for input; the bound only guards against a decoder fault.
    const size_t maxCalls = 4 * (length + Mp3Decoder::kEndGuardBytes) + 1024;
    for (size_t call = 0; call < maxCalls; ++call) {
        int32_t produced = 0;
        int32_t rate = 0;
        int32_t channels = 0;
        switch (decoder.decode(out.data(), capacity, produced, rate, channels)) {
        case Mp3DecodeStatus::Decoded:
            if (produced > 0) {
                if (result.frames++ == 0) {
                    result.sampleRate = rate;
                    result.channels = channels;
                }
                result.pcm.insert(result.pcm.end(), out.begin(), out.begin() + produced / 2);
                if (keepFixed)
                    appendFixed(result.fixed, decoder.fixedPcm());
            }
            break;
        case Mp3DecodeStatus::NeedsInput:
            if (fed < length) {
                const size_t n = std::min(piece, length - fed);
                decoder.feed(int32_t(n), bytes + fed);
                fed += n;
            } else if (!guardFed) {
                decoder.feedEndOfStream();
                guardFed = true;
            } else {
                return result;
            }
            break;
        case Mp3DecodeStatus::LostSync:
            // The guard's zero bytes are no frame: past them the stream ends.
            if (guardFed)
                return result;
            ++result.lostSync;
            break;
        case Mp3DecodeStatus::Error:
            ++result.errors;
            break;
        case Mp3DecodeStatus::NoSamples:
            ++result.noSamples;
            break;
        }
    }
    return result;
}

} // namespace media
