#pragma once
// Edit text drawn with device fonts or as outlines. The rich-text engine
// either draws into a platform text canvas (device fonts) or adds its glyph
// outlines to the raster; drawText chooses, prepares the colour transform
// and the pixel clip of the device path, and puts back the clips that the
// early paint of the device path consumed.
//
// Version rules: from movie version 10, a colour transform that changes
// alpha, or an enclosing clip that is not a rectangle, forces outlines
// (when there is no canvas or the canvas has a pixel store). A 16-bit
// store always gets outlines.

#include <cstdint>

namespace render { class RColor; struct ColorTransform; }

namespace coreplayer {

class RenderPass;
class RichEditView;
class SObject;
struct TextCanvas;
struct TransformState;

// The branch drawText took.
enum class TextDrawPath : uint8_t {
    NotHandled,           // no canvas: the caller draws outlines
    GpuCanvas,            // the GPU's text canvas (or none to be had: not drawn)
    EngineOutlines,       // the engine added outlines itself
    Device,               // device fonts into the canvas
    OutlinesAfterPaint,   // the raster painted first, then the engine's outlines
};

struct TextDrawRequest {
    SObject* node = nullptr;
    RichEditView* edit = nullptr;
    const TransformState* state = nullptr;
    TextCanvas* canvas = nullptr;    // null: none
    RenderPass* pass = nullptr;      // the render walk; null outside one
    render::RColor* clip = nullptr;          // the enclosing clip, null for none
    bool clipIsRectangle = true;
    bool gpu = false;                // the display list has a GPU renderer
    // Only the raster's paints (and the clips put back after them) that
    // drawing the text would make, nothing drawn: for a field outside the
    // dirty rectangles, so that what each paint composites does not depend
    // on which part of the stage is repainted.
    bool paintOnly = false;
};

// 1 when the text was handled, 0 when the caller must draw outlines.
int drawText(const TextDrawRequest& request, TextDrawPath* path = nullptr);

// The colour transform alone forces the node's text to outlines: from
// version 10, a transform that changes alpha (drawText's rule for a canvas
// with a pixel store).
bool alphaForcesOutlines(const SObject& node, const render::ColorTransform& ct);

} // namespace coreplayer
