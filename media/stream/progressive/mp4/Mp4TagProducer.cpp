/*
 * Walks a sample index one entry at a time and appends the resulting messages to the caller's
 * list. produceNext first adds whatever must precede the entry, then builds the entry's own
 * message from a codec header and the bytes read from the source. When those bytes are missing but
 * may still come, it puts the list and the seek state back, so the same call can simply be
 * repeated. seek reads no samples: it sets the position and leaves flags and pending entries that
 * later produceNext calls turn into messages.
 */
#include "media/stream/progressive/mp4/Mp4TagProducer.h"

#include "media/stream/progressive/mp4/Mp4DataMessages.h"

namespace media::stream::mp4 {

// Must agree with the bytes writeHeader fills in, because the sample is read in directly behind
// them: a size too small would let the sample overwrite the header, one too large would leave a
// gap.
uint32_t Mp4TagProducer::headerSize(uint32_t kind)
{
    switch (kind) {
    case kKindVp6:
    case kKindVp6Alpha:
    case kKindAacConfig:
    case kKindAac:
        return 2;
    case kKindAvc:
    case kKindAvcConfig:
    case kKindAvcEnd:
        return 5;
    case kKindMp3:
        return 1;
    default:
        return 0;
    }
}

std::unique_ptr<KmxTag> Mp4TagProducer::dataMessage(std::vector<uint8_t> payload, uint32_t time) const
{
    // Tested on the full size_t value, before the casts below narrow it to 32 bits.
    if (payload.size() > KmxTag::kMaxDataSize)
        return nullptr;
    auto tag = std::make_unique<KmxTag>(uint32_t(payload.size()));
    if (!tag->resize(uint32_t(payload.size())))
        return nullptr;
    std::copy(payload.begin(), payload.end(), tag->data());
    tag->setKind(m_amf3 ? 15 : KmxTag::kData);
    tag->setTimestamp(time);
    tag->setStreamId(0);
    return tag;
}

// The tag must already be resized to header + size. A size of 0 succeeds without touching the
// source; a partial read counts as failure.
bool Mp4TagProducer::readInto(Mp4ByteSource& source, KmxTag& tag, uint32_t header, uint64_t offset, uint32_t size)
{
    return size == 0 || source.readAt(offset, tag.data() + header, size) == size;
}

// 'h' needs room for headerSize(entry.kind) bytes. Kinds without a header reach the default and
// write nothing, so the call is harmless for them.
void Mp4TagProducer::writeHeader(const Mp4IndexEntry& entry, uint8_t* h) const
{
    const bool key = entry.keyframe();
    switch (entry.kind) {
    case kKindVp6:
    case kKindVp6Alpha: {
        h[0] = uint8_t((key ? 0x10 : 0x20) | (entry.kind == kKindVp6 ? 4 : 5));
        const Mp4Track* video = m_demuxer.videoTrack >= 0 ? &m_demuxer.tracks[size_t(m_demuxer.videoTrack)] : nullptr;
        const int w = video ? video->displayWidth : 0, hgt = video ? video->displayHeight : 0;
        h[1] = uint8_t(~((w & 0x0F) << 4 | (hgt & 0x0F)));
        break;
    }
    case kKindAvc:
    case kKindAvcConfig:
    case kKindAvcEnd: {
        h[0] = key ? 0x17 : 0x27;
        h[1] = entry.kind == kKindAvc ? 1 : entry.kind == kKindAvcEnd ? 2 : 0;
        // The offset goes out as its low 24 bits, high byte first: a keyframe sample with offset
        // 80 gets 17 01 00 00 50. Configuration and end entries carry 0.
        const uint32_t offset = entry.kind == kKindAvc ? uint32_t(entry.compositionOffset) : 0;
        h[2] = uint8_t(offset >> 16);
        h[3] = uint8_t(offset >> 8);
        h[4] = uint8_t(offset);
        break;
    }
    case kKindMp3:
        h[0] = 0x2F;
        break;
    case kKindAacConfig:
    case kKindAac:
        h[0] = 0xAF;
        h[1] = entry.kind == kKindAac ? 1 : 0;
        break;
    default:
        break;
    }
}

// Null has two meanings, told apart by 'cut': true when the source gave fewer bytes than the entry
// needs, false when the sample was read but yields no message. The caller may wait on the first
// and skips on the second.
std::unique_ptr<KmxTag> Mp4TagProducer::textOrImage(Mp4ByteSource& source, const Mp4IndexEntry& entry, uint32_t time,
    bool& cut) const
{
    std::vector<uint8_t> sample(entry.size);
    cut = entry.size && source.readAt(entry.offset, sample.data(), entry.size) != entry.size;
    if (cut)
        return nullptr;
    std::vector<uint8_t> payload = entry.kind == kKindText
        ? buildOnTextData(m_demuxer, entry.track, sample.data(), sample.size(), m_amf3)
        : buildOnImageData(m_demuxer, entry.track, sample.data(), sample.size(), m_amf3);
    if (payload.empty())
        return nullptr;
    return dataMessage(std::move(payload), time);
}

Mp4TagProducer::Step Mp4TagProducer::produceNext(Mp4ByteSource& source, int64_t expectedTotal, TagList& out)
{
    if (m_current >= m_index.count()) {
        m_endOfData = true;
        return Step::kEnd;
    }
    // Restored while the entry waits for its bytes.
    const size_t before = out.size();
    const bool resendBefore = m_resendConfigs;
    const std::vector<int64_t> pendingBefore = m_pendingCount ? m_pending : std::vector<int64_t>();
    const int pendingCountBefore = m_pendingCount;
    const int64_t held = source.held();
    // Decides in 'fail' whether a short read is final. With an unknown total of -1 only a negative
    // held() counts as the end.
    const bool reachedEnd = held < 0 || (expectedTotal > 0 && held >= expectedTotal);
    const Mp4IndexEntry& entry = m_index[m_current];
    // Tied to the position and not to a flag, so a seek back to entry 0 sends these messages
    // again, as does a retry after kNotYet.
    if (m_current == 0) {
        std::vector<uint8_t> meta = buildOnMetaData(m_demuxer, m_amf3);
        if (!meta.empty())
            if (auto tag = dataMessage(std::move(meta), 0))
                out.push_back(std::move(tag));
        if (m_xmp && m_xmp->found())
            if (auto tag = dataMessage(m_xmp->buildOnXMPData(m_amf3), 0))
                out.push_back(std::move(tag));
    }
    // After a seek: the configurations in force, then the text and images
    // shown at the new position, then the entry.
    if (entry.kind == kKindAvc || entry.kind == kKindAvcConfig || entry.kind == kKindAvcEnd) {
        // The flag raised by seek survives other kinds and AVC entries that are not keyframes.
        // Only a sample needs the configurations ahead of it; configuration and end entries just
        // lower the flag.
        if (m_resendConfigs && entry.keyframe()) {
            if (entry.kind == kKindAvc)
                sendCodecConfigs(source, entry.time, out);
            m_resendConfigs = false;
        }
    }
    if (m_pendingCount) {
        for (size_t track = 0; track < m_pending.size(); ++track) {
            if (m_pending[track] < 0)
                continue;
            bool cut = false;
            // Stamped with the time of the entry about to play, not the pending entry's own, so
            // that timestamps don't step back after the seek.
            if (auto tag = textOrImage(source, m_index[uint32_t(m_pending[track])], entry.time, cut))
                out.push_back(std::move(tag));
            m_pending[track] = -1;
        }
        m_pendingCount = 0;
    }
    const uint32_t header = headerSize(entry.kind);
    // At the end of the data, messages already added ahead of the entry stay in 'out' and
    // m_current stays put. Otherwise everything this call changed is undone; without the resize a
    // retry would send the leading messages twice.
    auto fail = [&] {
        if (reachedEnd) {
            m_endOfData = true;
            return Step::kEnd;
        }
        out.resize(before);
        m_resendConfigs = resendBefore;
        if (pendingCountBefore)
            m_pending = pendingBefore;
        m_pendingCount = pendingCountBefore;
        return Step::kNotYet;
    };
    // Also used for skipped entries, so kProduced doesn't promise a new message. m_endOfData turns
    // true together with the last entry, one call before kEnd is returned.
    auto advance = [&] {
        ++m_current;
        if (m_current >= m_index.count())
            m_endOfData = true;
        return Step::kProduced;
    };
    // A sample whose message could not say its size is skipped.
    if (entry.kind == kKindSkipped || uint64_t(header) + entry.size > KmxTag::kMaxDataSize)
        return advance();
    std::unique_ptr<KmxTag> tag;
    if (entry.kind == kKindText || entry.kind == kKindImage) {
        bool cut = false;
        tag = textOrImage(source, entry, entry.time, cut);
        if (cut)
            return fail();
        if (!tag)
            return advance();
    } else {
        tag = std::make_unique<KmxTag>(header + entry.size);
        if (!tag->resize(header + entry.size))
            return advance();
        // Writing the header before the read is harmless: if the read fails, the tag is dropped
        // and built afresh next time.
        writeHeader(entry, tag->data());
        if (!readInto(source, *tag, header, entry.offset, entry.size))
            return fail();
        if (entry.kind == kKindAmf0 || entry.kind == kKindAmf3)
            tag->setKind(entry.kind == kKindAmf3 ? 15 : KmxTag::kData);
        else
            tag->setKind(entry.kind == kKindMp3 || entry.kind == kKindAac || entry.kind == kKindAacConfig ? KmxTag::kAudio
                                                                                                                : KmxTag::kVideo);
        // Learned from the entries played so far and used by seek to choose its entry. The range
        // test relies on the video kinds being numbered consecutively from kKindVp6 to
        // kKindAvcEnd.
        if (entry.kind >= kKindVp6 && entry.kind <= kKindAvcEnd)
            m_hasVideo = true;
        tag->setTimestamp(entry.time);
        tag->setStreamId(0);
    }
    out.push_back(std::move(tag));
    return advance();
}

void Mp4TagProducer::sendCodecConfigs(Mp4ByteSource& source, uint32_t ms, TagList& out)
{
    // Continues where the last scan stopped, so entries appended to the index since then are
    // picked up once. Inserting at the front keeps the newest first: configurations at entries 0
    // and 40 give { 40, 0 }.
    for (uint32_t i = m_configsScanned; i < m_index.count(); ++i)
        if (m_index[i].kind == kKindAvcConfig || m_index[i].kind == kKindAacConfig)
            m_configs.insert(m_configs.begin(), i);
    m_configsScanned = m_index.count();
    for (const uint8_t kind : { kKindAvcConfig, kKindAacConfig }) {
        for (const uint32_t at : m_configs) {
            const Mp4IndexEntry& entry = m_index[at];
            // With the newest first, the first entry that passes is the one in force at 'ms'.
            // Times compare as signed values, so 0xFFFFFFF6 counts as -10 and lies before 0.
            if (entry.kind != kind || int32_t(entry.time) > int32_t(ms))
                continue;
            const uint32_t header = headerSize(kind);
            if (uint64_t(header) + entry.size > KmxTag::kMaxDataSize)
                break;
            auto tag = std::make_unique<KmxTag>(header + entry.size);
            if (!tag->resize(header + entry.size))
                break;
            writeHeader(entry, tag->data());
            if (readInto(source, *tag, header, entry.offset, entry.size)) {
                tag->setKind(kind == kKindAvcConfig ? KmxTag::kVideo : KmxTag::kAudio);
                tag->setTimestamp(ms);
                tag->setStreamId(0);
                out.push_back(std::move(tag));
            }
            // One candidate per kind: if its read fails, no older configuration is sent in its
            // place.
            break;
        }
    }
}

bool Mp4TagProducer::seek(uint32_t ms)
{
    // On failure only m_endOfData changes; the position and any pending state stay as they were.
    const int64_t at = m_index.seekEntry(ms, m_hasVideo);
    if (at < 0) {
        m_endOfData = true;
        return false;
    }
    m_current = uint32_t(at);
    m_endOfData = false;
    m_resendConfigs = true;
    m_pendingCount = 0;
    // Must have a slot for each track before pendingAt gets the pointer; -1 marks a track with
    // nothing to send.
    m_pending.assign(size_t(m_demuxer.trackCount), -1);
    if (m_demuxer.textTrackPresent || m_demuxer.imageTrackPresent)
        m_pendingCount = m_index.pendingAt(m_current, m_demuxer.trackCount, m_pending.data());
    return true;
}

}
