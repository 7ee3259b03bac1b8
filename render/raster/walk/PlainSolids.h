#pragma once
// The plain solids at the bottom of a stack: a solid colour without a layer
// stack composites over what lies below as one constant value, so an opaque
// one and the plain solids straight above it make one value for the whole
// span. The compositor and the stack records fold them the same way.

#include "render/raster/color/RColor.h"
#include "render/raster/context/PixelRun.h"
#include "render/raster/primitives/RPixel.h"

#include <cstdint>

namespace render {

inline bool isPlainSolid(const RColor& c) { return c.kind == ColorKind::Solid && !c.layerStack; }

// Composites the plain solids colors[from], colors[from - 1], ... (the
// stack is topmost first) over 'value', up to the first colour that is not
// one; returns that colour's index (-1 when all were).
inline int32_t foldPlainSolids(RColor* const* colors, int32_t from, RPixel& value)
{
    int32_t next = from;
    for (; next >= 0 && isPlainSolid(*colors[next]); --next)
        value = overPixel(colors[next]->color, value);
    return next;
}

// Learns the record's fold (kFoldsBottom, 'solid' and 'above') when it is
// not known yet.
inline void learnBottomFold(StackRecord& record)
{
    if (record.flags & StackRecord::kFoldKnown)
        return;
    record.flags |= StackRecord::kFoldKnown;
    const RColor& bottom = *record.colors[record.count - 1];
    if (bottom.seeThrough || !isPlainSolid(bottom))
        return;
    RPixel value = bottom.color;
    record.above = uint8_t(foldPlainSolids(record.colors, record.count - 2, value) + 1);
    record.solid = value;
    record.flags |= StackRecord::kFoldsBottom;
}

} // namespace render
