#pragma once
// The x the walk takes on each sub-row an edge crosses, from the same steps
// it paints with (startActiveEdge, then advanceActiveEdge row by row): on a
// curve, its x at the first forward-difference step at or past the
// sub-row's top, rounded to a whole sub-sample. For renderers that place
// their own geometry where the walk's spans begin.

#include <cstdint>
#include <vector>

namespace render {

struct REdge;

// One x for each sub-row from the edge's top to its bottom (exclusive), as
// the antialiased walk reads it; stepped in floats (content past version
// 12) or in fixed point. Empty for an edge that crosses no row.
void walkedColumns(const REdge& edge, bool floatStepping, std::vector<int32_t>& out);

} // namespace render
