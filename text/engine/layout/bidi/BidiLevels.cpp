// Bidirectional embedding levels: the explicit-embedding form of the
// bidirectional algorithm (LRE, RLE, LRO, RLO, PDF; no isolates), maximum
// level 61, a stack of 64 saved states.
//
// Units: every glyph of the range is one unit, except that a nested group
// contributes the units of its buffer, in order, instead of one of its own.
// One resolution allocates two arrays of one element per unit (class,
// level) from the host and frees them at its end. Boundary neutrals (the
// five embedding characters after their action, and BN characters) are
// passed over wherever a rule looks at a neighbour, and do not split level
// runs: they take the level of the unit before them at the end.
//
// Steps:
// 1. Paragraph level: -1 takes the first L (0), R or AL (1), else 0.
// 2. Explicit levels and override classes, unit by unit.
// 3. Per level run, with sor and eor from the neighbouring runs' levels:
//    W1-W7, then N1 and N2 (S is not a neutral here and keeps class S).
// 4. Implicit levels. 5. BN and S fix-ups. 6. Levels into the glyphs.

#include "text/engine/layout/buffer/GlyphBuffer.h"

#include "text/engine/fonts/unicode/UnicodeProps.h"

namespace textlayout {

using namespace fontengine;

namespace {

constexpr int kMaxLevel = 61;
constexpr int kStackDepth = 64;
constexpr int kNonCharacterUnit = -1;

int32_t countUnits(const GlyphBuffer& b, int32_t start, int32_t end)
{
    int32_t n = 0;
    for (int32_t i = start; i < end; ++i) {
        const GlyphBuffer* nested = b.nested(i);
        n += nested ? countUnits(*nested, 0, nested->count()) : 1;
    }
    return n;
}

void collectClasses(const GlyphBuffer& b, int32_t start, int32_t end, int32_t* classes, int32_t& k)
{
    for (int32_t i = start; i < end; ++i) {
        if (const GlyphBuffer* nested = b.nested(i))
            collectClasses(*nested, 0, nested->count(), classes, k);
        else
            classes[k++] = b.isCharacter(i) ? UnicodeProps::bidiClass(int32_t(b.code(i))) : kNonCharacterUnit;
    }
}

void writeLevels(GlyphBuffer& b, int32_t start, int32_t end, const int32_t* levels, int32_t& k, int32_t paragraph)
{
    for (int32_t i = start; i < end; ++i) {
        if (GlyphBuffer* nested = b.nested(i)) {
            writeLevels(*nested, 0, nested->count(), levels, k, paragraph);
            b.setFlag(i, GlyphFlag::ResolvedLevel, uint32_t(paragraph));
        } else {
            b.setFlag(i, GlyphFlag::ResolvedLevel, uint32_t(levels[k++]));
        }
        b.setFlag(i, GlyphFlag::ParagraphLevel, uint32_t(paragraph));
    }
}

bool isStrongOrNumber(int c) { return c == kBidiL || c == kBidiR || c == kBidiEN || c == kBidiAN; }
bool isNeutral(int c) { return c == kBidiB || c == kBidiWS || c == kBidiON; }
int directionOf(int level) { return (level & 1) ? kBidiR : kBidiL; }

// One level run: the non-BN units of [first, end) with level 'level'.
struct Run {
    int32_t* cls;
    int32_t first;
    int32_t end;
    int sor;
    int eor;
    int level;

    int32_t next(int32_t u) const
    {
        for (++u; u < end; ++u)
            if (cls[u] != kBidiBN)
                return u;
        return end;
    }
    int32_t previous(int32_t u) const
    {
        for (--u; u >= first; --u)
            if (cls[u] != kBidiBN)
                return u;
        return -1;
    }
    int32_t begin() const { return cls[first] == kBidiBN ? next(first) : first; }

    void resolveWeak()
    {
        // W1: NSM takes the previous unit's class (sor at the start).
        for (int32_t u = begin(); u < end; u = next(u))
            if (cls[u] == kBidiNSM) {
                int32_t p = previous(u);
                cls[u] = p < 0 ? sor : cls[p];
            }
        // W2: EN after AL becomes AN. W3: AL becomes R.
        int strong = sor;
        for (int32_t u = begin(); u < end; u = next(u)) {
            int c = cls[u];
            if (c == kBidiL || c == kBidiR || c == kBidiAL)
                strong = c;
            else if (c == kBidiEN && strong == kBidiAL)
                cls[u] = kBidiAN;
        }
        for (int32_t u = begin(); u < end; u = next(u))
            if (cls[u] == kBidiAL)
                cls[u] = kBidiR;
        // W4: one separator between two numbers of a kind.
        for (int32_t u = begin(); u < end; u = next(u)) {
            int c = cls[u];
            if (c != kBidiCS && c != kBidiES)
                continue;
            int32_t p = previous(u), n = next(u);
            if (p < 0 || n >= end)
                continue;
            if (cls[p] == kBidiEN && cls[n] == kBidiEN)
                cls[u] = kBidiEN;
            else if (c == kBidiCS && cls[p] == kBidiAN && cls[n] == kBidiAN)
                cls[u] = kBidiAN;
        }
        // W5: a sequence of ET touching an EN becomes EN.
        for (int32_t u = begin(); u < end; u = next(u)) {
            if (cls[u] != kBidiET)
                continue;
            int32_t last = u;
            while (next(last) < end && cls[next(last)] == kBidiET)
                last = next(last);
            int32_t before = previous(u), after = next(last);
            if ((before >= 0 && cls[before] == kBidiEN) || (after < end && cls[after] == kBidiEN))
                for (int32_t k = u; k <= last; k = next(k))
                    cls[k] = kBidiEN;
            u = last;
        }
        // W6: the remaining separators and terminators become ON.
        for (int32_t u = begin(); u < end; u = next(u))
            if (cls[u] == kBidiES || cls[u] == kBidiET || cls[u] == kBidiCS)
                cls[u] = kBidiON;
        // W7: EN after L (sor at the start) becomes L.
        strong = sor;
        for (int32_t u = begin(); u < end; u = next(u)) {
            int c = cls[u];
            if (c == kBidiL || c == kBidiR)
                strong = c;
            else if (c == kBidiEN && strong == kBidiL)
                cls[u] = kBidiL;
        }
    }

    // N1 and N2: neutrals between two strong directions of a kind take it,
    // others the run's embedding direction. Numbers count as R.
    void resolveNeutrals()
    {
        auto side = [](int c) -> int {
            if (c == kBidiL)
                return kBidiL;
            if (c == kBidiR || c == kBidiEN || c == kBidiAN)
                return kBidiR;
            return -1;
        };
        for (int32_t u = begin(); u < end; u = next(u)) {
            if (!isNeutral(cls[u]))
                continue;
            int32_t last = u;
            while (next(last) < end && isNeutral(cls[next(last)]))
                last = next(last);
            int32_t before = previous(u), after = next(last);
            int left = before < 0 ? sor : side(cls[before]);
            int right = after >= end ? eor : side(cls[after]);
            int resolved = (left == right && left >= 0) ? left : directionOf(level);
            for (int32_t k = u; k <= last; k = next(k))
                cls[k] = resolved;
            u = last;
        }
    }
};

} // namespace

bool GlyphBuffer::needsBidi(int32_t start, int32_t end) const
{
    for (int32_t i = start; i < end; ++i) {
        if (const GlyphBuffer* n = nested(i)) {
            if (n->needsBidi(0, n->count()))
                return true;
            continue;
        }
        if (!isCharacter(i))
            continue;
        const uint32_t c = code(i);
        if (c < 0x0590)
            continue;
        if ((c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE)
            || (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F
            || (c >= 0x202A && c <= 0x202E))
            return true;
    }
    return false;
}

void GlyphBuffer::resolveBidi(int32_t start, int32_t end, int32_t paragraphLevel)
{
    if (m_error || start < 0 || end > m_count || start >= end)
        return;
    const int32_t n = countUnits(*this, start, end);
    int32_t* cls = static_cast<int32_t*>(m_host->allocate(m_host, size_t(n) * sizeof(int32_t)));
    int32_t* lvl = cls ? static_cast<int32_t*>(m_host->allocate(m_host, size_t(n) * sizeof(int32_t))) : nullptr;
    if (!cls || !lvl) {
        setError(errors::kBidiNoMemory);
        if (cls)
            m_host->free(m_host, cls);
        return;
    }
    int32_t k = 0;
    collectClasses(*this, start, end, cls, k);

    // 1. Paragraph level.
    int paragraph = paragraphLevel;
    if (paragraph < 0 || paragraph > 1) {
        paragraph = 0;
        for (int32_t u = 0; u < n; ++u) {
            if (cls[u] == kBidiL)
                break;
            if (cls[u] == kBidiR || cls[u] == kBidiAL) {
                paragraph = 1;
                break;
            }
        }
    }

    // 2. Explicit levels.
    struct Saved {
        int override;
        int level;
    } stack[kStackDepth];
    int depth = 0;
    int level = paragraph;
    int override = -1;
    int overflow = 0;
    for (int32_t u = 0; u < n; ++u) {
        int c = cls[u];
        switch (c) {
        case kBidiLRE:
        case kBidiLRO:
        case kBidiRLE:
        case kBidiRLO: {
            const bool ltr = c == kBidiLRE || c == kBidiLRO;
            const int next = ltr ? (level + 2) & ~1 : (level + 1) | 1;
            if (next > kMaxLevel || depth == kStackDepth) {
                ++overflow;
            } else {
                stack[depth++] = {override, level};
                level = next;
                override = c == kBidiLRO ? kBidiL : c == kBidiRLO ? kBidiR : -1;
            }
            cls[u] = kBidiBN;
            break;
        }
        case kBidiPDF:
            if (overflow > 0) {
                --overflow;
            } else if (depth > 0) {
                --depth;
                override = stack[depth].override;
                level = stack[depth].level;
            }
            cls[u] = kBidiBN;
            break;
        default:
            if (c == kNonCharacterUnit)
                c = kBidiWS;
            if (override >= 0 && c != kBidiBN)
                c = override;
            cls[u] = c;
            break;
        }
        lvl[u] = level;
    }

    // 3. Level runs over the units other than BN.
    int32_t u = 0;
    while (u < n && cls[u] == kBidiBN)
        ++u;
    int previousLevel = paragraph;
    while (u < n) {
        const int runLevel = lvl[u];
        int32_t runEnd = u + 1;
        int32_t after = -1;
        for (int32_t v = u + 1; v < n; ++v) {
            if (cls[v] == kBidiBN)
                continue;
            if (lvl[v] != runLevel) {
                after = v;
                break;
            }
            runEnd = v + 1;
        }
        const int nextLevel = after >= 0 ? lvl[after] : paragraph;
        Run run{cls, u, runEnd, directionOf(previousLevel > runLevel ? previousLevel : runLevel),
            directionOf(nextLevel > runLevel ? nextLevel : runLevel), runLevel};
        run.resolveWeak();
        run.resolveNeutrals();
        previousLevel = runLevel;
        u = after >= 0 ? after : n;
    }

    // 4. Implicit levels; 5. fix-ups.
    for (int32_t v = 0; v < n; ++v) {
        const int c = cls[v];
        if (c == kBidiBN) {
            lvl[v] = v == 0 ? paragraph : lvl[v - 1];
            continue;
        }
        if (c == kBidiS) {
            lvl[v] = paragraph;
            continue;
        }
        if (!isStrongOrNumber(c))
            continue;
        if (lvl[v] & 1) {
            if (c != kBidiR)
                lvl[v] += 1;
        } else if (c == kBidiR) {
            lvl[v] += 1;
        } else if (c == kBidiAN || c == kBidiEN) {
            lvl[v] += 2;
        }
    }

    // 6. Into the glyphs.
    k = 0;
    writeLevels(*this, start, end, lvl, k, paragraph);
    m_host->free(m_host, lvl);
    m_host->free(m_host, cls);
}

} // namespace textlayout
