#pragma once
// Turns the entries of an MP4 sample index into the media messages a stream
// plays: one entry a call, each sample read from the byte source behind the
// audio, video or data header of its kind. Before the first sample come
// onMetaData and onXMPData; after a seek, the codec configurations in force
// and the text and images shown at the new position.
//
// The messages go into the caller's list in the order they are to play (a
// playback source moves them into its ring).

#include "media/stream/progressive/mp4/Mp4SampleIndex.h"
#include "media/stream/progressive/mp4/XmpScanner.h"
#include "media/stream/tags/KmxTag.h"

#include <memory>
#include <vector>

namespace media::stream::mp4 {

using TagList = std::vector<std::unique_ptr<KmxTag>>;

class Mp4TagProducer {
public:
    // 'xmp' may be null; 'amf3Data' selects data messages of type 15.
    Mp4TagProducer(const Mp4Demuxer& demuxer, const Mp4SampleIndex& index, const XmpScanner* xmp, bool amf3Data)
        : m_demuxer(demuxer)
        , m_index(index)
        , m_xmp(xmp)
        , m_amf3(amf3Data)
    {
    }

    enum class Step {
        kProduced, // the entry was handled (a message, or a skipped entry)
        kNotYet, // its bytes are not there yet: the same entry next time
        kEnd, // every entry was handled, or the file ends short of the entry
    };
    // 'expectedTotal': the file's whole length when known, else -1. While
    // the entry waits for its bytes nothing is added to 'out' (the messages
    // that go before it are made again with it).
    Step produceNext(Mp4ByteSource& source, int64_t expectedTotal, TagList& out);

    // Positions at the entry a seek to 'ms' plays from; false (and the end
    // of data reached) when the index ends before it.
    bool seek(uint32_t ms);

    // The configuration messages in force at 'ms', stamped with it.
    void sendCodecConfigs(Mp4ByteSource& source, uint32_t ms, TagList& out);

    uint32_t current() const { return m_current; }
    // Text and image entries to send before the next entry (after a seek).
    int pendingCount() const { return m_pendingCount; }
    bool endOfData() const { return m_endOfData; }
    bool hasVideo() const { return m_hasVideo; }

    // The header bytes in front of a sample of 'kind' (0 for data kinds).
    static uint32_t headerSize(uint32_t kind);

private:
    std::unique_ptr<KmxTag> dataMessage(std::vector<uint8_t> payload, uint32_t time) const;
    // Reads 'size' bytes at 'offset' after 'header' header bytes.
    static bool readInto(Mp4ByteSource& source, KmxTag& tag, uint32_t header, uint64_t offset, uint32_t size);
    void writeHeader(const Mp4IndexEntry& entry, uint8_t* header) const;
    std::unique_ptr<KmxTag> textOrImage(Mp4ByteSource& source, const Mp4IndexEntry& entry, uint32_t time, bool& short_) const;

    const Mp4Demuxer& m_demuxer;
    const Mp4SampleIndex& m_index;
    const XmpScanner* m_xmp;
    bool m_amf3;
    uint32_t m_current = 0;
    bool m_endOfData = false;
    bool m_hasVideo = false;
    bool m_resendConfigs = false;
    std::vector<int64_t> m_pending;
    int m_pendingCount = 0;
    // Index positions of configuration entries, newest first, and how far
    // the index was scanned for them.
    std::vector<uint32_t> m_configs;
    uint32_t m_configsScanned = 0;
};

}
