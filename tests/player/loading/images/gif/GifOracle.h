/*
 * Decodes a GIF in two ways, through giflib and through the reader under test, into the same
 * canvas form, so that a test can compare size, indices, palette and transparent index directly.
 * Input comes from files or from two builders: one drives giflib's encoder for regular pictures,
 * the other packs chosen LZW codes by hand for streams that an encoder would not write. Files
 * travel as byte vectors in memory, and a canvas means something only when its ok flag is set.
 */
#pragma once
// giflib as the GIF reader's oracle (the first frame composed on the
// background canvas, indices masked by the table size), giflib's encoder
// for hand-made files, the reader run into a fresh store, and a packer of
// hand-chosen LZW codes.

#include "player/loading/images/gif/GifReader.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace coreplayer::test {

using Bytes = std::vector<uint8_t>;

struct GifCanvas {
    bool ok = false;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> indices;
    std::vector<uint32_t> palette;   // ARGB, the transparent entry 0
    int transparent = -1;
};

namespace detail {

// A read position in the caller's vector, which must outlive the giflib handle that points here.
struct GifMemory {
    const Bytes* bytes;
    size_t pos;
};

inline int readGifMemory(GifFileType* gif, GifByteType* out, int length)
{
    auto* m = static_cast<GifMemory*>(gif->UserData);
    // A request past the end is cut to what is left, and the short count tells giflib that the
    // data ran out: with 10 bytes left, a request for 13 returns 10 and the next one 0.
    size_t n = std::min<size_t>(size_t(length), m->bytes->size() - m->pos);
    memcpy(out, m->bytes->data() + m->pos, n);
    m->pos += n;
    return int(n);
}

} // namespace detail

inline GifCanvas giflibFirstFrame(const Bytes& file)
{
    GifCanvas canvas;
    detail::GifMemory memory { &file, 0 };
    int error = 0;
    GifFileType* gif = DGifOpen(&memory, detail::readGifMemory, &error);
    if (!gif)
        return canvas;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
        const SavedImage& frame = gif->SavedImages[0];
        // A local colour table replaces the global one. With neither, the mask below is 255 and
        // the palette stays empty.
        const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        GraphicsControlBlock gcb;
        // Without a graphic control extension the call fails and transparent keeps its -1.
        if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK)
            canvas.transparent = gcb.TransparentColor;
        canvas.width = gif->SWidth;
        canvas.height = gif->SHeight;
        canvas.indices.assign(size_t(canvas.width) * canvas.height, uint8_t(gif->SBackGroundColor));
        // Table sizes are powers of two, so the count less one is a bit mask: with 4 colours,
        // index 6 becomes 2.
        int mask = map ? map->ColorCount - 1 : 255;
        const GifImageDesc& d = frame.ImageDesc;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                int cx = d.Left + x, cy = d.Top + y;
                // Frame offsets are unsigned in the format, so a frame can only stick out to the
                // right or below.
                if (cx < canvas.width && cy < canvas.height)
                    canvas.indices[size_t(cy) * canvas.width + cx] = frame.RasterBits[size_t(y) * d.Width + x] & mask;
            }
        if (map)
            for (int i = 0; i < map->ColorCount; ++i) {
                const GifColorType& c = map->Colors[i];
                canvas.palette.push_back(i == canvas.transparent
                                             ? 0
                                             : 0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
            }
        canvas.ok = true;
    }
    // The frame and its map belong to gif, so everything needed from them has been copied by now.
    DGifCloseFile(gif, &error);
    return canvas;
}

struct DecodedGif {
    bool header = false;
    bool decoded = false;
    bool hasAlpha = false;
    GifCanvas canvas;   // what the store holds
};

inline DecodedGif decodeGif(const Bytes& file, CorePlayer& player)
{
    DecodedGif d;
    render::SBitmapCore store;
    GifReader reader(file.data(), uint32_t(file.size()), &store, player);
    d.header = reader.readHeader();
    if (!d.header)
        return d;
    d.decoded = reader.readImage();
    // The store is read even when readImage failed, so that tests can check the pixels written
    // before the failure.
    if (!store.hasBits())
        return d;
    d.hasAlpha = store.hasAlpha();
    d.canvas.width = store.width();
    d.canvas.height = store.height();
    d.canvas.transparent = reader.transparent();
    store.lockBits(false);
    const uint8_t* bits = store.getBits();
    // Rows in the store lie rowBytes apart, which need not equal the width, so they are copied one
    // by one into the unpadded layout of the giflib side.
    for (int32_t y = 0; y < store.height(); ++y)
        d.canvas.indices.insert(d.canvas.indices.end(), bits + size_t(y) * store.rowBytes(),
                                bits + size_t(y) * store.rowBytes() + store.width());
    const uint32_t* table = store.getColorTable();
    // The table's first word is its entry count: a count of 4 copies words 1 to 4.
    d.canvas.palette.assign(table + 1, table + 1 + table[0]);
    store.unlockBits();
    d.canvas.ok = true;
    return d;
}

// One image through giflib's encoder.
struct GifPicture {
    int screenWidth, screenHeight;
    int background = 0;
    int colours = 4;                 // a power of two; the global table
    int left = 0, top = 0, width, height;
    bool interlaced = false;         // rows are then written in pass order
    int transparent = -1;            // a graphic control block when >= 0
    std::vector<uint8_t> indices;    // width x height, row after row
};

inline Bytes encodeWithGiflib(const GifPicture& p)
{
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* data, int length) {
        auto* bytes = static_cast<Bytes*>(g->UserData);
        bytes->insert(bytes->end(), data, data + length);
        return length;
    }, &error);
    std::vector<GifColorType> colours(size_t(p.colours));
    // Each index gets its own colour, so a shifted palette shows up; index 2 becomes 80, 215, 14.
    for (int i = 0; i < p.colours; ++i)
        colours[size_t(i)] = { GifByteType(i * 40), GifByteType(255 - i * 20), GifByteType(i * 7) };
    ColorMapObject* map = GifMakeMapObject(p.colours, colours.data());
    // This has to come before the screen descriptor, because giflib writes the signature together
    // with it.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, p.screenWidth, p.screenHeight, 8, p.background, map);
    if (p.transparent >= 0) {
        GraphicsControlBlock gcb { DISPOSAL_UNSPECIFIED, false, 0, p.transparent };
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    EGifPutImageDesc(gif, p.left, p.top, p.width, p.height, p.interlaced, nullptr);
    std::vector<int> order;
    // giflib stores lines in the order they arrive, so the passes are laid out here. A height of
    // 10 gives rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    if (p.interlaced) {
        const int start[] = { 0, 4, 2, 1 }, step[] = { 8, 8, 4, 2 };
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < p.height; y += step[pass])
                order.push_back(y);
    } else {
        for (int y = 0; y < p.height; ++y)
            order.push_back(y);
    }
    for (int y : order)
        EGifPutLine(gif, const_cast<GifPixelType*>(p.indices.data() + size_t(y) * p.width), p.width);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

// A GIF89a of one screen-sized image (256-entry global table) whose LZW
// data is the given codes, packed at the code size a decoder follows (it
// grows when the next free code reaches a power of two, up to 12 bits).
inline Bytes gifWithCodes(int width, int height, int minimumSize, const std::vector<uint32_t>& codes)
{
    Bytes out { 'G', 'I', 'F', '8', '9', 'a', uint8_t(width), uint8_t(width >> 8), uint8_t(height),
                uint8_t(height >> 8), 0xF7, 0, 0 };
    for (int i = 0; i < 256; ++i)
        out.insert(out.end(), { uint8_t(i), uint8_t(i), uint8_t(i) });
    out.insert(out.end(), { 0x2C, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height),
                            uint8_t(height >> 8), 0, uint8_t(minimumSize) });
    uint32_t clear = 1u << minimumSize;
    int size = minimumSize + 1;
    // The clear and end codes follow the literals, so the first free code is 258 at a minimum size
    // of 8.
    uint32_t next = clear + 2;
    bool afterClear = true;
    Bytes data;
    uint32_t buffer = 0;
    int bits = 0;
    for (uint32_t code : codes) {
        // Codes fill bytes from the low bit up. At most 7 bits are left over, so a 12-bit code
        // needs 19 bits of the buffer.
        buffer |= code << bits;
        bits += size;
        while (bits >= 8) {
            data.push_back(uint8_t(buffer));
            buffer >>= 8;
            bits -= 8;
        }
        if (code == clear) {
            size = minimumSize + 1;
            next = clear + 2;
            afterClear = true;
        } else if (code != clear + 1) {
            // The first code after a clear defines no entry, having no predecessor. At minimum
            // size 8 the second literal moves next to 259 and the 255th to 512, so the 256th is
            // the first one written with 10 bits.
            if (!afterClear && next < 4096 && ++next == (1u << size) && size < 12)
                ++size;
            afterClear = false;
        }
    }
    if (bits > 0)
        data.push_back(uint8_t(buffer));
    // A sub-block's length is one byte, so 600 bytes become blocks of 255, 255 and 90. The zero
    // after the loop ends the chain.
    for (size_t at = 0; at < data.size(); at += 255) {
        size_t n = std::min<size_t>(255, data.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + at, data.begin() + at + n);
    }
    out.insert(out.end(), { 0, 0x3B });
    return out;
}

} // namespace coreplayer::test
