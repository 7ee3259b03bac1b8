#pragma once
// The reading of a progressively played MP4 file: the movie box parsed from
// the start each time more of the file has arrived until it is whole (a
// movie box at the end waits for the whole download), then the sample index
// built at once; one index entry a worker pass becomes its media message
// (behind onMetaData and onXMPData before the first), seeks go through the
// index, and the XMP packet is looked for once the format is known.
//
// Worker thread only (or the caller of an inline pass), without the
// source's own lock; the data source is locked for each read.

#include "media/stream/progressive/DataSourceBytes.h"
#include "media/stream/progressive/KmxProgressiveReader.h"
#include "media/stream/progressive/ProgressiveIntake.h"
#include "media/stream/progressive/mp4/Mp4TagProducer.h"

#include <atomic>
#include <memory>

namespace media::stream {

class Mp4ProgressiveReader {
public:
    using Push = KmxProgressiveReader::Push;

    // 'amf3Data': data messages of type 15 instead of 18.
    explicit Mp4ProgressiveReader(bool amf3Data = false)
        : m_amf3(amf3Data)
    {
    }

    // A new file.
    void reset();

    // The data source is locked by the caller. Parses the boxes held so far
    // up to 'expectedTotal' (-1 unknown) and, once the movie box is whole,
    // builds the sample index.
    IntakeOwner::Mp4Probe probe(StreamDataSource& source, int64_t expectedTotal, const std::atomic<bool>* stop);

    // The XMP search, while it is pending (from the probe until the packet
    // is held or the search is over).
    bool xmpScanPending() const { return m_xmpPending; }
    void scanXmp(StreamDataSource& source, int64_t expectedTotal, const std::atomic<bool>* stop);

    // The free ring slots the next entry may need: onMetaData, onXMPData,
    // two configurations, the pending text and images, the entry.
    uint32_t slotsNeeded() const;

    // One entry: its messages go to 'push' (all of them, or none while its
    // bytes have not arrived; the first entry also waits for the XMP
    // search). Sets the pass's idle, and its end of data once.
    void produceNextTag(StreamDataSource& source, int64_t expectedTotal, KmxPass& pass, const Push& push);

    // Positions at the entry a seek to 'target' ms plays from; sets the
    // pass's seek done, or seek failed and end of data.
    void seek(uint32_t target, KmxPass& pass);
    // The time of the last entry a seek can reach (what a failed seek tells).
    uint32_t lastValidSeekTime() const;

    bool indexed() const { return m_producer != nullptr; }
    const mp4::Mp4SampleIndex& index() const { return m_index; }
    const mp4::Mp4TagProducer* producer() const { return m_producer.get(); }

private:
    mp4::Mp4ByteSource& bytesOf(StreamDataSource& source);

    bool m_amf3;
    std::unique_ptr<DataSourceBytes> m_bytes;
    std::unique_ptr<mp4::Mp4Demuxer> m_demuxer;
    std::unique_ptr<mp4::XmpScanner> m_xmp;
    mp4::Mp4SampleIndex m_index;
    std::unique_ptr<mp4::Mp4TagProducer> m_producer;
    bool m_xmpPending = false;
    // The end of data was handed to a pass (since the last seek).
    bool m_endTold = false;
};

} // namespace media::stream
