#pragma once
// The near search of touch-sized hit tests: a probe per node keeps the
// nearest point of its shape within a radius of the query point, and the
// query's record keeps the nearest over the whole walk, the node that owns
// it and the innermost interactive container of that node. Device units
// (sub-samples) throughout. Both live on the stack for one query.

#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace coreplayer {

class SObject;

// The search reaches 40 twips (two pixels) beside the point.
constexpr int32_t kNearHitTwips = 40;
// A near candidate replaces a hit only when it lies closer than this, in
// device units (sub-samples) whatever the anti-alias factor.
constexpr int32_t kNearKeepDistance = 20;

struct NearPointProbe {
    render::SPOINT point;
    int32_t radius = 0;
    render::SPOINT nearest;
    int32_t best = 0;

    NearPointProbe(const render::SPOINT& at, int32_t r) : point(at), radius(r), best(r) { }
    // Takes 'p' when it is nearer than the best so far.
    void offer(const render::SPOINT& p);
    bool found() const { return best < radius; }
};

struct NearHitRecord {
    render::SPOINT point;
    int32_t halfWidth = 0;
    int32_t halfHeight = 0;
    render::SRECT limit;
    int32_t radius = 0;
    SObject* candidate = nullptr;
    SObject* nearestNode = nullptr;
    render::SPOINT nearest;
    int32_t best = 0;

    // 'antialias' sub-samples per pixel; 'limit' the stage surface rectangle.
    NearHitRecord(const render::SPOINT& at, int32_t antialias, const render::SRECT& limitRect);
    // An empty copy for a container's subtree search: same point, sizes,
    // limit and radius, no candidate and no nearest node.
    NearHitRecord freshCopy() const;
    // The probe's point for node 'owner' when nearer and inside the limit.
    void offer(const NearPointProbe& probe, SObject* owner);
    // A container's subtree search found something no farther: the
    // container takes the nearest point and the copy's candidate.
    void merge(const NearHitRecord& copy, SObject* container);
    NearPointProbe probe() const { return NearPointProbe(point, radius); }
};

} // namespace coreplayer
