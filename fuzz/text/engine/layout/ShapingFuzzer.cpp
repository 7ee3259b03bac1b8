// Text from outside through the whole shaping driver over the installed
// Debian fonts. Byte 0 picks the family (Arial, Times New Roman, Courier
// New, Heiti SC, Thonburi, DejaVu Sans or Noto Nastaliq Urdu, whose
// cursive chains run through whole words) and the paragraph level; byte 1
// the number of UTF-16 units (malformed sequences included) that follow,
// little-endian. Every further byte pair formats the glyph of the same
// index: size, rotation, case mode, digit case and width, slashed zero,
// the ligature and kerning flags of the position before it, the variant
// bits, the half-width placement code and one of five locales. The buffer
// is itemized, given break classes, case-transformed, shaped with the
// default fallback lists and shifted to a baseline table; it must pass its
// consistency checker, and every glyph left must be a glyph, substitute
// space, group or box with a face for the first three.

#include "fuzz/support/FuzzCheck.h"
#include "fuzz/text/engine/layout/FuzzFonts.h"
#include "text/engine/systemfonts/FontManager.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"
#include "text/engine/layout/buffer/GlyphBuffer.h"
#include "text/engine/layout/fallback/FallbackFonts.h"
#include "text/engine/layout/justify/LineJustifier.h"
#include "text/engine/layout/shape/Shaping.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace textlayout;
using textlayout::fuzzing::Fonts;
using textlayout::fuzzing::fonts;

namespace {

int32_t decodeUtf16(const void* text, int32_t* cursor, int32_t end)
{
    return fontengine::UnicodeProps::decodeUtf16(text, cursor, end);
}

const char* const kLocales[5] = {"", "ja", "zh_TW", "ko", "tr"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    Fonts& f = fonts();
    fontengine::FontEngineContext* host = fontengine::systemHeapContext();
    fontengine::FontFace* face = f.faces[data[0] % 7];
    const int32_t level = (data[0] >> 4) % 3 - 1;
    size_t units = data[1];
    if (2 + 2 * units > size)
        units = (size - 2) / 2;
    std::vector<uint16_t> text(units);
    for (size_t i = 0; i < units; ++i)
        text[i] = uint16_t(data[2 + 2 * i] | data[3 + 2 * i] << 8);
    const uint8_t* format = data + 2 + 2 * units;
    const size_t formats = (size - 2 - 2 * units) / 2;

    uint32_t error = 0;
    GlyphBuffer* buffer = GlyphBuffer::create(host, &error, level);
    if (!buffer)
        return 0;
    buffer->appendText(text.data(), 0, int32_t(units), decodeUtf16, 0);
    const int32_t count = buffer->count();
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t a = size_t(i) < formats ? format[2 * i] : 0;
        const uint8_t b = size_t(i) < formats ? format[2 * i + 1] : 0;
        buffer->setFace(i, face);
        buffer->setSize(i, Fixed11((1 + (a & 63)) << 11));
        buffer->setLocale(i, fontengine::LocaleTable::fromString(kLocales[b % 5], std::strlen(kLocales[b % 5])));
        buffer->setFlag(i, GlyphFlag::Rotation, a >> 6);
        buffer->setShaping(i, ShapingFlag::CaseMode, (b >> 3) % 5);
        buffer->setShaping(i, ShapingFlag::DigitCase, (b >> 6) % 3);
        buffer->setShaping(i, ShapingFlag::DigitWidth, b % 3);
        buffer->setShaping(i, ShapingFlag::SlashedZero, b >> 7);
        buffer->setShaping(i, ShapingFlag::HalfWidthPlacement, (a >> 2) & 3);
        buffer->setVariantBits(i, uint32_t(a) << 3 | b >> 5);
        buffer->setPositionFlag(i, PositionFlag::Ligatures, b & 15);
        buffer->setPositionFlag(i, PositionFlag::Kerning, (b >> 4) % 3);
    }
    buffer->itemize(0, count);
    LineJustifier* justifier = LineJustifier::createSpace(host, &error, "", 0);
    buffer->assignBreakClasses(0, buffer->count(), justifier);
    LineJustifier::destroy(justifier);
    int32_t end = buffer->applyCaseTransform(0, buffer->count(), formats ? format[0] % 4 : 0);
    fuzz::fuzzCheck(buffer->error() || end == buffer->count());
    end = buffer->shape(0, buffer->count(), f.registry, formats > 1 && format[1] & 1 ? 96 << 11 : 0);
    if (!buffer->error()) {
        fuzz::fuzzCheck(end == buffer->count());
        Fixed11 table[8] = {};
        computeBaselineTable(buffer->errorWord(), face, 12 << 11, 3, 0, table);
        buffer->applyBaselineShift(0, buffer->count(), table);
        for (int32_t i = 0; i < buffer->count(); ++i) {
            const GlyphKind k = buffer->kind(i);
            fuzz::fuzzCheck(k == GlyphKind::Glyph || k == GlyphKind::SubstituteSpace || k == GlyphKind::Group ||
                  k == GlyphKind::InlineBox);
            if (k == GlyphKind::Glyph || k == GlyphKind::SubstituteSpace)
                fuzz::fuzzCheck(buffer->face(i) != nullptr);
        }
    }
    fuzz::fuzzCheck(buffer->check());
    GlyphBuffer::destroy(buffer);
    return 0;
}
