// glyf, loca and hmtx from outside, under maxp limits from outside: the
// input is laid out as
//   maxp's fourteen limits (28 bytes), unitsPerEm (2), a switch byte (bit 0
//   long loca, bit 1 bold style, bit 2 hinting, bit 3 darkening, bits 4-5
//   render mode, bit 6 a turned and sheared matrix), numberOfHMetrics (2),
//   the lengths of loca and hmtx (2 each), then loca, hmtx and glyf,
// wrapped into a font with a fixed head, hhea and cmap. Every glyph (up to
// 300) goes through the scaler as an outline and as a bitmap; after each
// the two work blocks' guard words must be intact. Bad glyphs must give
// error words, never a read or write outside the blocks.

#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/glyphs/FontScaler.h"
#include "text/engine/fonts/tables/FontTableSource.h"
#include "text/engine/fonts/truetype/TrueTypeScaler.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace fontengine;

namespace {

volatile int64_t g_sink;

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint32_t u8() { return at < size ? data[at++] : 0; }
    uint32_t u16() { return u8() << 8 | u8(); }
    std::vector<uint8_t> bytes(size_t n)
    {
        n = std::min(n, size - std::min(at, size));
        std::vector<uint8_t> out(data + at, data + at + n);
        at += n;
        return out;
    }
};

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    put16(b, at, v >> 16);
    put16(b, at + 2, v);
}

struct Table {
    const char* tag;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> sfnt(std::vector<Table>& tables)
{
    std::vector<uint8_t> out(12 + 16 * tables.size());
    put32(out, 0, 0x00010000);
    put16(out, 4, uint32_t(tables.size()));
    for (size_t i = 0; i < tables.size(); ++i) {
        size_t record = 12 + 16 * i;
        std::memcpy(&out[record], tables[i].tag, 4);
        put32(out, record + 8, uint32_t(out.size()));
        put32(out, record + 12, uint32_t(tables[i].bytes.size()));
        out.insert(out.end(), tables[i].bytes.begin(), tables[i].bytes.end());
        while (out.size() % 4)
            out.push_back(0);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    Input in{data, size};
    std::vector<uint8_t> maxp(32, 0);
    put32(maxp, 0, 0x00010000);
    for (size_t i = 4; i < 32; i += 2)
        put16(maxp, i, in.u16());
    uint32_t unitsPerEm = in.u16();
    uint32_t switches = in.u8();
    uint32_t hmetrics = in.u16();
    uint32_t locaLength = in.u16(), hmtxLength = in.u16();
    std::vector<uint8_t> loca = in.bytes(locaLength), hmtx = in.bytes(hmtxLength), glyf = in.bytes(size);

    std::vector<uint8_t> head(54, 0);
    put16(head, 0, 1);
    put32(head, 12, 0x5F0F3CF5);
    put16(head, 18, unitsPerEm);
    put16(head, 50, switches & 1);
    std::vector<uint8_t> hhea(36, 0);
    put32(hhea, 0, 0x00010000);
    put16(hhea, 4, 800);
    put16(hhea, 6, uint32_t(-200) & 0xFFFF);
    put16(hhea, 34, hmetrics);
    // A format 4 cmap with its closing segment only.
    std::vector<uint8_t> cmap(12 + 24, 0);
    put16(cmap, 2, 1);
    put16(cmap, 4, 3);
    put16(cmap, 6, 1);
    put32(cmap, 8, 12);
    put16(cmap, 12, 4);
    put16(cmap, 14, 24);
    put16(cmap, 18, 2);
    put16(cmap, 20, 2);
    put16(cmap, 26, 0xFFFF);
    put16(cmap, 30, 0xFFFF);
    put16(cmap, 32, 1);
    std::vector<Table> tables = {{"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
                                 {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}};
    std::vector<uint8_t> font = sfnt(tables);

    FontEngineContext* context = systemHeapContext();
    uint32_t error = 0;
    FontTableSource* source
        = FontTableSource::createFromMemory(context, &error, font.data(), uint32_t(font.size()), 0, nullptr);
    if (!source)
        return 0;
    FaceStyle bold{nullptr, 0, true, false};
    FontFace* face = error ? nullptr : FontFace::open(context, &error, source, 0, switches & 2 ? &bold : nullptr);
    if (face) {
        uint32_t options = (switches >> 2) & 3;
        uint32_t mode = std::min<uint32_t>((switches >> 4) & 3, 2);
        FontScaler* scaler = FontScaler::create(context, &error, face, context, mode, options);
        if (scaler) {
            ScalerMatrix upright{14 << 16, 0, 0, -(14 << 16), 3 << 16, 20 << 16};
            ScalerMatrix turned{9 << 16, 5 << 16, -(7 << 16), -(11 << 16), 1 << 15, 1 << 15};
            const ScalerMatrix& m = switches & 0x40 ? turned : upright;
            GlyphOutline outline;
            GlyphBitmap bitmap;
            int64_t sum = 0;
            uint32_t count = std::min<uint32_t>(scaler->glyphCount() + 1, 300);
            for (uint32_t glyph = 0; glyph < count; ++glyph) {
                uint32_t glyphError = 0;
                if (scaler->getGlyphOutline(&glyphError, glyph, m, outline))
                    sum += outline.wordCount + outline.penX;
                if (!scaler->trueType() || !scaler->trueType()->guardsIntact())
                    std::abort();
                glyphError = 0;
                if (scaler->getGlyphBitmap(&glyphError, glyph, m, bitmap))
                    sum += bitmap.width * bitmap.height + (bitmap.pixels ? bitmap.pixels[0] : 0);
                if (!scaler->trueType()->guardsIntact())
                    std::abort();
            }
            g_sink = sum;
            context->free(context, outline.words);
            context->free(context, bitmap.pixels);
            FontScaler::destroy(scaler);
        }
    }
    FontFace::close(face);
    source->destroy(source);
    return 0;
}
