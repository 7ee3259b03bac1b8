// The zlib and LZMA bodies of a container, after its 8-byte file header.
#include "tools/qvx/QvxWriter.h"

#include <lzma.h>
#include <zlib.h>

#include <stdexcept>

namespace qvx {

namespace {
void appendLittleEndian32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
}

std::vector<uint8_t> zlibBody(std::span<const uint8_t> movie)
{
    uLongf size = compressBound(uLong(movie.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, movie.data(), uLong(movie.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib compression failed");
    out.resize(size);
    return out;
}

// u32 compressed length, the 5 property bytes, then raw LZMA1 data. With the
// end marker the decoder needs nothing else; without it only the size tells
// where the data ends.
std::vector<uint8_t> lzmaBody(std::span<const uint8_t> movie, bool endMarker, uint32_t dictionary)
{
    lzma_options_lzma options {};
    if (lzma_lzma_preset(&options, 6))
        throw std::runtime_error("lzma preset refused");
    options.dict_size = dictionary;
    lzma_filter filters[] = { { LZMA_FILTER_LZMA1, &options }, { LZMA_VLI_UNKNOWN, nullptr } };
    if (!endMarker) {
        filters[0].id = LZMA_FILTER_LZMA1EXT;
        options.ext_flags = 0;
        lzma_set_ext_size(options, movie.size());
    }
    std::vector<uint8_t> data(movie.size() + movie.size() / 2 + 1024);
    size_t written = 0;
    lzma_ret result = lzma_raw_buffer_encode(filters, nullptr, movie.data(), movie.size(), data.data(), &written, data.size());
    if (result != LZMA_OK)
        throw std::runtime_error("lzma compression failed");
    data.resize(written);

    uint8_t properties[5];
    lzma_filter plain = { LZMA_FILTER_LZMA1, &options };
    if (lzma_properties_encode(&plain, properties) != LZMA_OK)
        throw std::runtime_error("lzma properties refused");
    std::vector<uint8_t> out;
    appendLittleEndian32(out, uint32_t(data.size()));
    out.insert(out.end(), properties, properties + 5);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

} // namespace qvx
