#pragma once
// Where the render walk tells a profiling tool what it drew: each node's
// region on the screen at the end of its drawing, timed from its start, and
// the end of a frame's drawing. Set on the display tree only while the tool
// asked for display-object detail, so that a walk without it pays one
// pointer test a node. The player's telemetry implements it.

#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace coreplayer {

class SObject;

class DisplayRegions {
public:
    virtual ~DisplayRegions() = default;
    // The time a node's drawing starts, on the reporter's clock.
    virtual uint64_t now() = 0;
    // 'node' drew over 'bounds' (sub-samples of its drawing surface; empty
    // when it drew nothing itself) from 'start' on.
    virtual void nodeDrawn(const char* label, SObject& node, const render::SRECT& bounds, uint64_t start) = 0;
    // A frame's drawing is done: the nodes reported as modified are not any more.
    virtual void frameDrawn() = 0;
};

} // namespace coreplayer
