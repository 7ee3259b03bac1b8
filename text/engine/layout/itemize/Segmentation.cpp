// Segmentation of a paragraph before any font is involved: bidi levels
// (when needed), grapheme clusters (atoms), words, script runs and the
// resolution of automatic kerning, each over [start, end) and recursively
// inside nested groups; and the two per-character passes around it,
// automatic rotation and symbol mapping. The Unicode properties are the
// font engine's tables.

#include "text/engine/layout/buffer/GlyphBuffer.h"

#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/unicode/UnicodeProps.h"

namespace textlayout {

using namespace fontengine;

namespace {

constexpr int kNoClass = -1;
constexpr int kScriptLatin = 35;
constexpr int kLastRealScript = 77;
constexpr int kEastAsianFull = 1;
constexpr int kEastAsianWide = 5;

// Steps 1-3 of the cluster rules: is there no boundary between a unit of
// class p and one of class e? May carry the virama state (p, v) forward.
bool continuesCluster(int p, int& e, int32_t codePoint, int& viramaScript)
{
    if (p == kNoClass)
        return false;
    if (e == kGcOther && p == kGcPrepend)
        return true;
    if (p == kGcCR && e == kGcLF)
        return true;
    auto control = [](int c) { return c == kGcCR || c == kGcLF || c == kGcControl; };
    if (control(p) || control(e))
        return false;
    if ((p == kGcHangulV || p == kGcHangulLV) && (e == kGcHangulV || e == kGcHangulT))
        return true;
    if (p == kGcHangulL && (e == kGcHangulL || e == kGcHangulV || e == kGcHangulLV || e == kGcHangulLVT))
        return true;
    if ((p == kGcHangulT || p == kGcHangulLVT) && e == kGcHangulT)
        return true;
    if (e == kGcExtend || e == kGcSpacingMark || e == kGcAdegAdeg || e == kGcVirama) {
        if (e == kGcAdegAdeg || e == kGcVirama)
            viramaScript = UnicodeProps::scriptUnfolded(codePoint);
        else if (p == kGcAdegAdeg || p == kGcVirama)
            e = p;
        return true;
    }
    if (p == kGcPrepend)
        return true;
    if ((p == kGcAdegAdeg || p == kGcVirama) && e == kGcIndicConsonant
        && UnicodeProps::scriptUnfolded(codePoint) == viramaScript)
        return true;
    return false;
}

void segmentClusters(GlyphBuffer& b, int32_t start, int32_t end)
{
    int p = kNoClass;
    int virama = -1;
    for (int32_t i = start; i < end; ++i) {
        bool boundary = true;
        int e = kGcControl;
        if (GlyphBuffer* nested = b.nested(i)) {
            segmentClusters(*nested, 0, nested->count());
        } else if (b.isCharacter(i)) {
            e = UnicodeProps::graphemeClass(int32_t(b.code(i)));
            boundary = !continuesCluster(p, e, int32_t(b.code(i)), virama);
        }
        uint32_t w = b.positionWord0(i);
        b.setPositionWord0(i, boundary ? w | kAtomBoundary : w & ~(kAtomBoundary | kClusterStart));
        p = e;
    }
    b.setPositionWord0(end, b.positionWord0(end) | kAtomBoundary);
}

struct WordClasses {
    const GlyphBuffer* buffer;

    static int at(const void* context, int32_t index)
    {
        const GlyphBuffer& b = *static_cast<const WordClasses*>(context)->buffer;
        return b.isCharacter(index) ? UnicodeProps::wordBreakClass(int32_t(b.code(index))) : kWbOther;
    }
};

void segmentWords(GlyphBuffer& b, int32_t start, int32_t end)
{
    WordClasses context{&b};
    const ClassSource classes{&WordClasses::at, &context};
    for (int32_t i = start; i < end;) {
        if (GlyphBuffer* nested = b.nested(i)) {
            b.setPositionWord0(i, b.positionWord0(i) | kWordBoundary);
            segmentWords(*nested, 0, nested->count());
            ++i;
            continue;
        }
        int32_t runEnd = i + 1;
        while (runEnd < end && !b.nested(runEnd))
            ++runEnd;
        b.setPositionWord0(i, b.positionWord0(i) | kWordBoundary);
        for (int32_t at = i; at < runEnd;) {
            int32_t next = UnicodeProps::wordBreakIterator(at, runEnd, classes);
            if (next <= at)
                break;
            if ((b.positionWord0(next) & kAtomBoundary) != 0)
                b.setPositionWord0(next, b.positionWord0(next) | kWordBoundary);
            at = next;
        }
        i = runEnd;
    }
}

int32_t clusterEnd(const GlyphBuffer& b, int32_t i, int32_t end) { return b.atomEnd(i, end); }

void segmentScripts(GlyphBuffer& b, int32_t start, int32_t end)
{
    int current = -1;
    int leading = -1;
    int32_t leadingEnd = end;  // glyphs before the first cluster with a script
    for (int32_t i = start; i < end;) {
        if (GlyphBuffer* nested = b.nested(i)) {
            segmentScripts(*nested, 0, nested->count());
            ++i;
            continue;
        }
        if (!b.isCharacter(i)) {
            ++i;
            continue;
        }
        int32_t j = clusterEnd(b, i, end);
        int found = -1;
        for (int32_t k = i; k < j && b.isCharacter(k); ++k) {
            int s = UnicodeProps::scriptUnfolded(int32_t(b.code(k)));
            if (s == kScriptUnassigned)
                break;
            if (s > 0 && s <= kLastRealScript) {
                found = s;
                break;
            }
        }
        if (found >= 0) {
            current = found;
            if (leading < 0) {
                leading = found;
                leadingEnd = i;
            }
        }
        if (current >= 0)
            for (int32_t k = i; k < j; ++k)
                if (b.isCharacter(k))
                    b.setShaping(k, ShapingFlag::Script, uint32_t(current));
        i = j;
    }
    const uint32_t lead = uint32_t(leading >= 0 ? leading : kScriptLatin);
    for (int32_t k = start; k < leadingEnd; ++k)
        if (b.isCharacter(k))
            b.setShaping(k, ShapingFlag::Script, lead);
}

bool isKernable(const GlyphBuffer& b, int32_t i)
{
    if (i < 0 || i >= b.count() || !b.isCharacter(i))
        return false;
    const uint32_t s = b.shaping(i, ShapingFlag::Script);
    return s < 24 || s > 30 || s == 25 || s == 26 || s == 29;
}

void resolveKerning(GlyphBuffer& b, int32_t start, int32_t end)
{
    for (int32_t i = start; i < end; ++i)
        if (GlyphBuffer* nested = b.nested(i))
            resolveKerning(*nested, 0, nested->count());
    // Each glyph is asked once: its answer is the next position's left side.
    bool left = isKernable(b, start - 1);
    for (int32_t p = start; p <= end; ++p) {
        const bool right = isKernable(b, p);
        if (b.positionFlag(p, PositionFlag::Kerning) == kKerningAutomatic)
            b.setPositionFlag(p, PositionFlag::Kerning, left && right ? kKerningOn : kKerningOff);
        left = right;
    }
}

// False, with kind 3 for a range outside the buffer, when nothing is to be
// done.
bool segmentableRange(GlyphBuffer& b, int32_t start, int32_t end)
{
    if (b.error())
        return false;
    if (start < 0 || end > b.count() || start > end) {
        b.setError(errors::kSegmentArguments);
        return false;
    }
    return true;
}

} // namespace

void GlyphBuffer::itemize(int32_t start, int32_t end)
{
    if (!segmentableRange(*this, start, end))
        return;
    if (start == end)
        return;
    if (m_paragraphLevel == 1 || needsBidi(start, end))
        resolveBidi(start, end, m_paragraphLevel);
    if (m_error)
        return;
    segmentClusters(*this, start, end);
    segmentWords(*this, start, end);
    segmentScripts(*this, start, end);
    resolveKerning(*this, start, end);
    invalidateBoundaries();
}

void GlyphBuffer::applyAutoRotation(int32_t start, int32_t end, int32_t wideRotation, int32_t otherRotation)
{
    if (!segmentableRange(*this, start, end))
        return;
    for (int32_t i = start; i < end;) {
        const int32_t j = clusterEnd(*this, i, end);
        if (flag(i, GlyphFlag::Rotation) == uint32_t(kRotationAutomatic)) {
            int width = isCharacter(i) ? UnicodeProps::eastAsianWidth(int32_t(code(i))) : -1;
            const int32_t r = (width == kEastAsianFull || width == kEastAsianWide) ? wideRotation : otherRotation;
            for (int32_t k = i; k < j; ++k)
                setFlag(k, GlyphFlag::Rotation, uint32_t(r & 3));
        }
        for (int32_t k = i; k < j; ++k)
            if (GlyphBuffer* n = nested(k))
                n->applyAutoRotation(0, n->count(), 0, 0);
        i = j;
    }
}

void GlyphBuffer::mapSymbolCharacters(int32_t start, int32_t end)
{
    if (!segmentableRange(*this, start, end))
        return;
    for (int32_t i = start; i < end; ++i) {
        if (GlyphBuffer* n = nested(i)) {
            n->mapSymbolCharacters(0, n->count());
            continue;
        }
        FontFace* f = face(i);
        if (isCharacter(i) && f && f->isSymbolEncoded())
            setCode(i, f->glyphForCharWithSymbolFallback(&m_error, code(i)));
    }
}

} // namespace textlayout
