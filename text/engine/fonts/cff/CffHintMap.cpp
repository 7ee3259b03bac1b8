/*
 * Builds the list of edges, sorted by font y, that carries a glyph's horizontal stems to device y,
 * and evaluates it. A build turns stems into edges, inserts those with a fixed place first, rounds
 * the rest to whole pixels, then derives one scale per interval for the lookup. The setup given at
 * init must be in place before a build or a lookup. State outlives a single map through the stems:
 * a finished non-initial map writes its device positions back, and later maps of the glyph take
 * them as locked.
 */
#include "text/engine/fonts/cff/CffHintMap.h"

#include "text/engine/fonts/cff/CffCharStringInterpreter.h"
#include "text/engine/fonts/math/FixedMath.h"
#include "text/engine/fonts/scaler/ScalerTransform.h"

#include <algorithm>
#include <cstdlib>

namespace fontengine {

namespace {

// Half a pixel in 16.16, the least gap that a move to a whole pixel may leave to a neighbouring
// edge.
constexpr int32_t kHalf = 0x8000;
// Stem widths of -20 and -21 mark hints with a single edge, a top or a bottom one, as in Type 2
// charstrings.
constexpr int32_t kGhostTopWidth = -20 << 16;
constexpr int32_t kGhostBottomWidth = -21 << 16;

int32_t add(int32_t a, int32_t b) { return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX)); }

// Bits run from the high end of each byte: stem 10 is bit 0x20 of byte 1.
bool maskBit(const CffHintMask& mask, uint32_t i) { return mask.bits[i / 8] & (0x80 >> (i % 8)); }

// Distances to the next whole pixel up (0 or more) and down (0 or less): 1.25 gives 0.75 and
// -0.25, a whole value gives 0 for both.
int32_t ceilDistance(int32_t v) { return int32_t(((int64_t(v) + 0xFFFF) & ~int64_t(0xFFFF)) - v); }
int32_t floorDistance(int32_t v) { return int32_t((int64_t(v) & ~int64_t(0xFFFF)) - v); }

} // namespace

void CffHintMap::copyFrom(const CffHintMap& other)
{
    m_setup = other.m_setup;
    m_count = other.m_count;
    m_last = other.m_last;
    m_valid = other.m_valid;
    std::copy(other.m_edges, other.m_edges + other.m_count, m_edges);
}

// Gives one side of a stem as an edge, or an empty edge when a ghost stem lacks that side. The
// font position takes in the darkening: bottoms stay put and tops rise by both sides' amount, so
// the edge lies where the darkened outline will be.
CffHintEdge CffHintMap::edgeFromStem(GrowableArray<CffStem>& stems, uint32_t index, bool bottom) const
{
    CffStem& stem = stems.at(index);
    int32_t lower = stem.lower, upper = stem.upper;
    // Unsigned subtraction wraps where signed operands far apart would overflow.
    int32_t width = int32_t(uint32_t(upper) - uint32_t(lower));
    int32_t raise = add(m_setup->darkenY, m_setup->darkenY);
    CffHintEdge e;
    e.stem = int32_t(index);
    if (width == kGhostTopWidth) {
        if (bottom)
            return CffHintEdge{};
        e.flags = CffHintEdge::kGhostTop;
        e.font = add(lower, raise);
    } else if (width == kGhostBottomWidth) {
        if (!bottom)
            return CffHintEdge{};
        e.flags = CffHintEdge::kGhostBottom;
        e.font = upper;
    } else if (bottom) {
        e.flags = CffHintEdge::kPairBottom;
        // Stems may be given upside down, so the order of the two values is settled here and in
        // the top case.
        e.font = std::min(lower, upper);
    } else {
        e.flags = CffHintEdge::kPairTop;
        e.font = add(std::max(lower, upper), raise);
    }
    // A stem already placed by an earlier map of this glyph keeps that position, so it doesn't
    // jump when the hint mask changes.
    if (stem.used) {
        e.device = bottom ? stem.deviceLower : stem.deviceUpper;
        e.flags |= CffHintEdge::kLocked;
    } else {
        e.device = fixedMultiply(e.font, m_setup->scale);
    }
    return e;
}

bool CffHintMap::insert(CffHintEdge bottom, CffHintEdge top, CffHintMap* initial)
{
    bool hasBottom = bottom.valid(), hasTop = top.valid();
    if (!hasBottom && !hasTop)
        return false;
    // A lone edge stands for both ends, so the checks below serve one edge and two alike.
    const CffHintEdge& low = hasBottom ? bottom : top;
    const CffHintEdge& high = hasTop ? top : bottom;
    uint32_t n = hasBottom && hasTop ? 2 : 1;
    // 1. After every edge at or below the new bottom.
    uint32_t at = 0;
    while (at < m_count && m_edges[at].font <= low.font)
        ++at;
    // 2. Nothing may sit inside the new stem, nor the new edge inside an
    // existing stem.
    if (at < m_count && (m_edges[at].font < high.font || (m_edges[at].flags & CffHintEdge::kPairTop)))
        return false;
    // 3. Unlocked edges are placed through the initial map.
    CffHintEdge placed[2] = {low, high};
    // The centre goes through the initial map but the half width through the plain scale, which
    // keeps the stem's width free of local stretching. With scale 0.5, a stem from 100 to 140
    // whose centre 120 maps to 61 is placed at 51 and 71.
    if (initial && initial->valid() && !low.locked()) {
        if (n == 2) {
            int32_t centre = q32ToFixed(initial->map(int32_t((int64_t(low.font) + high.font) / 2)));
            int32_t half = fixedMultiply(int32_t((int64_t(high.font) - low.font) / 2), m_setup->scale);
            placed[0].device = centre - half;
            placed[1].device = centre + half;
        } else {
            placed[0].device = placed[1].device = q32ToFixed(initial->map(low.font));
        }
    }
    // 4. The map stays monotonic and bounded.
    if (at > 0 && placed[0].device < m_edges[at - 1].device)
        return false;
    // Equal device positions are accepted here and above; only a reversed order is refused.
    if (at < m_count && m_edges[at].device < placed[n - 1].device)
        return false;
    if (m_count + n > kMaxEdges)
        return false;
    // 5.
    for (uint32_t i = m_count; i > at; --i)
        m_edges[i + n - 1] = m_edges[i - 1];
    for (uint32_t i = 0; i < n; ++i)
        m_edges[at + i] = placed[i];
    m_count += n;
    return true;
}

void CffHintMap::moveEdges(uint32_t first, uint32_t last, int32_t amount)
{
    for (uint32_t i = first; i <= last; ++i)
        m_edges[i].device = add(m_edges[i].device, amount);
}

// Rounds unlocked edges from the bottom up, moving a pair as one so that its width is kept, then
// retries upward moves that were blocked. The interval scales come last because they depend on the
// final positions.
void CffHintMap::adjust()
{
    GrowableArray<CffPendingMove>* pending = m_setup->pending;
    pending->clear();
    for (uint32_t i = 0; i < m_count;) {
        bool pair = (m_edges[i].flags & CffHintEdge::kPairBottom) && i + 1 < m_count
            && (m_edges[i + 1].flags & CffHintEdge::kPairTop);
        uint32_t j = pair ? i + 1 : i;
        if (m_edges[i].locked() || m_edges[j].locked()) {
            i = j + 1;
            continue;
        }
        // 1. The smaller moves up and down to whole pixels.
        int32_t up = std::min(ceilDistance(m_edges[i].device), ceilDistance(m_edges[j].device));
        // Each distance is the one that brings the nearer edge of a pair to a pixel. A pair at
        // 10.3 and 12.1 could go up 0.7 or down 0.1; it goes down, to 10.2 and 12.0.
        int32_t down = std::max(floorDistance(m_edges[i].device), floorDistance(m_edges[j].device));
        bool upCollides = j + 1 < m_count && int64_t(m_edges[j + 1].device) - (int64_t(m_edges[j].device) + up) < kHalf;
        bool downCollides = i > 0 && (int64_t(m_edges[i].device) + down) - m_edges[i - 1].device < kHalf;
        int32_t move;
        if (upCollides) {
            // 2.
            if (downCollides) {
                move = 0;
            } else {
                move = down;
                // Up was the shorter way, so it is noted for a retry once the edge above has had
                // its turn. The amount counts from the lowered place: with up 0.3 and down -0.7 it
                // is 1.0. A locked neighbour won't move, so no retry is noted.
                if (-down > up && !m_edges[j + 1].locked())
                    pending->append({j, up - down});
            }
        } else {
            // 3.
            move = downCollides ? up : (-down < up ? down : up);
        }
        // 4. Both edges of a pair move together.
        moveEdges(i, j, move);
        i = j + 1;
    }
    // 5. Pending upward moves, from the top down.
    for (uint32_t p = pending->count(); p-- > 0;) {
        CffPendingMove m = pending->at(p);
        uint32_t j = m.edge;
        if (j + 1 >= m_count)
            continue;
        if (int64_t(m_edges[j + 1].device) - (int64_t(m_edges[j].device) + m.amount) < kHalf)
            continue;
        // The noted index is the upper edge of a pair, so its bottom is found again here.
        uint32_t i = j > 0 && (m_edges[j].flags & CffHintEdge::kPairTop) && (m_edges[j - 1].flags & CffHintEdge::kPairBottom)
            ? j - 1 : j;
        moveEdges(i, j, m.amount);
    }
    // The interval scales.
    for (uint32_t i = 0; i < m_count; ++i) {
        // The last edge, and one sharing its font position with the next, keep the plain scale;
        // the latter also avoids a division by zero.
        m_edges[i].scale = m_setup->scale;
        if (i + 1 < m_count) {
            int64_t fontDiff = int64_t(m_edges[i + 1].font) - m_edges[i].font;
            if (fontDiff > 0 && fontDiff <= INT32_MAX)
                m_edges[i].scale = fixedDivide(m_edges[i + 1].device - m_edges[i].device, int32_t(fontDiff));
        }
    }
}

void CffHintMap::build(GrowableArray<CffStem>& stems, CffHintMask& mask, CffHintMap* initial)
{
    // 1.
    if (initial && !initial->valid()) {
        CffHintMask all;
        initial->build(stems, all, nullptr);
    }
    CffHintMask enabled = mask;
    uint32_t stemCount = std::min<uint32_t>(stems.count(), CffCharStringInterpreter::kMaxStems);
    // Without a valid mask every stem takes part, and the initial map ignores the mask altogether.
    if (!enabled.valid || !initial) {
        for (uint32_t i = 0; i < sizeof enabled.bits; ++i)
            enabled.bits[i] = 0xFF;
    }
    m_count = 0;
    m_last = 0;
    const CffBlues& blues = *m_setup->blues;
    // 2.
    if (blues.usesEmBoxHints()) {
        insert(blues.emBoxBottom(), CffHintEdge{}, nullptr);
        insert(CffHintEdge{}, blues.emBoxTop(), nullptr);
    }
    // 3. Locked and captured stems first.
    for (uint32_t i = 0; i < stemCount; ++i) {
        if (!maskBit(enabled, i))
            continue;
        CffHintEdge bottom = edgeFromStem(stems, i, true), top = edgeFromStem(stems, i, false);
        if (bottom.locked() || top.locked() || blues.capture(bottom, top)) {
            insert(bottom, top, initial);
            // The bit is cleared even when the insertion was refused, so the later pass doesn't
            // try this stem again.
            enabled.bits[i / 8] &= uint8_t(~(0x80 >> (i % 8)));
        }
    }
    if (!initial) {
        // 4. The initial map holds the origin.
        if (m_count == 0 || m_edges[0].font > 0 || m_edges[m_count - 1].font < 0) {
            CffHintEdge origin;
            origin.flags = CffHintEdge::kGhostBottom | CffHintEdge::kLocked | CffHintEdge::kSynthetic;
            insert(origin, CffHintEdge{}, nullptr);
        }
        adjust();
    } else {
        // 5. The other stems, then the edges back into their stems.
        for (uint32_t i = 0; i < stemCount; ++i) {
            if (maskBit(enabled, i))
                insert(edgeFromStem(stems, i, true), edgeFromStem(stems, i, false), initial);
        }
        adjust();
        // Only non-initial maps reach this, so positions from the initial map don't lock any stem.
        for (uint32_t i = 0; i < m_count; ++i) {
            const CffHintEdge& e = m_edges[i];
            if ((e.flags & CffHintEdge::kSynthetic) || e.stem < 0 || uint32_t(e.stem) >= stems.count())
                continue;
            CffStem& stem = stems.at(uint32_t(e.stem));
            if (e.isTop())
                stem.deviceUpper = e.device;
            else
                stem.deviceLower = e.device;
            stem.used = true;
        }
    }
    // 6.
    m_valid = true;
    mask.isNew = false;
}

int64_t CffHintMap::map(int32_t y)
{
    if (!m_setup->hinted || m_count == 0)
        return fixedTimesQ32(y, m_setup->scaleQ32);
    if (y < m_edges[0].font)
        return (int64_t(m_edges[0].device) << 16) + fixedTimesQ32(int32_t(std::clamp<int64_t>(int64_t(y) - m_edges[0].font, INT32_MIN, INT32_MAX)), m_setup->scaleQ32);
    // The search starts at the interval of the previous lookup, since neighbouring points tend to
    // share one; the index is checked because the edge count may have changed.
    uint32_t i = m_last < m_count ? m_last : 0;
    while (i + 1 < m_count && m_edges[i + 1].font <= y)
        ++i;
    while (i > 0 && m_edges[i].font > y)
        --i;
    m_last = i;
    // Two 16.16 factors give 32.32. With edges at font 100 and 140 on device 50 and 72, the scale
    // is 0.55 and y 120 gives 50 + 11 = 61.
    const CffHintEdge& e = m_edges[i];
    return (int64_t(e.device) << 16) + (int64_t(y) - e.font) * e.scale;
}

} // namespace fontengine
