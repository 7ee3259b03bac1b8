/*
 * Builds samples over a tag, over a block of decoded audio or with no data, and works out
 * composition times. Each maker returns a sample with one reference, which the caller owns and
 * gives back through release.
 */
#include "media/stream/decode/MediaSample.h"

#include "media/stream/tags/KmxTag.h"

namespace media::stream {

namespace {
constexpr int kAvcCodec = 7;
}

MediaSample::~MediaSample() = default;

MediaSample* MediaSample::fromTag(std::unique_ptr<KmxTag> tag, uint32_t sampleClass, uint32_t codec)
{
    auto* sample = new MediaSample;
    sample->kind = tag->kind();
    sample->timestamp = tag->timestamp();
    sample->length = tag->dataSize();
    sample->data = tag->data();
    sample->sampleClass = sampleClass;
    sample->codec = codec;
    // The move comes last because the fields above are read through tag, which is null afterwards.
    // The tag object itself stays where it is, so the data pointer remains valid.
    sample->m_owner = std::move(tag);
    return sample;
}

MediaSample* MediaSample::decodedAudio(uint32_t timestamp, std::unique_ptr<uint8_t[]> bytes, uint32_t length, bool pcm)
{
    auto* sample = new MediaSample;
    sample->kind = kAudio;
    sample->timestamp = timestamp;
    sample->length = length;
    sample->data = bytes.get();
    sample->codec = 1;
    sample->pcm = pcm;
    sample->m_ownedData = std::move(bytes);
    return sample;
}

MediaSample* MediaSample::marker(uint32_t kind, uint32_t timestamp)
{
    auto* sample = new MediaSample;
    sample->kind = kind;
    sample->timestamp = timestamp;
    return sample;
}

void MediaSample::release()
{
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

int64_t MediaSample::compositionTime() const
{
    if (!m_owner)
        return timestamp;
    int64_t time = m_owner->timestamp();
    // The tag keeps zero bytes past its payload, so bytes 2 to 4 of a
    // 2-byte payload read as 0.
    if (m_owner->trackIndex() == KmxTag::kVideoTrack && m_owner->codecId() == kAvcCodec && m_owner->dataSize() >= 2) {
        const uint8_t* p = m_owner->data();
        int32_t offset = int32_t(uint32_t(p[2]) << 16 | uint32_t(p[3]) << 8 | p[4]);
        // Bit 23 is the sign: bytes FF FF D8 read as 16777176, and taking off 16777216 gives -40,
        // so a tag at 1000 yields 960.
        if (offset & 0x800000)
            offset -= 0x1000000;
        time += offset;
    }
    return time;
}

}
