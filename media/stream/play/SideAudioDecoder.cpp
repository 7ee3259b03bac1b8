/*
 * Turns one tag at a time into PCM samples on the caller's list. An accepted tag is followed at
 * once by a drain of the decoder, and the end of the stream by a last one, so blocks leave in
 * decoding order. The flags byte worked out by start heads every block.
 */
#include "media/stream/play/SideAudioDecoder.h"

#include "media/stream/decode/AudioFormatFunctions.h"
#include "media/stream/decode/MediaComponent.h"
#include "media/stream/decode/MediaSample.h"
#include "media/stream/play/TagSamples.h"

#include <memory>

namespace media::stream {

namespace {

// Pulls that write nothing although the decoder answered: a block packet
// dropped or decoded to nothing; the next pull says whether more comes.
constexpr int kEmptyPullLimit = 2;

} // namespace

bool SideAudioDecoder::start(MediaComponent* decoder, const MediaFormat& input, MediaFormat* output)
{
    release();
    if (!decoder)
        return false;
    if (!decoder->configure(input, output)) {
        // The reference came with the call, so a refused configuration must give it back here;
        // m_decoder is still null.
        decoder->release();
        return false;
    }
    m_decoder = decoder;
    // Sound format 0 (raw PCM) in the shape the decoder hands out.
    m_flags = uint8_t(formatFlagsFor(output->sampleRate, output->channelCount, output->bytesPerSample));
    return true;
}

void SideAudioDecoder::release()
{
    if (m_decoder)
        m_decoder->release();
    m_decoder = nullptr;
}

bool SideAudioDecoder::decode(const KmxTag& tag, std::vector<MediaSample*>& pending)
{
    if (!m_decoder)
        return false;
    MediaSample* sample = sampleOfTag(tag);
    if (!m_decoder->submit(sample, false)) {
        // A refused sample stays ours to release; the caller keeps the tag for another try.
        sample->release();
        return false;
    }
    pullInto(pending);
    return true;
}

void SideAudioDecoder::endOfStream(std::vector<MediaSample*>& pending)
{
    if (!m_decoder)
        return;
    m_decoder->endOfStream();
    pullInto(pending);
}

void SideAudioDecoder::pullInto(std::vector<MediaSample*>& pending)
{
    for (int empty = 0; empty < kEmptyPullLimit;) {
        auto block = std::make_unique<uint8_t[]>(kBlockBytes);
        block[0] = m_flags;
        // PCM starts after the flags byte. 4092 is a multiple of 4, so 1023 whole 16-bit stereo
        // frames fit; the sample's length then adds 1 for the flags.
        PcmRequest request {block.get() + 1, kBlockBytes - 4, 0, 0};
        const bool answered = m_decoder->pullSamples(&request);
        if (request.written == 0) {
            if (!answered)
                return;
            ++empty;
            continue;
        }
        empty = 0;
        pending.push_back(MediaSample::decodedAudio(uint32_t(request.timestamp), std::move(block), request.written + 1, true));
    }
}

}
