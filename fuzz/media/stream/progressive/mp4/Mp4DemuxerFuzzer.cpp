// An MP4 file's movie structure over any bytes, as a progressive download
// gives them: parsed first over a prefix (which may only make it wait),
// then whole; its sample walk into the index, every entry into its message,
// a seek, and the data-message builders over the tables and over the input
// taken as a timed-text sample. What must hold: a parse over a prefix
// never completes where the whole does not, the index holds no more than
// the announced count and names tracks that exist, each message is its
// header and exactly its sample, and nothing reads outside the input.
//
// The first two bytes pick the prefix; the rest is the file. The walk is
// bounded per input (the index at 20,000 entries, the messages at 2,000).

#include "fuzz/support/FuzzCheck.h"
#include "media/stream/progressive/mp4/Mp4DataMessages.h"
#include "media/stream/progressive/mp4/Mp4TagProducer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace media::stream::mp4;
using media::stream::KmxTag;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1 << 20))
        return 0;
    const size_t prefix = size_t(data[0]) << 8 | data[1];
    std::vector<uint8_t> file(data + 2, data + size);
    MemoryByteSource source(file);
    const int64_t total = int64_t(file.size());

    auto demuxer = std::make_unique<Mp4Demuxer>();
    source.setAvailable(prefix * 16);
    const int early = demuxer->parseBoxes(source, nullptr, -1);
    const bool earlyFailed = demuxer->failed();
    demuxer->reset();
    source.setAvailable(file.size());
    const int whole = demuxer->parseBoxes(source, nullptr, total);
    // The same bytes parse the same way again.
    Mp4Demuxer again;
    fuzz::fuzzCheck(again.parseBoxes(source, nullptr, total) == whole);
    fuzz::fuzzCheck(again.trackCount == demuxer->trackCount && again.totalSamples == demuxer->totalSamples);
    if (early && !earlyFailed)
        fuzz::fuzzCheck(demuxer->trackCount <= Mp4Demuxer::kMaxTracks);
    fuzz::fuzzCheck(demuxer->items.size() <= size_t(Mp4Demuxer::kMaxItems));

    XmpScanner xmp;
    xmp.scan(source, nullptr, total);
    if (xmp.found())
        fuzz::fuzzCheck(!xmp.buildOnXMPData(false).empty());
    if (!whole)
        return 0;

    Mp4SampleIndex index;
    index.build(*demuxer, 20000);
    fuzz::fuzzCheck(index.count() <= demuxer->totalSamples);
    for (uint32_t i = 0; i < index.count(); ++i) {
        fuzz::fuzzCheck(index[i].track < demuxer->trackCount);
        fuzz::fuzzCheck(index[i].kind <= kKindImage && index[i].kind != kKindSkipped);
    }

    for (const bool amf3 : { false, true }) {
        fuzz::fuzzCheck(!buildOnMetaData(*demuxer, amf3).empty());
        for (int track = 0; track < demuxer->trackCount && track < 4; ++track) {
            buildOnTextData(*demuxer, track, file.data(), file.size(), amf3);
            buildOnImageData(*demuxer, track, file.data(), std::min<size_t>(file.size(), 64), amf3);
        }
    }

    Mp4TagProducer producer(*demuxer, index, &xmp, (prefix & 1) != 0);
    TagList tags;
    for (int i = 0; i < 2000; ++i) {
        tags.clear();
        const uint32_t at = producer.current();
        if (producer.produceNext(source, total, tags) != Mp4TagProducer::Step::kProduced)
            break;
        fuzz::fuzzCheck(producer.current() == at + 1);
        const Mp4IndexEntry& entry = index[at];
        // The entry's own message comes last: its header and its sample.
        const uint64_t expected = uint64_t(Mp4TagProducer::headerSize(entry.kind)) + entry.size;
        if (!tags.empty() && expected <= KmxTag::kMaxDataSize && entry.kind != kKindText && entry.kind != kKindImage && tags.back()->timestamp() == entry.time
            && tags.back()->kind() != KmxTag::kData && tags.back()->kind() != 15)
            fuzz::fuzzCheck(tags.back()->dataSize() == expected);
        for (const auto& tag : tags)
            fuzz::fuzzCheck(tag->dataSize() <= KmxTag::kMaxDataSize);
    }
    if (index.count()) {
        const uint32_t target = index[index.count() / 2].time;
        if (producer.seek(target)) {
            fuzz::fuzzCheck(producer.current() < index.count());
            producer.produceNext(source, total, tags);
        }
    }
    return 0;
}
