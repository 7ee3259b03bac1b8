#pragma once
// The sample index of an MP4 file: one 32-byte entry per sample that
// Mp4Demuxer::nextSample returns, in that order, through which playback and
// seeking run. The entries grow by doubling as samples come, up to the
// demuxer's total count, so a file that announces many samples and holds
// few takes room for the few.

#include "media/stream/progressive/mp4/Mp4Demuxer.h"

#include <cstdint>
#include <memory>

namespace media::stream::mp4 {

struct Mp4IndexEntry {
    uint32_t time = 0; // ms
    uint32_t size = 0;
    uint64_t offset = 0;
    int32_t compositionOffset = 0; // ms
    uint8_t reserved[8] {};
    uint8_t kind = 0;
    uint8_t track = 0;
    // Bits 2 and 3 hold the sync bits: 4 a video keyframe, 8 another sync
    // sample.
    uint8_t flags = 0;
    uint8_t reserved2 = 0;

    bool videoKeyframe() const { return (flags & 0x0C) == 0x04; }
    bool keyframe() const { return (flags & 0x0C) != 0; }
};
static_assert(sizeof(Mp4IndexEntry) == 32);

class Mp4SampleIndex {
public:
    // Calls nextSample at most the demuxer's total count times (and at most
    // 'limit' times), keeping each record; the count is the number stored.
    void build(Mp4Demuxer& demuxer, uint32_t limit = uint32_t(Mp4Demuxer::kMaxSamples));

    uint32_t count() const { return m_count; }
    uint32_t capacity() const { return m_capacity; }
    const Mp4IndexEntry& operator[](uint32_t i) const { return m_entries[i]; }
    const Mp4IndexEntry* entries() const { return m_entries.get(); }

    // The entry a seek to 'target' ms starts playing from: the last entry at
    // or before it (entry 0 when the first is already later), moved back
    // over entries of the same time and, when 'hasVideo', to the video
    // keyframe at or before it (entry 0 when none). -1 when the last entry
    // is earlier than 'target'.
    int64_t seekEntry(uint32_t target, bool hasVideo) const;

    // Per track, the last text or image entry at or before 'entry'; -1 for
    // a track without one. The count of tracks that have one.
    int pendingAt(uint32_t entry, int trackCount, int64_t* pending) const;

private:
    bool append(const Mp4Sample& sample);

    std::unique_ptr<Mp4IndexEntry[]> m_entries;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

}
