/*
 * Builds small MP4 files in memory for the tests, from single big-endian fields up to a whole
 * movie. Bytes collects the fields, box and fullBox put a header before a finished payload, and
 * the entry functions make sample descriptions out of them. writeMovie lays out the media, turns
 * the chunk positions into file offsets and has movieBox and trackBox write the tables for them.
 * It also returns where the movie box and each sample lie, so that tests can compare positions
 * without working them out again. Sizes are taken from finished payloads, so boxes have to be
 * built from the inside out.
 */
#include "tests/media/stream/progressive/mp4/Mp4Fixtures.h"

namespace media::stream::mp4::test {

// Keeps only the low 8 bits. The wider writers rely on this and pass shifted values without a
// mask. Returning the object lets calls be chained.
Bytes& Bytes::u8(uint32_t v)
{
    push_back(uint8_t(v));
    return *this;
}
Bytes& Bytes::u16(uint32_t v) { return u8(v >> 8).u8(v); }
Bytes& Bytes::u24(uint32_t v) { return u8(v >> 16).u16(v & 0xFFFF); }
Bytes& Bytes::u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
Bytes& Bytes::u64(uint64_t v) { return u32(uint32_t(v >> 32)).u32(uint32_t(v)); }
// Adds the characters alone, with no length and no end mark; a format that needs a length has to
// write it first.
Bytes& Bytes::text(const std::string& s)
{
    insert(end(), s.begin(), s.end());
    return *this;
}
// The argument must not be the object itself, as a vector cannot insert a range of its own
// elements. Tests that double a box add to a copy.
Bytes& Bytes::add(const std::vector<uint8_t>& more)
{
    insert(end(), more.begin(), more.end());
    return *this;
}
Bytes& Bytes::zeros(size_t count)
{
    insert(end(), count, 0);
    return *this;
}

// The size counts the 8 header bytes too, so an empty payload gives 8. The type must have exactly
// four characters, or the payload would shift.
Bytes box(const char* type, const Bytes& payload)
{
    Bytes out;
    out.u32(uint32_t(payload.size() + 8)).text(type).add(payload);
    return out;
}

// One byte of version and three of flags come before the payload, making 12 bytes ahead of the
// content.
Bytes fullBox(const char* type, uint8_t version, uint32_t flags, const Bytes& payload)
{
    Bytes body;
    body.u8(version).u24(flags).add(payload);
    return box(type, body);
}

// The fixed fields take 78 bytes, 86 with the box header; children such as "avcC" start right
// after them.
Bytes visualEntry(const char* format, uint16_t width, uint16_t height, const Bytes& children, uint16_t frameCount)
{
    Bytes body;
    body.zeros(6).u16(1); // reserved, data reference index
    body.zeros(16).u16(width).u16(height).u32(0x480000).u32(0x480000).u32(0).u16(frameCount).zeros(32).u16(24).u16(0xFFFF);
    body.add(children);
    return box(format, body);
}

Bytes avcConfig(uint8_t profile, uint8_t level)
{
    // Profile and level occur twice, in the head of the record and in the parameter set. The
    // lengths 4 and 2 are written by hand and must follow any change to the bytes after them.
    Bytes record { 1, profile, 0, level, 0xFF, 0xE1, 0, 4, 0x67, profile, 0, level, 1, 0, 2, 0x68, 0xCE };
    return box("avcC", record);
}

Bytes audioEntry(const char* format, uint16_t channels, uint32_t rate, const Bytes& children)
{
    Bytes body;
    body.zeros(6).u16(1);
    // The rate is 16.16 fixed point, so it must stay below 65536; the shift would push higher bits
    // out.
    body.u16(0).zeros(6).u16(channels).u16(16).zeros(4).u32(rate << 16);
    body.add(children);
    return box(format, body);
}

Bytes esds(const Bytes& config)
{
    // Descriptors are nested and each states the length of its content, so the innermost is built
    // first. A configuration of 2 bytes gives lengths of 2, 17 and 25. Each length is one byte and
    // must stay below 128, since the high bit would announce another length byte.
    Bytes specific;
    specific.u8(5).u8(uint8_t(config.size())).add(config);
    Bytes decoder;
    decoder.u8(0x40).u8(0x15).u24(0).u32(128000).u32(128000).add(specific);
    Bytes decoderDescriptor;
    decoderDescriptor.u8(4).u8(uint8_t(decoder.size())).add(decoder);
    Bytes es;
    es.u16(1).u8(0).add(decoderDescriptor).add(Bytes { 6, 1, 2 });
    Bytes descriptor;
    descriptor.u8(3).u8(uint8_t(es.size())).add(es);
    return fullBox("esds", 0, 0, descriptor);
}

Bytes plainEntry(const char* format, const Bytes& rest)
{
    Bytes body;
    body.zeros(6).u16(1).add(rest);
    return box(format, body);
}

Bytes timedTextEntry()
{
    Bytes body;
    body.zeros(6).u16(1);
    // Flags, two justification bytes and a colour, then the box as top, left, bottom and right: 0,
    // 0, 60 and 400.
    body.u32(0x20000000).u8(1).u8(0xFF).u32(0x000000FF).u16(0).u16(0).u16(60).u16(400);
    body.u16(0).u16(0).u16(1).u8(0).u8(18).u32(0xFFFFFFFF);
    Bytes fonts;
    fonts.u16(1).u16(1).u8(4).text("Sans");
    body.add(box("ftab", fonts));
    return box("tx3g", body);
}

namespace {

Bytes trackBox(const TrackSpec& t, const std::vector<uint64_t>& chunkOffsets, size_t index)
{
    Bytes tkhd;
    // Track ids start at 1, hence the index plus one.
    tkhd.u32(0).u32(0).u32(uint32_t(index + 1)).u32(0).u32(uint32_t(t.duration)).zeros(8).u16(0).u16(0).u16(0).u16(0);
    for (int32_t m : t.matrix)
        tkhd.u32(uint32_t(m));
    tkhd.u32(0).u32(0);
    Bytes mdhd;
    mdhd.u32(0).u32(0).u32(t.timescale).u32(uint32_t(t.duration)).u16(t.language).u16(0);
    Bytes stsd;
    stsd.u32(uint32_t(t.entries.size()));
    for (const Bytes& entry : t.entries)
        stsd.add(entry);
    Bytes stts;
    // Without given times, all samples form one run of 40 ticks each.
    if (t.times.empty()) {
        stts.u32(1).u32(uint32_t(t.sizes.size())).u32(40);
    } else {
        stts.u32(uint32_t(t.times.size()));
        for (const Mp4TimeRun& run : t.times)
            stts.u32(run.count).u32(run.delta);
    }
    Bytes stsc;
    // Runs given by a test are written as they are, even when out of range or not matching the
    // chunks.
    if (!t.runs.empty()) {
        stsc.u32(uint32_t(t.runs.size()));
        for (const Mp4ChunkRun& run : t.runs)
            stsc.u32(run.firstChunk).u32(run.samplesPerChunk).u32(run.description);
    } else {
        std::vector<uint32_t> chunks = t.chunks.empty() ? std::vector<uint32_t> { uint32_t(t.sizes.size()) } : t.chunks;
        std::vector<Mp4ChunkRun> runs;
        // Neighbouring chunks with the same number of samples share a run. Chunks of 2, 2 and 1
        // samples give the runs (1, 2) and (3, 1), with chunk numbers from 1.
        for (size_t c = 0; c < chunks.size(); ++c)
            if (runs.empty() || runs.back().samplesPerChunk != chunks[c])
                runs.push_back({ uint32_t(c + 1), chunks[c], 1 });
        stsc.u32(uint32_t(runs.size()));
        for (const Mp4ChunkRun& run : runs)
            stsc.u32(run.firstChunk).u32(run.samplesPerChunk).u32(run.description);
    }
    Bytes stsz;
    // A common size replaces the list of sizes. In both forms an announced count overrides the
    // real one.
    if (t.singleSize) {
        stsz.u32(t.singleSize).u32(t.announcedCount ? t.announcedCount : uint32_t(t.sizes.size()));
    } else {
        stsz.u32(0).u32(t.announcedCount ? t.announcedCount : uint32_t(t.sizes.size()));
        for (uint32_t size : t.sizes)
            stsz.u32(size);
    }
    Bytes stco;
    stco.u32(uint32_t(chunkOffsets.size()));
    for (uint64_t offset : chunkOffsets)
        stco.u32(uint32_t(offset));
    Bytes stbl = fullBox("stsd", 0, 0, stsd);
    stbl.add(fullBox("stts", 0, 0, stts));
    if (!t.composition.empty()) {
        Bytes ctts;
        ctts.u32(uint32_t(t.composition.size()));
        for (const Mp4CompositionRun& run : t.composition)
            ctts.u32(run.count).u32(uint32_t(run.offset));
        stbl.add(fullBox("ctts", 0, 0, ctts));
    }
    stbl.add(fullBox("stsc", 0, 0, stsc));
    // "stco" and "stss" come after this box; a demuxer test that ends the movie box here depends
    // on that order.
    stbl.add(fullBox("stsz", 0, 0, stsz));
    stbl.add(fullBox("stco", 0, 0, stco));
    if (!t.sync.empty() || t.emptySync) {
        Bytes stss;
        stss.u32(uint32_t(t.sync.size()));
        for (uint32_t number : t.sync)
            stss.u32(number);
        stbl.add(fullBox("stss", 0, 0, stss));
    }
    Bytes minf = box("stbl", stbl);
    Bytes mdia = fullBox("mdhd", 0, 0, mdhd);
    mdia.add(box("minf", minf));
    Bytes trak = fullBox("tkhd", 0, 3, tkhd);
    trak.add(box("mdia", mdia));
    return box("trak", trak);
}

Bytes movieBox(const MovieSpec& spec, const std::vector<std::vector<uint64_t>>& chunkOffsets)
{
    Bytes mvhd;
    // The duration is fixed at 1000 whatever the tracks last, so a test can see that a longer
    // duration did not come from here.
    mvhd.u32(0).u32(0).u32(spec.timescale).u32(1000).u32(0x10000).u16(0x100).zeros(10);
    mvhd.u32(0x10000).zeros(12).u32(0x10000).zeros(12).u32(0x40000000).zeros(24).u32(uint32_t(spec.tracks.size() + 1));
    Bytes moov = fullBox("mvhd", 0, 0, mvhd);
    for (size_t i = 0; i < spec.tracks.size(); ++i)
        moov.add(trackBox(spec.tracks[i], chunkOffsets[i], i));
    // Extra boxes follow the tracks, which lets them hold boxes that are refused before the first
    // track.
    moov.add(spec.moovExtra);
    return box("moov", moov);
}

}

Movie writeMovie(const MovieSpec& spec)
{
    Bytes ftyp = box("ftyp", Bytes().text("isom").u32(0x200).text("isomavc1"));
    // The media data: each track's chunks in turn.
    Bytes media;
    // Positions are counted from the first media byte, since the place of the media in the file is
    // not known yet.
    std::vector<std::vector<uint64_t>> relative(spec.tracks.size());
    std::vector<std::vector<uint64_t>> sampleAt(spec.tracks.size());
    for (size_t t = 0; t < spec.tracks.size(); ++t) {
        const TrackSpec& track = spec.tracks[t];
        // The same default as in trackBox, a single chunk with all samples; the two must agree or
        // the offsets would not fit the runs.
        std::vector<uint32_t> chunks = track.chunks.empty() ? std::vector<uint32_t> { uint32_t(track.sizes.size()) } : track.chunks;
        size_t sample = 0;
        for (uint32_t inChunk : chunks) {
            relative[t].push_back(media.size());
            // Stops when the sizes run out, even if the chunk claims more samples, so a huge count
            // costs no memory.
            for (uint32_t k = 0; k < inChunk && sample < track.sizes.size(); ++k, ++sample) {
                sampleAt[t].push_back(media.size());
                // Samples of 4096 bytes or more write nothing, though the table still states their
                // size. The fill byte tells samples apart: the third one of the second track is 1
                // * 16 + 2 = 18.
                media.insert(media.end(), track.sizes[sample] < 4096 ? track.sizes[sample] : 0, uint8_t(t * 16 + sample));
            }
        }
    }
    auto absolute = [&](uint64_t mediaStart) {
        std::vector<std::vector<uint64_t>> out = relative;
        for (auto& list : out)
            for (uint64_t& offset : list)
                offset += mediaStart;
        return out;
    };
    Movie movie;
    const uint64_t mdatHeader = 8;
    if (spec.moovFirst) {
        // Offsets have a fixed width, so the movie box has the same size for any values. It is
        // built once to measure it, and again with the real offsets.
        const uint64_t moovSize = movieBox(spec, absolute(0)).size();
        const uint64_t mediaStart = ftyp.size() + moovSize + mdatHeader;
        Bytes out = ftyp;
        movie.moovStart = out.size();
        out.add(movieBox(spec, absolute(mediaStart)));
        movie.moovEnd = out.size();
        out.add(box("mdat", media)).add(spec.after);
        movie.bytes = out;
        for (size_t t = 0; t < sampleAt.size(); ++t) {
            movie.offsets.emplace_back();
            for (uint64_t at : sampleAt[t])
                movie.offsets.back().push_back(at + mediaStart);
        }
    } else {
        // The media come first, so their start is known at once, 24 + 8 = 32, and one pass is
        // enough.
        const uint64_t mediaStart = ftyp.size() + mdatHeader;
        Bytes out = ftyp;
        out.add(box("mdat", media));
        movie.moovStart = out.size();
        out.add(movieBox(spec, absolute(mediaStart)));
        movie.moovEnd = out.size();
        // In this layout the extra bytes directly follow the movie box; in the other they follow
        // the media. The XMP tests depend on the difference.
        out.add(spec.after);
        movie.bytes = out;
        for (size_t t = 0; t < sampleAt.size(); ++t) {
            movie.offsets.emplace_back();
            for (uint64_t at : sampleAt[t])
                movie.offsets.back().push_back(at + mediaStart);
        }
    }
    return movie;
}

int parseAll(Mp4Demuxer& demuxer, const std::vector<uint8_t>& bytes)
{
    // All bytes are held and the total is known, so a 0 here means a failure or a limit and not
    // missing data. The demuxer is not reset, so an earlier failure would carry over.
    MemoryByteSource source(bytes);
    return demuxer.parseBoxes(source, nullptr, int64_t(bytes.size()));
}

}
