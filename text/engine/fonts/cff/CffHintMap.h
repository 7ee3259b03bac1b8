#pragma once
// A monotonic piecewise-linear map from font y to device y whose
// breakpoints are a glyph's horizontal stem edges, snapped to whole pixels
// and aligned to the blue zones. One map is built per hint mask; a glyph's
// first (initial) map places the edges that no zone or earlier map locks.
// Without hinting, or without edges, the map is the plain scale.

#include "text/engine/fonts/cff/CffBlues.h"
#include "text/engine/fonts/math/GrowableArray.h"

#include <cstdint>

namespace fontengine {

struct CffStem;
struct CffHintMask;

struct CffPendingMove {
    uint32_t edge;
    int32_t amount;
};

// What every map of one glyph run shares.
struct CffHintSetup {
    const CffBlues* blues = nullptr;
    bool hinted = false;
    int32_t scale = 0;       // pixels per font unit, 16.16
    int64_t scaleQ32 = 0;    // the same in 32.32, for the plain parts
    int32_t darkenY = 0;     // vertical darkening per side, font units
    GrowableArray<CffPendingMove>* pending = nullptr;
};

class CffHintMap {
public:
    static constexpr uint32_t kMaxEdges = 192;

    void init(const CffHintSetup* setup) { m_setup = setup, m_count = 0, m_last = 0, m_valid = false; }
    void invalidate() { m_valid = false; }
    // This map becomes a copy of 'other' (its edges in use only).
    void copyFrom(const CffHintMap& other);
    bool valid() const { return m_valid; }

    // Builds the map for 'mask' over the horizontal stems. 'initial' is the
    // glyph's initial map (built first when it is not yet valid); null
    // builds this map as the initial one.
    void build(GrowableArray<CffStem>& stems, CffHintMask& mask, CffHintMap* initial);

    // Device y (pixels, 32.32) of font y (16.16).
    int64_t map(int32_t y);

    uint32_t edgeCount() const { return m_count; }
    const CffHintEdge& edge(uint32_t i) const { return m_edges[i]; }
    // Inserts a stem's edges (either may be invalid); false when refused.
    bool insert(CffHintEdge bottom, CffHintEdge top, CffHintMap* initial);
    void adjust();

private:
    CffHintEdge edgeFromStem(GrowableArray<CffStem>& stems, uint32_t index, bool bottom) const;
    void moveEdges(uint32_t first, uint32_t last, int32_t amount);

    const CffHintSetup* m_setup = nullptr;
    CffHintEdge m_edges[kMaxEdges];
    uint32_t m_count = 0;
    uint32_t m_last = 0;
    bool m_valid = false;
};

} // namespace fontengine
