// Segmentation of a paragraph before any font is involved: bidi levels
// (when needed), grapheme clusters (atoms), words, script runs and the
// resolution of automatic kerning, each over [start, end) and recursively
// inside nested groups; and the two per-character passes around it,
// automatic rotation and symbol mapping. The Unicode properties are the
// font engine's tables.

#include "text/engine/layout/buffer/GlyphBuffer.h"

#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/unicode/BreakMachines.h"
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

void segmentWords(GlyphBuffer& b, int32_t start, int32_t end)
{
    const auto classAt = [&b](int32_t index) {
        return b.isCharacter(index) ? UnicodeProps::wordBreakClass(int32_t(b.code(index))) : int(kWbOther);
    };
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
            int32_t next = breakmachines::nextWordBoundary(at, runEnd, classAt);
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

bool isKernable(const GlyphBuffer& b, int32_t i)
{
    if (i < 0 || i >= b.count() || !b.isCharacter(i))
        return false;
    const uint32_t s = b.shaping(i, ShapingFlag::Script);
    return s < 24 || s > 30 || s == 25 || s == 26 || s == 29;
}

// Clusters (atoms), script runs and automatic kerning of [start, end) in
// one walk, recursively inside nested groups.
//
// Clusters: a boundary at every position but where the cluster rules join
// a character to the one before; a group or an inline box is a cluster of
// its own. Scripts: each cluster takes the first real script among its
// characters (the search ending at an unassigned one), or else the script
// of the cluster before; the clusters before the first with a script take
// that first script (Latin when there is none). Kerning: an automatic
// position turns on between two kernable glyphs and off elsewhere; the
// range's first position asks the glyph before the range, its end position
// the glyph after it.
//
// A cluster's script is written when its end is found, and the kerning of
// the positions up to there once every glyph before them has its final
// script: the leading clusters wait for the first script.
class ClusterWalk {
public:
    ClusterWalk(GlyphBuffer& b, int32_t start, int32_t end)
        : m_b(b), m_start(start), m_end(end), m_kernedTo(start), m_left(isKernable(b, start - 1))
    {
    }

    void run()
    {
        int p = kNoClass;
        int virama = -1;
        for (int32_t i = m_start; i < m_end; ++i) {
            bool boundary = true;
            int e = kGcControl;
            GlyphBuffer* nested = m_b.nested(i);
            const bool character = !nested && m_b.isCharacter(i);
            if (nested) {
                ClusterWalk(*nested, 0, nested->count()).run();
            } else if (character) {
                e = UnicodeProps::graphemeClass(int32_t(m_b.code(i)));
                // Most characters are of the plain class, which only a prepend joins.
                boundary = e == kGcOther ? p != kGcPrepend : !continuesCluster(p, e, int32_t(m_b.code(i)), virama);
            }
            const uint32_t w = m_b.positionWord0(i);
            m_b.setPositionWord0(i, boundary ? w | kAtomBoundary : w & ~(kAtomBoundary | kClusterStart));
            p = e;
            if (boundary)
                closeCluster(i);
            if (character) {
                if (m_clusterStart < 0) {
                    m_clusterStart = i;
                    m_searching = true;
                    m_found = -1;
                }
                if (m_searching) {
                    const int s = UnicodeProps::scriptUnfolded(int32_t(m_b.code(i)));
                    if (s == kScriptUnassigned)
                        m_searching = false;
                    else if (s > 0 && s <= kLastRealScript) {
                        m_found = s;
                        m_searching = false;
                    }
                }
            } else if (m_current >= 0) {
                kernUpTo(i + 1);  // a group or box: its own cluster, of no script
            }
        }
        m_b.setPositionWord0(m_end, m_b.positionWord0(m_end) | kAtomBoundary);
        closeCluster(m_end);
        if (m_leading < 0)
            setScripts(m_start, m_end, uint32_t(kScriptLatin));
        kernUpTo(m_end + 1);
    }

private:
    // The open cluster of characters ends before i.
    void closeCluster(int32_t i)
    {
        if (m_clusterStart < 0)
            return;
        const int32_t first = m_clusterStart;
        m_clusterStart = -1;
        if (m_found >= 0) {
            m_current = m_found;
            if (m_leading < 0) {
                m_leading = m_found;
                setScripts(m_start, first, uint32_t(m_leading));
            }
        }
        if (m_current < 0)
            return;
        setScripts(first, i, uint32_t(m_current));
        kernUpTo(i);
    }

    void setScripts(int32_t from, int32_t to, uint32_t script)
    {
        for (int32_t k = from; k < to; ++k)
            if (m_b.isCharacter(k))
                m_b.setShaping(k, ShapingFlag::Script, script);
    }

    // The automatic kerning of positions [m_kernedTo, to).
    void kernUpTo(int32_t to)
    {
        for (int32_t q = m_kernedTo; q < to; ++q) {
            const bool right = isKernable(m_b, q);
            if (m_b.positionFlag(q, PositionFlag::Kerning) == kKerningAutomatic)
                m_b.setPositionFlag(q, PositionFlag::Kerning, m_left && right ? kKerningOn : kKerningOff);
            m_left = right;
        }
        if (to > m_kernedTo)
            m_kernedTo = to;
    }

    GlyphBuffer& m_b;
    const int32_t m_start;
    const int32_t m_end;
    int32_t m_kernedTo;
    bool m_left;               // whether glyph m_kernedTo - 1 is kernable
    int m_current = -1;        // the script of the last cluster that has one
    int m_leading = -1;        // the first script found
    int32_t m_clusterStart = -1;
    bool m_searching = false;  // the open cluster's script search goes on
    int m_found = -1;          // the open cluster's script
};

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
    ClusterWalk(*this, start, end).run();
    segmentWords(*this, start, end);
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
