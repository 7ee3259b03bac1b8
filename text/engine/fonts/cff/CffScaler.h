#pragma once
// The CFF side of the glyph scaler: the per-size state of a CFF face
// (transform, stem darkening, blue zones, monochrome threshold), rebuilt
// only when the transform, the oversampling, the font matrix in force or
// the darkening switch changes, and the outline and bitmap flows that run
// a glyph's charstring through the glyph path into the outline recorder or
// the scan converter. Errors go to the scaler's word, which the font
// program, the interpreter, the recorder and the scan converter share.

#include "text/engine/fonts/cff/CffBlues.h"
#include "text/engine/fonts/cff/CffCharStringInterpreter.h"
#include "text/engine/fonts/cff/CffGlyphPath.h"
#include "text/engine/fonts/cff/CffHintMap.h"
#include "text/engine/fonts/scaler/OutlineRecorder.h"
#include "text/engine/fonts/scaler/ScalerTransform.h"
#include "text/engine/fonts/scaler/ScalerTypes.h"

#include <cstdint>

namespace fontengine {

class CffFont;
class CoverageRasterizer;
class FontFace;
class GlyphPathSink;
struct GlyphPath;
struct FontEngineContext;

struct CffSizeState {
    bool built = false;
    int32_t userMatrix[4] = {};
    int32_t fontMatrix[4] = {};
    int32_t oversampling = 0;
    bool darkeningOn = false;
    ScalerTransform transform;
    int32_t hintingPpem = 0;  // pixels per em, 16.16
    int32_t emRatio = 0;      // 1.0 for a 1000-unit font
    int32_t stdVW = 0, defaultStem = 0;  // font units
    int32_t darkenX = 0, darkenY = 0;    // per side, font units
    bool darkening = false;
    bool reverse = false;
    CffBlues blues;
    int32_t monoThreshold = 0;
};

// The darkening of one side of a stem, in font units (16.16): the stem
// 'width' plus emboldening 'embolden' at 'ppem' (at least 4) for a font of
// em ratio 'emRatio'.
int32_t cffDarkeningAmount(int32_t emRatio, int32_t ppem, int32_t width, int32_t embolden, bool darkeningOn);

class CffScaler {
public:
    // Null with the error word set (kind 5 without a CFF table).
    static CffScaler* create(FontEngineContext* context, uint32_t* error, FontFace* face);
    static void destroy(CffScaler* scaler);

    uint32_t glyphCount() const;
    bool outline(uint32_t glyph, const ScalerMatrix& m, uint32_t options, OutlineMode mode, OutlineRecorder& recorder,
                 FontEngineContext* output, GlyphOutline& out);
    bool bitmap(uint32_t glyph, const ScalerMatrix& m, uint32_t options, RenderMode mode, CoverageRasterizer& raster,
                FontEngineContext* output, GlyphBitmap& out);
    // The elements a bitmap request would hand the scan converter, into
    // 'sink'; the advance, threshold, origin, oversampling and whether the
    // path may move into 'facts'.
    bool path(uint32_t glyph, const ScalerMatrix& m, uint32_t options, RenderMode mode, GlyphPathSink& sink,
              GlyphPath& facts);

    const CffSizeState& sizeState() const { return m_size; }
    CffFont* font() const { return m_font; }

    // Made by create only.
    CffScaler(FontEngineContext* context, uint32_t* error, FontFace* face);

private:
    bool prepareSize(uint32_t glyph, const ScalerMatrix& m, int32_t oversampling, uint32_t options);
    void rebuild(const ScalerMatrix& m, int32_t oversampling, uint32_t options);
    // Runs the glyph into 'sink'; the advance width (font units) to '*width'.
    bool run(uint32_t glyph, PathSink& sink, int32_t originX, int32_t originY, int32_t* width);
    // Runs once more, reversed, when darkening is on and the contours ran
    // the other way. 'restart' empties the sink before the second pass.
    template<typename Restart>
    bool runOriented(uint32_t glyph, PathSink& sink, int32_t originX, int32_t originY, int32_t* width, Restart restart);
    void advance(int32_t width, int32_t* x, int32_t* y) const;
    // The size prepared for the render mode's oversampling, 'sink' emptied
    // and the glyph run into it at the request's fractional origin.
    template<typename Sink>
    bool runAtOrigin(uint32_t glyph, const ScalerMatrix& m, uint32_t options, RenderMode mode, Sink& sink,
                     int32_t* width);

    FontEngineContext* m_context;
    uint32_t* m_error;
    FontFace* m_face;
    CffFont* m_font = nullptr;
    CffCharStringInterpreter m_interpreter;
    CffGlyphPath m_path;
    GrowableArray<CffPendingMove> m_pending;
    CffHintSetup m_hints;
    CffSizeState m_size;
};

} // namespace fontengine
