#pragma once
// The blue zones of one CFF font at one size: the alignment zones of the
// Private DICT (baseline and other bottom zones, top zones raised by twice
// the vertical darkening), aligned to the family's zones, with the
// overshoot decision for the size and each zone's flat edge rounded to a
// whole pixel. Fonts of language group 1 without usable zones get two
// synthetic locked edges at the em box instead. All 16.16: zone values in
// font units, device values in pixels.

#include <cstdint>

namespace fontengine {

struct CffPrivateDict;

struct CffHintEdge {
    static constexpr uint32_t kGhostBottom = 1, kGhostTop = 2, kPairBottom = 4, kPairTop = 8, kLocked = 16,
                              kSynthetic = 32;
    uint32_t flags = 0;
    int32_t stem = -1;
    int32_t font = 0;    // font units
    int32_t device = 0;  // pixels
    int32_t scale = 0;   // of the interval above this edge, pixels per unit

    bool valid() const { return flags & (kGhostBottom | kGhostTop | kPairBottom | kPairTop); }
    bool isBottom() const { return flags & (kGhostBottom | kPairBottom); }
    bool isTop() const { return flags & (kGhostTop | kPairTop); }
    bool locked() const { return flags & kLocked; }
};

struct CffBlueZone {
    int32_t bottom = 0, top = 0;  // font units
    int32_t flat = 0;             // the zone's flat edge, font units
    int32_t deviceFlat = 0;       // whole pixels
    bool isBottom = false;
};

struct CffBlueSetup {
    const CffPrivateDict* privateDict = nullptr;
    int32_t scale = 0;         // vertical, pixels per font unit
    int32_t darkenY = 0;       // vertical darkening per side, font units
    bool darkening = false;
    int32_t emTop = 0, emBottom = 0;  // the face's typographic ascender and descender
    int32_t unitsPerEm = 0;
};

class CffBlues {
public:
    static constexpr uint32_t kMaxZones = 12;

    void init(const CffBlueSetup& setup);
    // Aligns a stem's edges to the first zone that matches one of them;
    // both valid edges move by the same amount and are locked. False when
    // no zone matches.
    bool capture(CffHintEdge& bottom, CffHintEdge& top) const;

    uint32_t zoneCount() const { return m_zoneCount; }
    const CffBlueZone& zone(uint32_t i) const { return m_zones[i]; }
    int32_t blueScale() const { return m_blueScale; }
    bool suppressesOvershoot() const { return m_suppressOvershoot; }
    int32_t boost() const { return m_boost; }
    bool usesEmBoxHints() const { return m_useEmBoxHints; }
    const CffHintEdge& emBoxBottom() const { return m_emBottom; }
    const CffHintEdge& emBoxTop() const { return m_emTop; }

private:
    CffBlueZone m_zones[kMaxZones];
    uint32_t m_zoneCount = 0;
    int32_t m_scale = 0;
    int32_t m_blueScale = 0, m_blueShift = 0, m_blueFuzz = 0;
    bool m_suppressOvershoot = false;
    int32_t m_boost = 0;
    bool m_useEmBoxHints = false;
    CffHintEdge m_emBottom, m_emTop;
};

// Rounds 16.16 to a whole value, halves upwards.
inline int32_t roundToPixel(int32_t v) { return int32_t((int64_t(v) + 0x8000) & ~int64_t(0xFFFF)); }

} // namespace fontengine
