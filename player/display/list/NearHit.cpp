/*
 * Keeps the nearest point to a query in two stages. A NearPointProbe collects the points of one
 * node, and the NearHitRecord takes the probe's result if it improves on the walk so far. A
 * container searches its subtree with a freshCopy and merges that back under its own name.
 */
#include "player/display/list/NearHit.h"

#include "player/display/renderpass/Units.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace coreplayer {

void NearPointProbe::offer(const render::SPOINT& p)
{
    const int64_t dx = int64_t(p.x) - point.x;
    const int64_t dy = int64_t(p.y) - point.y;
    // A point this far off on one axis cannot be nearer, so the square root is spared.
    if (std::llabs(dx) >= best || std::llabs(dy) >= best)
        return;
    const int32_t d = int32_t(std::sqrt(float(dx * dx + dy * dy)));
    if (d < best) {
        best = d;
        nearest = p;
    }
}

// With a factor of 4 the reach is 40 * 4 / 20 = 8 sub-samples.
NearHitRecord::NearHitRecord(const render::SPOINT& at, int32_t antialias, const render::SRECT& limitRect)
    : point(at)
    , halfWidth(kNearHitTwips * antialias / kTwipsPerPixel)
    , halfHeight(kNearHitTwips * antialias / kTwipsPerPixel)
    , limit(limitRect)
    , radius(std::max(halfWidth, halfHeight))
    , best(radius)
{
}

NearHitRecord NearHitRecord::freshCopy() const
{
    NearHitRecord copy = *this;
    copy.candidate = nullptr;
    copy.nearestNode = nullptr;
    copy.best = radius;
    return copy;
}

void NearHitRecord::offer(const NearPointProbe& probe, SObject* owner)
{
    if (best <= 0 || probe.best >= best)
        return;
    const render::SPOINT& p = probe.nearest;
    if (limit.isEmpty() || p.x < limit.xmin || p.x > limit.xmax || p.y < limit.ymin || p.y > limit.ymax)
        return;
    nearestNode = owner;
    nearest = p;
    best = probe.best;
}

void NearHitRecord::merge(const NearHitRecord& copy, SObject* container)
{
    // Equal distances pass here, unlike in offer, so a container replaces an earlier find at the
    // same distance.
    if (!copy.nearestNode || copy.best > best)
        return;
    nearestNode = container;
    nearest = copy.nearest;
    best = copy.best;
    candidate = copy.candidate;
}

} // namespace coreplayer
