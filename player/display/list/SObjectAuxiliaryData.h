#pragma once
// What a display node needs only rarely. Every node starts on one shared
// record that holds the defaults and is never written; the first real
// change of a value gives the node a private record (the defaults plus that
// value). The owning node traces the collected fields and stores them
// through the write barrier with itself as the container.

#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render { class BlendShaderInstance; class ExternalFrameSource; struct Projection3D; class SBitmapCore; }

namespace coreplayer {

class DrawingList;
struct GlyphSelection;
class RenderSurface;
class SObject;

struct CacheAsBitmapRecord {
    render::MATRIX matrix;   // float form
    uint8_t retained = 0;
};

struct SObjectAuxiliaryData {
    static constexpr uint8_t kNormalBlend = 1;
    static constexpr uint8_t kFocusRectUnset = 2;
    static constexpr uint8_t kHandedOverAsLayer = 0x4;
    static constexpr uint8_t kSmoothChildBitmaps = 0x8;
    static constexpr uint8_t kAdvancedTextAntialias = 0x10;
    // 0x20 is the display list's direct-skip option.
    static constexpr uint8_t kRootLock = 0x40;

    // The one shared record of defaults.
    static const SObjectAuxiliaryData& sharedDefault();

    SObject* placementLink = nullptr;    // traced
    SObject* maskPartner = nullptr;      // traced
    SObject* dropTarget = nullptr;       // traced; what the last drag of the node ended over
    render::SBitmapCore* bitmapCore = nullptr;   // owned
    char* dropTargetPath = nullptr;      // system-heap text block, owned
    RenderSurface* cacheSurface = nullptr;   // counted
    CacheAsBitmapRecord* cacheAsBitmap = nullptr;   // owned
    render::Projection3D* projection = nullptr;   // owned; null: the ancestors'
    DrawingList* drawingList = nullptr;   // owned; made on the first drawing
    GlyphSelection* glyphSelection = nullptr;   // owned; static text after a selection call
    render::BlendShaderInstance* blendShader = nullptr;   // owned; what blend mode 15 runs
    render::ExternalFrameSource* timelineVideo = nullptr;   // a reference held; a video node's timeline frames
    int32_t tabIndex = -1;
    render::ColorTransform colorTransform;
    render::SRECT scale9Grid;
    uint16_t videoFrame = 0;
    uint16_t clipDepth = 0;
    uint8_t blendMode = kNormalBlend;
    uint16_t ratio = 0;
    uint8_t optionBits = kFocusRectUnset;
};

} // namespace coreplayer
