// Outside bytes as the start of MP3 data: the ID3v2 header and every frame
// read to the end, and the ID3v1 block. Each frame must move the reader on,
// and every text must be valid for its length. The same bytes arriving in
// pieces (of a size the first byte picks) are collected into a tag that,
// once whole, is the start of the data and reads as the tag read at once.
//
// Corpus: tags written by python3-mutagen, from make-id3-corpus.sh in this
// folder (the build writes them into its id3-seeds).

#include "media/sound/id3/Id3Arrival.h"
#include "media/sound/id3/Id3Reader.h"
#include "media/sound/id3/Id3v1.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace media;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Id3Reader reader;
    const int64_t tagSize = reader.parseHeader(data, size);
    if (tagSize > 0) {
        if (uint64_t(tagSize) > size)
            std::abort();
        std::string id, text;
        bool hasText = false;
        // At most one frame per 10 bytes of tag.
        int64_t frames = 0;
        while (reader.readFrame(id, text, hasText)) {
            if (id.size() != 4 || ++frames > tagSize / 10)
                std::abort();
        }
    }
    Id3v1Fields fields;
    readId3v1(data, size, fields);
    const size_t piece = size ? size_t(data[0] % 64) + 1 : 1;
    Id3Arrival arrival;
    int whole = 0;
    for (size_t at = 0; at < size; at += piece)
        whole += arrival.add(data + at, std::min(piece, size - at)) ? 1 : 0;
    const std::vector<uint8_t>& collected = arrival.tag();
    if (whole > 1 || arrival.complete() != (whole == 1) || collected.size() > size
        || (whole && (tagSize != int64_t(collected.size()) || std::memcmp(collected.data(), data, collected.size()) != 0)))
        std::abort();
    return 0;
}
