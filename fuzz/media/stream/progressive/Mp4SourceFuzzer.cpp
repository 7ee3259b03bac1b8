// Random MP4 files through the progressive source's MP4 reader over its
// memory store, once held whole and once arriving in random pieces (the
// first byte seeds the cuts; the second gives a seek target), with passes
// after every piece. Both must move on the same messages in the same order
// as the MP4 reader gives over the whole file in memory, nothing may be
// sent before the movie box is whole, and a seek afterwards must land on
// an entry or fail, never crash.
//
// The rest of the input is the file (the MP4 demuxer's seeds fit: their
// first two bytes are taken here as the seed and the seek). At most 3,000
// messages are compared per input.

#include "fuzz/support/FuzzCheck.h"
#include "media/stream/progressive/HeadlessStreamHost.h"
#include "media/stream/progressive/ProgressivePlaybackSource.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace media::stream;

namespace {

constexpr size_t kMessages = 3000;

struct Collector final : HeadlessStreamHost {
    Collector()
        : HeadlessStreamHost("/nonexistent-fuzz-sandbox")
    {
    }
    void dispatchStatus(const std::string& code, const std::string&, const std::string&) override
    {
        if (code == "NetStream.Play.Stop" || code == "NetStream.Play.StreamNotFound"
            || code == "NetStream.Play.FileStructureInvalid" || code == "NetStream.Play.NoSupportedTrackFound")
            ended = true;
        if (code == "NetStream.Play.Start")
            started = true;
    }
    void receiveTag(std::unique_ptr<KmxTag> tag) override
    {
        fuzz::fuzzCheck(tag->dataSize() <= tag->capacity());
        if (tags.size() < kMessages)
            tags.push_back(std::move(tag));
    }
    void closeStream() override { ended = true; }

    std::vector<std::unique_ptr<KmxTag>> tags;
    bool started = false;
    bool ended = false;
};

struct Run {
    Collector host;
    ProgressivePlaybackSource* source
        = new ProgressivePlaybackSource(host, 11, ProgressivePlaybackSource::Threading::Inline);
    ~Run() { source->release(); }

    // Passes and status steps while they have work (bounded).
    void play()
    {
        for (size_t n = 0; n < 4 * kMessages && !host.ended && host.tags.size() < kMessages; ++n) {
            bool again = false;
            source->runPass(again);
            source->processStatus();
            if (!again && source->ringCount() == 0)
                return;
        }
    }
};

// The MP4 reader over the whole file in memory.
std::vector<std::unique_ptr<KmxTag>> wholeFile(const std::vector<uint8_t>& file)
{
    using namespace mp4;
    std::vector<std::unique_ptr<KmxTag>> out;
    MemoryByteSource bytes(file);
    const int64_t total = int64_t(file.size());
    Mp4Demuxer demuxer;
    if (demuxer.parseBoxes(bytes, nullptr, total) != 1 || demuxer.totalSamples == 0)
        return out;
    Mp4SampleIndex index;
    index.build(demuxer);
    XmpScanner xmp;
    xmp.scan(bytes, nullptr, total);
    Mp4TagProducer producer(demuxer, index, &xmp, false);
    while (out.size() < kMessages && producer.produceNext(bytes, total, out) == Mp4TagProducer::Step::kProduced) {
    }
    return out;
}

bool sameMessages(const std::vector<std::unique_ptr<KmxTag>>& a, const std::vector<std::unique_ptr<KmxTag>>& b)
{
    const size_t n = std::min({ a.size(), b.size(), kMessages });
    for (size_t i = 0; i < n; ++i)
        if (!a[i]->sameMessage(*b[i]))
            return false;
    return a.size() == b.size() || n == kMessages || a.size() >= kMessages || b.size() >= kMessages;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 10 || size > 65536)
        return 0;
    uint32_t seed = data[0] | 1u;
    const uint32_t seekTarget = uint32_t(data[1]) * 40;
    const std::vector<uint8_t> file(data + 2, data + size);
    const int64_t total = int64_t(file.size());
    const bool mp4 = std::equal(file.begin() + 4, file.begin() + 8, "ftyp") || std::equal(file.begin() + 4, file.begin() + 8, "moov")
        || std::equal(file.begin() + 4, file.begin() + 8, "wide");
    const std::vector<std::unique_ptr<KmxTag>> reference = mp4 ? wholeFile(file) : std::vector<std::unique_ptr<KmxTag>>();

    Run whole;
    whole.source->appendData(file.data(), uint32_t(file.size()), total);
    whole.source->appendData(nullptr, 0, 0);
    whole.play();
    fuzz::fuzzCheck(sameMessages(whole.host.tags, reference));

    Run pieces;
    size_t at = 0;
    while (at < file.size()) {
        seed = seed * 1103515245u + 12345u;
        const size_t piece = std::min<size_t>(file.size() - at, 1 + (seed >> 16) % 512);
        pieces.source->appendData(file.data() + at, uint32_t(piece), total);
        at += piece;
        pieces.play();
        if (!pieces.host.tags.empty())
            fuzz::fuzzCheck(pieces.host.started);
    }
    pieces.source->appendData(nullptr, 0, 0);
    pieces.play();
    fuzz::fuzzCheck(sameMessages(pieces.host.tags, reference));

    // A seek on the whole file: onto an entry, or failed.
    if (whole.source->mp4Reader().indexed()) {
        whole.host.ended = false;
        whole.source->clearRing();
        whole.source->requestSeek(seekTarget);
        whole.play();
        const mp4::Mp4TagProducer* producer = whole.source->mp4Reader().producer();
        fuzz::fuzzCheck(producer && producer->current() <= whole.source->mp4Reader().index().count());
    }
    return 0;
}
