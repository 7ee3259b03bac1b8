// BitmapData's natives over one bitmap's rectangles and its hit tests:
// fillRect, colorTransform, scroll, floodFill, getColorBoundsRect, compare
// and hitTest.

#include "player/bitmaps/script/BitmapNatives.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/display/script/objects/TransformValues.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/HitTests.h"
#include "player/bitmaps/engine/BitmapRegionOps.h"
#include "player/geom/script/ColorTransformNatives.h"
#include "player/geom/script/RectangleConversion.h"
#include "scriptblocks/player/ids/PointIds.h"
#include "scriptblocks/player/ids/RectangleIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"

#include <algorithm>

namespace coreplayer {

namespace {

namespace ids = qorex::scriptblocks::player;

// The builtin computes the sum without the undefined behaviour of a signed overflow; the sum
// itself is not needed, just whether it fits in 32 bits.
bool sumOverflows(int32_t a, int32_t b)
{
    int32_t r;
    return __builtin_add_overflow(a, b, &r);
}

} // namespace

// The rectangle is handed over as converted, not clipped to the bounds here as the transfers do
// with clippedRect.
void BitmapDataObject::fillRect(qorex::OxmObject* rect, uint32_t color)
{
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    if (!rect)
        top->throwNullArgumentError("rect");
    const render::SRECT r = rectangleToSRECT(top, rect);
    fillBitmapRect(*m_bitmap, r, color);
}

// Null arguments are reported in parameter order, before either is converted. The script object is
// then turned into a renderer record, so the pixel loop does not depend on script objects.
void BitmapDataObject::colorTransform(qorex::OxmObject* rect, qorex::ColorTransformObject* colorTransform)
{
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    if (!rect)
        top->throwNullArgumentError("rect");
    if (!colorTransform)
        top->throwNullArgumentError("colorTransform");
    const render::SRECT r = rectangleToSRECT(top, rect);
    render::ColorTransform transform;
    scriptColorTransformToRecord(colorTransform, transform);
    transformBitmapColours(*m_bitmap, r, transform);
}

void BitmapDataObject::scroll(int32_t x, int32_t y)
{
    // The image must be resolved first, since the scroll works on the stored pixels.
    checkValid(true);
    scrollBitmap(*m_bitmap, x, y);
}

void BitmapDataObject::floodFill(int32_t x, int32_t y, uint32_t color)
{
    checkValid(true);
    floodFillBitmap(*m_bitmap, x, y, color);
}

// Returns null, not an empty rectangle, when the search finds no bounds.
qorex::OxmObject* BitmapDataObject::getColorBoundsRect(uint32_t mask, uint32_t color, bool findColor)
{
    checkValid(true);
    render::SRECT r;
    if (!colourBoundsOf(*m_bitmap, mask, color, findColor, r))
        return nullptr;
    // The right and bottom edges are exclusive, so the size is a plain difference: xmin 2 and xmax
    // 5 give a width of 3.
    return newScriptRectangle(playerToplevel(), r.xmin, r.ymin, r.xmax - r.xmin, r.ymax - r.ymin);
}

// The result type depends on the outcome: the number -3 for different widths, -4 for different
// heights, 0 when compareBitmaps yields no difference bitmap, and otherwise a new BitmapData.
// Width is tested first, so bitmaps that differ in both sizes give -3.
qorex::Atom BitmapDataObject::compare(BitmapDataObject* otherBitmapData)
{
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    if (!otherBitmapData)
        top->throwNullArgumentError("otherBitmapData");
    // The other bitmap needs the same check as this one, before its size is read below.
    otherBitmapData->checkValid(true);
    BitmapDataImpl* other = otherBitmapData->bitmap();
    if (m_bitmap->getWidth() != other->getWidth())
        return playerCore()->intToAtom(-3);
    if (m_bitmap->getHeight() != other->getHeight())
        return playerCore()->intToAtom(-4);
    BitmapDataImpl* result = compareBitmaps(owner(), *m_bitmap, *other);
    if (!result)
        return playerCore()->intToAtom(0);
    // The 1 by 1 object is just a carrier: attachBitmap releases its initial bitmap and takes over
    // the reference to the result, so no release follows here.
    BitmapDataObject* object = construct1x1(top);
    object->attachBitmap(result);
    return object->atom();
}

// The type of secondObject selects one of three tests: rectangle, point, or the pixels of another
// bitmap. The last two parameters are used in the bitmap case alone, so a null
// secondBitmapDataPoint is accepted for the other two.
bool BitmapDataObject::hitTest(qorex::OxmObject* firstPoint, uint32_t firstAlphaThreshold, qorex::Atom secondObject,
                               qorex::OxmObject* secondBitmapDataPoint, uint32_t secondAlphaThreshold)
{
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    PlayerOxmCore* core = playerCore();
    if (!firstPoint)
        top->throwNullArgumentError("firstPoint");
    const render::SPOINT p1 = pointArgument(firstPoint);
    // Alpha has 8 bits, so larger thresholds are lowered to 255; 1000 acts like 255.
    const uint32_t t1 = std::min(firstAlphaThreshold, 255u);
    render::LockablePixelStore& store = *m_bitmap->store();
    // Rejects a position whose right or bottom edge does not fit in 32 bits, so that the edge can
    // be computed later without wrapping. A width of 10 at x = 2147483640 fails, while the same
    // width at x = -5 passes. The error names the point argument concerned.
    auto checkPlacement = [&](render::LockablePixelStore& s, render::SPOINT p, const char* name) {
        if (sumOverflows(s.width(), p.x) || sumOverflows(s.height(), p.y))
            top->throwArgumentError(kInvalidArgument, core->strings().newStringUTF8(name));
    };
    // The object test is needed as well as the type test, because the atom is used as an object
    // pointer below.
    if (top->playerClass(ids::classes::Rectangle::id)->isType(secondObject) && qorex::isObjectAtom(secondObject)) {
        checkPlacement(store, p1, "firstPoint");
        const render::SRECT r = rectangleToSRECT(top, qorex::atomPointer<qorex::OxmObject>(secondObject));
        return render::hitTestRect(store, t1, p1, r);
    }
    if (top->playerClass(ids::classes::Point::id)->isType(secondObject) && qorex::isObjectAtom(secondObject)) {
        checkPlacement(store, p1, "firstPoint");
        return render::hitTestPoint(store, t1, p1, pointArgument(qorex::atomPointer<qorex::OxmObject>(secondObject)));
    }
    // What is neither a Rectangle nor a Point has to supply a bitmap, either as a BitmapData or
    // through a Bitmap; other values throw here.
    BitmapDataObject* other = fromArgument(top, secondObject);
    // fromArgument leaves a pending image as it is, so it is resolved here before the store is
    // taken.
    other->checkValid(true);
    if (!secondBitmapDataPoint)
        top->throwNullArgumentError("secondBitmapDataPoint");
    const render::SPOINT p2 = pointArgument(secondBitmapDataPoint);
    const uint32_t t2 = std::min(secondAlphaThreshold, 255u);
    render::LockablePixelStore& otherStore = *other->bitmap()->store();
    // Both placements are checked after the null test, so a missing second point is reported ahead
    // of a first point that is out of range.
    checkPlacement(store, p1, "firstPoint");
    checkPlacement(otherStore, p2, "secondBitmapDataPoint");
    return render::hitTestStores(store, t1, p1, otherStore, t2, p2);
}

} // namespace coreplayer
