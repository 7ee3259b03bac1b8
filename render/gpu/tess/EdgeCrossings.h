#pragma once
// Where two edges cross: lines solved directly, curves walked as eight
// straight steps each (CurveStepper) and the steps tested pairwise in 24.8
// fixed point with exact orientation tests.

#include "render/gpu/tess/TessEdge.h"

#include <cstdint>

namespace render {

// Walks a quadratic curve as 8 straight steps by forward differencing, in
// the edge's coordinates shifted left by 'shift' bits. After step() the
// current step runs from (x, y) to (nextX, nextY); index() counts the steps
// from 0, and finished() holds once the eighth is passed.
class CurveStepper {
public:
    static constexpr int32_t kSteps = 8;

    void init(const TessEdge& edge, int32_t shift = 8);
    void step();

    bool finished() const { return m_counter >= kSteps; }
    int32_t index() const { return m_counter; }

    int64_t x = 0, y = 0;
    int64_t nextX = 0, nextY = 0;

private:
    int64_t m_endX = 0, m_endY = 0;
    int64_t m_firstX = 0, m_firstY = 0;     // first difference
    int64_t m_secondX = 0, m_secondY = 0;   // per-step second-order term (D >> 6)
    int64_t m_growX = 0, m_growY = 0;       // what the first difference gains a step (D >> 2)
    int32_t m_counter = -1;
};

// Two segments (24.8 fixed point) cross when each has one end of the other
// strictly on its negative side and the other end on or beyond its line; the
// parameters along each, in 16.16, come back through 'ta' and 'tb'.
bool intersectSegments(int64_t ax0, int64_t ay0, int64_t ax1, int64_t ay1,
                       int64_t bx0, int64_t by0, int64_t bx1, int64_t by1,
                       int32_t& ta, int32_t& tb);

constexpr int32_t kMaxEdgeCrossings = 4;

// An edge's identity: its byte offset in the shape's edge array, which the
// crossing cache hashes and which orders a pair.
inline uint32_t edgeIdentity(int32_t edgeIndex) { return uint32_t(edgeIndex) * uint32_t(sizeof(TessEdge)); }

// The crossing points of two edges as (x, y) float pairs in the order found
// (left to right), at most kMaxEdgeCrossings; the count. 'idA' and 'idB' are
// the edges' identities, which fix the order the pair is solved in, so that
// one pair always yields the same points.
int32_t intersectEdges(const TessEdge& a, uint32_t idA, const TessEdge& b, uint32_t idB, float* points);

} // namespace render
