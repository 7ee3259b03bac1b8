#pragma once
// The TrueType side of the glyph scaler: opens a TrueType face (maxp
// limits, the default stem width), serves the scaler context's table
// fragments, keeps the per-size state (transform, darkening, the context
// reopened when the size changes) and drives the context's glyph calls for
// outline and bitmap requests, answering its retry requests: -20 renders
// again without hinting, -19 again at twice the size.

#include "text/engine/fonts/scaler/OutlineRecorder.h"
#include "text/engine/fonts/scaler/ScalerTransform.h"
#include "text/engine/fonts/scaler/ScalerTypes.h"
#include "text/engine/fonts/truetype/TrueTypeScalerKey.h"
#include "text/engine/fonts/truetype/TrueTypeSetup.h"

#include <cstdint>

namespace fontengine {

class CoverageRasterizer;
class FontFace;
class GlyphPathSink;
struct GlyphPath;
struct FontEngineContext;

class TrueTypeScaler {
public:
    // Null with the error word set: no maxp (kind 5), a maxp that is not 32
    // bytes of version 1.0 (kind 7), no memory (kind 1).
    static TrueTypeScaler* create(FontEngineContext* context, uint32_t* error, FontFace* face, RenderMode mode);
    static void destroy(TrueTypeScaler* scaler);

    uint32_t glyphCount() const { return m_maxp.numGlyphs; }
    // A changed render mode or option word makes the size stale.
    void setRenderMode(RenderMode mode);
    void setOptions(uint32_t options);

    bool outline(uint32_t glyph, const ScalerMatrix& m, uint32_t options, OutlineMode mode, OutlineRecorder& recorder,
                 FontEngineContext* output, GlyphOutline& out);
    bool bitmap(uint32_t glyph, const ScalerMatrix& m, uint32_t options, RenderMode mode, CoverageRasterizer& raster,
                FontEngineContext* output, GlyphBitmap& out);
    // The elements a bitmap request would hand the scan converter, into
    // 'sink'; the advance, threshold, origin and oversampling into 'facts'.
    bool path(uint32_t glyph, const ScalerMatrix& m, uint32_t options, RenderMode mode, GlyphPathSink& sink,
              GlyphPath& facts);

    // The table access behind the context's callbacks: kind 3 maps
    // (tag, offset, length), kind 4 releases 'pointer'; other kinds give null.
    const uint8_t* tableAccess(uint32_t kind, uint32_t tag, uint32_t offset, uint32_t length, const uint8_t* pointer);

    // What the last request left, for tests.
    int32_t stemWidth() const { return m_stemWidth; }
    uint32_t lastResultFlags() const { return m_request.result; }
    int32_t monoThreshold() const { return m_monoThreshold; }
    const ScalerKey* key() const { return m_key; }
    EmboldenAmounts amounts() const { return m_savedAmounts; }
    const GlyphRequest& request() const { return m_request; }
    // Reports every hinting instruction that runs from now on (diagnostics).
    void setHintTrace(HintTrace trace, void* client)
    {
        m_trace = trace;
        m_traceClient = client;
        m_request.trace = trace;
        m_request.traceClient = client;
    }
    // The state of the work blocks' guard words.
    bool guardsIntact() const;

    // Made by create only.
    TrueTypeScaler(FontEngineContext* context, uint32_t* error, FontFace* face);
    ~TrueTypeScaler();

private:
    bool attachFace();
    bool prepareSize(uint32_t glyph, const ScalerMatrix& m, int32_t oversampling, uint32_t options);
    int32_t open();
    int32_t renderGlyph(uint32_t glyph, GlyphOutputRecord& out);
    // Runs the glyph into 'sink' ('recorder' when the sink is the outline
    // recorder, else null), the advance (16.16) to '*ax', '*ay'.
    bool loadLoop(uint32_t glyph, PathSink& sink, OutlineRecorder* recorder, int32_t originX, int32_t originY,
                  int32_t* ax, int32_t* ay);
    // Runs again with the amounts negated when the darkening went inwards.
    template<typename Restart>
    bool loadOriented(uint32_t glyph, PathSink& sink, OutlineRecorder* recorder, int32_t originX, int32_t originY,
                      int32_t* ax, int32_t* ay, Restart restart);
    // The size prepared for the render mode, 'sink' emptied and the glyph
    // loaded into it at the request's fractional origin.
    template<typename Sink>
    bool loadAtOrigin(uint32_t glyph, const ScalerMatrix& m, uint32_t options, RenderMode mode, Sink& sink,
                      int32_t* ax, int32_t* ay);
    void release();

    FontEngineContext* m_context;
    uint32_t* m_error;
    FontFace* m_face;
    RenderMode m_renderMode = RenderMode::Gray;
    MaxpLimits m_maxp;
    int32_t m_stemWidth = 0;
    uint32_t m_optionWord = 384;
    int32_t m_retryFactor = 2;
    int32_t m_scaleInForce = 1;
    // The size.
    bool m_sizeDirty = true;
    int32_t m_linear[4] = {};
    int32_t m_oversampling = 0;
    ScalerTransform m_transform;
    int32_t m_device[4] = {};  // the transform's rotation part in 16.16, for each request
    bool m_transformationChanged = true;
    bool m_hinting = false;
    bool m_darkeningOn = false;
    EmboldenAmounts m_savedAmounts;
    int32_t m_savedYEmbolden = 0;
    bool m_xDarkeningActive = false;
    int32_t m_monoThreshold = 0;
    // The scaler context.
    TrueTypeTableAccess m_access;
    ScalerKey* m_key = nullptr;
    ScalerKeyInput m_input;
    ControlValueCache m_caches[2];
    uint64_t m_fontBlockSize = 0, m_glyphBlockSize = 0, m_glyphBlockCapacity = 0;
    GlyphRequest m_request;
    HintTrace m_trace = nullptr;
    void* m_traceClient = nullptr;
    PathBox m_area;
};

} // namespace fontengine
