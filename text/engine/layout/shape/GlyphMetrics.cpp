/*
 * Measures the items of a GlyphBuffer and moves them onto their baselines, and maps the case of
 * items that are still characters. takeGlyphMetrics stores advances and extents in font units,
 * while the baseline code works in scaled Fixed11 values. applyBaselineShift reads a table laid
 * out as computeBaselineTable fills it: six entries relative to a chosen zero baseline. For a
 * vertically rotated group it also calls sumOfAdvances on the nested buffer, so those advances
 * must be final first. applyCaseTransform can grow the buffer, so callers must continue with the
 * end it returns.
 */
#include "text/engine/layout/shape/Shaping.h"

#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/unicode/LocaleTable.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"

namespace textlayout {

using fontengine::FontFace;
using fontengine::UnicodeProps;

namespace {

constexpr Fixed11 kPointsPerInch = 72 << 11;

// The face's advance rounded to whole device pixels at this resolution,
// back in font units.
int32_t deviceAdvance(uint32_t* error, FontFace* face, uint32_t glyph, Fixed11 size, Fixed11 resolution,
                      int32_t advance)
{
    // Adding 1024, half of a Fixed11 unit, makes the shift below round to nearest: 12 points at 96
    // per inch gives 32768 + 1024, so ppem is 16.
    const Fixed11 pixelSize = fixedMulDiv(resolution, size, kPointsPerInch) + 1024;
    const int32_t ppem = pixelSize >> 11;
    // A size that rounds to no pixels keeps the unrounded advance; going on would divide by zero
    // below.
    if (ppem <= 0)
        return advance;
    const int32_t pixels = face->pixelAdvance(error, glyph, uint32_t(ppem));
    // The mask drops the fraction, so the division uses the same whole ppem the face was asked
    // for. With 2048 units per em, 9 pixels at 16 ppem become 1152 units.
    const Fixed11 units = fixedMulDiv(int32_t(uint32_t(pixels) << 11), int32_t(uint32_t(face->unitsPerEm()) << 11),
                                      pixelSize & ~2047);
    return int32_t((int64_t(units) + 1024) >> 11);
}

} // namespace

void GlyphBuffer::takeGlyphMetrics(int32_t start, int32_t end, FontFace* face, Fixed11 deviceResolution)
{
    if (m_error || !face)
        return;
    const int32_t unitsPerEm = face->unitsPerEm();
    const bool platformFace = face->sourceClientValue() == 1;
    for (int32_t i = start; i < end && !m_error; ++i) {
        // 1. Every glyph starts a cursive chain of its own.
        setShaping(i, ShapingFlag::CursiveRoot, 1);
        setPositionFlag(i, PositionFlag::CursiveAttached, 0);
        // The cursive flags are reset before this test, so skipped items lose old attachments too.
        if (kind(i) == GlyphKind::SubstituteSpace || kind(i) > GlyphKind::SubstituteSpace)
            continue;
        const uint32_t glyph = code(i);
        const bool zeroWidth = flag(i, GlyphFlag::ZeroWidth) != 0;
        const int32_t rotation = rotationOf(*this, i);
        int32_t advance = 0, leading = 0, trailing = 0;
        if (!isVerticalRotation(rotation)) {
            // 2. Horizontal.
            advance = face->advanceWidth(&m_error, glyph);
            if (deviceResolution > 0 && platformFace)
                advance = deviceAdvance(&m_error, face, glyph, size(i), deviceResolution, advance);
            if (zeroWidth)
                advance = 0;
            leading = rotation == 2 ? advance : 0;
            trailing = rotation == 0 ? advance : 0;
        } else {
            // 3. Vertical.
            advance = zeroWidth ? 0 : face->verticalAdvance(&m_error, glyph);
            // The origin is read even for a zero-width glyph: its extents are then origin and
            // -origin, which still add up to an advance of 0.
            const int32_t origin = face->verticalOriginY(&m_error, glyph);
            leading = rotation == 1 ? origin : advance - origin;
            trailing = rotation == 1 ? advance - origin : origin;
        }
        // 4. Half-width punctuation.
        if (advance == unitsPerEm) {
            const uint32_t placement = shaping(i, ShapingFlag::HalfWidthPlacement);
            // Placement 3 keeps the full em. The others halve the advance and take the same amount
            // off the extents: with 1000 units per em, rotation 0 and placement 1, extents 0 and
            // 1000 become -250 and 750, and the advance 500.
            if (placement != 3) {
                advance = unitsPerEm / 2;
                if (placement == 0) {
                    leading -= unitsPerEm / 2;
                } else if (placement == 1) {
                    leading -= unitsPerEm / 4;
                    trailing -= unitsPerEm / 4;
                } else {
                    trailing -= unitsPerEm / 2;
                }
            }
        }
        // 5. Store.
        setMetrics(i, leading, 0, advance, 0);
        setExtents(i, leading, trailing);
    }
}

void computeBaselineTable(uint32_t* error, FontFace* face, Fixed11 size, int32_t zeroBaseline, int32_t rotation,
                          Fixed11* table)
{
    if (*error || !face || !table)
        return;
    // The index must be checked before the table is written; a bad one sets the error and leaves
    // the table untouched.
    if (zeroBaseline < 0 || zeroBaseline > 5) {
        setLayoutError(error, kShapingBadRange);
        return;
    }
    const int32_t unitsPerEm = face->unitsPerEm();
    for (uint32_t i = 0; i < 6; ++i) {
        const int32_t value = face->baseline(error, i, isVerticalRotation(rotation));
        table[i] = value ? scaleFontUnits(value, size, unitsPerEm) : 0;
    }
    // Copied first because the loop below overwrites this entry with 0, and later entries still
    // need the old value.
    const Fixed11 zero = table[zeroBaseline];
    for (int i = 0; i < 6; ++i)
        table[i] -= zero;
}

Fixed11 GlyphBuffer::sumOfAdvances(int32_t start, int32_t end) const
{
    // Summed in 64 bits and clamped at the end, so a long run saturates instead of wrapping. Items
    // of justification class 2 add nothing.
    int64_t sum = 0;
    for (int32_t i = start; i < end; ++i)
        if (flag(i, GlyphFlag::JustificationClass) != 2)
            sum += int64_t(format(i).pairSpacing) + advance(i) + justificationExtra(i);
    return Fixed11(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
}

void GlyphBuffer::applyBaselineShift(int32_t start, int32_t end, const Fixed11* table)
{
    if (!table || !usableRange(*this, start, end))
        return;
    for (int32_t i = start; i < end && !m_error; ++i) {
        const GlyphFormat& f = format(i);
        const int32_t rotation = rotationOf(*this, i);
        // An alignment or dominant baseline outside the six table entries falls back to entry 3.
        const uint8_t alignment = f.alignmentBaseline < 6 ? f.alignmentBaseline : 3;
        const uint8_t dominant = f.dominantBaseline < 6 ? f.dominantBaseline : 3;
        const GlyphKind k = kind(i);
        if (k == GlyphKind::Group) {
            // 3. A nested group, against its own table.
            const int32_t* own = groupBaselines(i);
            static const int32_t kZeros[kGroupBaselineWords] = {};
            const int32_t* g = own ? own : kZeros;
            Fixed11 shift = 0;
            if (!isVerticalRotation(rotation)) {
                // The group's own entry 1 is brought onto entry 1 of the outer table, whatever its
                // alignmentBaseline says. With g[1] = 300 and table[1] = 0, rotation 0 gives -300.
                shift = rotation == 0 ? -g[1] : g[1];
            } else {
                const Fixed11 sum = nested(i)->sumOfAdvances(0, nested(i)->count());
                // A vertical group is centred on its summed advances: a sum of 2000 gives -1000
                // for rotation 1 and 1000 otherwise.
                shift = rotation == 1 ? -(sum / 2) : sum / 2;
            }
            setFinalYOffset(i, shift + table[1]);
            // The children are shifted against the group's table, not the outer one, since the
            // group's own offset already covers the outer line.
            nested(i)->applyBaselineShift(0, nested(i)->count(), g);
            continue;
        }
        if (k == GlyphKind::InlineBox) {
            // 2. An inline box, turned.
            InlineBox box = *inlineBox(i);
            // Works on a copy, so the stored box keeps its unturned edges and a second call does
            // not turn it twice.
            rotateBox(rotation, box.left, box.right, box.bottom, box.top);
            Fixed11 shift = 0;
            if (dominant == 0 || dominant == 4)
                shift = -box.bottom;
            else if (dominant == 1)
                shift = -((box.bottom + box.top) / 2);
            else
                shift = -box.top;
            setFinalYOffset(i, shift + table[alignment] + f.verticalShift);
            continue;
        }
        if (k == GlyphKind::Character)
            continue;
        // 1. A glyph.
        FontFace* face = m_glyphs[i].face.face;
        Fixed11 shift = 0;
        if (face) {
            const int32_t unitsPerEm = face->unitsPerEm();
            if (isVerticalRotation(rotation)) {
                const Fixed11 w = scaleFontUnits(face->advanceWidth(&m_error, code(i)), size(i), unitsPerEm);
                // Across a vertical line the glyph's horizontal width takes the place of a
                // baseline: the full width, half of it or nothing is subtracted.
                shift = dominant == 0 ? -w : dominant == 1 ? -(w / 2) : 0;
            } else {
                shift = -scaleFontUnits(face->baseline(&m_error, dominant, false), size(i), unitsPerEm);
            }
        }
        setFinalYOffset(i, shift + table[alignment] + f.verticalShift);
    }
}

int32_t GlyphBuffer::applyCaseTransform(int32_t start, int32_t end, int32_t mode)
{
    if (mode <= 0 || mode > 3 || !usableRange(*this, start, end))
        return end;
    for (int32_t i = start; i < end && !m_error;) {
        if (kind(i) != GlyphKind::Character) {
            ++i;
            continue;
        }
        const fontengine::LocaleEntry* entryLocale = locale(i);
        // Casing depends on the locale of each character, so one range may mix Turkic dotted and
        // dotless i with the ordinary mapping.
        const int flags = entryLocale && fontengine::LocaleTable::usesTurkicCasing(entryLocale)
                              ? fontengine::kTurkicCasing
                              : 0;
        const int32_t c = int32_t(code(i));
        int32_t mapped[3] = {c, 0, 0};
        const int n = mode == 2 ? UnicodeProps::toLower(c, flags, mapped) : UnicodeProps::toUpper(c, flags, mapped);
        uint32_t caseMode = mode == 1 ? 2 : mode == 2 ? 0 : 3;
        // Characters without a capital, such as digits, pass this test too and get case mode 0.
        if (mode == 3 && n == 1 && mapped[0] == c)
            caseMode = 0;  // already a capital
        uint32_t codes[3] = {uint32_t(mapped[0]), uint32_t(mapped[1]), uint32_t(mapped[2])};
        if (n > 1) {
            const int32_t before = m_count;
            splitGlyph(i, codes, n);
            // The count proves that the split happened; without it the loop below would mark items
            // that belong to later text.
            if (m_count != before + n - 1)
                return end;  // refused: the error word is set
        } else {
            setCode(i, codes[0]);
        }
        for (int k = 0; k < n; ++k)
            setShaping(i + k, ShapingFlag::CaseMode, caseMode);
        end += n - 1;
        // Steps over all the results so none is mapped again. If ß becomes two S, n is 2: end
        // grows by 1 and i moves by 2.
        i += n;
    }
    return end;
}

} // namespace textlayout
