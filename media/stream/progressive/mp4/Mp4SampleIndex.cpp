/*
 * Copies the demuxer's sample records into a flat array and answers seeks from it. build() draws
 * on nextSample(), with totalSamples as one of its bounds, so countSamples() has to run first. The
 * demuxer's cursors are not rewound here, so a second build() goes on from where the walk stood.
 * seekEntry() searches by halves and needs the entries in time order.
 */
#include "media/stream/progressive/mp4/Mp4SampleIndex.h"

#include <algorithm>
#include <cstring>

namespace media::stream::mp4 {

namespace {

constexpr uint32_t kFirstCapacity = 1024;

}

void Mp4SampleIndex::build(Mp4Demuxer& demuxer, uint32_t limit)
{
    m_entries.reset();
    m_count = m_capacity = 0;
    const uint64_t total = std::min<uint64_t>({ demuxer.totalSamples, Mp4Demuxer::kMaxSamples, limit });
    Mp4Sample sample;
    // The count is tested first, so no sample is drawn from the demuxer without being kept.
    while (m_count < total && demuxer.nextSample(sample)) {
        if (m_count == m_capacity) {
            // Doubles up to the total: for 3000 samples the capacity goes 1024, 2048, 3000.
            const uint32_t grown = uint32_t(std::min<uint64_t>(total, m_capacity ? uint64_t(m_capacity) * 2 : kFirstCapacity));
            std::unique_ptr<Mp4IndexEntry[]> entries(new Mp4IndexEntry[grown]);
            if (m_count)
                std::memcpy(entries.get(), m_entries.get(), size_t(m_count) * sizeof(Mp4IndexEntry));
            m_entries = std::move(entries);
            m_capacity = grown;
        }
        Mp4IndexEntry& entry = m_entries[m_count++];
        entry = Mp4IndexEntry();
        // A negative time wraps here; seekEntry() casts it back to int32_t before comparing.
        entry.time = uint32_t(sample.time);
        entry.offset = sample.offset;
        entry.size = sample.size;
        entry.compositionOffset = sample.compositionOffset;
        entry.kind = uint8_t(sample.kind);
        entry.track = sample.track;
        entry.flags = uint8_t((sample.sync & 3) << 2);
    }
}

int64_t Mp4SampleIndex::seekEntry(uint32_t target, bool hasVideo) const
{
    if (m_count == 0 || int32_t(m_entries[m_count - 1].time) < int32_t(target))
        return -1;
    auto timeOf = [this](uint32_t i) { return int32_t(m_entries[i].time); };
    // The last entry at or before the target.
    uint32_t low = 0, high = m_count;
    // Entry 'low' is at or before the target unless it is 0, and 'high' is after it or the end.
    // For times 0, 40, 40, 80 and target 50 this ends at 2, and the step back over equal times
    // gives 1.
    while (high - low > 1) {
        const uint32_t middle = low + (high - low) / 2;
        if (timeOf(middle) <= int32_t(target))
            low = middle;
        else
            high = middle;
    }
    uint32_t at = low;
    while (at > 0 && timeOf(at - 1) == timeOf(at))
        --at;
    if (hasVideo) {
        int64_t key = int64_t(at);
        while (key >= 0 && !m_entries[key].videoKeyframe())
            --key;
        at = key < 0 ? 0 : uint32_t(key);
        // Takes in the records that share the keyframe's time, such as audio placed before it.
        while (at > 0 && timeOf(at - 1) == timeOf(at))
            --at;
    }
    return at;
}

int Mp4SampleIndex::pendingAt(uint32_t entry, int trackCount, int64_t* pending) const
{
    int count = 0;
    for (int track = 0; track < trackCount; ++track) {
        pending[track] = -1;
        // An 'entry' past the end starts from the last one. In an empty index i starts at -1, so
        // the tracks keep their -1.
        for (int64_t i = std::min<int64_t>(entry, int64_t(m_count) - 1); i >= 0; --i) {
            const Mp4IndexEntry& e = m_entries[i];
            if (e.track == track && (e.kind == kKindText || e.kind == kKindImage)) {
                pending[track] = i;
                ++count;
                break;
            }
        }
    }
    return count;
}

}
