// The post-"moov" count of the samples and the walk over the usable tracks
// in decoding-time order.
#include "media/stream/progressive/mp4/Mp4Demuxer.h"

#include <cmath>

namespace media::stream::mp4 {

namespace {

int32_t milliseconds(double units, uint32_t timescale)
{
    const double ms = std::nearbyint(units / double(timescale) * 1000.0);
    // Negated so that a NaN, for which the comparison is false, is caught here too; casting it to
    // an integer would be undefined.
    if (!(ms > -2147483648.0))
        return INT32_MIN;
    if (ms > 2147483647.0)
        return INT32_MAX;
    return int32_t(ms);
}

// The sample-to-chunk run in force at chunk 'chunk', moving 'run' past runs
// that share a first chunk; true when a run starts at this chunk (then
// 'run' names it).
bool chunkRunStarts(const std::vector<Mp4ChunkRun>& runs, uint32_t& run, uint32_t chunk)
{
    while (run + 1 < runs.size() && runs[run + 1].firstChunk == runs[run].firstChunk)
        ++run;
    // The callers step 'run' on after a start, so it then names the next run to come. With first
    // chunks 0 and 5, chunks 1 to 4 return false and keep the count set at chunk 0. Chunks are
    // counted from 0 here.
    return run < runs.size() && runs[run].firstChunk == chunk;
}

// Moves 'run' past the runs whose samples are used up ('inRun' counts them
// within the run); false past the last run. Else the caller takes one
// sample of runs[run].
template<class Run> bool nextInRuns(const std::vector<Run>& runs, uint32_t& run, uint32_t& inRun)
{
    // A loop rather than a single test, since a run of count 0 has to be stepped over as well.
    while (run < runs.size() && inRun >= runs[run].count) {
        ++run;
        inRun = 0;
    }
    return run < runs.size();
}

// A sample's size held to the end of data when that is known (and below
// 4 GiB), else to 2^24 bytes.
uint32_t cappedSize(uint64_t size, int64_t endOfData)
{
    if (endOfData >= 0 && endOfData < (int64_t(1) << 32))
        return uint32_t(size > uint64_t(endOfData) ? uint64_t(endOfData) : size);
    if (endOfData < 0 && size > Mp4Demuxer::kMaxSamples)
        return uint32_t(Mp4Demuxer::kMaxSamples);
    return uint32_t(size);
}

bool isAvc(uint32_t format)
{
    return format == fourCc("avc1") || format == fourCc("H264") || format == fourCc("h264");
}

}

// Sets totalSamples and, on the way, the time and offset of the sync samples, which
// buildOnMetaData() writes as seek points. It walks with local counters and leaves the tracks'
// cursors alone, so nextSample() is not moved by it.
void Mp4Demuxer::countSamples()
{
    totalSamples = 0;
    for (int i = 0; i < trackCount && totalSamples < kMaxSamples; ++i) {
        Mp4Track& t = tracks[size_t(i)];
        if (!t.usable())
            continue;
        uint32_t run = 0, perChunk = 0, sample = 0, timeRun = 0, inTimeRun = 0;
        size_t sync = 0;
        uint64_t time = 0;
        const uint32_t lastSync = t.syncSamples.empty() ? 0 : t.syncSamples.back().number;
        for (uint32_t chunk = 0; chunk < t.chunkOffsets.size() && totalSamples < kMaxSamples; ++chunk) {
            if (chunkRunStarts(t.sampleToChunk, run, chunk)) {
                perChunk = t.sampleToChunk[run].samplesPerChunk;
                ++run;
            }
            // Without sync samples left to place the chunk only counts.
            if (sync >= t.syncSamples.size()) {
                // This leaves 'sample' and 'time' behind, but nothing reads them again for this
                // track: 'sync' doesn't go back, so the chunks that follow take this branch too.
                totalSamples += perChunk;
                continue;
            }
            uint64_t offset = t.chunkOffsets[chunk];
            for (uint32_t k = 0; k < perChunk; ++k, ++sample) {
                uint32_t delta = 0;
                // A table of one run applies to the whole track, whatever its count. With several
                // runs, samples past the last one add no time.
                if (t.decodingTimes.size() == 1) {
                    delta = t.decodingTimes[0].delta;
                } else if (nextInRuns(t.decodingTimes, timeRun, inTimeRun)) {
                    delta = t.decodingTimes[timeRun].delta;
                    ++inTimeRun;
                }
                // Sync sample numbers count from 1: numbers 1 and 31 match samples 0 and 30. They
                // must be in rising order, because the walk passes each sample once and waits for
                // one number at a time.
                if (sync < t.syncSamples.size() && sample + 1 == t.syncSamples[sync].number && sample < lastSync) {
                    t.syncSamples[sync].time = time;
                    t.syncSamples[sync].offset = offset;
                    ++sync;
                }
                time += delta;
                if (t.sampleSizes.size() == 1)
                    offset += t.sampleSizes[0];
                else if (sample < t.sampleSizes.size())
                    offset += t.sampleSizes[sample];
                ++totalSamples;
            }
        }
    }
    // Adds the records that nextSample() makes up itself: configuration and end of sequence for
    // AVC, and below it the configuration for AAC. Mp4SampleIndex::build() stops at this total, so
    // without them the last records would be cut off.
    if (avcVideoChosen)
        totalSamples += 2;
    if (audioKind == 10)
        totalSamples += 1;
}

// Returns the next record over the usable tracks, the one with the earliest decoding time, and
// moves that track's cursor. All progress is kept in the cursors, so a call goes on where the one
// before it stopped.
bool Mp4Demuxer::nextSample(Mp4Sample& s)
{
    if (trackCount == 0)
        return false;
    for (;;) {
        int best = -1;
        double bestTime = 0;
        for (int i = 0; i < trackCount; ++i) {
            const Mp4Track& t = tracks[size_t(i)];
            if (!t.usable() || !(t.cursor.chunk < t.chunkOffsets.size() || t.cursor.inChunk > 0))
                continue;
            // Compared in seconds because timescales differ: 96000 at 48000 (2 s) goes before
            // 90000 at 30000 (3 s). The strict comparison below gives a tie to the lower track
            // index.
            const double at = double(t.cursor.decodingTime) / double(t.timescale);
            if (best < 0 || at < bestTime) {
                best = i;
                bestTime = at;
            }
        }
        if (best < 0)
            break;
        Mp4Track& t = tracks[size_t(best)];
        Mp4Track::Cursor& c = t.cursor;
        auto close = [&c, &t] {
            // Both conditions of the selection loop fail after this, so the track is not picked
            // again. It is used when a table has no entry for the next sample.
            c.chunk = uint32_t(t.chunkOffsets.size());
            c.inChunk = 0;
        };
        if (c.inChunk == 0) {
            c.nextPosition = t.chunkOffsets[c.chunk];
            if (chunkRunStarts(t.sampleToChunk, c.chunkRun, c.chunk)) {
                const Mp4ChunkRun& run = t.sampleToChunk[c.chunkRun];
                c.chunkSamples = run.samplesPerChunk;
                const uint32_t index = run.description;
                // Descriptions are numbered from 1. A number outside the table leaves kind and
                // videoLike as the run before set them.
                if (index < 1 || index > t.descriptions.size()) {
                    c.description = index;
                    ++c.chunkRun;
                } else {
                    const Mp4SampleDescription& desc = t.descriptions[index - 1];
                    uint8_t kind = kKindSkipped;
                    bool videoLike = false;
                    switch (desc.format) {
                    case fourCc("text"):
                    case fourCc("tx3g"): kind = kKindText; break;
                    case fourCc("png "):
                    case fourCc("jpeg"):
                    case fourCc("gif "): kind = kKindImage; videoLike = true; break;
                    case fourCc("amf0"): kind = kKindAmf0; break;
                    case fourCc("amf3"): kind = kKindAmf3; break;
                    case fourCc("VP60"):
                    case fourCc("VP61"):
                    case fourCc("VP62"):
                    case fourCc("VP6F"): kind = kKindVp6; videoLike = true; break;
                    case fourCc("VP6A"): kind = kKindVp6Alpha; videoLike = true; break;
                    case fourCc(".mp3"): kind = kKindMp3; break;
                    default: break;
                    }
                    const bool aac = desc.format == fourCc("mp4a");
                    if (aac || isAvc(desc.format)) {
                        // A change of description returns its configuration record before the
                        // samples. Neither chunk nor chunkRun has moved, so the next call on this
                        // track comes back to the same chunk, finds c.description equal to index
                        // and goes on to the samples. Returning later to an earlier description
                        // gives its configuration again.
                        if (int64_t(index) != c.description) {
                            s = Mp4Sample();
                            s.kind = aac ? kKindAacConfig : kKindAvcConfig;
                            s.sync = aac ? kSyncOther : kSyncVideoKey;
                            s.offset = uint64_t(desc.configPosition);
                            s.size = cappedSize(desc.configSize, endOfData);
                            s.time = milliseconds(double(c.decodingTime), t.timescale);
                            s.track = uint8_t(best);
                            c.description = index;
                            return true;
                        }
                        kind = aac ? kKindAac : kKindAvc;
                        videoLike = !aac;
                    }
                    c.kind = kind;
                    c.videoLike = videoLike;
                    c.description = index;
                    ++c.chunkRun;
                }
            }
            if (c.chunkSamples == 0) {
                // A chunk of no samples.
                ++c.chunk;
                continue;
            }
        }
        uint32_t delta = 0;
        if (t.decodingTimes.size() == 1) {
            delta = t.decodingTimes[0].delta;
        } else {
            if (!nextInRuns(t.decodingTimes, c.timeRun, c.inTimeRun)) {
                close();
                break;
            }
            delta = t.decodingTimes[c.timeRun].delta;
            ++c.inTimeRun;
        }
        s = Mp4Sample();
        s.kind = c.kind;
        s.offset = c.nextPosition;
        s.track = uint8_t(best);
        s.time = milliseconds(double(c.decodingTime), t.timescale);
        uint64_t size = 0;
        if (t.sampleSizes.size() == 1) {
            size = t.sampleSizes[0];
        } else if (c.sample < t.sampleSizes.size()) {
            size = t.sampleSizes[c.sample];
        } else {
            close();
            break;
        }
        s.size = cappedSize(size, endOfData);
        // The position moves by the capped size, so the next sample's offset agrees with the size
        // recorded here.
        size = s.size;
        c.nextPosition += size;
        if (!t.compositionOffsets.empty()) {
            if (!nextInRuns(t.compositionOffsets, c.compositionRun, c.inCompositionRun)) {
                close();
                break;
            }
            // The presentation time is rounded as a whole and the rounded decoding time taken off,
            // so the two add up exactly. At timescale 30000, decoding time 1001 with offset 1001
            // gives 67 - 33 = 34, where rounding the offset alone would give 33.
            const int64_t shown = int64_t(c.decodingTime) + t.compositionOffsets[c.compositionRun].offset;
            ++c.inCompositionRun;
            s.compositionOffset = milliseconds(double(shown), t.timescale) - s.time;
        }
        if (!t.syncSamples.empty()) {
            // The same match by 1-based number as in countSamples(). videoLike decides which sync
            // value is set, and with it whether seekEntry() can stop at this entry.
            if (c.syncIndex < t.syncSamples.size() && c.sample < t.syncSamples.back().number
                && c.sample + 1 == t.syncSamples[c.syncIndex].number) {
                s.sync = c.videoLike ? kSyncVideoKey : kSyncOther;
                ++c.syncIndex;
            }
        } else if (c.kind == kKindAvc && c.videoLike && !c.firstAvcSeen) {
            // Without a sync table, the track's first AVC sample is the one marked as a keyframe.
            s.sync = kSyncVideoKey;
        }
        if (c.kind == kKindAvc)
            c.firstAvcSeen = true;
        // Moved on after s.time was taken, so the record carries the start of its sample and the
        // cursor the start of the next.
        c.decodingTime += delta;
        ++c.inChunk;
        ++c.sample;
        // Back to 0 at the chunk's end, which makes the next pass read the new chunk's offset and
        // look for a new run.
        if (c.inChunk >= c.chunkSamples) {
            c.inChunk = 0;
            ++c.chunk;
        }
        // A sample of a format without a kind has moved the cursor but is not returned; the loop
        // then chooses among the tracks afresh.
        if (s.kind != kKindSkipped)
            return true;
    }
    // The end: one end-of-sequence record for the AVC video track.
    for (int i = 0; i < trackCount; ++i) {
        Mp4Track& t = tracks[size_t(i)];
        if (!t.usable() || !t.videoSeen || !avcVideoChosen || t.cursor.ended || t.cursor.chunk < t.chunkOffsets.size())
            continue;
        // The flag limits this to one record per track. Its time is the decoding time with the
        // last sample's delta added, which is where that sample ends.
        t.cursor.ended = true;
        t.cursor.chunk = uint32_t(t.chunkOffsets.size()) + 1;
        s = Mp4Sample();
        s.kind = kKindAvcEnd;
        s.time = milliseconds(double(t.cursor.decodingTime), t.timescale);
        s.track = uint8_t(i);
        s.sync = kSyncVideoKey;
        return true;
    }
    return false;
}

}
