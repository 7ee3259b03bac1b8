// Outside bytes through content recognition: the first byte is the loading
// movie's version, the second seeds the piece sizes and the announced
// total, then "name:value" header lines up to a 0 byte, then the body.
// The body is held piece by piece, must equal what arrived and be
// recognised as in one piece, and any recognised image is wrapped into a
// movie whose length field and tags are read back.

#include "fuzz/support/FuzzCheck.h"
#include "player/loading/parser/StreamParser.h"
#include "player/loading/sniff/ContentSignatures.h"
#include "player/loading/sniff/ResponseChecks.h"
#include "player/loading/sniff/SniffBuffer.h"
#include "player/loading/synthetic/ImageMovies.h"
#include "render/raster/primitives/SRect.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace coreplayer;

namespace {

ResponseHeaderList readHeaders(const uint8_t*& data, size_t& size)
{
    ResponseHeaderList headers;
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t textLength = end ? size_t(end - data) : size;
    std::string text(reinterpret_cast<const char*>(data), textLength);
    data += std::min(size, textLength + 1);
    size -= std::min(size, textLength + 1);
    size_t at = 0;
    while (at < text.size()) {
        size_t line = text.find('\n', at);
        if (line == std::string::npos)
            line = text.size();
        const std::string entry = text.substr(at, line - at);
        const size_t colon = entry.find(':');
        if (colon != std::string::npos)
            headers.emplace_back(entry.substr(0, colon), entry.substr(colon + 1));
        at = line + 1;
    }
    return headers;
}

void readBack(const std::vector<uint8_t>& movie)
{
    fuzz::fuzzCheck(movie.size() >= 8);
    const uint32_t length = movie[4] | movie[5] << 8 | movie[6] << 16 | uint32_t(movie[7]) << 24;
    fuzz::fuzzCheck(length == movie.size());
    StreamParser parser;
    parser.attach(movie.data(), 0, int32_t(movie.size()));
    parser.setPosition(8);
    render::SRECT frame;
    parser.getRect(frame);
    parser.setPosition(parser.position() + 4);
    int32_t tags = 0;
    while (parser.position() < int32_t(movie.size())) {
        int32_t bodyLength = 0;
        const int32_t code = parser.getTag(int32_t(movie.size()), &bodyLength);
        fuzz::fuzzCheck(code >= 0);
        parser.setPosition(parser.position() + bodyLength);
        ++tags;
    }
    fuzz::fuzzCheck(tags >= 3);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int32_t version = data[0];
    uint32_t seed = data[1];
    data += 2;
    size -= 2;
    const ResponseHeaderList headers = readHeaders(data, size);
    isAttachmentDownload(headers);
    checkMimeType(headers);

    const int32_t total = int32_t(seed & 1 ? 0x7fffffff : (seed & 2 ? size : 0));
    SniffBuffer buffer;
    size_t at = 0;
    ContentKind kind = ContentKind::Unknown;
    while (at < size) {
        seed = seed * 1103515245u + 12345u;
        const size_t piece = std::min(size - at, size_t(1 + (seed >> 16) % 64));
        buffer.append(data + at, int32_t(piece), total);
        at += piece;
        if (kind == ContentKind::Unknown)
            kind = sniffContentKind(buffer.data(), buffer.length(), version);
    }
    fuzz::fuzzCheck(buffer.length() == int32_t(size));
    fuzz::fuzzCheck(size == 0 || std::memcmp(buffer.data(), data, size) == 0);
    // Every test looks at a prefix: pieces never change the answer.
    fuzz::fuzzCheck(kind == sniffContentKind(data, int32_t(size), version));

    ImageMovieShape shape;
    shape.type = kind == ContentKind::Png ? ImageMovieType::Png : ImageMovieType::Jpeg;
    shape.widthTwips = int32_t(seed % 0x20000);
    shape.heightTwips = int32_t((seed >> 8) % 0x20000);
    shape.version = version;
    shape.withLoader = seed & 4;
    shape.deblocking = double(seed % 300) / 100;
    readBack(writeImageMovie(buffer.data(), buffer.length(), shape));
    return 0;
}
