#pragma once
// The reading of a progressively played KMX file: one tag per worker pass
// from the reader's saved place in the data source, the time index of the
// tags read so far (grown after each pass), seeking through that index
// (scanning one tag header per pass while the index does not reach the
// target yet), the sequence headers re-sent before the first AVC keyframe
// after a seek, and the end-of-sequence message an AVC stream gets when its
// data ends without one. The rules follow the content version: seeks notify
// from version 8 and fail beyond the data; the end of sequence is sent
// above version 10.

#include "media/stream/progressive/StreamDataSource.h"
#include "media/stream/tags/KmxTag.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace media::stream {

struct KmxIndexEntry {
    uint32_t time = 0;
    int64_t position = 0;   // of the tag header
    bool keyframe = false;
    uint16_t headerKind = 0;   // 0, or 6 (AVC) or 9 (AAC) sequence header
};

// What one worker pass learnt; the worker clears it at the start of each.
struct KmxPass {
    int64_t timestamp = -1;   // of the tag read (or scanned), -1 none
    int64_t position = 0;     // the reader's saved place at the start
    bool keyframe = false;
    uint16_t headerKind = 0;
    bool seekDone = false;
    bool endOfData = false;
    bool seekFailed = false;
    // Cleared once the pass produced (or scanned) a tag: the worker then
    // starts the next pass at once.
    bool idle = true;
};

class KmxProgressiveReader {
public:
    static constexpr uint16_t kAvcSequenceHeader = 6;
    static constexpr uint16_t kAacSequenceHeader = 9;
    static constexpr size_t kInitialIndexCapacity = 8192;
    // Where a produced tag goes (the ring).
    using Push = std::function<void(std::unique_ptr<KmxTag>)>;

    explicit KmxProgressiveReader(int contentVersion);

    // Reads the next tag at the reader's place; a tag not yet complete is
    // read again on a later pass.
    void produceNextTag(StreamDataSource& source, int64_t expectedTotal, KmxPass& pass, bool& readError,
        const Push& push);
    // One step of the seek to 'target' ms: true when it ended (found, or
    // failed from version 8), false while it must scan on.
    bool seek(uint32_t target, StreamDataSource& source, int64_t expectedTotal, KmxPass& pass, bool& readError);
    // At a pass while the end of data stands: the pending end of sequence
    // (above version 10), then none pending.
    void sendEndOfSequence(const Push& push);
    // After a pass: a tag read at the end of the index joins it.
    void endPass(const KmxPass& pass);

    // A new file.
    void reset();
    void clearEndOfSequence() { m_endOfSequencePending = false; }

    const std::vector<KmxIndexEntry>& index() const { return m_index; }
    size_t currentEntry() const { return m_current; }
    bool hasVideo() const { return m_hasVideo; }
    bool endOfSequencePending() const { return m_endOfSequencePending; }
    bool resendPending() const { return m_resendPending; }
    uint32_t lastValidSeekTime() const { return m_lastValidSeekTime; }

private:
    bool scan(StreamDataSource& source, int64_t expectedTotal, KmxPass& pass, bool& readError);
    void resendSequenceHeaders(StreamDataSource& source, uint32_t time, const Push& push);

    int m_version;
    std::vector<KmxIndexEntry> m_index;
    size_t m_current = 0;
    bool m_hasVideo = false;
    int m_lastVideoCodec = -1;
    bool m_endOfSequencePending = false;
    uint32_t m_endOfSequenceTime = 0;
    bool m_resendPending = false;
    // Index positions of sequence-header entries, newest first, and how far
    // the index has been looked through for them.
    std::vector<size_t> m_headerEntries;
    size_t m_headersScanned = 0;
    uint32_t m_lastValidSeekTime = 0;
};

} // namespace media::stream
