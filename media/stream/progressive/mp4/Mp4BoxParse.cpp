#include "media/stream/progressive/mp4/Mp4BoxParse.h"

namespace media::stream::mp4 {

namespace {

constexpr uint32_t kMaxTableEntries = 0x155555;

}

Mp4Track* Mp4BoxParse::firstTable(uint32_t bit)
{
    Mp4Track* t = track();
    if (!t || (t->tablesRead & bit)) {
        d.m_failed = true;
        return nullptr;
    }
    t->tablesRead |= bit;
    return t;
}

Mp4BoxParse::Result Mp4BoxParse::tableHeader(uint32_t& count, bool& skip)
{
    skip = in.u8() != 0;
    if (skip)
        return kContinue;
    in.skip(3);
    count = in.u32();
    return in.readError() ? kStop : kContinue;
}

int Mp4BoxParse::run()
{
    const int64_t length = in.source().held();
    if (length < 0)
        return 0;
    if (stopped())
        return 0;
    return boxes(uint64_t(length), true);
}

int Mp4BoxParse::boxes(uint64_t containerEnd, bool top)
{
    if (m_depth >= kMaxDepth) {
        d.m_failed = true;
        return 0;
    }
    ++m_depth;
    const int result = boxLoop(containerEnd, top);
    --m_depth;
    return result;
}

int Mp4BoxParse::boxLoop(uint64_t containerEnd, bool top)
{
    for (;;) {
        const uint64_t at = in.position();
        if (d.endOfData >= 0 && int64_t(at) >= d.endOfData - 1 && d.moovPosition == 0) {
            d.m_failed = true;
            return top ? int(d.m_complete) : 1;
        }
        if (at >= containerEnd)
            return top ? int(d.m_complete) : 1;
        Box box;
        box.start = at;
        uint64_t size = in.u32();
        box.type = in.u32();
        uint64_t header = 8;
        if (size == 1) {
            size = in.u64();
            header = 16;
            if (int64_t(size) < 0) {
                d.m_failed = true;
                return 0;
            }
        }
        if (in.readError())
            return top ? int(d.m_complete) : 0;
        if (stopped())
            return 0;
        if (size == 0) {
            in.seek(containerEnd);
            return top ? int(d.m_complete) : 1;
        }
        if (size < header || at + size < at) {
            d.m_failed = true;
            return 0;
        }
        box.end = at + size;
        box.payload = at + header;
        if (handle(box) == kStop)
            return 0;
        // The parse ends with the movie box: what follows cannot change the
        // movie, so a parse of the file so far and one of the whole agree.
        if (top && d.m_complete)
            return 1;
        if (in.readError())
            return top ? int(d.m_complete) : 1;
        if (stopped())
            return 0;
        in.seek(box.end);
    }
}

Mp4BoxParse::Result Mp4BoxParse::handle(const Box& box)
{
    switch (box.type) {
    case fourCc("moov"):
        return movie(box);
    case fourCc("trak"):
        return addTrack(box);
    case fourCc("mdia"):
    case fourCc("minf"):
    case fourCc("stbl"):
    case fourCc("udta"):
        return boxes(box.end, false) ? kContinue : kStop;
    case fourCc("meta"):
        in.skip(4);
        return boxes(box.end, false) ? kContinue : kStop;
    case fourCc("mvhd"):
        return movieHeader(box);
    case fourCc("tkhd"):
        return trackHeader(box);
    case fourCc("mdhd"):
        return mediaHeader(box);
    case fourCc("stsd"):
        return sampleDescriptions(box);
    case fourCc("stts"):
    case fourCc("ctts"):
    case fourCc("stsc"):
    case fourCc("stss"):
    case fourCc("stco"):
    case fourCc("co64"):
        return table(box);
    case fourCc("stsz"):
        return sampleSizes(box);
    case fourCc("avcC"):
        return avcConfiguration(box);
    case fourCc("esds"):
        return elementaryStream(box);
    case fourCc("pdin"):
        return downloadHints(box);
    case fourCc("chpl"):
        return chapterList(box);
    case fourCc("titl"):
    case fourCc("dscp"):
    case fourCc("cprt"):
    case fourCc("auth"):
        return textItem(box);
    case fourCc("ilst"):
        return itemList(box);
    default:
        return kContinue;
    }
}

Mp4BoxParse::Result Mp4BoxParse::movie(const Box& box)
{
    d.moovPosition = int64_t(box.start);
    const int64_t held = in.source().held();
    if (held < 0 || box.end > uint64_t(held)) {
        if (d.endOfData < 0 || box.end <= uint64_t(d.endOfData))
            return kStop;
        return fail();
    }
    if (!boxes(box.end, false))
        return kStop;
    // A box inside that runs past the bytes held was read short: the movie
    // is read again once more has arrived (or as it is, once all has).
    if (in.readError() && !wholeFileHeld())
        return kStop;
    d.countSamples();
    if (d.totalSamples < Mp4Demuxer::kMaxSamples) {
        d.m_complete = true;
        return kContinue;
    }
    return kStop;
}

Mp4BoxParse::Result Mp4BoxParse::addTrack(const Box& box)
{
    if (d.trackCount == Mp4Demuxer::kMaxTracks)
        return kStop;
    Mp4Track& t = d.tracks[size_t(d.trackCount++)];
    t = Mp4Track();
    t.matrix = { 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000 };
    t.timescale = d.movieTimescale;
    return boxes(box.end, false) ? kContinue : kStop;
}

Mp4BoxParse::Result Mp4BoxParse::movieHeader(const Box&)
{
    if (d.movieTimescale != 0)
        return fail();
    const uint8_t version = in.u8();
    if (version > 1)
        return kContinue;
    in.skip(version == 1 ? 19 : 11);
    d.movieTimescale = in.u32();
    if (d.movieTimescale != 0)
        d.movieDuration = version == 1 ? in.u64() : in.u32();
    return kContinue;
}

Mp4BoxParse::Result Mp4BoxParse::trackHeader(const Box&)
{
    Mp4Track* t = track();
    if (!t)
        return fail();
    const uint8_t version = in.u8();
    in.skip(3);
    if (version > 1)
        return kContinue;
    in.skip(version == 1 ? 32 : 20);
    in.skip(16);
    for (int32_t& value : t->matrix)
        value = int32_t(in.u32());
    return kContinue;
}

Mp4BoxParse::Result Mp4BoxParse::mediaHeader(const Box&)
{
    Mp4Track* t = track();
    if (!t || t->duration != 0)
        return fail();
    const uint8_t version = in.u8();
    if (version > 1)
        return kContinue;
    in.skip(version == 1 ? 19 : 11);
    const uint32_t timescale = in.u32();
    if (timescale == 0 || in.readError())
        return kContinue;
    t->timescale = timescale;
    const uint64_t duration = version == 1 ? in.u64() : in.u32();
    if (int64_t(duration) < 0)
        return fail();
    t->duration = duration;
    if (duration == 0)
        return kContinue;
    t->language = in.u16();
    if (!in.readError())
        ++t->tablesSeen;
    return kContinue;
}

Mp4BoxParse::Result Mp4BoxParse::table(const Box& box)
{
    if (!track())
        return fail();
    uint32_t bit = 0;
    uint64_t entrySize = 8;
    switch (box.type) {
    case fourCc("stts"): bit = kTimesBit; break;
    case fourCc("ctts"): bit = kCompositionBit; break;
    case fourCc("stsc"): bit = kChunksBit; entrySize = 12; break;
    case fourCc("stss"): bit = kSyncBit; entrySize = 4; break;
    case fourCc("stco"): bit = kOffsetsBit; entrySize = 4; break;
    default: bit = kLongOffsetsBit; break; // co64
    }
    uint32_t count = 0;
    bool skip = false;
    if (tableHeader(count, skip) == kStop || skip)
        return skip ? kContinue : kStop;
    if (count > kMaxTableEntries || (count == 0 && bit != kSyncBit))
        return fail();
    // The entries lie inside the box: a count beyond it is malformed.
    if (uint64_t(count) * entrySize > box.remaining(in.position()))
        return fail();
    Mp4Track* t = firstTable(bit);
    if (!t)
        return kStop;
    switch (box.type) {
    case fourCc("stco"):
    case fourCc("co64"):
        t->chunkOffsets.resize(count);
        for (uint64_t& offset : t->chunkOffsets) {
            if (stopped())
                return kStop;
            offset = box.type == fourCc("co64") ? in.u64() : in.u32();
            if (int64_t(offset) < 0)
                return fail();
        }
        ++t->tablesSeen;
        break;
    case fourCc("ctts"):
        t->compositionOffsets.resize(count);
        for (Mp4CompositionRun& run : t->compositionOffsets) {
            if (stopped())
                return kStop;
            run.count = in.u32();
            run.offset = int32_t(in.u32());
        }
        break;
    case fourCc("stsc"): {
        t->sampleToChunk.resize(size_t(count) + 1);
        uint64_t sum = 0;
        for (uint32_t i = 0; i < count; ++i) {
            if (stopped())
                return kStop;
            Mp4ChunkRun& run = t->sampleToChunk[i];
            run.firstChunk = in.u32() - 1;
            run.samplesPerChunk = in.u32();
            run.description = in.u32();
            sum += run.samplesPerChunk;
            if (sum > 0xFFFFFF)
                return fail();
        }
        t->sampleToChunk[count] = { 0xFFFFFFFF, 0, 0 };
        ++t->tablesSeen;
        break;
    }
    case fourCc("stss"):
        t->syncSamples.resize(count);
        for (Mp4SyncSample& sync : t->syncSamples) {
            if (stopped())
                return kStop;
            sync.number = in.u32();
        }
        break;
    default: // stts
        t->decodingTimes.resize(count);
        for (Mp4TimeRun& run : t->decodingTimes) {
            if (stopped())
                return kStop;
            run.count = in.u32();
            const int32_t delta = int32_t(in.u32());
            run.delta = delta < 0 ? 0 : uint32_t(delta);
        }
        ++t->tablesSeen;
        break;
    }
    return kContinue;
}

Mp4BoxParse::Result Mp4BoxParse::sampleSizes(const Box& box)
{
    Mp4Track* t = firstTable(kSizesBit);
    if (!t)
        return kStop;
    if (box.remaining(box.payload) < 12)
        return fail();
    if (in.u8() != 0)
        return kContinue;
    in.skip(3);
    const uint32_t single = in.u32();
    const uint32_t count = in.u32();
    const uint64_t fit = box.remaining(in.position()) / 4;
    const uint64_t listed = count < fit ? count : fit;
    if (listed > 0x400000 || (listed == 0 && single == 0) || single > 0xFFFFFF)
        return fail();
    if (single == 0) {
        t->sampleSizes.resize(size_t(listed));
        for (uint32_t& size : t->sampleSizes) {
            if (stopped())
                return kStop;
            size = in.u32();
        }
    } else {
        t->sampleSizes.assign(1, single);
    }
    ++t->tablesSeen;
    return kContinue;
}

Mp4BoxParse::Result Mp4BoxParse::avcConfiguration(const Box& box)
{
    if (!m_description)
        return kContinue;
    m_description->configPosition = int64_t(box.payload);
    m_description->configSize = uint32_t(box.end - box.payload);
    uint8_t head[4] = {};
    const size_t got = in.bytes(head, 4);
    if (got == 0 || (head[0] == 1 && got < 4))
        return kStop;
    if (head[0] != 1)
        return fail();
    Mp4Track* t = track();
    if (!t)
        return fail();
    t->avcProfile = head[1];
    t->avcLevel = head[3];
    if (!d.avcVideoChosen) {
        t->enabled = true;
        d.avcVideoChosen = true;
        d.videoPresent = true;
    }
    return kContinue;
}

Mp4BoxParse::Result Mp4BoxParse::elementaryStream(const Box& box)
{
    Mp4Track* t = track();
    if (!t)
        return fail();
    if (!m_description)
        return kContinue;
    // The expandable length form: 7 bits a byte while the top bit is set.
    auto length = [this] {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t byte = in.u8();
            value = value << 7 | (byte & 0x7F);
            if (!(byte & 0x80))
                break;
        }
        return value;
    };
    if (in.u8() != 0)
        return kContinue;
    in.skip(3);
    if (in.u8() == 3) {
        length();
        in.skip(3);
    } else {
        in.skip(2);
    }
    uint8_t tag = in.u8();
    if (tag == 4) {
        length();
        in.skip(13);
        tag = in.u8();
    }
    if (tag != 5 || in.readError())
        return kContinue;
    const uint32_t configLength = length();
    if (configLength > 0xFFFFF || in.position() + configLength > box.end)
        return kContinue;
    m_description->configPosition = int64_t(in.position());
    m_description->configSize = configLength;
    const uint8_t b0 = in.u8();
    const uint8_t b1 = in.u8();
    if (in.readError())
        return kContinue;
    const int objectType = b0 >> 3;
    t->aacObjectType = objectType;
    if (objectType != 1 && objectType != 2 && objectType != 5)
        return kContinue;
    static constexpr uint32_t kRates[16] = { 96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000,
        0, 0, 0, 0 };
    const int index = (b0 & 7) << 1 | b1 >> 7;
    uint32_t rate = kRates[index];
    uint32_t channels = (b1 & 0x7F) >> 3;
    if (index == 15) {
        const uint8_t b2 = in.u8(), b3 = in.u8(), b4 = in.u8();
        if (in.readError())
            return kContinue;
        rate = uint32_t(b1 & 0x7F) << 17 | uint32_t(b2) << 9 | uint32_t(b3) << 1 | b4 >> 7;
        channels = (b4 >> 3) & 0x0F;
    }
    m_description->sampleRate = rate;
    m_description->channels = uint16_t(channels);
    if (d.audioKind == 0) {
        t->enabled = true;
        d.audioTrack = d.trackCount - 1;
        d.audioKind = 10;
    }
    return kContinue;
}

}
