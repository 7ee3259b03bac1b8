// Random KMX files through the progressive reader, once held whole and once
// arriving in random pieces (the first byte seeds the cuts; the second
// gives a seek target), with passes after every piece. Both must give the
// same messages in the same order and the same index; a seek afterwards
// must land on an indexed entry or fail, never crash.

#include "fuzz/support/FuzzCheck.h"
#include "media/stream/progressive/KmxProgressiveReader.h"
#include "media/stream/progressive/MemoryDataSource.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace media::stream;

namespace {

constexpr uint8_t kHead[] = { 'K', 'M', 'X', 1, 5, 0, 0, 0, 9, 0, 0, 0, 0 };

struct Run {
    MemoryDataSource source;
    KmxProgressiveReader reader;
    std::vector<std::unique_ptr<KmxTag>> tags;
    int64_t expectedTotal;

    Run(int version, int64_t total)
        : reader(version)
        , expectedTotal(total)
    {
    }

    void give(const uint8_t* bytes, size_t length)
    {
        DataSourceLock hold(source, false);
        int64_t end = 0;
        source.seek(0, StreamDataSource::kFromEnd, end);
        fuzz::fuzzCheck(source.write(bytes, uint32_t(length)));
    }
    // Passes until one produced nothing.
    void passes(int64_t seekTarget = -1)
    {
        for (int n = 0; n < 100000; ++n) {
            KmxPass pass;
            pass.position = source.savedPosition();
            bool readError = false;
            auto push = [this](std::unique_ptr<KmxTag> tag) {
                fuzz::fuzzCheck(tag->dataSize() <= tag->capacity());
                tags.push_back(std::move(tag));
            };
            if (seekTarget >= 0) {
                if (reader.seek(uint32_t(seekTarget), source, expectedTotal, pass, readError))
                    seekTarget = -1;
            } else {
                reader.produceNextTag(source, expectedTotal, pass, readError, push);
            }
            reader.endPass(pass);
            if (pass.endOfData)
                reader.sendEndOfSequence(push);
            if (pass.idle && seekTarget < 0)
                return;
            if (pass.idle && pass.timestamp < 0 && seekTarget >= 0)
                return;   // a version-7 seek waits for data
        }
        fuzz::fuzzCheck(false);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 65536)
        return 0;
    uint32_t seed = data[0] | 1u;
    int version = 7 + data[1] % 5;
    uint32_t seekTarget = uint32_t(data[2]) * 20;
    std::vector<uint8_t> file(std::begin(kHead), std::end(kHead));
    file.insert(file.end(), data + 3, data + size);

    Run whole(version, int64_t(file.size()));
    whole.give(file.data(), file.size());
    {
        DataSourceLock hold(whole.source, true);
        int64_t position = 0;
        whole.source.seek(sizeof kHead, StreamDataSource::kFromStart, position);
    }
    whole.passes();

    Run pieces(version, int64_t(file.size()));
    size_t at = 0;
    bool placed = false;
    while (at < file.size()) {
        seed = seed * 1103515245u + 12345u;
        size_t piece = std::min<size_t>(file.size() - at, 1 + (seed >> 16) % 64);
        pieces.give(file.data() + at, piece);
        at += piece;
        if (!placed && at >= sizeof kHead) {
            DataSourceLock hold(pieces.source, true);
            int64_t position = 0;
            pieces.source.seek(sizeof kHead, StreamDataSource::kFromStart, position);
            placed = true;
        }
        if (placed)
            pieces.passes();
    }
    fuzz::fuzzCheck(whole.tags.size() == pieces.tags.size());
    for (size_t i = 0; i < whole.tags.size(); ++i)
        fuzz::fuzzCheck(whole.tags[i]->sameMessage(*pieces.tags[i]));
    fuzz::fuzzCheck(whole.reader.index().size() == pieces.reader.index().size());

    // A seek on the whole file: onto an indexed entry, or failed.
    whole.tags.clear();
    whole.passes(seekTarget);
    fuzz::fuzzCheck(whole.reader.currentEntry() <= whole.reader.index().size());
    return 0;
}
