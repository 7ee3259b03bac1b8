/*
 * Stretches geometry in nine regions so that a scaled node keeps the size of its corners. A
 * mapping is first reset with its form and outer matrix, then its regions are built from the grid
 * and the content bounds, and after that points, rectangles and lengths can be mapped through it.
 * prepareScale9 runs these steps for a node and chooses between its own grid, an inherited mapping
 * and none. A failed build has already replaced the grid, so the mapping must not be used then.
 */
#include "player/display/nodedraw/Scale9Mapping.h"

#include "player/display/character/KindRules.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "player/display/list/VersionRules.h"
#include "render/raster/primitives/FixedPoint.h"
#include "render/raster/primitives/LineWidth.h"

#include <cmath>

namespace coreplayer {

namespace {

// A 16.16 product rounded at bit 15.
int32_t scaledMargin(int32_t margin, int64_t factor) { return int32_t((int64_t(margin) * factor + 0x8000) >> 16); }

// The stretched positions of the inner lines between 'low' and 'high' for
// margins that keep their size, shrunk together when they do not fit.
void innerLines(int32_t low, int32_t high, int32_t first, int32_t second, int32_t& a, int32_t& b)
{
    // With low 0, high 100 and margins 80 and 40 the lines would cross at 80 and 60. The factor
    // becomes 54613, the margins shrink to 67 and 33, and both lines meet at 67.
    a = low + first;
    b = high - second;
    if (a < b)
        return;
    // build passes only margins above zero, so the divisor is not zero.
    const int64_t factor = high == low ? 0 : (int64_t(high - low) * 65536) / (first + second);
    a = low + scaledMargin(first, factor);
    b = high - scaledMargin(second, factor);
}

void transform(const render::MATRIX& m, const render::SPOINT& in, render::SPOINT& out)
{
    render::MATRIX::transformPoint(m, in, out);
}

// transformPointF reads the float terms: fixed matrices go through a float copy.
void transformF(const render::MATRIX& m, const render::FloatPoint& in, render::FloatPoint& out)
{
    if (m.isFloat()) {
        render::MATRIX::transformPointF(m, in, out);
        return;
    }
    render::MATRIX f = m;
    render::MATRIX::toFloat(f);
    render::MATRIX::transformPointF(f, in, out);
}

} // namespace

void Scale9Mapping::init(bool useFloat, const render::MATRIX& outerMatrix)
{
    // The form is kept because build makes the region matrices in it later.
    floatForm = useFloat;
    grid = render::SRECT::empty();
    for (render::MATRIX& m : regions)
        render::MATRIX::setIdentity(m, useFloat);
    render::MATRIX::setIdentity(inner, useFloat);
    outer = outerMatrix;
}

bool Scale9Mapping::build(const SObject& node, const render::SRECT& g)
{
    return build(node.matrix(), getScale9ContentBounds(const_cast<SObject&>(node)), g);
}

bool Scale9Mapping::build(const render::MATRIX& nodeMatrix, const render::SRECT& b, const render::SRECT& g)
{
    grid = g;
    if (g.isEmpty() || g.xmin >= g.xmax || g.ymin >= g.ymax)
        return false;
    // The regions are upright rectangles, so a rotated, skewed or mirrored node cannot be
    // expressed by them.
    if (!render::MATRIX::isPositiveScaleOnly(nodeMatrix) || b.isEmpty())
        return false;
    const int32_t left = g.xmin - b.xmin, right = b.xmax - g.xmax;
    const int32_t top = g.ymin - b.ymin, bottom = b.ymax - g.ymax;
    // A margin of zero is refused as well: it would give a source rectangle without width or
    // height, from which no scale can be derived.
    if (left <= 0 || right <= 0 || top <= 0 || bottom <= 0)
        return false;
    // The node's scale and translation; its near-zero b and c are dropped.
    render::MATRIX t = nodeMatrix;
    if (t.isFloat()) {
        t.fl.b = t.fl.c = 0;
    } else {
        t.fx.b = t.fx.c = 0;
    }
    // The targets are taken after the node's own matrix, so the regions already contain its scale
    // and translation and 'outer' must not include them again.
    render::SPOINT tl, br;
    transform(t, { b.xmin, b.ymin }, tl);
    transform(t, { b.xmax, b.ymax }, br);
    int32_t columns[4] = { tl.x, 0, 0, br.x };
    int32_t rows[4] = { tl.y, 0, 0, br.y };
    // The margins go in unscaled, which is what keeps the corners' size. Content 0 to 100 with a
    // grid from 20 to 80 at scale 3 gives the columns 0, 20, 280 and 300: the outer columns map 20
    // to 20, the middle one 60 to 260.
    innerLines(tl.x, br.x, left, right, columns[1], columns[2]);
    innerLines(tl.y, br.y, top, bottom, rows[1], rows[2]);
    const int32_t sourceColumns[4] = { b.xmin, g.xmin, g.xmax, b.xmax };
    const int32_t sourceRows[4] = { b.ymin, g.ymin, g.ymax, b.ymax };
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const render::SRECT source { sourceColumns[column], sourceColumns[column + 1], sourceRows[row], sourceRows[row + 1] };
            const render::SRECT target { columns[column], columns[column + 1], rows[row], rows[row + 1] };
            // The index must match the one regionOf computes.
            render::MATRIX::rectToRect(source, target, regions[row * 3 + column], floatForm);
        }
    }
    return true;
}

// The outer rows and columns are open-ended, so a point beyond the content bounds still gets a
// region and is mapped by that region's matrix.
int32_t Scale9Mapping::regionOf(const render::SPOINT& p) const
{
    const int32_t row = p.y <= grid.ymin ? 0 : p.y < grid.ymax ? 1 : 2;
    const int32_t column = p.x <= grid.xmin ? 0 : p.x < grid.xmax ? 1 : 2;
    return row * 3 + column;
}

void Scale9Mapping::mapPoint(const render::SPOINT& in, render::SPOINT& out) const
{
    render::SPOINT local, stretched;
    // The grid is given in the space of the node that owns it, so a child's point has to pass
    // 'inner' before its region can be looked up.
    transform(inner, in, local);
    transform(regions[regionOf(local)], local, stretched);
    transform(outer, stretched, out);
}

void Scale9Mapping::mapPointF(const render::FloatPoint& in, render::FloatPoint& out) const
{
    render::FloatPoint local, stretched;
    transformF(inner, in, local);
    // Only the choice uses the rounded point. With grid.xmin at 20, an x of 20.4 counts as 20 and
    // takes the first column, yet 20.4 itself is mapped.
    const render::SPOINT chosen { render::roundToInt(local.x), render::roundToInt(local.y) };
    transformF(regions[regionOf(chosen)], local, stretched);
    transformF(outer, stretched, out);
}

// 'out' is cleared before 'r' is read, so the two must be different objects.
void Scale9Mapping::mapRect(const render::SRECT& r, render::SRECT& out) const
{
    out = render::SRECT::empty();
    if (r.isEmpty())
        return;
    const render::SPOINT corners[4] = { { r.xmin, r.ymin }, { r.xmax, r.ymin }, { r.xmin, r.ymax }, { r.xmax, r.ymax } };
    for (const render::SPOINT& c : corners) {
        render::SPOINT mapped;
        mapPoint(c, mapped);
        render::SRECT::unionPoint(out, mapped);
    }
}

void Scale9Mapping::mapThreePoints(const render::SPOINT in[3], render::SPOINT out[3]) const
{
    for (int i = 0; i < 3; ++i)
        mapPoint(in[i], out[i]);
}

// The regions take no part, so a line's width does not depend on where it lies. For the node that
// owns the grid, its own scale does not count either, since it is held in the regions and 'inner'
// is the identity.
int32_t Scale9Mapping::scaleLength(int32_t length) const
{
    render::MATRIX first = inner, second = outer, both;
    render::MATRIX::concat(first, second, both);
    return render::lineWidth(both, length);
}

render::SRECT getScale9ContentBounds(SObject& node)
{
    const int32_t type = node.characterType();
    // Returns before the child loop, so a button's children are not added a second time.
    if (type == kCharButton || node.actsAsButton())
        return node.getGlobalBounds(true).r;
    render::SRECT out;
    if (!kinds::isText(type))
        out = node.getLocalBounds(false).r;
    for (SObject* c = node.firstChild(); c; c = c->nextSibling()) {
        render::SRECT child = getScale9ContentBounds(*c);
        if (child.isEmpty())
            continue;
        if (versions::scale9ChildBoundsUseMatrix(c->movieVersion())) {
            render::SRECT moved;
            render::MATRIX::transformRect(c->matrix(), child, moved);
            child = moved;
        }
        render::SRECT::unionRect(out, out, child);
    }
    return out;
}

// The result may point into 'storage', which must then live as long as the pointer is used.
const Scale9Mapping* prepareScale9(SObject& node, const render::MATRIX& outer, Scale9Mapping& storage,
    const Scale9Mapping* inherited)
{
    const int32_t type = node.characterType();
    // A container without a grid of its own therefore gets null, even when a mapping was handed to
    // it.
    if (type != kCharShape && type != kCharMorphShape)
        inherited = nullptr;
    const render::SRECT& grid = node.aux().scale9Grid;
    if (grid.isEmpty()) {
        if (!inherited)
            return nullptr;
        // Works on a copy, so the inherited mapping stays unchanged for the node's siblings. Only
        // 'inner' differs: the node's matrix applies first, then the inherited inner one.
        storage = *inherited;
        render::MATRIX own = node.matrix(), previous = inherited->inner;
        render::MATRIX::concat(own, previous, storage.inner);
        return &storage;
    }
    storage.init(node.usesFloatMatrices(), outer);
    if (storage.build(node, grid))
        return &storage;
    return inherited;
}

} // namespace coreplayer
