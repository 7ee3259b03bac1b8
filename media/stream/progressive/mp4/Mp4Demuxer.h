#pragma once
// The movie structure of an MP4 file read into fixed tables: up to 64
// tracks with their sample tables and descriptions, up to 256 metadata
// items, chapters and progressive-download hints. parseBoxes runs from the
// start of the file each time more of it has arrived, until the "moov" box
// is whole; nextSample then walks the usable tracks in decoding-time order.
// Media data is never read, only its positions recorded.
//
// Counts read from the file are bounded before anything is allocated; every
// table is a vector sized from its bounded count.

#include "media/stream/progressive/mp4/Mp4ByteSource.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace media::stream::mp4 {

constexpr uint32_t fourCc(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8 | uint8_t(code[3]);
}

// Sample kinds of nextSample and the index.
enum Mp4Kind : uint8_t {
    kKindSkipped = 0,
    kKindAmf0 = 1,
    kKindAmf3 = 2,
    kKindVp6 = 3,
    kKindVp6Alpha = 4,
    kKindAvc = 5,
    kKindAvcConfig = 6,
    kKindAvcEnd = 7,
    kKindMp3 = 8,
    kKindAacConfig = 9,
    kKindAac = 10,
    kKindText = 11,
    kKindImage = 12,
};

// Sync bits of a sample.
constexpr uint8_t kSyncVideoKey = 1;
constexpr uint8_t kSyncOther = 2;

struct Mp4Font {
    uint16_t id = 0;
    std::string name;
};

struct Mp4SampleDescription {
    uint32_t format = 0;
    uint16_t channels = 0;
    uint16_t sampleSize = 0;
    double sampleRate = 0;
    int32_t width = 0;
    int32_t height = 0;
    int64_t configPosition = 0;
    uint32_t configSize = 0;
    // Timed text.
    uint32_t displayFlags = 0;
    uint8_t horizontalJustification = 0;
    uint8_t verticalJustification = 0;
    uint32_t backgroundColor = 0;
    uint16_t boxTop = 0, boxLeft = 0, boxBottom = 0, boxRight = 0;
    uint16_t styleStart = 0, styleEnd = 0, styleFont = 0;
    uint8_t faceStyle = 0, fontSize = 0;
    uint32_t textColor = 0;
    std::vector<Mp4Font> fonts;
};

struct Mp4ChunkRun {
    uint32_t firstChunk = 0; // 0-based
    uint32_t samplesPerChunk = 0;
    uint32_t description = 0;
};
struct Mp4TimeRun {
    uint32_t count = 0;
    uint32_t delta = 0;
};
struct Mp4CompositionRun {
    uint32_t count = 0;
    int32_t offset = 0;
};
struct Mp4SyncSample {
    uint32_t number = 0; // 1-based
    uint64_t time = 0;
    uint64_t offset = 0;
};

struct Mp4Track {
    bool videoSeen = false, audioSeen = false, textSeen = false, enabled = false;
    // a, b, u, c, d, v, x, y, w
    std::array<int32_t, 9> matrix {};
    int tablesSeen = 0;
    // Which tables of this track were read (a second one fails).
    uint32_t tablesRead = 0;
    std::vector<Mp4SampleDescription> descriptions;
    std::vector<Mp4ChunkRun> sampleToChunk; // with the terminating run
    std::vector<uint32_t> sampleSizes; // one entry: the size of every sample
    std::vector<uint64_t> chunkOffsets;
    std::vector<Mp4TimeRun> decodingTimes;
    std::vector<Mp4CompositionRun> compositionOffsets;
    std::vector<Mp4SyncSample> syncSamples;
    uint32_t timescale = 0;
    uint64_t duration = 0;
    uint16_t language = 0;
    int32_t avcProfile = 0, avcLevel = 0, aacObjectType = 0;
    int32_t displayWidth = 0, displayHeight = 0;

    // The sequencing cursor.
    struct Cursor {
        uint64_t decodingTime = 0;
        uint64_t nextPosition = 0;
        uint32_t chunk = 0;
        uint32_t inChunk = 0;
        uint32_t chunkSamples = 0;
        uint32_t sample = 0;
        uint32_t chunkRun = 0;
        uint32_t timeRun = 0, inTimeRun = 0;
        uint32_t compositionRun = 0, inCompositionRun = 0;
        uint32_t syncIndex = 0;
        int64_t description = -1;
        uint8_t kind = 0;
        bool videoLike = false;
        bool ended = false;
        bool firstAvcSeen = false;
    } cursor;

    bool usable() const { return tablesSeen == 6 && enabled; }
};

struct Mp4MetadataItem {
    uint32_t key = 0;
    uint32_t dataType = 0;
    uint32_t valueCount = 0;
    std::array<uint32_t, 64> values {};
    std::string text;
    bool hasText = false;
    std::vector<uint8_t> data;
    uint16_t language = 0;
};

struct Mp4Chapter {
    int64_t start = 0;
    std::string title;
};

struct Mp4DownloadHint {
    uint32_t rate = 0;
    uint32_t initialDelay = 0;
};

// One result of nextSample.
struct Mp4Sample {
    uint64_t offset = 0;
    uint32_t size = 0;
    int32_t time = 0;
    int32_t compositionOffset = 0;
    uint32_t kind = 0;
    uint8_t track = 0;
    uint8_t sync = 0;
};

class Mp4Demuxer {
public:
    static constexpr int kMaxTracks = 64;
    static constexpr int kMaxItems = 256;
    static constexpr uint64_t kMaxSamples = 0x1000000;

    Mp4Demuxer();
    virtual ~Mp4Demuxer() = default;

    void reset();
    // From the start of the file: 1 once the "moov" box was read whole and
    // accepted, 0 while it is not (failed() tells a malformed file apart).
    // 'stop' is polled between boxes and table entries; 'endOfData' is the
    // expected total (-1 when not known).
    virtual int parseBoxes(Mp4ByteSource& source, const std::atomic<bool>* stop, int64_t endOfData);

    // The post-"moov" pass: the total sample count and the sync samples'
    // times and offsets.
    void countSamples();
    // The next sample in decoding-time order; false when none is left.
    bool nextSample(Mp4Sample& sample);

    bool failed() const { return m_failed; }
    bool complete() const { return m_complete; }

    int videoTrack = -1;
    int audioTrack = -1;
    uint32_t audioKind = 0;
    bool avcVideoChosen = false, videoPresent = false, dataTrackChosen = false, textTrackPresent = false,
         imageTrackPresent = false;
    std::vector<Mp4DownloadHint> hints;
    std::vector<Mp4Chapter> chapters;
    std::vector<Mp4MetadataItem> items; // at most 256
    int trackCount = 0;
    std::array<Mp4Track, kMaxTracks> tracks;
    uint32_t movieTimescale = 0;
    uint64_t movieDuration = 0;
    uint64_t totalSamples = 0;
    int64_t moovPosition = 0;
    int64_t endOfData = -1;

private:
    friend class Mp4BoxParse;
    bool m_failed = false;
    bool m_complete = false;
    bool m_chaptersRead = false;
    bool m_hintsRead = false;
};

}
