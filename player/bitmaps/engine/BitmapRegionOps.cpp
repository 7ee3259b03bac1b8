/*
 * Runs region operations on a bitmap's store and then invalidates the area they touched. Script
 * colours are premultiplied for transparent bitmaps before they reach the render routines, which
 * work on stored words. Comparing two bitmaps and finding colour bounds change neither input, so
 * they invalidate nothing.
 */
#include "player/bitmaps/engine/BitmapRegionOps.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/engine/BitmapDrawing.h"
#include "player/bitmaps/engine/BitmapVersionRules.h"
#include "player/core/player/PlayerFacts.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/FloodFill.h"
#include "render/bitmaps/pixelops/HitTests.h"
#include "render/bitmaps/pixelops/PixelDissolve.h"
#include "render/bitmaps/pixelops/StoreFill.h"

#include <algorithm>

namespace coreplayer {

namespace {

uint32_t storedColour(const BitmapDataImpl& bitmap, uint32_t colour)
{
    // An opaque bitmap's colour keeps its top byte as given; fillBitmapRect does not use this
    // helper and sets that byte to 0xff.
    return bitmap.transparent() ? premultiplyColour(colour) : colour;
}

} // namespace

render::SRECT boundsOf(const BitmapDataImpl& bitmap) { return render::SRECT { 0, bitmap.getWidth(), 0, bitmap.getHeight() }; }

render::SRECT copiedArea(const BitmapDataImpl& bitmap, const render::SRECT& source, render::SPOINT point)
{
    if (source.isEmpty())
        return {};
    // The sum is taken in 64 bits and capped, so a point near INT32_MAX cannot wrap to a negative
    // edge: 2147483640 plus 100 gives 2147483647.
    auto end = [](int32_t from, int32_t size) { return int32_t(std::min<int64_t>(int64_t(from) + size, INT32_MAX)); };
    render::SRECT r { point.x, end(point.x, source.xmax - source.xmin), point.y, end(point.y, source.ymax - source.ymin) };
    // Clips to the bitmap: a 20 by 10 source placed at (90, 0) in a 100 by 100 bitmap leaves {90,
    // 100, 0, 10}.
    render::SRECT::intersect(r, r, boundsOf(bitmap));
    return r;
}

void fillBitmapRect(BitmapDataImpl& bitmap, const render::SRECT& rect, uint32_t colour)
{
    // The alpha bits are joined to the opaque branch only, since | binds tighter than the
    // conditional.
    render::fillRect(*bitmap.store(), rect, bitmap.transparent() ? premultiplyColour(colour) : colour | 0xff000000u);
    bitmap.invalidate(rect, true);
}

bool floodFillBitmap(BitmapDataImpl& bitmap, int32_t x, int32_t y, uint32_t colour)
{
    render::SRECT changed;
    if (render::floodFill(*bitmap.store(), boundsOf(bitmap), x, y, storedColour(bitmap, colour), changed) != 1
        || changed.isEmpty())
        return false;
    // The changed rectangle holds pixel coordinates; the last row and column are inclusive.
    bitmap.invalidate(render::SRECT { changed.xmin, changed.xmax + 1, changed.ymin, changed.ymax + 1 }, true);
    return true;
}

bool colourBoundsOf(BitmapDataImpl& bitmap, uint32_t mask, uint32_t colour, bool findColor, render::SRECT& out)
{
    // The search compares stored words, so in a transparent bitmap both mask and colour apply to
    // premultiplied values.
    return render::getColorBoundsRect(*bitmap.store(), boundsOf(bitmap), mask, storedColour(bitmap, colour), out, findColor)
        == 1;
}

int32_t dissolveBitmap(BitmapDataImpl& destination, BitmapDataImpl& source, const render::SRECT& sourceRect,
    render::SPOINT point, int32_t seed, int32_t count, uint32_t fillColour)
{
    // The player's content version wins; the version recorded in the owner serves when there is no
    // player.
    const BitmapOwner& o = destination.owner();
    if (versions::dissolvePremultipliesFill(o.player ? contentVersionOf(*o.player) : o.contentVersion))
        fillColour = premultiplyColour(fillColour);
    const int32_t next = render::pixelDissolve(*source.store(), sourceRect, *destination.store(), point, seed, count, fillColour);
    // The whole area the dissolve may reach is marked, however few pixels this step's count
    // changed.
    destination.invalidate(copiedArea(destination, sourceRect, point), true);
    return next;
}

void scrollBitmap(BitmapDataImpl& bitmap, int32_t dx, int32_t dy)
{
    render::LockablePixelStore& store = *bitmap.store();
    render::scrollPixels(store, dx, dy, store.height(), store.width());
    bitmap.invalidate(boundsOf(bitmap), true);
}

void transformBitmapColours(BitmapDataImpl& bitmap, const render::SRECT& rect, const render::ColorTransform& transform)
{
    render::applyColorTransform(*bitmap.store(), rect, transform);
    bitmap.invalidate(rect, true);
}

BitmapDataImpl* compareBitmaps(const BitmapOwner& owner, BitmapDataImpl& a, BitmapDataImpl& b)
{
    BitmapDataImpl* result = nullptr;
    // The callback creates the result bitmap when the comparison asks for a store to write to,
    // sized like the first bitmap. The result variable keeps hold of it because the comparison
    // hands back only a store.
    render::LockablePixelStore* made = render::compareStores(*a.store(), *b.store(), [&]() -> render::LockablePixelStore* {
        result = BitmapDataImpl::createSized(owner, a.getWidth(), a.getHeight(), true, 0, false);
        return result ? result->store() : nullptr;
    });
    if (made)
        return result;
    // A bitmap was created but the comparison returned no store, so its reference is dropped here.
    if (result)
        result->release(nullptr);
    return nullptr;
}

} // namespace coreplayer
