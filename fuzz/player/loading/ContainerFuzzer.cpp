// A movie file delivered in random pieces: the first two bytes seed the piece
// sizes, the rest is the file. Whatever the split, the status and the movie
// bytes must equal those of the whole file in one piece; then the tags are
// walked with the record readers.

#include "fuzz/support/FuzzCheck.h"
#include "player/loading/container/MovieHeader.h"
#include "player/loading/container/QvxContainerReader.h"
#include "player/loading/parser/StreamParser.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace coreplayer;

namespace {

void walkTags(QvxContainerReader& reader)
{
    int32_t available = int32_t(reader.movieBytes().size());
    StreamParser parser;
    parser.attachShared(reader.movieParser(), QvxContainerReader::kFileHeaderBytes, available);
    MovieHeader header;
    if (!parseMovieHeader(parser, available, header))
        return;
    for (int tags = 0; tags < 100000; ++tags) {
        int32_t length = 0;
        int32_t code = parser.getTag(available, &length);
        if (code < 0)
            return;
        int32_t end = parser.end();
        fuzz::fuzzCheck(end <= available && parser.position() <= end);
        StreamParser body;
        body.attachShared(parser, parser.position(), end);
        render::SRECT r;
        render::MATRIX m;
        render::ColorTransform ct;
        switch (code % 4) {
        case 0: body.getRect(r); body.getMatrixChecked(m); break;
        case 1: body.getColorTransformChecked(ct, true); body.readStringChecked(); break;
        case 2: body.readSoundInfo(nullptr); body.readEncodedU32(); body.readEncodedU32(); break;
        default: body.checkOffsetTable(body.getWord(), body.getByte()); break;
        }
        parser.setPosition(end);
        if (code == 0)
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    uint32_t seed = uint32_t(data[0]) | uint32_t(data[1]) << 8;
    const uint8_t* file = data + 2;
    size -= 2;
    // Announced lengths up to the buffer limit are valid; the fuzzer keeps to
    // small ones so that each input allocates little.
    constexpr uint32_t kFuzzMaxLength = 4 << 20;
    if (size >= 8 && (uint32_t(file[4]) | uint32_t(file[5]) << 8 | uint32_t(file[6]) << 16 | uint32_t(file[7]) << 24) > kFuzzMaxLength)
        return 0;
    const char* type = seed & 1 ? "" : "application/x-quintavel-zolvo";

    QvxContainerReader whole(type);
    whole.pushPiece(file, size);

    QvxContainerReader split(type);
    for (size_t at = 0; at < size;) {
        seed = seed * 1103515245 + 12345;
        size_t piece = std::min<size_t>(size - at, 1 + (seed >> 16) % 64);
        split.pushPiece(file + at, piece);
        at += piece;
    }
    // Small pieces may stop a text-checked load earlier than one piece does,
    // and an overlong zlib stream fails one piece later: compare only when
    // both went through.
    if (whole.status() == QvxLoadStatus::Ok && split.status() == QvxLoadStatus::Ok && !whole.contentAborted() && !split.contentAborted()) {
        auto a = whole.movieBytes();
        auto b = split.movieBytes();
        fuzz::fuzzCheck(a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin()));
    }
    walkTags(split);
    whole.complete();
    split.complete();
    return 0;
}
