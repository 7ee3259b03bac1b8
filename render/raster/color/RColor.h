#pragma once
// A colour source: what one side of an edge paints with. The raster context
// never looks inside a source; it calls the three procedures the source
// carries, chosen by buildCache for the source's kind and the target's
// pixel format. The procedures see the context only through the source's
// row (the span-writer seam, RasterRow.h):
//  - fill (x0, x1, opaque): writes pixels x0..x1-1 of the row in its
//    format; only for a source that is not see-through and covers the
//    whole run;
//  - span (x0, x1, buffer): composites the source over the wide pixels of
//    'buffer' (what lies below);
//  - pixel (x): the source's colour at (x, the row's y) into 'color'.
// Built (flags bit 7) means the procedures fit the context's target and
// pixelKey is kNoPixel; building again is a no-op. The kinds' data and
// builds are in their folders (color, bitmap, glyphs); what switches over
// every kind is in context/ColorKinds.cpp.
//
// While the layer-stack path paints a level, seeThrough holds that level's
// blend mode (2..15) and the span procedures blend with it.
//
// Owners place sources in zero-filled memory: the constructor leaves
// pixelKey, layerOrder and color as they are.

#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/RPixel.h"
#include "render/raster/primitives/SRect.h"

#include <cstdint>

namespace render {

class RasterContext;
class RColor;
struct RasterRow;
struct FilterList;
struct ColorTable;
class BlendShaderInstance;
class PixelShaderInstance;

using FillProc = void (*)(RColor& source, int32_t x0, int32_t x1, bool opaque);
using SpanProc = void (*)(RColor& source, int32_t x0, int32_t x1, RPixel* buffer);
using PixelProc = void (*)(RColor& source, int32_t x);

enum class ColorKind : uint8_t {
    Solid = 0,
    Bitmap = 1,
    Gradient = 2,
    SubpixelGlyphs = 3,
    GreyGlyphs = 4,
    ClipMask = 5,
    TriangleBitmap = 6,
    Shader = 7,
    Clear = 8,
};

class RColor {
public:
    static constexpr uint32_t kNoPixel = 0x80008000u;
    static constexpr uint8_t kBuiltFlag = 0x80;

    // 'noCopies': no per-worker copy array.
    explicit RColor(bool noCopies = false);
    virtual ~RColor();
    RColor(const RColor&) = delete;
    RColor& operator=(const RColor&) = delete;

    // Constructs in caller-provided memory (zero-filled by the caller).
    static RColor* create(void* memory, bool noCopies);
    // Releases the cache, the kind data, the bounds and the copy array.
    static void destroy(RColor& source);

    // The instance a painting worker uses (worker index -1: this source).
    virtual RColor* forWorker(int32_t workerIndex);

    static void setKind(RColor& source, ColorKind kind);
    static void buildCache(RColor& source, RasterContext* context);
    static void releaseCache(RColor& source);
    // Made empty on first request.
    static SRECT* getBoundsRects(RColor& source);
    // Channels 0..255, not premultiplied; the transform (kind non-zero) is
    // applied first.
    static void setupSolid(RColor& source, const ColorTransform* transform, int32_t red, int32_t green, int32_t blue,
        int32_t alpha);
    // Drops the per-worker copies (and those of the clip chain).
    static void forgetWorkerCopies(RColor& source);
    // A worker context's copy, in its temporary pool.
    static RColor* cloneForWorker(RColor& source, RasterContext& worker);
    // The procedures of the layer-stack path for the source's kind.
    static void useLayeredProcedures(RColor& source);
    // Composites 'local' over 'buffer' (see-through below 2), or blends it
    // through the source's layer stack and blend mode.
    static void mixSpan(RColor& source, RPixel* local, RPixel* buffer, int32_t n);
    // Makes the source a pixel-shader fill (kind 7) of 'instance' (which
    // may be null: the fill then paints nothing).
    static void setupShader(RColor& source, const ColorTransform* transform, const MATRIX& fillMatrix,
        PixelShaderInstance* instance);
    // Frees the source's copy of a layer stack.
    static void releaseLayerStack(RColor& source);

    bool isBuilt() const { return (flags & kBuiltFlag) != 0; }

    // Field order as the rasteriser's data model gives it.
    uint32_t pixelKey;
    int32_t layerOrder;
    RPixel color;
    // The context the source was built for (or recorded by an owner that
    // builds it later), and that context's row, which the procedures write.
    RasterContext* context = nullptr;
    const RasterRow* row = nullptr;
    RColor* activeNext = nullptr;
    RColor* activePrevious = nullptr;
    RColor* insertionHint = nullptr;
    RColor* next = nullptr;
    // 0 none, 1 the source is a clip mask, otherwise the mask source.
    uintptr_t clipValue = 0;
    uint8_t seeThrough = 0;
    int8_t inState = 0;
    ColorKind kind = ColorKind::Solid;
    uint8_t flags = 0;
    BlendShaderInstance* blendShaderInput = nullptr;
    FillProc fill;
    SpanProc span;
    PixelProc pixel;
    SRECT* bounds = nullptr;       // two rectangles
    FilterList* layerStack = nullptr;
    RColor** workerCopies = nullptr;   // rasterWorkerCount() entries
    ColorKind savedKind = ColorKind::Solid;
    void* kindData = nullptr;
    bool isWorkerCopy = false;   // a copy's own copy is itself
};

// The procedures of a new or unbuilt source.
void noopFill(RColor& source, int32_t x0, int32_t x1, bool opaque);
void noopSpan(RColor& source, int32_t x0, int32_t x1, RPixel* buffer);
// Writes a zero pixel at x for a kind-8 source; nothing for other kinds.
void defaultPixel(RColor& source, int32_t x);

} // namespace render
