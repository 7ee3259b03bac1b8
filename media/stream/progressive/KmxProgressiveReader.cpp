/*
 * Turns a KMX file that may still be arriving into tags, one step per worker pass. A step locks
 * the source, reads, then unlocks with true to keep the new place or with false to return to the
 * saved one, so a tag that is only partly there is read again from its start. endPass must follow
 * each step, because it keeps m_current and the index in line with the source's place. seek works
 * on that index and leaves m_resendPending set for the next keyframe produced.
 */
#include "media/stream/progressive/KmxProgressiveReader.h"

#include <algorithm>

namespace media::stream {

namespace {

constexpr uint8_t kEndOfSequenceData[] = { 0x17, 0x02, 0x00, 0x00, 0x00 };

// An expected total of 0 means the length is unknown; then only a failing tell counts as the end.
bool atOrPastEnd(StreamDataSource& source, int64_t expectedTotal)
{
    int64_t position = 0;
    if (!source.tell(position))
        return true;
    return expectedTotal > 0 && position >= expectedTotal;
}

// A short read fails too, although it has moved the position; callers undo that by unlocking
// without keeping the place.
bool readExactly(StreamDataSource& source, void* destination, uint32_t length)
{
    uint32_t count = 0;
    return source.read(destination, length, count) && count == length;
}

struct TagHeader {
    uint8_t kind;
    uint32_t dataSize;
    uint32_t timestamp;
    uint32_t streamId;
};

// Numbers are big-endian, but the timestamp's highest byte comes last, at h[7]. Bytes 4 to 7 of 00
// 03 E8 01 give 0x010003E8, which is 16778216 ms.
TagHeader parseHeader(const uint8_t* h)
{
    auto read24 = [h](int at) { return uint32_t(h[at]) << 16 | uint32_t(h[at + 1]) << 8 | h[at + 2]; };
    return { h[0], read24(1), uint32_t(h[7]) << 24 | read24(4), read24(8) };
}

// The time is passed separately because a re-sent sequence header takes the keyframe's time
// instead of its own.
std::unique_ptr<KmxTag> tagFor(const TagHeader& header, uint32_t timestamp)
{
    auto tag = std::make_unique<KmxTag>(header.dataSize);
    tag->setKind(header.kind);
    tag->setDataSize(header.dataSize);
    tag->setTimestamp(timestamp);
    tag->setStreamId(header.streamId);
    return tag;
}

bool isAudio(uint8_t kind) { return (kind & ~KmxTag::kMarkerBit) == KmxTag::kAudio; }
bool isVideo(uint8_t kind) { return (kind & ~KmxTag::kMarkerBit) == KmxTag::kVideo; }

} // namespace

KmxProgressiveReader::KmxProgressiveReader(int contentVersion)
    : m_version(contentVersion)
{
}

void KmxProgressiveReader::reset()
{
    m_index.clear();
    m_index.shrink_to_fit();
    m_current = 0;
    m_hasVideo = false;
    m_lastVideoCodec = -1;
    m_endOfSequencePending = false;
    m_resendPending = false;
    m_headerEntries.clear();
    m_headersScanned = 0;
    m_lastValidSeekTime = 0;
}

void KmxProgressiveReader::produceNextTag(StreamDataSource& source, int64_t expectedTotal, KmxPass& pass,
    bool& readError, const Push& push)
{
    source.lock(true);
    // Noted before reading, so a failed pass raises endOfData only if it ran into the end itself,
    // not again on every retry from a place already there.
    bool endNoted = atOrPastEnd(source, expectedTotal);
    uint8_t raw[KmxTag::kHeaderSize];
    std::unique_ptr<KmxTag> tag;
    if (!readExactly(source, raw, KmxTag::kHeaderSize)) {
        readError = true;
    } else {
        TagHeader header = parseHeader(raw);
        tag = tagFor(header, header.timestamp);
        if (header.dataSize && !readExactly(source, tag->data(), header.dataSize))
            readError = true;
    }
    if (!readError) {
        const uint8_t* data = tag->data();
        uint32_t size = tag->dataSize();
        if (size > 1) {
            pass.headerKind = 0;
            if (isAudio(tag->kind()) && (data[0] >> 4) == 0xA && data[1] == 0)
                pass.headerKind = kAacSequenceHeader;
            if (isVideo(tag->kind())) {
                m_lastVideoCodec = data[0] & 0x0F;
                if (m_lastVideoCodec == 7 && data[1] == 0)
                    pass.headerKind = kAvcSequenceHeader;
            }
        }
        // The tag is complete only when the four bytes after its payload have arrived too; their
        // value is not checked. Skipping them would put the next header read four bytes off.
        uint8_t previous[4];
        if (!readExactly(source, previous, 4))
            readError = true;
    }
    if (readError) {
        // Read again, whole, on a later pass.
        tag.reset();
        if (!endNoted && atOrPastEnd(source, expectedTotal))
            pass.endOfData = true;
        source.unlock(false);
        return;
    }
    if (atOrPastEnd(source, expectedTotal)) {
        pass.endOfData = true;
        // This happens before the packet type is looked at: if the tag just read is itself an end
        // of sequence, the check further down clears the flag again, so the order of the two
        // matters.
        if (m_lastVideoCodec == 7 && !m_endOfSequencePending)
            m_endOfSequencePending = true;
    }
    source.unlock(true);
    pass.timestamp = tag->timestamp();
    if (isVideo(tag->kind()) && tag->dataSize() > 0) {
        const uint8_t* data = tag->data();
        m_hasVideo = true;
        if ((data[0] >> 4) == 1)
            pass.keyframe = true;
        // Every AVC packet other than an end of sequence moves the time for a generated one to 1
        // ms after itself: a last packet at 5000 gives 5001.
        if ((data[0] & 0x0F) == 7) {
            uint8_t packet = tag->dataSize() > 1 ? data[1] : 0xFF;
            if (packet == 2)
                m_endOfSequencePending = false;
            else
                m_endOfSequenceTime = tag->timestamp() + 1;
        }
        // The headers must reach the ring before the keyframe that needs them, hence ahead of the
        // push below. The first keyframe settles the request whatever its codec, but only an AVC
        // one carrying picture data triggers the re-send.
        if (m_resendPending && pass.keyframe) {
            if ((data[0] & 0x0F) == 7 && tag->dataSize() > 1 && data[1] == 1)
                resendSequenceHeaders(source, tag->timestamp(), push);
            m_resendPending = false;
        }
    }
    push(std::move(tag));
    pass.idle = false;
}

// Finds the latest header of each kind that is not later than the keyframe. Only index entries
// added since the last call are looked through, and each goes to the front, so the first match is
// the newest: with headers at 0 and 4000, a keyframe at 6000 gets the one at 4000, a keyframe at
// 3000 the one at 0. A header that cannot be found or read is left out.
void KmxProgressiveReader::resendSequenceHeaders(StreamDataSource& source, uint32_t time, const Push& push)
{
    for (size_t at = m_headersScanned; at < m_index.size(); ++at) {
        uint16_t kind = m_index[at].headerKind;
        if (kind == kAvcSequenceHeader || kind == kAacSequenceHeader)
            m_headerEntries.insert(m_headerEntries.begin(), at);
    }
    m_headersScanned = m_index.size();
    for (uint16_t kind : { kAvcSequenceHeader, kAacSequenceHeader }) {
        auto found = std::find_if(m_headerEntries.begin(), m_headerEntries.end(),
            [&](size_t at) { return m_index[at].headerKind == kind && m_index[at].time <= time; });
        if (found == m_headerEntries.end())
            continue;
        // Reading the old header moves the source, so the place is not kept: the next pass must go
        // on with the tag after the keyframe.
        DataSourceLock hold(source, false);
        int64_t position = 0;
        uint8_t raw[KmxTag::kHeaderSize];
        if (!source.seek(m_index[*found].position, StreamDataSource::kFromStart, position)
            || !readExactly(source, raw, KmxTag::kHeaderSize))
            continue;
        TagHeader header = parseHeader(raw);
        std::unique_ptr<KmxTag> tag = tagFor(header, time);
        if (header.dataSize && !readExactly(source, tag->data(), header.dataSize))
            continue;
        push(std::move(tag));
    }
}

void KmxProgressiveReader::sendEndOfSequence(const Push& push)
{
    if (m_endOfSequencePending && m_version > 10) {
        auto tag = std::make_unique<KmxTag>(sizeof kEndOfSequenceData);
        tag->setKind(KmxTag::kVideo);
        tag->setDataSize(sizeof kEndOfSequenceData);
        std::copy(std::begin(kEndOfSequenceData), std::end(kEndOfSequenceData), tag->data());
        tag->setTimestamp(m_endOfSequenceTime);
        tag->flags |= KmxTag::kEngineEndOfSequence;
        push(std::move(tag));
    }
    m_endOfSequencePending = false;
}

// After a seek back, m_current is below the index size and passes only advance it, so tags read
// twice are not indexed twice. With 500 entries and a seek to entry 120, entries 120 to 499 are
// walked again and the next new tag becomes entry 500. A failed pass, or a seek answered from the
// index, has timestamp -1 and changes nothing.
void KmxProgressiveReader::endPass(const KmxPass& pass)
{
    if (pass.timestamp < 0)
        return;
    if (m_current == m_index.size()) {
        if (m_index.capacity() == 0)
            m_index.reserve(kInitialIndexCapacity);
        m_index.push_back({ uint32_t(pass.timestamp), pass.position, pass.keyframe, pass.headerKind });
    }
    ++m_current;
}

bool KmxProgressiveReader::seek(uint32_t target, StreamDataSource& source, int64_t expectedTotal, KmxPass& pass,
    bool& readError)
{
    m_endOfSequencePending = false;
    // The index does not reach the target yet, so one more tag is scanned; endPass adds it and the
    // next step asks again.
    if (m_index.empty() || m_index.back().time < target)
        return scan(source, expectedTotal, pass, readError);
    // The last entry at or before the target (entry 0 when even it is later).
    auto after = std::upper_bound(m_index.begin(), m_index.end(), target,
        [](uint32_t t, const KmxIndexEntry& entry) { return t < entry.time; });
    // With times 0, 40 and 80 and a target of 50, the search stops at 80 and the entry before it,
    // 40, is taken.
    size_t at = after == m_index.begin() ? 0 : size_t(after - m_index.begin()) - 1;
    auto backOverSameTime = [&] {
        if (m_version >= 8)
            while (at > 0 && m_index[at - 1].time == m_index[at].time)
                --at;
    };
    backOverSameTime();
    if (m_hasVideo) {
        // With video the seek moves forward to a keyframe, not back, and scans on if the index has
        // none from here.
        while (at + 1 < m_index.size() && !m_index[at].keyframe)
            ++at;
        if (!m_index[at].keyframe)
            return scan(source, expectedTotal, pass, readError);
    }
    // Repeated because the keyframe may share its time with tags stored before it, such as audio;
    // starting at the keyframe would drop them.
    backOverSameTime();
    m_current = at;
    source.lock(true);
    int64_t position = 0;
    bool moved = source.seek(m_index[at].position, StreamDataSource::kFromStart, position);
    source.unlock(moved);
    if (m_version >= 8)
        pass.seekDone = true;
    m_resendPending = true;
    return true;
}

// Steps over one tag, reading just its header and the first two payload bytes, enough to tell
// keyframes and sequence headers. For a 100-byte video tag the skip starts at 104, the payload and
// the trailing four bytes, and is 102 after those two reads. Returns false while the seek should
// go on.
bool KmxProgressiveReader::scan(StreamDataSource& source, int64_t expectedTotal, KmxPass& pass, bool& readError)
{
    source.lock(true);
    bool endNoted = atOrPastEnd(source, expectedTotal);
    uint8_t raw[KmxTag::kHeaderSize];
    bool ok = readExactly(source, raw, KmxTag::kHeaderSize);
    if (ok) {
        TagHeader header = parseHeader(raw);
        pass.timestamp = header.timestamp;
        pass.headerKind = 0;
        int64_t skip = int64_t(header.dataSize) + 4;
        uint8_t bytes[2] = {};
        bool aac = false, avc = false;
        bool audio = isAudio(header.kind), video = isVideo(header.kind);
        if (header.dataSize > 0 && (audio || video)) {
            ok = readExactly(source, bytes, 1);
            --skip;
            if (audio)
                aac = (bytes[0] >> 4) == 0xA;
            if (video) {
                m_hasVideo = true;
                pass.keyframe = (bytes[0] >> 4) == 1;
                avc = (bytes[0] & 0x0F) == 7;
            }
            if (ok && header.dataSize > 1) {
                ok = readExactly(source, bytes + 1, 1);
                --skip;
                if (ok && bytes[1] == 0)
                    pass.headerKind = aac ? kAacSequenceHeader : avc ? kAvcSequenceHeader : 0;
            }
        }
        if (ok) {
            // The memory store clamps a seek at its end: a skip that lands
            // short of where it aimed has not passed the tag.
            int64_t before = 0, after = 0;
            ok = source.tell(before) && source.seek(skip, StreamDataSource::kFromCurrent, after)
                && after == before + skip;
        } else {
            readError = true;
        }
    } else {
        readError = true;
    }
    if (ok) {
        int64_t position = 0;
        source.tell(position);
        if (expectedTotal > 0 && position >= expectedTotal)
            pass.endOfData = true;
        source.unlock(true);
        pass.idle = false;
        if (m_version == 8)
            pass.seekDone = true;
        return false;
    }
    // Not all there yet: back to the saved place.
    pass.timestamp = -1;
    // From version 8 the end test below looks at the saved place; before that, at the place where
    // reading stopped.
    if (m_version >= 8) {
        source.unlock(false);
        source.lock(true);
    }
    if (!endNoted && atOrPastEnd(source, expectedTotal))
        pass.endOfData = true;
    source.unlock(false);
    // Below version 8 the seek stays alive and tries this tag again on a later pass.
    if (m_version < 8)
        return false;
    m_lastValidSeekTime = 0;
    // Offers a time the index can serve: with video it walks back from the last entry towards a
    // keyframe, so entries ending in a keyframe at 9000 and tags at 9040 and 9080 give 9000.
    // Without video it is the last entry's time.
    if (!m_index.empty()) {
        size_t at = m_index.size() - 1;
        if (m_hasVideo)
            while (at > 1 && !m_index[at].keyframe)
                --at;
        m_lastValidSeekTime = m_index[at].time;
    }
    pass.seekFailed = true;
    return true;
}

} // namespace media::stream
