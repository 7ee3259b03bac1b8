#pragma once
// The renderer of the display list in render mode "gpu": it holds the GL
// lock of its display context for a frame, keeps the stack of render
// targets, defers and merges their clears, keeps the clip stack, the
// cached blend and program state, the linked-program cache and the
// texture format table, and makes the textures bitmaps are drawn from.
//
// Masks, fills, draws, layers and filters come with their own code.

#include "player/display/context/SurfaceLink.h"
#include "render/bitmaps/core/TextureSource.h"
#include "render/bitmaps/filters/GpuFilterRunner.h"
#include "render/gpu/renderer/GpuFilterStep.h"
#include "render/gpu/renderer/GpuGlyphAtlas.h"
#include "render/gpu/renderer/GpuProgramCache.h"
#include "render/gpu/renderer/GpuProgramKeys.h"
#include "render/gpu/renderer/GpuResourceCache.h"
#include "render/gpu/renderer/GradientRampTexture.h"
#include "render/gpu/renderer/GpuTextureFormats.h"
#include "render/gpu/renderer/RenderTargetState.h"
#include "render/raster/primitives/SRect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace render {
class FilterEffect;
class GpuMeshBuilder;
class GpuPathSink;
class GLDisplayContext;
struct ColorTransform;
struct MATRIX;
}

namespace coreplayer {
class BlendStack;
struct TransformState;
}

namespace render::gpu {

class BitmapFill;
class GpuFill;
class GpuLineStyle;
class GpuBuffer;
class GpuLinkedProgram;
class GradientFill;
struct GpuNineSlice;
class GpuLayer;
class GpuTexture;
class SolidColorFill;

class GpuDisplayRenderer final : public render::GpuDisplayRenderer,
                                 public coreplayer::SurfaceLinkOwner,
                                 public GpuFilterRunner,
                                 public render::GlyphGpuRenderer {
public:
    static constexpr int32_t kMaxFrameRects = 3;
    // The stencil clear mask of a frame start: every bit.
    static constexpr uint32_t kAllStencilBits = 0xffffffffu;

    explicit GpuDisplayRenderer(GLDisplayContext& context);
    ~GpuDisplayRenderer() override;

    // The renderer behind the bitmap seam, when it is one of these.
    static GpuDisplayRenderer* from(render::GpuDisplayRenderer* renderer);

    // Copies and adapts the texture format table, reads the maximum
    // texture size. False when the platform context is missing.
    bool init();
    // Makes the GL context current unless a frame is in progress.
    bool makeCurrent();

    void setFlipY(bool on) { m_flipY = on; }
    bool flipY() const { return m_flipY; }

    // A frame of one rectangle without a background; 'singleSample' asks
    // for neither multisampling nor depth and stencil clears.
    bool beginFrame(RenderTargetProvider& provider, const SRECT& rect, bool singleSample);
    // A frame of up to three rectangles painted with 'background'.
    bool beginFrameRects(RenderTargetProvider& provider, std::span<const SRECT> rects, uint32_t background);
    bool endFrame();
    bool inFrame() const { return m_inFrame; }
    std::span<const SRECT> frameRects() const { return {m_frameRects, static_cast<size_t>(m_frameRectCount)}; }

    void resetGLState();

    // Targets: pushing activates, popping flushes and reactivates the one
    // below.
    bool pushTarget(RenderTargetState& target);
    RenderTargetState* popTarget();
    RenderTargetState* currentTarget() const { return m_targets.empty() ? nullptr : m_targets.back(); }
    size_t targetDepth() const { return m_targets.size(); }

    // Clears are requested here and issued before the next draw, pop or
    // mask change, merged where their rectangles agree.
    void scheduleClear(const SRECT* rect, uint32_t color);
    // Kind 0 clears depth to the far plane, any other kind one step nearer.
    void scheduleDepthClear(const SRECT* rect, int32_t kind);
    void scheduleStencilClear(const SRECT* rect, uint32_t mask);
    void flushClears();

    // Clip rectangles in target coordinates (y down when flip-Y is on).
    bool pushClipRect(const SRECT& rect) { return pushClip(rect, false); }
    bool pushClip(const SRECT& rect, bool alwaysScissor);
    void popClipRect();

    // Stencil masks. A clip level is opened, its content drawn (colour
    // writes off unless asked for) and closed; later drawing is limited to
    // it until it is popped. Levels take the stencil bits 0x40 down to
    // 0x01; the eighth and deeper take none and restrict nothing.
    static constexpr uint32_t kStencilBitCount = 8;
    static constexpr uint32_t kStencilAllBits = 0xff;
    static constexpr uint32_t levelBit(uint32_t level) { return level >= 1 && level < 8 ? 1u << (7 - level) : 0; }
    void beginClipMask(const SRECT& rect);
    void endClipMask();
    // 'rect' under 'matrix' (sub-pixels), or in target pixels without one.
    void pushStencilClip(const SRECT& rect, const MATRIX* matrix);
    void popStencilClip();
    // The phases of a shape filled through the stencil: the caller draws
    // the bounds (clearing the fill bits), the triangles (counting the
    // winding, or toggling under even-odd) and the bounds again (painting
    // where the fill bits are set).
    enum MaskMode : int32_t { kMaskNone = 0,
        kMaskClearFill = 1,
        kMaskWriteFill = 2,
        kMaskTestFill = 3 };
    void beginStencilFill(bool evenOdd);
    void writeStencilFill();
    void testStencilFill();
    void endStencilFill();
    // Each pixel of a depth-ordered object is drawn once, even where the
    // object overlaps itself.
    void beginDepthOrdered();
    void endDepthOrdered();
    // The one place that turns the mask, fill and depth state into GL.
    void applyMaskState(RenderTargetState& target);
    bool isDrawingClipMask() const { return m_drawingClipMask; }
    int32_t stencilClipDepth() const { return int32_t(m_stencilClipWrote.size()); }
    int32_t maskMode() const { return m_maskMode; }
    bool evenOddFill() const { return m_evenOdd; }
    bool depthOrdered() const { return m_depthOrdered; }
    // Colour stays on while the next clip level is written.
    void setMaskColorWrites(bool on) { m_maskColorWrites = on; }

    // Offscreen layers. A layer of the pool of that sample wish whose
    // size fits the request best, or a new one; back to the pool of its
    // own wish when done.
    std::unique_ptr<GpuLayer> takeLayer(bool singleSample, int32_t width, int32_t height);
    void returnLayer(std::unique_ptr<GpuLayer> layer);
    const std::vector<std::unique_ptr<GpuLayer>>& layerPool(bool singleSample) const
    {
        return m_layerPools[singleSample ? 1 : 0];
    }
    // Draws into a transparent layer of the current target's size, limited
    // to its clip and to 'rect' (target pixels) when given. False when no
    // layer could become the target (nothing is pushed).
    bool beginLayer(const SRECT* rect);
    // Composites the layer into the target below in 'blend' mode, unless
    // nothing was ever cleared or drawn in it.
    void endLayer(int32_t blend);
    size_t openLayerCount() const { return m_openLayers.size(); }
    // The filter passes' ping-pong targets (0 to 2).
    GpuLayer* scratchLayer(int32_t index) const { return m_scratchLayers[size_t(index)].get(); }

    // Exchanges the second and third scratch layers (the ping-pong pair).
    void swapScratchLayers() { std::swap(m_scratchLayers[1], m_scratchLayers[2]); }

    // The filter programs: made by the factory (none without one, and
    // always none for shader filters), kept by their effects, and
    // registered here while they live.
    void setFilterFactory(GpuFilterFactory factory) { m_filterFactory = factory; }
    std::unique_ptr<GpuFilterStep> createFilter(FilterEffect& filter);
    // The effect's program for this renderer, made on first use.
    GpuFilterStep* filterProgram(FilterEffect& filter);
    void registerFilterStep(GpuFilterStep* step);
    void unregisterFilterStep(GpuFilterStep* step);
    size_t filterStepCount() const { return m_filterSteps.size(); }
    // Runs the filters linked from 'filters' over 'source' of 'surface'
    // onto 'destination' of the current target (both y down); the last
    // pass lands under 'draw' (normal blending without). True when done or
    // when a rectangle is empty; false when a filter has no program or
    // fails, with the target keeping what was drawn so far.
    bool applyFilterChain(TextureSource* surface, const SRECT& source, const SRECT& destination,
                          FilterEffect* filters, const FilterDrawParams* draw, float scaleX, float scaleY);
    // The cached surfaces' way in.
    bool runFilterChain(TextureSource& surface, const SRECT& source, const SRECT& destination, FilterEffect* filters,
                        const ColorTransform* transform, int32_t blend, float scaleX, float scaleY) override
    {
        const FilterDrawParams draw {transform, blend};
        return applyFilterChain(&surface, source, destination, filters, &draw, scaleX, scaleY);
    }

    // Glyph runs: the quad atlas, made on first use by the installed
    // factory (none without one) and emptied by releaseAll. Outline
    // glyphs are not drawn here: the gpu frame leaves runs holding them to
    // the rasteriser, and one handed in is dropped.
    void setAtlasFactory(GpuAtlasFactory factory) { m_atlasFactory = factory; }
    render::GpuQuadAtlas* quadAtlas() override;
    void drawOutlineGlyph(const OutlineGlyph&) override { }
    // The atlas if one was made.
    GpuGlyphAtlas* glyphAtlas() const { return m_atlas.get(); }

    // Returns the antialias shift.
    int32_t setAntialiasSamples(int32_t samples);
    // Sub-samples per pixel side of the matrices drawn under, leaving the
    // screen's sample mode as it is; returns the antialias shift.
    int32_t setSampleScale(int32_t samples);
    // The sample mode of the offscreen layers taken from now on: the level
    // of 'samples' per pixel side, as far as the platform goes, from the
    // screen's modes when 'screenModes' (a platform may offer none off it).
    void setLayerSamples(int32_t samples, bool screenModes = false);
    // Layers opened from now on draw at 'factor' times their size and are
    // scaled down as they end (GLFramebufferChain::setSupersample).
    void setLayerSupersample(int32_t factor) { m_layerSupersample = factor; }
    int32_t antialiasSamples() const { return m_antialiasSamples; }
    // The content version whose edge rules the shapes drawn from now on
    // follow (the raster host's of the movie drawn; the newest until set).
    void setContentVersion(int32_t version) { m_contentVersion = version; }
    int32_t contentVersion() const { return m_contentVersion; }
    int32_t antialiasLevel() const { return m_antialiasLevel; }
    int32_t antialiasShift() const { return m_antialiasShift; }

    // Releases every GL object the renderer and its holders keep; the
    // renderer stays usable.
    void releaseAll() override;

    // Textures.
    std::unique_ptr<GpuTexture> createGpuTexture(TextureSource* owner);
    void clampToMaxTextureSize(int32_t& width, int32_t& height) const;
    int32_t maxTextureSize() const { return m_maxTextureSize; }
    const GpuTextureFormat& textureFormat(int32_t index) const { return m_formats[index]; }
    bool formatNeedsConversion(int32_t index) const;
    bool canSetUnpackRowLength() const { return m_unpackRowLength; }
    bool texturesAsAttachments() const;
    // 2: textures keep their names and are uploaded again after a loss.
    int32_t glLifecycle() const;
    // The display context's GL error check; 0 when none was pending.
    int32_t checkGlError();

    // The bitmap seam.
    BitmapTexture* createTexture(SBitmapCore* bitmap) override;
    void registerBitmap(SBitmapCore* bitmap) override;
    void unregisterBitmap(SBitmapCore* bitmap) override;
    uint32_t formatCapabilities(int32_t bitsPerPixel, int32_t uploadBitsPerPixel) override;
    BitmapCache* bitmapCache() override { return nullptr; }
    bool isBitmapRegistered(SBitmapCore* bitmap) const;

    GpuProgramCache& programCache() { return m_programs; }
    // Makes 'program' current unless it is; forgetting makes the next
    // selection issue its use again.
    void useProgram(GpuLinkedProgram& program);
    void forgetCurrentProgram() { m_currentProgram = nullptr; }
    // Finds the program of a key, or generates, links and caches it, and
    // makes it current; null (nothing cached) when it does not link.
    GpuLinkedProgram* selectProgram(uint32_t kind, uint32_t variant);
    // Generates, links and caches the program of a key; null when it does
    // not link.
    GpuLinkedProgram* generateProgram(uint32_t kind, uint32_t variant);
    // What the context lets program text use.
    GpuProgramTextOptions programTextOptions() const;
    // Shaders blend through the EXT framebuffer-fetch spelling, which the
    // platform context never chooses by itself: for tests on drivers that
    // offer only that one.
    void useExtFramebufferFetch(bool on);
    bool framebufferFetch() const { return m_fetch != FramebufferFetch::None; }
    // The owner word of this renderer's program keys.
    uint32_t programOwner() const { return m_programOwner; }

    // Fill set-up: selects the shape-fill program of the fill, transform,
    // stroke type and blend mode and sets its uniforms and the blending.
    // True when ready or when nothing can show (empty scissor: the no-op
    // flag is set); false when the draw is to be skipped.
    bool prepareFill(const coreplayer::TransformState& state, const GpuNineSlice* nineSlice, int32_t strokeType,
                     GpuFill& fill, const GpuLineStyle* line, int32_t blend, const std::array<float, 16>* mapping);
    // The mode a draw blends with under a blend stack.
    static int32_t effectiveBlendMode(const coreplayer::BlendStack* stack, int32_t mode);
    // True when a draw in this mode needs a layer of its own.
    static bool needsBlendLayer(const coreplayer::BlendStack* stack, int32_t mode, bool force);
    void setBlendFunc(int32_t mode);
    void setViewTransform(int32_t samples);
    void setModelTransform(const MATRIX& matrix, bool skipModel);
    void applyColorTransform(const ColorTransform& transform);
    void applyNineSlice(const GpuNineSlice& grid, const std::array<float, 16>* mapping);
    void setSolidColor(uint32_t argb);
    bool setBitmapFill(BitmapFill& fill, const ColorTransform* transform, const MATRIX& model, bool world,
        const std::array<float, 16>* mapping);
    void setRasterBitmapSampling(const BitmapFill& fill, TextureSource& source, const std::array<float, 16>& matrix,
        const MATRIX& model, bool world, const std::array<float, 16>* mapping);
    void setMeshBitmapSampling(const BitmapFill& fill, TextureSource& source);
    bool setGradientFill(const GradientFill& fill, const ColorTransform* transform, const MATRIX& model, bool world,
        const std::array<float, 16>* mapping);
    void setStrokeUniforms(const MATRIX& model, int32_t samples, int32_t strokeType, const GpuLineStyle& line);
    GradientRampCache& gradientRamps() { return m_ramps; }

    // A copy of 'source' (a rectangle in texture pixels) onto 'destination'
    // (target pixels), with a colour transform or none, sampled with
    // 'filter' (2 linear, 0 nearest: for a copy that lands pixel for pixel);
    // the caller then draws the unit quad (drawStripQuad). False when no
    // program links.
    bool buildBitmapProgram(TextureSource& source, const SRECT& sourceRect, const SRECT& destination,
                            const ColorTransform* transform, int32_t blend, int32_t filter = 2);
    // A copy of 'rect' (texture pixels) for quads drawn with
    // drawTrianglesXYUV: each vertex's x, y is where the rectangle's origin
    // lands (target pixels) and its u, v the corner within the rectangle
    // (0 to 1).
    bool buildPositionedBitmapProgram(TextureSource& source, const SRECT& rect, const ColorTransform* transform,
                                      int32_t blend);
    // A surface's texture copied with normal blending; false without a
    // texture (a surface kept in CPU memory).
    bool prepareSurfaceCopy(TextureSource* surface, const SRECT& sourceRect, const SRECT& destination,
                            const ColorTransform* transform);

    // The blend mode of the next vertex-colour meshes.
    void setVertexColorBlend(const coreplayer::BlendStack* stack, int32_t mode);
    int32_t vertexColorBlend() const { return m_vertexColorBlend; }
    // Meshes whose vertices carry colours (0xAARRGGBB words) and texture
    // coordinates into 'source', whose alpha scales them; placed by 'matrix'.
    bool buildVertexColorProgram(const MATRIX& matrix, TextureSource& source);

    // Draws of the prepared program (coordinates in target sub-pixels).
    // Each does nothing while the no-op flag is set.
    bool drawStripQuad();
    void drawQuad(float xmin, float ymin, float xmax, float ymax);
    void strokeRect(float x0, float y0, float x1, float y1, bool hairline);
    // The strip of an extruded rectangle stroke: each edge's corners twice
    // with the edge's normal and its negation, closed by the first corner.
    static constexpr int32_t kStrokeRectVertices = 18;
    static int32_t strokeRectStrip(float x0, float y0, float x1, float y1, float* positions, float* normals);
    void drawLine(float x0, float y0, float x1, float y1, bool hairline);
    bool drawIndexedTriangles(const float* positions, const float* normals, const uint16_t* indices, int32_t count);
    bool drawBufferedMesh(const GpuBuffer& positions, const GpuBuffer* normals, const GpuBuffer* ids,
                          const GpuBuffer& indices);
    bool drawLines(const float* positions, const uint16_t* indices, int32_t count);
    // Colours are four normalized bytes a vertex.
    bool drawIndexedTexturedTriangles(const float* positions, const float* texCoords, const uint8_t* colors,
                                      const uint16_t* indices, int32_t count);
    // 20-byte vertices (x, y, u, v, t); without indices the vertices in
    // order. Culling 0 none, above 0 back faces, below 0 front faces.
    bool drawTrianglesUvt(const float* vertices, int32_t vertexCount, const uint16_t* indices, int32_t indexCount,
                          int32_t culling);
    // Triangles of 44-byte vertices in order: x, y and the three texture
    // map rows of the vertex's triangle (TriangleTextureMap.h), drawn with
    // a mesh fill of per-vertex coordinates.
    bool drawTrianglesWithMapRows(const float* vertices, int32_t vertexCount);
    // Four floats a vertex: target offset x, y and source position u, v.
    void drawTrianglesXYUV(const float* vertices, int32_t vertexCount);
    // The whole used part of 'source' under the transform, scaled by the
    // sample count; flipped vertically when asked.
    bool drawBitmap(TextureSource* source, const coreplayer::TransformState& state, int32_t samples, bool flip);
    // An opaque or translucent rectangle in target pixels.
    void fillRect(const SRECT& rect, uint32_t argb);
    // 3 to 16 points (x, y pairs) as one fan, textured through 'matrix'.
    bool fillPolygonWithBitmap(TextureSource* source, const coreplayer::TransformState& state, int32_t count,
                               const float* points, const std::array<float, 16>& matrix);
    // Where drawing lists and path buffers send their paths and meshes in
    // gpu mode: the paths become tessellated shapes, the meshes triangle
    // meshes, drawn with drawTessellatedShape and drawTriangleMesh.
    render::GpuPathSink& pathSink();
    render::GpuMeshBuilder& meshBuilder();
    // Shapes and morphs kept between frames for the display nodes.
    GpuResourceCache& resourceCache() { return m_resourceCache; }
    std::unique_ptr<GpuBuffer> createBuffer();
    void forgetBuffer(GpuBuffer* buffer);
    void recycleBufferName(uint32_t name) { m_freeBufferNames.push_back(name); }
    size_t liveBufferCount() const { return m_buffers.size(); }
    size_t freeBufferNameCount() const { return m_freeBufferNames.size(); }
    GLDisplayContext& displayContext() const { return m_context; }
    int32_t vendorId() const;

    // Cached state, for the draw code.
    bool blendingEnabled() const { return m_blendingEnabled; }
    int32_t blendStateId() const { return m_blendStateId; }
    bool noOpDraw() const { return m_noOpDraw; }
    const GpuProgram* currentProgram() const { return m_currentProgram; }

private:
    bool setUpCopy(uint32_t kind, TextureSource& source, const SRECT& sourceRect, const SRECT* destination,
                   const ColorTransform* transform, int32_t blend, int32_t filter);
    bool startFrame(RenderTargetProvider& provider, std::span<const SRECT> rects, bool singleSample, uint32_t background,
        bool paint);
    void leaveLock();
    void flipRect(SRECT& rect, const RenderTargetState& target) const;
    void tellTargetSize(const RenderTargetState& target);
    void clearBuffers(RenderTargetState& target, uint32_t bits);
    void applyMaskState()
    {
        if (RenderTargetState* target = currentTarget())
            applyMaskState(*target);
    }
    void openMaskLevel(RenderTargetState& target);
    void closeMaskLevel(RenderTargetState& target);
    // The level of the current stencil clip takes its stencil bit.
    void startStencilLevel(RenderTargetState& target);
    bool prefersStencilClip() const;

    GLDisplayContext& m_context;
    std::vector<RenderTargetState*> m_targets;
    SRECT m_frameRects[kMaxFrameRects];
    int32_t m_frameRectCount = 0;
    bool m_inFrame = false;
    bool m_flipY = true;
    bool m_noOpDraw = false;
    bool m_blendingEnabled = false;
    bool m_frameMask = false;
    bool m_unpackRowLength = false;
    FramebufferFetch m_fetch = FramebufferFetch::None;
    bool m_projectiveLookup = true;
    bool m_coverageBuffer = false;
    bool m_destroying = false;
    int32_t m_blendStateId = -1;
    int32_t m_vertexColorBlend = 1;
    int32_t m_antialiasSamples = 0;
    int32_t m_contentVersion = INT32_MAX;
    bool m_layerScreenModes = false;
    int32_t m_layerSupersample = 1;
    int32_t m_antialiasLevel = 0;
    int32_t m_antialiasShift = 0;
    bool m_drawingClipMask = false;
    bool m_maskColorWrites = false;
    bool m_depthOrdered = false;
    bool m_evenOdd = false;
    int32_t m_maskMode = kMaskNone;
    // One entry a stencil clip, innermost last: whether it opened a level.
    std::vector<bool> m_stencilClipWrote;
    std::unique_ptr<SolidColorFill> m_maskFill;
    std::vector<std::unique_ptr<GpuLayer>> m_layerPools[2];
    std::vector<std::unique_ptr<GpuLayer>> m_openLayers;
    std::array<std::unique_ptr<GpuLayer>, 3> m_scratchLayers;
    GpuFilterFactory m_filterFactory = nullptr;
    std::vector<GpuFilterStep*> m_filterSteps;
    struct AttributeEntry {
        const void* pointer = nullptr;
        int32_t components = 0;
        int32_t stride = 0;
        uint32_t type = 0;
        bool normalized = false;
        bool enabled = false;
    };
    // Specifies an attribute unless the cache holds the same.
    void setAttribute(int32_t location, int32_t components, uint32_t type, bool normalized, int32_t stride,
                      const void* pointer);
    // Disables the locations other than 0 that a draw enabled.
    void disableExtraAttributes();
    void resetAttributeCache();
    void drawArrays(uint32_t mode, int32_t count);

    std::array<AttributeEntry, GpuAttributes::kCount> m_attributes {};
    std::vector<GpuBuffer*> m_buffers;
    std::unique_ptr<render::GpuPathSink> m_pathSink;
    std::unique_ptr<render::GpuMeshBuilder> m_meshBuilder;
    GpuAtlasFactory m_atlasFactory = nullptr;
    std::unique_ptr<GpuGlyphAtlas> m_atlas;
    std::vector<uint32_t> m_freeBufferNames;
    GpuProgram* m_currentProgram = nullptr;
    GpuProgramCache m_programs;
    GradientRampCache m_ramps;
    uint32_t m_programOwner = 0;
    std::vector<SBitmapCore*> m_bitmaps;
    GpuTextureFormatTable m_formats {};
    int32_t m_maxTextureSize = 0;
    // Last, so that its entries (whose shapes hold buffers) go first.
    GpuResourceCache m_resourceCache;
};

} // namespace render::gpu
