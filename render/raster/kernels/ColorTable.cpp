/*
 * Turns a colour transform into lookup maps or a single alpha factor, then applies the result to
 * runs of wide pixels. The builders choose a mode and fill only what that mode reads;
 * applyColorTable branches on it, so mode, maps and terms must be set together.
 */
#include "render/raster/kernels/ColorTable.h"

#include "render/raster/primitives/RasterVersionRules.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/tables/RasterTables.h"

namespace render {

// For example, multiplier 128 and add 10 send 200 to (2560 + 25600) >> 8 = 110. Multiplier 256
// with add 0 maps each value to itself.
void buildChannelMap(int32_t multiplier, int32_t add, uint8_t* map)
{
    for (int32_t i = 0; i < 256; ++i) {
        int32_t v = add * 256 + i * multiplier;
        map[i] = v < 0 ? 0 : v > 0xffff ? 255 : uint8_t(v >> 8);
    }
}

namespace {

void fillTermsAndMaps(const ColorTransform& transform, ColorTable& out)
{
    const ColorTransform::Terms& t = transform.terms;
    const int16_t terms[8] = { t.bMul, t.gMul, t.rMul, t.aMul, t.bAdd, t.gAdd, t.rAdd, t.aAdd };
    for (int i = 0; i < 8; ++i)
        out.terms[i] = terms[i];
    buildChannelMap(t.rMul, t.rAdd, out.redMap);
    buildChannelMap(t.gMul, t.gAdd, out.greenMap);
    buildChannelMap(t.bMul, t.bAdd, out.blueMap);
    buildChannelMap(t.aMul, t.aAdd, out.alphaMap);
    // Keeps fully transparent pixels at alpha 0 even when the transform adds alpha; an add of 50
    // would otherwise give them 50.
    out.alphaMap[0] = 0;
}

} // namespace

bool buildColorTable(int32_t contentVersion, const ColorTransform& transform, ColorTable& out, bool seeThrough)
{
    const ColorTransform::Terms& t = transform.terms;
    bool alphaOnly = ColorTransform::isAlphaOnly(transform);
    bool afterVersion6 = versions::opaqueAlphaNeedsNoTable(contentVersion);
    // No table.
    if (transform.kind == ColorTransform::kIdentity || (afterVersion6 && alphaOnly && t.aMul == 256))
        return false;
    // The mode.
    out = ColorTable {};
    // A transform that multiplies alpha by less than 256 or subtracts from it always works on
    // straight colour; for the others seeThrough decides.
    out.mode = t.aMul < 256 || t.aAdd < 0 ? ColorTable::kModeUnpremultiplied : uint8_t(seeThrough ? 1 : 0);
    // Alpha scaling alone.
    if (afterVersion6 && alphaOnly) {
        // Replaces the mode chosen above. The maps stay zero, as this mode reads only terms[3].
        // Alpha-only transforms under older content go on to the maps instead.
        out.mode = ColorTable::kModeAlphaScale;
        out.terms[3] = t.aMul;
        return true;
    }
    // The terms and the four maps.
    fillTermsAndMaps(transform, out);
    return true;
}

// Unlike buildColorTable it has no "no table" result: an identity transform still fills out.
void buildLevelColorTable(const ColorTransform& transform, ColorTable& out)
{
    out = ColorTable {};
    if (ColorTransform::isAlphaOnly(transform)) {
        out.mode = ColorTable::kModeAlphaScale;
        out.terms[3] = transform.terms.aMul;
        return;
    }
    out.mode = ColorTable::kModeUnpremultiplied;
    fillTermsAndMaps(transform, out);
}

void applyColorTable(const ColorTable& table, RPixel* pixels, int32_t n)
{
    if (table.mode == ColorTable::kModePlain) {
        for (int32_t i = 0; i < n; ++i) {
            RPixel& p = pixels[i];
            p = { table.blueMap[p.blue & 0xff], table.greenMap[p.green & 0xff], table.redMap[p.red & 0xff],
                table.alphaMap[p.alpha & 0xff] };
        }
        return;
    }
    if (table.mode == ColorTable::kModeAlphaScale) {
        // A multiplier of 128 takes a channel of 200 to 100. Colour is scaled along with alpha, so
        // the pixel stays premultiplied.
        uint32_t m = uint16_t(table.terms[3]);
        for (int32_t i = 0; i < n; ++i) {
            RPixel& p = pixels[i];
            auto s = [m](uint16_t c) { return uint16_t(((c * m) >> 8) & 255); };
            p = { s(p.blue), s(p.green), s(p.red), s(p.alpha) };
        }
        return;
    }
    const uint32_t* unpremultiply = rasterInitTables().unpremultiply;
    for (int32_t i = 0; i < n; ++i) {
        RPixel& p = pixels[i];
        uint32_t a = p.alpha;
        uint32_t mapped = table.alphaMap[a & 0xff];
        // With no alpha left the colour must go too, or a premultiplied pixel would still add
        // light.
        if (mapped == 0) {
            p = {};
            continue;
        }
        // Opaque pixels are already straight and skip the lookup. Adding m once more makes a
        // mapped alpha of 255 return m exactly; m = 200 with mapped = 127 gives 200 * 128 >> 8 =
        // 100.
        auto channel = [&](uint16_t c, const uint8_t* map) {
            uint32_t straight = a == 255 ? c : ((c * unpremultiply[a & 0xff]) >> 8) & 255;
            uint32_t m = map[straight & 0xff];
            return uint16_t((m + m * mapped) >> 8);
        };
        p = { channel(p.blue, table.blueMap), channel(p.green, table.greenMap), channel(p.red, table.redMap), uint16_t(mapped) };
    }
}

// The caller owns the returned table. The maps are unset after new, but buildColorTable resets the
// whole table before it returns true.
ColorTable* makeColorTable(int32_t contentVersion, const ColorTransform& transform, bool seeThrough)
{
    auto* table = new ColorTable;
    if (buildColorTable(contentVersion, transform, *table, seeThrough))
        return table;
    delete table;
    return nullptr;
}

} // namespace render
