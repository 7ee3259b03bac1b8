// BitmapData.noise, perlinNoise and pixelDissolve: argument checks and
// clamps in front of the seeded engine operations.

#include "player/bitmaps/script/BitmapNatives.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/engine/BitmapDrawing.h"
#include "player/bitmaps/engine/BitmapRegionOps.h"
#include "player/bitmaps/script/CopyArgumentChecks.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "player/geom/script/RectangleConversion.h"
#include "scriptblocks/player/classes/Point.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/classes/ClassClosure.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace coreplayer {

namespace {

namespace ids = qorex::scriptblocks::player;
using PointSlots = qorex::scriptblocks::player::PointSlots;

// Also bounds the size of the offset tables in perlinNoise.
constexpr uint32_t kMaxOctaves = 255;

int32_t truncated(double v)
{
    // NaN has to be handled first, and the clamp has to precede the cast, since converting an
    // out-of-range double to int32_t is undefined. So -3.7 gives -3, 5e9 gives 2147483647, and NaN
    // gives 0.
    if (std::isnan(v))
        return 0;
    return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

} // namespace

// Used by the copy and filter natives as well as pixelDissolve. The point must not be null, and
// fractions are dropped towards zero.
render::SPOINT BitmapDataObject::pointArgument(qorex::OxmObject* point)
{
    return render::SPOINT { truncated(PointSlots::get_x(point)), truncated(PointSlots::get_y(point)) };
}

// The copy natives call this after writing, to learn which part of this bitmap to invalidate.
render::SRECT BitmapDataObject::copyDestination(const render::SRECT& source, render::SPOINT destination) const
{
    return copiedArea(*m_bitmap, source, destination);
}

void BitmapDataObject::noise(int32_t randomSeed, uint32_t low, uint32_t high, uint32_t channelOptions, bool grayScale)
{
    checkValid(true);
    // Both limits end up within 0..255 with hi at least lo. For low 50 and high 20, both become
    // 50; for low 300 and high 200, both become 255; for low 0 and high 999, the range is 0 to
    // 255.
    const uint32_t lo = std::min(low, 255u);
    const uint32_t hi = high < lo ? lo : std::min(high, 255u);
    const render::SRECT all = bounds();
    m_bitmap->noise(all, randomSeed, lo, hi, channelOptions, grayScale);
    m_bitmap->invalidate(all, true);
}

void BitmapDataObject::perlinNoise(double baseX, double baseY, uint32_t numOctaves, int32_t randomSeed, bool stitch,
                                   bool fractalNoise, uint32_t channelOptions, bool grayScale, qorex::OxmObject* offsets)
{
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    const uint32_t octaves = std::min(numOctaves, kMaxOctaves);
    // Octaves without an offset use zero. The extra element keeps both vectors non-empty even when
    // numOctaves is 0.
    std::vector<double> offsetsX(octaves + 1, 0.0), offsetsY(octaves + 1, 0.0);
    if (qorex::ArrayObject* array = offsets ? top->arrayOrNull(offsets->atom()) : nullptr) {
        qorex::ClassClosure* pointClass = top->playerClass(ids::classes::Point::id);
        // Offsets beyond the octave count are ignored: five points with three octaves means that
        // three are read.
        const uint32_t n = std::min(array->getLength(), octaves);
        for (uint32_t i = 0; i < n; ++i) {
            qorex::Atom element = array->getUintProperty(i);
            // A skipped element keeps its index, so its octave stays at offset 0 and later points
            // do not move up.
            if (!pointClass->isType(element) || !qorex::isObjectAtom(element))
                continue;
            auto* point = qorex::atomPointer<qorex::OxmObject>(element);
            offsetsX[i] = PointSlots::get_x(point);
            offsetsY[i] = PointSlots::get_y(point);
        }
    }
    const render::SRECT all = bounds();
    // The bitmap is invalidated only if the engine returns true, unlike noise, which invalidates
    // unconditionally.
    if (m_bitmap->perlinNoise(all, baseX, baseY, int32_t(octaves), randomSeed, stitch, fractalNoise, channelOptions,
                              grayScale, offsetsX.data(), offsetsY.data()))
        m_bitmap->invalidate(all, true);
}

int32_t BitmapDataObject::pixelDissolve(BitmapDataObject* sourceBitmapData, qorex::OxmObject* sourceRect,
                                        qorex::OxmObject* destPoint, int32_t randomSeed, int32_t numPixels,
                                        uint32_t fillColor)
{
    // The checks run in a fixed order: this bitmap, the three objects, numPixels, then the source
    // bitmap. The engine's return value goes back to the script unchanged.
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    requireCopySources(top, sourceBitmapData, sourceRect, destPoint);
    top->checkNonNegativeArgument(numPixels, "numPixels");
    sourceBitmapData->checkValid(true);
    return dissolveBitmap(*m_bitmap, *sourceBitmapData->bitmap(), rectangleToSRECT(top, sourceRect), pointArgument(destPoint),
        randomSeed, numPixels, fillColor);
}

} // namespace coreplayer
