/*
 * Prepares a font's alignment zones for one scale and then snaps stem edges to them. init must run
 * first: it builds the zones, pulls their flat edges towards the family's, decides on overshoot
 * and rounds the flat edges to pixels. capture only reads that state, so it can serve stem after
 * stem until the next init.
 */
#include "text/engine/fonts/cff/CffBlues.h"

#include "text/engine/fonts/cff/CffFont.h"
#include "text/engine/fonts/math/FixedMath.h"

#include <algorithm>
#include <cstdlib>

namespace fontengine {

namespace {

constexpr int32_t kOne = 0x10000;
constexpr int32_t kHalf = 0x8000;

// Saturates instead of wrapping, so an extreme zone value stays at its end of the number range.
int32_t add(int32_t a, int32_t b) { return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX)); }
int32_t distance(int32_t a, int32_t b) { return int32_t(std::min<int64_t>(std::llabs(int64_t(a) - b), INT32_MAX)); }

// The nearest candidate closer than 'limit' replaces 'flat'; an exact
// match ends the search. 'limit' shrinks to the distance found.
void alignTo(int32_t& flat, int32_t candidate, int32_t& limit, bool& exact)
{
    if (exact)
        return;
    int32_t d = distance(flat, candidate);
    // The strict test keeps the earlier candidate on a tie, and a limit of 0 accepts none.
    if (d < limit) {
        limit = d;
        flat = candidate;
        exact = d == 0;
    }
}

} // namespace

void CffBlues::init(const CffBlueSetup& setup)
{
    const CffPrivateDict& p = *setup.privateDict;
    m_zoneCount = 0;
    m_scale = setup.scale;
    m_blueScale = p.blueScale;
    m_blueShift = p.blueShift;
    m_blueFuzz = p.blueFuzz;
    m_suppressOvershoot = false;
    m_boost = 0;
    m_useEmBoxHints = false;
    m_emBottom = m_emTop = CffHintEdge{};
    int32_t raise = add(setup.darkenY, setup.darkenY);

    // 1. The em box.
    int32_t unitsPerEm = setup.unitsPerEm ? setup.unitsPerEm : 1000;
    int32_t emTop = setup.emTop, emBottom = setup.emBottom;
    if (emTop - emBottom != unitsPerEm) {
        emBottom = -120;
        emTop = 880;
    }
    // The em box is in whole font units up to here; the zones and edges it meets below are 16.16.
    emTop <<= 16;
    emBottom <<= 16;

    // 2. Language group 1 without usable zones: hint to the em box.
    const CffBlueArray& blues = p.blueValues;
    bool outsideEmBox = blues.count == 4 && blues.values[0] < emBottom && blues.values[1] < emBottom
        && blues.values[2] > emTop && blues.values[3] > emTop;
    if (p.languageGroup == 1 && (blues.count == 0 || outsideEmBox)) {
        m_emBottom.flags = CffHintEdge::kGhostBottom | CffHintEdge::kLocked | CffHintEdge::kSynthetic;
        m_emBottom.font = emBottom;
        // The edges land half a pixel outside the rounded box. With an em box of -120 to 880 at
        // 0.02 pixels per unit, the bottom goes from -2.4 to -2 to -2.5 and the top from 17.6 to
        // 18 to 18.5.
        m_emBottom.device = roundToPixel(fixedMultiply(emBottom, m_scale)) - kHalf;
        m_emTop.flags = CffHintEdge::kGhostTop | CffHintEdge::kLocked | CffHintEdge::kSynthetic;
        m_emTop.font = add(emTop, raise);
        m_emTop.device = roundToPixel(fixedMultiply(emTop, m_scale)) + kHalf;
        m_useEmBoxHints = true;
        // No zones exist on this path, so capture returns false for every stem.
        return;
    }

    // 3. The zones.
    int32_t tallest = 0;
    auto addZone = [&](int32_t bottom, int32_t top, bool isBottom) {
        if (top < bottom || m_zoneCount >= kMaxZones)
            return;
        CffBlueZone& z = m_zones[m_zoneCount++];
        z.isBottom = isBottom;
        z.bottom = isBottom ? bottom : add(bottom, raise);
        z.top = isBottom ? top : add(top, raise);
        // The flat edge is the side that flat letters touch: a bottom zone's top, a top zone's
        // bottom. The rest of the zone is room for overshoot.
        z.flat = isBottom ? z.top : z.bottom;
        tallest = std::max(tallest, distance(z.top, z.bottom));
    };
    // Only the first pair of blueValues is a bottom zone. The caps of 14 and 10 values give at
    // most 7 + 5 = 12 zones, which is kMaxZones.
    for (uint32_t i = 0; i + 1 < std::min<uint32_t>(blues.count, 14); i += 2)
        addZone(blues.values[i], blues.values[i + 1], i == 0);
    const CffBlueArray& other = p.otherBlues;
    for (uint32_t i = 0; i + 1 < std::min<uint32_t>(other.count, 10); i += 2)
        addZone(other.values[i], other.values[i + 1], true);

    // 4. Family alignment, closer than one pixel.
    int32_t onePixel = m_scale > 0 ? fixedDivide(kOne, m_scale) : 0;
    const CffBlueArray& family = p.familyBlues;
    const CffBlueArray& familyOther = p.familyOtherBlues;
    for (uint32_t z = 0; z < m_zoneCount; ++z) {
        CffBlueZone& zone = m_zones[z];
        int32_t limit = onePixel;
        bool exact = false;
        if (zone.isBottom) {
            for (uint32_t i = 0; i + 1 < familyOther.count; i += 2)
                alignTo(zone.flat, familyOther.values[i + 1], limit, exact);
            if (family.count >= 2)
                alignTo(zone.flat, family.values[1], limit, exact);
        } else {
            // The family's top values get the same raise as the zones, or darkening alone would
            // set the two apart.
            for (uint32_t i = 2; i + 1 < family.count; i += 2)
                alignTo(zone.flat, add(family.values[i], raise), limit, exact);
        }
    }

    // 5. BlueScale keeps the tallest zone below one pixel.
    if (tallest > 0) {
        // A zone 20 units tall reaches one pixel at scale 1/20, so m_blueScale may not exceed 0.05
        // there.
        int32_t inverse = fixedDivide(kOne, tallest);
        if (inverse < m_blueScale)
            m_blueScale = inverse;
    }

    // 6. Overshoot suppression below the BlueScale size.
    if (m_scale < m_blueScale) {
        m_suppressOvershoot = true;
        int32_t boost = fixedMultiply(39322, kOne - fixedDivide(m_scale, m_blueScale));  // 0.6 x (1 - ratio)
        // At half the BlueScale size the boost is 0.6 x 0.5 = 0.3 pixel. The cap keeps it under
        // half a pixel.
        m_boost = setup.darkening ? 0 : std::min(kHalf - 1, boost);
    }

    // 7. The flat edges on whole pixels.
    for (uint32_t z = 0; z < m_zoneCount; ++z) {
        CffBlueZone& zone = m_zones[z];
        int32_t scaled = fixedMultiply(zone.flat, m_scale);
        // The boost pushes flat edges outwards before rounding: a top zone at 10.3 pixels with a
        // boost of 0.3 becomes 10.6 and rounds to 11, not 10.
        zone.deviceFlat = roundToPixel(zone.isBottom ? scaled - m_boost : scaled + m_boost);
    }
}

bool CffBlues::capture(CffHintEdge& bottom, CffHintEdge& top) const
{
    for (uint32_t i = 0; i < m_zoneCount; ++i) {
        const CffBlueZone& z = m_zones[i];
        int32_t low = add(z.bottom, -m_blueFuzz), high = add(z.top, m_blueFuzz);
        int32_t move = 0;
        if (z.isBottom && bottom.isBottom() && bottom.font >= low && bottom.font <= high) {
            int32_t target = z.deviceFlat;
            if (!m_suppressOvershoot) {
                target = roundToPixel(bottom.device);
                // An overshoot of at least m_blueShift units shows as one pixel or more. With a
                // zone from -15 to 0, a shift of 7 and an edge at -12, the target is at least one
                // pixel below the flat edge.
                if (int64_t(z.top) - bottom.font >= m_blueShift)
                    target = std::min(target, z.deviceFlat - kOne);
            }
            move = target - bottom.device;
        } else if (!z.isBottom && top.isTop() && top.font >= low && top.font <= high) {
            int32_t target = z.deviceFlat;
            if (!m_suppressOvershoot) {
                target = roundToPixel(top.device);
                if (int64_t(top.font) - z.bottom >= m_blueShift)
                    target = std::max(target, z.deviceFlat + kOne);
            }
            move = target - top.device;
        } else {
            continue;
        }
        // Both edges take the same move, which keeps the stem's device width; a ghost hint has
        // just one valid edge to move.
        for (CffHintEdge* e : {&bottom, &top}) {
            if (e->valid()) {
                e->device = add(e->device, move);
                e->flags |= CffHintEdge::kLocked;
            }
        }
        return true;
    }
    return false;
}

} // namespace fontengine
