#pragma once
// One top-level run of Mp4Demuxer::parseBoxes: the cursor, the stop flag and
// the box handlers. A handler returns kContinue to go on with the next box
// or kStop to end the whole parse with 0 (after setting failed where the
// file is malformed).

#include "media/stream/progressive/mp4/Mp4Demuxer.h"

namespace media::stream::mp4 {

class Mp4BoxParse {
public:
    Mp4BoxParse(Mp4Demuxer& demuxer, Mp4ByteSource& source, const std::atomic<bool>* stop)
        : d(demuxer)
        , in(source)
        , m_stop(stop)
    {
    }

    // The top level: the complete flag, or 0.
    int run();

private:
    enum Result { kStop = 0, kContinue = 1 };
    // The tables of a track already read (a second one fails).
    enum TableBit : uint32_t {
        kDescriptionsBit = 2,
        kTimesBit = 4,
        kCompositionBit = 8,
        kChunksBit = 16,
        kSyncBit = 32,
        kOffsetsBit = 64,
        kSizesBit = 128,
        kLongOffsetsBit = 256,
    };
    // Containers nest at most this deep; a deeper one is malformed.
    static constexpr int kMaxDepth = 32;
    struct Box {
        uint64_t start = 0;
        uint64_t end = 0; // one past the box
        uint64_t payload = 0; // first byte after the header
        uint32_t type = 0;
        uint64_t remaining(uint64_t at) const { return at < end ? end - at : 0; }
    };

    bool stopped() const { return m_stop && m_stop->load(std::memory_order_relaxed); }
    // A value read short is no proof of a malformed file while more of it
    // may arrive: the parse then only ends (and runs again later).
    Result fail()
    {
        if (in.readError() && !wholeFileHeld())
            return kStop;
        d.m_failed = true;
        return kStop;
    }
    bool wholeFileHeld()
    {
        const int64_t held = in.source().held();
        return d.endOfData >= 0 && held >= d.endOfData;
    }
    Mp4Track* track() { return d.trackCount ? &d.tracks[size_t(d.trackCount - 1)] : nullptr; }
    // The current track for its first table of kind 'bit', which is then
    // marked read; null (the parse failed) without a track or for a second
    // table of the kind.
    Mp4Track* firstTable(uint32_t bit);
    // A table box's version (skipped unless 0), flags and entry count:
    // kContinue with 'skip' set for another version, kStop after a read
    // error.
    Result tableHeader(uint32_t& count, bool& skip);

    // Boxes from the cursor to 'containerEnd': 1 when the loop finished, 0
    // when the parse ends.
    int boxes(uint64_t containerEnd, bool top);
    int boxLoop(uint64_t containerEnd, bool top);
    Result handle(const Box& box);

    Result movie(const Box& box);
    Result addTrack(const Box& box);
    Result movieHeader(const Box& box);
    Result trackHeader(const Box& box);
    Result mediaHeader(const Box& box);
    Result sampleDescriptions(const Box& box);
    Result sampleEntry(Mp4Track& t, uint64_t entryEnd, uint32_t size, uint32_t format);
    Result audioEntry(Mp4Track& t, Mp4SampleDescription& desc, uint64_t entryEnd, uint32_t size, uint32_t format);
    Result visualEntry(Mp4Track& t, Mp4SampleDescription& desc, uint64_t entryEnd, uint32_t size, uint32_t format);
    Result textEntry(Mp4Track& t, Mp4SampleDescription& desc, uint64_t entryEnd);
    // Looks for 'type' at every offset of [from, entryEnd) and parses boxes
    // from there to the end of the entry.
    Result scanFor(uint32_t type, uint64_t from, uint64_t entryEnd);
    Result table(const Box& box);
    Result sampleSizes(const Box& box);
    Result avcConfiguration(const Box& box);
    Result elementaryStream(const Box& box);
    Result downloadHints(const Box& box);
    Result chapterList(const Box& box);
    Result textItem(const Box& box);
    Result itemList(const Box& box);
    void itemData(const Box& atom, uint32_t key, uint64_t dataEnd);

    Mp4Demuxer& d;
    Mp4Cursor in;
    const std::atomic<bool>* m_stop;
    Mp4SampleDescription* m_description = nullptr;
    // Containers open around the box being read.
    int m_depth = 0;
};

}
