#pragma once
// Small MP4 files the demuxer tests write byte by byte: boxes, sample
// entries of each family, and whole movies of a few tracks whose samples
// are numbered bytes in one "mdat" box.

#include "media/stream/progressive/mp4/Mp4Demuxer.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace media::stream::mp4::test {

class Bytes : public std::vector<uint8_t> {
public:
    Bytes() = default;
    Bytes(std::initializer_list<uint8_t> bytes)
        : std::vector<uint8_t>(bytes)
    {
    }
    Bytes& u8(uint32_t v);
    Bytes& u16(uint32_t v);
    Bytes& u24(uint32_t v);
    Bytes& u32(uint32_t v);
    Bytes& u64(uint64_t v);
    Bytes& text(const std::string& s);
    Bytes& add(const std::vector<uint8_t>& more);
    Bytes& zeros(size_t count);
};

// A box of 'type' around 'payload'; a full box adds version and flags.
Bytes box(const char* type, const Bytes& payload);
Bytes fullBox(const char* type, uint8_t version, uint32_t flags, const Bytes& payload);

// Sample entries (the entry's own size and format first).
Bytes visualEntry(const char* format, uint16_t width, uint16_t height, const Bytes& children = {}, uint16_t frameCount = 1);
Bytes avcConfig(uint8_t profile = 66, uint8_t level = 30);
Bytes audioEntry(const char* format, uint16_t channels, uint32_t rate, const Bytes& children = {});
// An "esds" box around an AudioSpecificConfig.
Bytes esds(const Bytes& audioSpecificConfig);
Bytes plainEntry(const char* format, const Bytes& rest = {});
Bytes timedTextEntry();

struct TrackSpec {
    std::vector<Bytes> entries; // one sample entry each
    uint32_t timescale = 1000;
    uint64_t duration = 1000;
    uint16_t language = 0;
    std::array<int32_t, 9> matrix { 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000 };
    std::vector<uint32_t> sizes; // per sample
    std::vector<Mp4TimeRun> times; // empty: 40 a sample
    // Samples per chunk; empty: one chunk of every sample.
    std::vector<uint32_t> chunks;
    // The sample-to-chunk runs (1-based chunks); empty: from 'chunks', all
    // of description 1.
    std::vector<Mp4ChunkRun> runs;
    std::vector<uint32_t> sync; // 1-based; empty: no "stss"
    bool emptySync = false; // an "stss" of 0 entries
    std::vector<Mp4CompositionRun> composition;
    // The sizes "stsz" announces when not the sizes above (single size).
    uint32_t singleSize = 0;
    uint32_t announcedCount = 0;
};

struct MovieSpec {
    MovieSpec() = default;
    explicit MovieSpec(std::vector<TrackSpec> list)
        : tracks(std::move(list))
    {
    }
    MovieSpec& withMoovExtra(const Bytes& boxes)
    {
        moovExtra = boxes;
        return *this;
    }
    MovieSpec& withAfter(const Bytes& boxes)
    {
        after = boxes;
        return *this;
    }
    MovieSpec& movieFirst()
    {
        moovFirst = true;
        return *this;
    }

    std::vector<TrackSpec> tracks;
    uint32_t timescale = 1000;
    bool moovFirst = false;
    // Extra boxes inside "moov" after the tracks, and at the top level
    // after the last box.
    Bytes moovExtra;
    Bytes after;
};

struct Movie {
    std::vector<uint8_t> bytes;
    uint64_t moovStart = 0;
    uint64_t moovEnd = 0;
    // Per track, the file offset of each sample.
    std::vector<std::vector<uint64_t>> offsets;
};

// The samples' bytes: sample k of track t is filled with t * 16 + k (mod 256).
Movie writeMovie(const MovieSpec& spec);

// A parse of the whole of 'bytes' (the end of data known).
int parseAll(Mp4Demuxer& demuxer, const std::vector<uint8_t>& bytes);

}
