// BitmapData.noise, perlinNoise and pixelDissolve: argument checks and
// clamps in front of the seeded engine operations.

#include "player/bitmaps/script/BitmapNatives.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/engine/BitmapDrawing.h"
#include "player/bitmaps/engine/BitmapVersionRules.h"
#include "player/bitmaps/script/CopyArgumentChecks.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/PixelDissolve.h"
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

constexpr uint32_t kMaxOctaves = 255;

int32_t truncated(double v)
{
    if (std::isnan(v))
        return 0;
    return int32_t(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

} // namespace

render::SPOINT BitmapDataObject::pointArgument(qorex::OxmObject* point)
{
    return render::SPOINT { truncated(PointSlots::get_x(point)), truncated(PointSlots::get_y(point)) };
}

render::SRECT BitmapDataObject::copyDestination(const render::SRECT& source, render::SPOINT destination) const
{
    if (source.isEmpty())
        return render::SRECT();
    auto end = [](int32_t from, int32_t size) { return int32_t(std::min<int64_t>(int64_t(from) + size, INT32_MAX)); };
    render::SRECT r { destination.x, end(destination.x, source.xmax - source.xmin), destination.y,
              end(destination.y, source.ymax - source.ymin) };
    render::SRECT::intersect(r, r, bounds());
    return r;
}

void BitmapDataObject::noise(int32_t randomSeed, uint32_t low, uint32_t high, uint32_t channelOptions, bool grayScale)
{
    checkValid(true);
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
    std::vector<double> offsetsX(octaves + 1, 0.0), offsetsY(octaves + 1, 0.0);
    if (qorex::ArrayObject* array = offsets ? top->arrayOrNull(offsets->atom()) : nullptr) {
        qorex::ClassClosure* pointClass = top->playerClass(ids::classes::Point::id);
        const uint32_t n = std::min(array->getLength(), octaves);
        for (uint32_t i = 0; i < n; ++i) {
            qorex::Atom element = array->getUintProperty(i);
            if (!pointClass->isType(element) || !qorex::isObjectAtom(element))
                continue;
            auto* point = qorex::atomPointer<qorex::OxmObject>(element);
            offsetsX[i] = PointSlots::get_x(point);
            offsetsY[i] = PointSlots::get_y(point);
        }
    }
    const render::SRECT all = bounds();
    if (m_bitmap->perlinNoise(all, baseX, baseY, int32_t(octaves), randomSeed, stitch, fractalNoise, channelOptions,
                              grayScale, offsetsX.data(), offsetsY.data()))
        m_bitmap->invalidate(all, true);
}

int32_t BitmapDataObject::pixelDissolve(BitmapDataObject* sourceBitmapData, qorex::OxmObject* sourceRect,
                                        qorex::OxmObject* destPoint, int32_t randomSeed, int32_t numPixels,
                                        uint32_t fillColor)
{
    checkValid(true);
    PlayerToplevel* top = playerToplevel();
    requireCopySources(top, sourceBitmapData, sourceRect, destPoint);
    top->checkNonNegativeArgument(numPixels, "numPixels");
    sourceBitmapData->checkValid(true);
    const BitmapOwner o = owner();
    const int32_t version = o.player ? contentVersionOf(*o.player) : o.contentVersion;
    if (versions::dissolvePremultipliesFill(version))
        fillColor = premultiplyColour(fillColor);
    const render::SRECT s = rectangleToSRECT(top, sourceRect);
    const render::SPOINT d = pointArgument(destPoint);
    const int32_t result = render::pixelDissolve(*sourceBitmapData->bitmap()->store(), s, *m_bitmap->store(), d,
                                                     randomSeed, numPixels, fillColor);
    m_bitmap->invalidate(copyDestination(s, d), true);
    return result;
}

} // namespace coreplayer
