#pragma once
// Operations over a bitmap's regions that both script engines call after
// reading their own arguments: the area a copy changes, fills, flood fill, colour
// bounds, the seeded dissolve, the scroll, a colour transform and the
// comparison of two bitmaps. Each marks what it changed. Colours are the
// script's straight ARGB; the caller checks that the bitmaps have stores.

#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace coreplayer {

class BitmapDataImpl;
struct BitmapOwner;

// (0, width, 0, height).
render::SRECT boundsOf(const BitmapDataImpl& bitmap);
// The source rectangle's size placed at the destination point, within the
// bitmap: what a copy of 'source' to 'point' changes.
render::SRECT copiedArea(const BitmapDataImpl& bitmap, const render::SRECT& source, render::SPOINT point);

// Fills 'rect' with 'colour' (premultiplied in a transparent bitmap, with
// alpha 0xff in an opaque one).
void fillBitmapRect(BitmapDataImpl& bitmap, const render::SRECT& rect, uint32_t colour);
// Fills the area of (x, y)'s colour with 'colour' (premultiplied in a
// transparent bitmap); true when pixels changed.
bool floodFillBitmap(BitmapDataImpl& bitmap, int32_t x, int32_t y, uint32_t colour);
// The bounds of the pixels whose word under 'mask' is (or, without
// findColor, is not) 'colour' (premultiplied in a transparent bitmap);
// false when the store cannot be read.
bool colourBoundsOf(BitmapDataImpl& bitmap, uint32_t mask, uint32_t colour, bool findColor, render::SRECT& out);
// The seeded dissolve of 'source' into 'destination' (the fill colour
// premultiplied from the version that does so); the next seed.
int32_t dissolveBitmap(BitmapDataImpl& destination, BitmapDataImpl& source, const render::SRECT& sourceRect,
    render::SPOINT point, int32_t seed, int32_t count, uint32_t fillColour);
// The whole bitmap moved by (dx, dy).
void scrollBitmap(BitmapDataImpl& bitmap, int32_t dx, int32_t dy);
// 'transform' over 'rect'.
void transformBitmapColours(BitmapDataImpl& bitmap, const render::SRECT& rect, const render::ColorTransform& transform);
// A new bitmap (one reference, from 'owner') of the differences of two
// bitmaps of one size; null when they are equal or it cannot be made.
BitmapDataImpl* compareBitmaps(const BitmapOwner& owner, BitmapDataImpl& a, BitmapDataImpl& b);

} // namespace coreplayer
