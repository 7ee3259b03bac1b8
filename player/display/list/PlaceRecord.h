#pragma once
// A placement record as the timeline builds it from a PlaceObject tag (or
// script from a duplicate): what to place at a depth of a parent, or what to
// change on the node already there.

#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"

#include <cstdint>
#include <optional>
#include <string>

namespace KKgc {
class RCObject;
}

namespace render { class FilterEffectList; }

namespace coreplayer {

class SCharacter;
struct ClipActionBlock;

struct PlaceRecord {
    // What the record carries.
    static constexpr uint16_t kMove = 0x01;   // changes the node already at the depth
    static constexpr uint16_t kHasCharacter = 0x02;
    static constexpr uint16_t kHasMatrix = 0x04;
    static constexpr uint16_t kHasColorTransform = 0x08;
    static constexpr uint16_t kHasRatio = 0x10;
    static constexpr uint16_t kHasName = 0x20;
    static constexpr uint16_t kHasClipDepth = 0x40;
    static constexpr uint16_t kHasFilters = 0x100;
    static constexpr uint16_t kHasBlendMode = 0x200;
    static constexpr uint16_t kHasCacheAsBitmap = 0x400;
    static constexpr uint16_t kHasVisible = 0x2000;
    static constexpr uint16_t kHasOpaqueBackground = 0x4000;
    // Internal flags.
    static constexpr uint8_t kSeparatePlayer = 0x1;
    static constexpr uint8_t kMarkNode = 0x2;   // the node gets SObject::kPlacementInternal

    render::MATRIX matrix;
    render::ColorTransform colorTransform;
    uint16_t flags = 0;
    uint8_t internal = 0;
    SCharacter* character = nullptr;
    int32_t depth = 0;
    uint16_t ratio = 0;
    uint16_t clipDepth = 0;
    bool scriptPlaced = false;
    // Absent: the legacy undefined value.
    std::optional<std::string> name;
    bool attachedByScript = false;
    const ClipActionBlock* clipActions = nullptr;
    bool clipLayer = false;
    uint8_t blendMode = 1;
    // The record holds a filter list (its filters are the filter list's).
    bool hasFilterList = false;
    // The list itself (owned by the tag's record), copied into the node.
    const render::FilterEffectList* filters = nullptr;
    bool cacheAsBitmap = false;
    bool visible = true;
    uint32_t opaqueBackground = 0;
    bool hasOpaqueBackgroundColour = false;
    // A script display object to bind (opaque to the display code): the
    // object script code made, so the node is not constructed again.
    const void* scriptObject = nullptr;
    // The placement's metadata object (collected; the record lives on the
    // stack while it is placed), which the new node holds for its display object.
    KKgc::RCObject* metadata = nullptr;

    bool has(uint16_t bit) const { return (flags & bit) != 0; }
};

} // namespace coreplayer
