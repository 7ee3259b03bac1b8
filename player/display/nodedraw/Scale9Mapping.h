#pragma once
// The nine-region mapping of a node with a scale-nine grid: one
// scale-and-translate matrix per region of the grid (row by row, top row
// and left column first) that stretches the node's local geometry so that
// the corners keep their size, the edges stretch one way and the centre
// both. A point is mapped through 'inner' (identity for the node itself, a
// child shape's own matrix for a child that inherits the mapping), then the
// matrix of the region the inner-mapped point lies in, then 'outer' (the
// matrix of the node's parent to the device).
//
// Regions: row 0 for y <= grid.ymin, 1 strictly inside, 2 for y >= ymax;
// columns likewise, so a point on the left or top line belongs to the first
// column or row and one on the right or bottom line to the last.

#include "player/loading/shapes/ShapeParser.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace coreplayer {

class SObject;

class Scale9Mapping final : public Scale9Mapper {
public:
    // Grid empty, every matrix the identity in the given form, 'outer' copied.
    void init(bool floatForm, const render::MATRIX& outer);
    // The regions for the node's matrix, its content bounds and 'grid'; false
    // when the grid cannot apply (inverted or flat grid, a matrix that is not
    // a positive scale, empty content, a grid not strictly inside it).
    bool build(const SObject& node, const render::SRECT& grid);
    // The same from the node's matrix and content bounds.
    bool build(const render::MATRIX& nodeMatrix, const render::SRECT& content, const render::SRECT& grid);

    int32_t regionOf(const render::SPOINT& point) const;
    void mapPoint(const render::SPOINT& in, render::SPOINT& out) const override;
    // The region is chosen by the inner-mapped point rounded to integers.
    void mapPointF(const render::FloatPoint& in, render::FloatPoint& out) const;
    // The bounding box of the four mapped corners; empty stays empty.
    void mapRect(const render::SRECT& rect, render::SRECT& out) const;
    // The origin and the two axis ends that define a fill's matrix.
    void mapThreePoints(const render::SPOINT in[3], render::SPOINT out[3]) const;
    // 'length' through the inner matrix combined with the outer one.
    int32_t scaleLength(int32_t length) const;
    int32_t mapLength(int32_t twips) const override { return scaleLength(twips); }

    render::SRECT grid;
    render::MATRIX regions[9];
    render::MATRIX outer;
    render::MATRIX inner;
    bool floatForm = false;
};

// The local rectangle a node's grid divides: its own bounds without
// strokes (nothing for texts) united with its children's, each child's
// rectangle through the child's matrix from movie version 12 and as it is
// before; a button, or a sprite acting as one, its state bounds alone.
render::SRECT getScale9ContentBounds(SObject& node);

// The mapping a node draws with: its own grid's, built into 'storage' over
// 'outer'; without a grid, the inherited one (shapes and morph shapes only)
// with the node's matrix before its inner matrix; else null.
const Scale9Mapping* prepareScale9(SObject& node, const render::MATRIX& outer, Scale9Mapping& storage,
    const Scale9Mapping* inherited);

} // namespace coreplayer
