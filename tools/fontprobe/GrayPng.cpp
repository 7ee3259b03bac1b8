/*
 * Builds a whole PNG in memory and writes it in one go. writePng packs the rows with zlib, wraps
 * the parts through chunk and opens the file only at the end, so a failed compression leaves an
 * existing file untouched.
 */
#include "tools/fontprobe/GrayPng.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace fontprobe {

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// The length counts the data alone while the CRC covers type and data, hence start is taken after
// the length.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    put32(out, uint32_t(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + start, uInt(out.size() - start));
    put32(out, uint32_t(crc));
}

} // namespace

bool writePng(const std::string& path, int32_t width, int32_t height, int32_t channels, const uint8_t* pixels,
              int32_t pitch)
{
    if (width <= 0 || height <= 0)
        return false;
    std::vector<uint8_t> raw;
    for (int32_t y = 0; y < height; ++y) {
        // The filter byte leads each row: 3 by 2 RGB pixels give 2 * (1 + 9) = 20 raw bytes.
        raw.push_back(0);
        raw.insert(raw.end(), pixels + int64_t(y) * pitch, pixels + int64_t(y) * pitch + int64_t(width) * channels);
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, uint32_t(width));
    put32(header, uint32_t(height));
    header.push_back(8);
    header.push_back(channels == 3 ? 2 : 0);
    header.push_back(0);
    header.push_back(0);
    header.push_back(0);
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // fclose runs first so that the file is closed after a short write too; buffered bytes may
    // fail only here.
    return std::fclose(file) == 0 && ok;
}

} // namespace fontprobe
