/*
 * Converts font units to pixels at a size and turns a box's edges by quarter turns.
 */
#include "text/engine/layout/core/Fixed11.h"

namespace textlayout {

Fixed11 scaleFontUnits(int32_t units, Fixed11 size, int32_t unitsPerEm)
{
    // The shifts cancel in the quotient: 500 units of 1000 at size 24576 (12 pixels) give 12288.
    // Shifting as unsigned keeps negative units well defined.
    return fixedMulDiv(int32_t(uint32_t(units) << 11), size, int32_t(uint32_t(unitsPerEm) << 11));
}

void rotateBox(int32_t rotation, Fixed11& left, Fixed11& right, Fixed11& bottom, Fixed11& top)
{
    // Negation of -2^31 wraps under -fwrapv; edges never come near it.
    const Fixed11 l = left, r = right, b = bottom, t = top;
    switch (rotation) {
    case 1:
        left = -b;
        bottom = r;
        right = -t;
        top = l;
        break;
    case 2:
        left = -r;
        right = -l;
        bottom = -t;
        top = -b;
        break;
    case 3:
        left = t;
        top = -r;
        right = b;
        bottom = -l;
        break;
    default:
        break;
    }
}

} // namespace textlayout
