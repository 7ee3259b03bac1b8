#pragma once
// libpng as the PNG reader's oracle: 8-bit RGBA rows of a file (palette and
// low depths expanded, tRNS turned into alpha, 16-bit samples cut to their
// high byte, no gamma), the raw rows and chunks of a file, and a writer of
// the same image interlaced.

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace coreplayer::test {

struct LibpngImage {
    bool ok = false;
    uint32_t width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    bool hasGamma = false;
    png_fixed_point gamma = 0;
    std::vector<png_color> palette;
    std::vector<uint8_t> trnsAlpha;
    bool hasTrnsColour = false;
    png_color_16 trnsColour {};
    // RGBA rows (expanded) or raw rows, by the reading mode.
    std::vector<uint8_t> pixels;
    size_t rowBytes = 0;
};

namespace detail {

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

inline void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->pos + length > reader->size)
        png_error(png, "read past the end");
    memcpy(out, reader->data + reader->pos, length);
    reader->pos += length;
}

inline void silentWarning(png_structp, png_const_charp) { }

} // namespace detail

// The value of the file's gAMA chunk (wherever it lies: the reader reads
// every chunk before it draws), found by walking the chunk headers.
inline bool gammaChunkValue(const std::vector<uint8_t>& file, png_fixed_point& value)
{
    auto word = [&](size_t at) {
        return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
    };
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t length = word(at);
        if (memcmp(&file[at + 4], "gAMA", 4) == 0 && length == 4 && at + 12 <= file.size()) {
            value = png_fixed_point(word(at + 8));
            return true;
        }
        at += 12 + size_t(length);
    }
    return false;
}

// 'expanded': RGBA 8-bit rows; otherwise the rows as stored (deinterlaced).
// Stops after the image rows, so a missing or cut IEND does not matter.
inline LibpngImage readWithLibpng(const std::vector<uint8_t>& file, bool expanded)
{
    LibpngImage image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, detail::silentWarning);
    png_infop info = png_create_info_struct(png);
    detail::MemoryReader reader { file.data(), file.size(), 0 };
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        image.ok = false;
        return image;
    }
    png_set_benign_errors(png, 1);
    png_set_read_fn(png, &reader, detail::readFromMemory);
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    image.depth = png_get_bit_depth(png, info);
    image.colourType = png_get_color_type(png, info);
    image.interlace = png_get_interlace_type(png, info);
    // libpng also reports a gamma for sRGB and iCCP chunks: only a gAMA
    // chunk counts here.
    image.hasGamma = gammaChunkValue(file, image.gamma);
    png_colorp palette;
    int count;
    if (png_get_PLTE(png, info, &palette, &count))
        image.palette.assign(palette, palette + count);
    png_bytep alpha;
    int alphaCount;
    png_color_16p colour;
    if (png_get_tRNS(png, info, &alpha, &alphaCount, &colour)) {
        if (image.colourType == PNG_COLOR_TYPE_PALETTE)
            image.trnsAlpha.assign(alpha, alpha + alphaCount);
        else {
            image.hasTrnsColour = true;
            image.trnsColour = *colour;
        }
    }
    if (expanded) {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    image.rowBytes = png_get_rowbytes(png, info);
    image.pixels.assign(image.rowBytes * image.height, 0);
    for (uint32_t y = 0; y < image.height; ++y)
        rows.push_back(image.pixels.data() + y * image.rowBytes);
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    image.ok = true;
    return image;
}

// The raw image written again by libpng with the given interlace method,
// with its palette, transparency and gamma chunks.
inline std::vector<uint8_t> writeWithLibpng(const LibpngImage& raw, int interlace)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, detail::silentWarning);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, raw.width, raw.height, raw.depth, raw.colourType, interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!raw.palette.empty())
        png_set_PLTE(png, info, raw.palette.data(), int(raw.palette.size()));
    if (!raw.trnsAlpha.empty())
        png_set_tRNS(png, info, raw.trnsAlpha.data(), int(raw.trnsAlpha.size()), nullptr);
    if (raw.hasTrnsColour) {
        png_color_16 colour = raw.trnsColour;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (raw.hasGamma)
        png_set_gAMA_fixed(png, info, raw.gamma);
    png_write_info(png, info);
    png_set_interlace_handling(png);
    std::vector<png_bytep> rows;
    for (uint32_t y = 0; y < raw.height; ++y)
        rows.push_back(const_cast<png_bytep>(raw.pixels.data() + y * raw.rowBytes));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

inline std::vector<uint8_t> writeInterlacedTwin(const LibpngImage& raw)
{
    return writeWithLibpng(raw, PNG_INTERLACE_ADAM7);
}

} // namespace coreplayer::test
