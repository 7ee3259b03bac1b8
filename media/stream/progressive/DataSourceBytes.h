#pragma once
// The MP4 reader's view of a progressive data source: reads by offset and
// length over the bytes held so far, short for bytes that have not arrived.
// The MP4 reader asks for a few bytes at a time, so reads go through a
// block of up to 64 KiB read ahead; held bytes never change (the intake
// only writes at the end), so the block stays good until it is passed.

#include "media/stream/progressive/StreamDataSource.h"
#include "media/stream/progressive/mp4/Mp4ByteSource.h"

#include <vector>

namespace media::stream {

class DataSourceBytes final : public mp4::Mp4ByteSource {
public:
    static constexpr size_t kBlockSize = 0x10000;

    explicit DataSourceBytes(StreamDataSource& source)
        : m_source(source)
    {
    }
    StreamDataSource& dataSource() const { return m_source; }

    int64_t held() override;
    size_t readAt(uint64_t offset, uint8_t* out, size_t length) override;

private:
    // Reads straight from the store at 'offset'; the count copied.
    size_t readStore(uint64_t offset, uint8_t* out, size_t length);

    StreamDataSource& m_source;
    std::vector<uint8_t> m_block;
    uint64_t m_blockStart = 0;
};

} // namespace media::stream
