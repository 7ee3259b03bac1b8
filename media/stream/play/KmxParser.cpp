/*
 * Turns a growing byte input into whole tags, resuming wherever the bytes ran out. probe() takes
 * the file header and sets the first skip; nextTag() then works through skip, tag header and
 * payload, with m_skip and m_tag holding the progress between calls.
 */
#include "media/stream/play/KmxParser.h"

#include "media/stream/tags/KmxTagPayload.h"

#include <algorithm>
#include <cstring>

namespace media::stream {

namespace {

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t be24(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }

}

void KmxParser::probe(bool& ok, bool& recognised)
{
    uint8_t header[kFileHeaderSize];
    ok = m_input.peek(header, sizeof header);
    recognised = false;
    if (!ok || std::memcmp(header, "KMX", 3) != 0)
        return;
    m_hasVideo = header[4] & 1;
    m_input.skip(sizeof header);
    // The rest of a longer header, then the first previous-tag-size field.
    const uint32_t offset = be32(header + 5);
    // The 9 header bytes are already taken, so offset 9 leaves 9 - 5 = 4 to skip, and offset 13
    // leaves 8. Below 5 the unsigned subtraction would wrap, so nothing is skipped.
    m_skip = offset >= kFileHeaderSize - kPreviousSizeField ? offset - (kFileHeaderSize - kPreviousSizeField) : 0;
    recognised = true;
}

std::unique_ptr<KmxTag> KmxParser::nextTag()
{
    if (m_skip) {
        // Skipped as the bytes come, so that nothing waits in the remainder.
        const size_t now = size_t(std::min<uint64_t>(m_skip, m_input.available()));
        m_input.skip(now);
        m_skip -= now;
        if (m_skip)
            return nullptr;
    }
    if (!m_tag) {
        uint8_t header[KmxTag::kHeaderSize];
        // Read before the header is consumed, so a seek point names the tag's first byte.
        const uint64_t position = m_input.consumed();
        if (!m_input.read(header, sizeof header))
            return nullptr;
        m_tagPosition = position;
        m_tagSize = be24(header + 1);
        m_tag = std::make_unique<KmxTag>(m_tagSize);
        m_tag->setKind(header[0]);
        // The fourth time byte is the high one: 00 00 10 followed by 01 gives 0x01000010.
        m_tag->setTimestamp(uint32_t(header[7]) << 24 | be24(header + 4));
        m_tag->setStreamId(be24(header + 8));
    }
    const uint32_t have = m_tag->dataSize();
    const size_t now = std::min<size_t>(m_tagSize - have, m_input.available());
    // Within the capacity the tag was made with, so the resize holds.
    if (now && m_tag->resize(have + uint32_t(now)))
        m_input.read(m_tag->data() + have, now);
    if (m_tag->dataSize() < m_tagSize)
        return nullptr;

    // Moved to a local first, so a reset() from the sink cannot destroy the tag being returned.
    std::unique_ptr<KmxTag> tag = std::move(m_tag);
    m_skip = kPreviousSizeField;
    // Reported last: the script it runs may reset this parser.
    if (isSeekPoint(*tag))
        m_sink.seekPoint(tag->timestamp() / 1000.0, m_tagPosition);
    return tag;
}

// Changes state: the first video tag sets m_hasVideo, and must itself be a keyframe to count.
bool KmxParser::isSeekPoint(const KmxTag& tag)
{
    const bool video = isVideoTag(tag);
    if (!m_hasVideo) {
        if (!video)
            return true;
        m_hasVideo = true;
    }
    return isKeyframe(tag);
}

// m_hasVideo survives, as do the input's unread bytes.
void KmxParser::reset()
{
    m_skip = 0;
    m_tag.reset();
    m_tagSize = 0;
}

}
