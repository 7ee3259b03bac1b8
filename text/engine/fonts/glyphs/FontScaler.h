#pragma once
// The only entry into glyph rendering: turns one glyph of one face into a
// transformed outline (a word stream of move, line and curve records) or a
// coverage bitmap, for any 2x3 transform. One scaler belongs to one face
// and keeps a per-size state, so many glyphs of one size cost one set-up.
//
// Every call takes the caller's error word (first error wins). A failed
// request leaves a zeroed result with the pen at the origin, and the
// scaler stays usable. Not thread-safe: one thread at a time.

#include "text/engine/fonts/scaler/CoverageRasterizer.h"
#include "text/engine/fonts/scaler/GlyphPath.h"
#include "text/engine/fonts/scaler/GlyphOutline.h"
#include "text/engine/fonts/scaler/OutlineRecorder.h"
#include "text/engine/fonts/scaler/ScalerTypes.h"

#include <cstdint>

namespace fontengine {

class CffScaler;
class TrueTypeScaler;
class FontFace;
struct FontEngineContext;

class FontScaler {
public:
    static constexpr int32_t kMaxLinear = 2000 << 16;
    static constexpr int32_t kMaxTranslation = 24000 << 16;

    // Null with the error word set: no memory (1), a render mode above 2 or
    // options above 15 (3), or the technology's own failure: the CFF
    // program's, or for TrueType a missing (5) or malformed (7) maxp. 'output' grows the caller's outline and bitmap buffers.
    static FontScaler* create(FontEngineContext* context, uint32_t* error, FontFace* face, FontEngineContext* output,
                              uint32_t renderMode, uint32_t options);
    static void destroy(FontScaler* scaler);

    // Out-of-range values are kind 3 and keep the old setting.
    void setRenderMode(uint32_t* error, uint32_t mode);
    void setOptions(uint32_t* error, uint32_t options);
    void setOutlineMode(uint32_t* error, uint32_t mode);
    RenderMode renderMode() const { return m_renderMode; }
    uint32_t options() const { return m_options; }
    OutlineMode outlineMode() const { return m_outlineMode; }

    uint32_t glyphCount() const;

    // The glyph index is taken as 16 bits; one at or past the count is kind 3.
    bool getGlyphOutline(uint32_t* error, uint32_t glyph, const ScalerMatrix& matrix, GlyphOutline& outline);
    bool getGlyphBitmap(uint32_t* error, uint32_t glyph, const ScalerMatrix& matrix, GlyphBitmap& bitmap);

    // The elements getGlyphBitmap would convert in the current render mode
    // and options, kept for later bitmaps (GlyphPath.h), allocated from the
    // output allocator; null with the error word set (no memory: kind 1).
    GlyphPath* makeGlyphPath(uint32_t* error, uint32_t glyph, const ScalerMatrix& matrix);
    // Whether the path serves a bitmap under 'matrix' in the current render
    // mode and options.
    bool pathServes(const GlyphPath& path, const ScalerMatrix& matrix) const;
    // The bitmap getGlyphBitmap gives, converted from the path without
    // running the font's program; a path that does not serve is kind 3.
    bool getGlyphBitmapFromPath(uint32_t* error, const GlyphPath& path, const ScalerMatrix& matrix,
                                GlyphBitmap& bitmap);
    // The glyph programs run since the scaler was made (outline, bitmap and
    // path requests that reached the font).
    uint64_t glyphsDecoded() const { return m_decoded; }

    CffScaler* cff() const { return m_cff; }
    TrueTypeScaler* trueType() const { return m_trueType; }

    // Linear entries of at most 2000.0 and a translation of at most 24000.0.
    static bool matrixInRange(const ScalerMatrix& m);

    // Made by create only.
    FontScaler(FontEngineContext* context, FontEngineContext* output, FontFace* face);

private:
    // Clears the scaler's error, checks the matrix, runs the technology's
    // flow; on failure the code goes to 'error' and 'clear' empties the
    // result.
    template<typename Run, typename Clear>
    bool request(uint32_t* error, const ScalerMatrix& matrix, Run run, Clear clear);

    FontEngineContext* m_context;
    FontEngineContext* m_output;
    FontFace* m_face;
    uint32_t m_error = 0;
    RenderMode m_renderMode = RenderMode::Gray;
    uint32_t m_options = 0;
    OutlineMode m_outlineMode = OutlineMode::Native;
    CffScaler* m_cff = nullptr;
    TrueTypeScaler* m_trueType = nullptr;
    OutlineRecorder m_recorder;
    CoverageRasterizer m_raster;
    GlyphPathSink m_pathSink;
    uint64_t m_decoded = 0;
};

} // namespace fontengine
