// BitmapData's copy-style natives: copyPixels, copyChannel, threshold,
// paletteMap and merge, each over a source bitmap, a source rectangle and
// a destination point.

#include "player/bitmaps/script/BitmapNatives.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/engine/BitmapDrawing.h"
#include "player/bitmaps/engine/BitmapPixelAccess.h"
#include "player/bitmaps/script/CopyArgumentChecks.h"
#include "player/display/hooks/BitmapRegions.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "platform/threads/ProcessorCount.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/PixelMaps.h"
#include "render/bitmaps/pixelops/PixelSource.h"
#include "render/bitmaps/pixelops/StoreBlit.h"
#include "player/geom/script/RectangleConversion.h"
#include "scriptblocks/player/classes/Rectangle.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

namespace coreplayer {

namespace {

using RectangleSlots = qorex::scriptblocks::player::RectangleSlots;

// The index of an entry is the code handed to render::threshold, so the order is part of that
// call's contract: "<" is 0, "==" is 2 and ">=" is 5. The search loop's bound of 6 has to follow
// any change in length.
constexpr const char* kOperations[] = { "<", ">", "==", "!=", "<=", ">=" };

// NaN fails both comparisons, so it counts as out of range. Both limits are exactly representable
// as doubles.
bool inInt32(double v) { return v >= -2147483648.0 && v <= 2147483647.0; }

// Negative extents or edges past the signed 32-bit range.
bool rectangleOutOfRange(qorex::OxmObject* rect)
{
    // The sums are taken in double, so they cannot wrap: x = 2147483647 with width 1 gives
    // 2147483648 and is rejected. A NaN width passes the sign test but fails inInt32.
    const double x = RectangleSlots::get_x(rect), y = RectangleSlots::get_y(rect);
    const double w = RectangleSlots::get_width(rect), h = RectangleSlots::get_height(rect);
    return w < 0 || h < 0 || !inInt32(x + w) || !inInt32(y + h);
}

} // namespace

// Shared opening of copyChannel, threshold, paletteMap and merge, with results in s and d. Both
// bitmaps are validated with resolving on, because the callers go on to dereference their stores.
// requireCopySources has to come before the source is dereferenced.
void BitmapDataObject::copyArguments(BitmapDataObject* source, qorex::OxmObject* sourceRect,
                                     qorex::OxmObject* destPoint, render::SRECT& s, render::SPOINT& d)
{
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    requireCopySources(top, source, sourceRect, destPoint);
    source->checkValid(true);
    s = rectangleToSRECT(top, sourceRect);
    d = pointArgument(destPoint);
}

// Does its own checks instead of calling copyArguments, because the range test has to fall between
// validating the source and converting the rectangle to integers.
void BitmapDataObject::copyPixels(BitmapDataObject* sourceBitmapData, qorex::OxmObject* sourceRect,
                                  qorex::OxmObject* destPoint, BitmapDataObject* alphaBitmapData,
                                  qorex::OxmObject* alphaPoint, bool mergeAlpha)
{
    BitmapRegions* regions = bitmapRegions();
    // Taken before any check, so the reported region spans argument handling as well as the copy.
    const uint64_t start = regions ? regions->now() : 0;
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    requireCopySources(top, sourceBitmapData, sourceRect, destPoint);
    sourceBitmapData->checkValid(true);
    if (rectangleOutOfRange(sourceRect))
        top->throwArgumentError(kInvalidArgument, playerCore()->strings().newStringUTF8("sourceRect"));
    render::SRECT s = rectangleToSRECT(top, sourceRect);
    const render::SPOINT d = pointArgument(destPoint);
    // What the copy covers, as asked: S's size placed at D.
    const int64_t askedWidth = s.isEmpty() ? 0 : int64_t(s.xmax) - s.xmin, askedHeight = s.isEmpty() ? 0 : int64_t(s.ymax) - s.ymin;
    // Edges are summed in 64 bits and then capped: d.x = 2147483600 with width 100 gives
    // 2147483700, stored as 2147483647. An empty S leaves a zero-sized rectangle at D. The members
    // run xmin, xmax, ymin, ymax.
    const render::SRECT asked {d.x, int32_t(std::min<int64_t>(d.x + askedWidth, INT32_MAX)), d.y,
        int32_t(std::min<int64_t>(d.y + askedHeight, INT32_MAX))};
    // Stays null unless the alpha bitmap has a valid ARGB store of at least 1 by 1. Another format
    // is not an error; the copy then runs as if no alpha bitmap had been given. An alpha bitmap
    // that fails checkValid does throw.
    render::LockablePixelStore* alpha = nullptr;
    if (alphaBitmapData) {
        alphaBitmapData->checkValid(true);
        render::LockablePixelStore* a = alphaBitmapData->bitmap()->store();
        if (a && a->isValid() && a->width() >= 1 && a->height() >= 1 && a->format() == render::kStoreArgb)
            alpha = a;
    }
    // Without alphaPoint the alpha bitmap is read from its origin. The null test is needed here
    // because pointArgument reads its argument unconditionally.
    const render::SPOINT alphaAt = alphaPoint ? pointArgument(alphaPoint) : render::SPOINT { 0, 0 };

    copyBitmapPixels(*m_bitmap, *sourceBitmapData->bitmap(), s, d, alpha, &alphaAt, mergeAlpha);
    if (regions)
        regions->bitmapRegion(".rend.bitmapdata.copypixels", asked, bitmapRegionId(*regions), start);
}

void BitmapDataObject::copyChannel(BitmapDataObject* sourceBitmapData, qorex::OxmObject* sourceRect,
                                   qorex::OxmObject* destPoint, uint32_t sourceChannel, uint32_t destChannel)
{
    render::SRECT s;
    render::SPOINT d;
    copyArguments(sourceBitmapData, sourceRect, destPoint, s, d);
    // Destination store first, source second, as in render::merge; render::threshold and
    // render::paletteMap take the source first.
    render::copyChannel(*m_bitmap->store(), *sourceBitmapData->bitmap()->store(), s, d, sourceChannel, destChannel);
    // The pixels that changed lie at D, not at S, so the area to invalidate comes from
    // copyDestination.
    m_bitmap->invalidate(copyDestination(s, d), true);
}

uint32_t BitmapDataObject::threshold(BitmapDataObject* sourceBitmapData, qorex::OxmObject* sourceRect,
                                     qorex::OxmObject* destPoint, qorex::String* operation, uint32_t thresholdValue,
                                     uint32_t color, uint32_t mask, bool copySource)
{
    // These checks come ahead of copyArguments, which repeats them, so that problems with the
    // source, rectangle or point are raised before a missing operation is.
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    requireCopySources(top, sourceBitmapData, sourceRect, destPoint);
    if (!operation)
        top->throwNullArgumentError("operationStr");
    render::SRECT s;
    render::SPOINT d;
    copyArguments(sourceBitmapData, sourceRect, destPoint, s, d);
    // -1 means no match yet. The loop condition tests it too, so the search stops at the first
    // hit.
    int32_t code = -1;
    for (int32_t i = 0; i < 6 && code < 0; ++i)
        if (qorex::String::equalsLatin1(operation, kOperations[i], int32_t(std::strlen(kOperations[i]))))
            code = i;
    if (code < 0)
        top->throwArgumentError(kIncorrectType, playerCore()->strings().newStringUTF8("0"), playerCore()->strings().newStringUTF8("Operation"));
    // Only the replacement colour is premultiplied; thresholdValue and mask go through as the
    // script gave them. The area is invalidated whatever the result is.
    const uint32_t result = render::threshold(*sourceBitmapData->bitmap()->store(), *m_bitmap->store(), s, d,
                                                  thresholdValue, premultiplyColour(color), mask, code, copySource);
    m_bitmap->invalidate(copyDestination(s, d), true);
    return result;
}

void BitmapDataObject::paletteMap(BitmapDataObject* sourceBitmapData, qorex::OxmObject* sourceRect,
                                  qorex::OxmObject* destPoint, qorex::OxmObject* redArray,
                                  qorex::OxmObject* greenArray, qorex::OxmObject* blueArray,
                                  qorex::OxmObject* alphaArray)
{
    render::SRECT s;
    render::SPOINT d;
    copyArguments(sourceBitmapData, sourceRect, destPoint, s, d);
    PlayerToplevel* top = playerToplevel();
    // Four tables of 256 entries in one zeroed block, in the order red, green, blue, alpha. It is
    // local, so the pointers in used are good only until this function returns.
    std::array<uint32_t, 4 * 256> tables {};
    const uint32_t* used[4] = {};
    qorex::OxmObject* arrays[4] = { redArray, greenArray, blueArray, alphaArray };
    // A null argument leaves its used entry null, which differs from a table of zeros. An object
    // that is not an array still gets a table, and that one stays all zero.
    for (int c = 0; c < 4; ++c) {
        if (!arrays[c])
            continue;
        uint32_t* table = tables.data() + c * 256;
        used[c] = table;
        if (qorex::ArrayObject* array = top->arrayOrNull(arrays[c]->atom())) {
            // Entries past 256 are ignored and a short array leaves the rest at zero. A green
            // array of three entries fills tables[256] to tables[258], while 259 to 511 stay 0.
            const uint32_t n = std::min<uint32_t>(array->getLength(), 256);
            // Elements go through a signed conversion and are then reinterpreted, so -1 becomes
            // 0xFFFFFFFF.
            for (uint32_t j = 0; j < n; ++j)
                table[j] = uint32_t(playerCore()->atomToInt32(array->getUintProperty(j)));
        }
    }
    render::paletteMap(*sourceBitmapData->bitmap()->store(), *m_bitmap->store(), s, d, used[0], used[1], used[2],
                           used[3]);
    m_bitmap->invalidate(copyDestination(s, d), true);
}

void BitmapDataObject::merge(BitmapDataObject* sourceBitmapData, qorex::OxmObject* sourceRect,
                             qorex::OxmObject* destPoint, uint32_t redMultiplier, uint32_t greenMultiplier,
                             uint32_t blueMultiplier, uint32_t alphaMultiplier)
{
    render::SRECT s;
    render::SPOINT d;
    copyArguments(sourceBitmapData, sourceRect, destPoint, s, d);
    // The multipliers are passed on unclamped, so any limit on them is up to render::merge.
    render::merge(*m_bitmap->store(), *sourceBitmapData->bitmap()->store(), s, d, redMultiplier, greenMultiplier,
                      blueMultiplier, alphaMultiplier);
    m_bitmap->invalidate(copyDestination(s, d), true);
}

} // namespace coreplayer
