#pragma once
// The store behind drawing made at run time on a display node: commands in
// one growable buffer of 32-bit words (DrawingCommands.h), the node's fill
// and stroke bounds kept up to date as they arrive, and the node told of
// each change. Fills that carry a matrix, gradient, bitmap or shader keep
// them in the list's record table; the words hold indices into it.
//
// The buffer starts at 280 words and grows by half; clear keeps it. The
// drawing API's arguments are clamped here, never refused, except gradient
// input that cannot be recorded (more than 16 stops, a ratio above 255).

#include "player/display/drawinglist/DrawingCommands.h"
#include "player/display/drawinglist/DrawingListOwner.h"
#include "player/display/drawinglist/DrawingRecords.h"
#include "render/raster/color/Gradient.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SPoint.h"
#include "render/raster/primitives/SRect.h"
#include "render/raster/paths/GraphicsPathBuffer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace coreplayer {

class GpuPaths;

namespace versions {
// Nodes keep bounds with and without strokes apart, and grow bounds by the
// strokes under their matrix.
inline bool separatesStrokeBounds(int32_t movieVersion) { return movieVersion >= 8; }
// A drawing list's exact pass also measures its strokes' bounds.
inline bool exactPassBoundsStrokes(int32_t movieVersion) { return movieVersion <= 9; }
} // namespace versions

class DrawingList {
public:
    static constexpr uint32_t kInitialWords = 280;
    static constexpr uint32_t kNoRecord = 0;
    static constexpr int32_t kMaxThickness = 255;
    static constexpr uint16_t kMaxAlpha = 25500;
    static constexpr int32_t kMinMiter = 256;
    static constexpr int32_t kMaxMiter = 0xffff;
    // Renderer modes whose converted paths are cached.
    static constexpr int32_t kGpuModes = 2;

    // An empty list for 'owner' (null only in tests of the list alone).
    explicit DrawingList(DrawingListOwner* owner);
    ~DrawingList();
    DrawingList(const DrawingList&) = delete;
    DrawingList& operator=(const DrawingList&) = delete;

    // The same commands bound to 'owner', bounds computed for it.
    static std::unique_ptr<DrawingList> copy(const DrawingList& source, DrawingListOwner* owner);

    // Frees every owned record and empties the list, keeping the buffer.
    void clear();

    // ---- The drawing API (coordinates in twips)
    void beginFill(uint32_t color, double alphaPercent, bool noFill);
    // 'kind' 1 linear, 0 radial; 'alphas' are clamped to 0..100 in place,
    // stop by stop, until a ratio above 255 stops the call. False when
    // nothing was added.
    bool beginGradientFill(int32_t kind, int32_t count, const uint32_t* colors, double* alphas, const uint32_t* ratios,
        const render::MATRIX& matrix, bool noFill, uint32_t options, bool lineFill);
    void beginBitmapFill(std::unique_ptr<BitmapDataRef> bitmap, const render::MATRIX& matrix, bool clamp, bool smooth,
        bool lineFill);
    // 'shader' is retained by the list.
    void beginShaderFill(DrawingShader* shader, std::unique_ptr<ShaderDataRecord> data, const render::MATRIX& matrix,
        bool lineFill);
    // 'thickness' in pixels; 'miterLimit' 8.8.
    void lineStyle(double thickness, uint32_t color, double alphaPercent, bool noLine, uint16_t flags,
        int32_t miterLimit);
    void moveTo(int32_t x, int32_t y, bool hidden = false);
    void lineTo(int32_t x, int32_t y, bool penAdvance = true);
    void curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y);
    void cubicCurveTo(int32_t c1x, int32_t c1y, int32_t c2x, int32_t c2y, int32_t x, int32_t y);
    void endFill();
    // Coordinates in pixels.
    void drawPath(const int32_t* commands, int32_t commandCount, const double* coordinates, int32_t coordinateCount,
        int32_t winding);
    void drawTriangles(const double* vertices, int32_t vertexCount, const int32_t* indices, int32_t indexCount,
        const double* uvt, int32_t uvtCount, int32_t culling);

    // Appends one command image (its kind in the header; the length is
    // written here). False when the buffer could not grow: the list is
    // then empty.
    bool addCommand(const drawing::Command& command);

    // ---- Reading
    uint32_t count() const { return m_count; }
    // Copies the command at 'offset' (a word offset, from 0) into 'out' and
    // moves 'offset' past it; false at the end.
    bool read(uint32_t& offset, drawing::Command& out) const;
    // The offset of the most recent command, or -1.
    int64_t lastOffset() const { return m_last; }
    const render::MATRIX* matrixRecord(uint32_t index) const;
    const render::GradientRecord* gradientRecord(uint32_t index) const;
    BitmapDataRef* bitmapRecord(uint32_t index) const;
    DrawingShader* shaderRecord(uint32_t index) const;
    ShaderDataRecord* shaderDataRecord(uint32_t index) const;
    static render::PathEntry pathEntry(const drawing::Command& path);
    static render::TrianglesEntry trianglesEntry(const drawing::Command& triangles);
    const render::GraphicsPathBuffer* pathBuffer() const { return m_pathBuffer.get(); }
    DrawingListOwner* owner() const { return m_owner; }

    // ---- State
    const render::SRECT& fillBounds() const { return m_fillBounds; }
    const render::SRECT& strokeBounds() const { return m_strokeBounds; }
    void setStrokeBounds(const render::SRECT& r) { m_strokeBounds = r; }
    render::SPOINT pen() const { return m_pen; }
    int32_t lineWidth() const { return m_lineWidth; }
    int32_t miter() const { return m_miter; }
    int32_t largestMiter() const { return m_largestMiter; }
    bool needsExactPass() const { return m_needsExactPass; }
    void clearNeedsExactPass() { m_needsExactPass = false; }
    bool hasSpecialStrokeScaling() const { return m_specialStrokeScaling; }
    bool hasScalingStroke() const { return m_scalingStroke; }
    bool notifyOnAppend = true;
    // The buffer: capacity in words and how often it was (re)allocated.
    uint32_t capacityWords() const { return m_capacity; }
    uint32_t bufferAllocations() const { return m_allocations; }

    // ---- Cached GPU paths, one per renderer mode
    bool gpuCacheValid() const { return m_gpuCacheValid; }
    GpuPaths* gpuPaths(int32_t mode) const { return m_gpuPaths[mode].get(); }
    void setGpuPaths(int32_t mode, std::unique_ptr<GpuPaths> paths);
    // The renderer discarded 'paths' itself: forget the slot without deleting.
    void forgetGpuPaths(const GpuPaths* paths);
    void dropGpuCache();

    // ---- What a redraw changed on the screen
    // The node's only change since its last render is this list's drawing
    // (set and cleared by the node's change marking).
    bool redrawnOnly() const { return m_redrawnOnly; }
    void setRedrawnOnly(bool on) { m_redrawnOnly = on; }
    // Keeps the commands as rendered under 'matrix' (the node's matrix on
    // its surface) for the next render to compare with.
    void keepShown(const render::MATRIX& matrix);
    // Where (local twips) the drawing now differs from the kept one, an
    // empty area when nowhere; 'wholeRows' when a gradient fill makes
    // every changed row differ across the drawing's width. None when the
    // drawing cannot be compared: the whole of it changed.
    struct Change {
        render::SRECT area = render::SRECT::empty();
        bool wholeRows = false;
    };
    std::optional<Change> changeSinceShown(const render::MATRIX& matrix) const;

private:
    struct ShaderHold {
        DrawingShader* shader = nullptr;
        explicit ShaderHold(DrawingShader* s) : shader(s) { }
        ShaderHold(ShaderHold&& o) noexcept : shader(o.shader) { o.shader = nullptr; }
        ShaderHold& operator=(ShaderHold&& o) noexcept { std::swap(shader, o.shader); return *this; }
        ~ShaderHold() { if (shader) shader->release(); }
    };
    using Record = std::variant<std::monostate, render::MATRIX, render::GradientRecord, std::unique_ptr<BitmapDataRef>, ShaderHold,
        std::unique_ptr<ShaderDataRecord>>;

    uint32_t addRecord(Record record);
    template <typename T>
    const T* record(uint32_t index) const;
    bool grow(uint32_t words);
    int32_t movieVersion() const;
    void notifyNode();
    void updateBounds(const drawing::Command& c);
    render::GraphicsPathBuffer& ensurePathBuffer();

    DrawingListOwner* m_owner;
    bool m_gpuCacheValid = false;
    std::unique_ptr<GpuPaths> m_gpuPaths[kGpuModes];
    std::unique_ptr<render::GraphicsPathBuffer> m_pathBuffer;
    std::unique_ptr<uint32_t[]> m_words;
    uint32_t m_capacity = 0;
    uint32_t m_used = 0;
    int64_t m_last = -1;
    uint32_t m_count = 0;
    uint32_t m_allocations = 0;
    std::vector<Record> m_records;
    render::SRECT m_strokeBounds;
    render::SRECT m_fillBounds;
    render::SPOINT m_pen;
    int32_t m_lineWidth = 0;
    int32_t m_miter = 0;
    int32_t m_largestMiter = 0;
    bool m_needsExactPass = false;
    bool m_specialStrokeScaling = false;
    bool m_scalingStroke = false;

    // Larger drawings are not kept: they repaint whole.
    static constexpr uint32_t kMaxShownWords = 4096;
    using ShownRecord = std::variant<std::monostate, render::MATRIX, render::GradientRecord>;
    struct Shown {
        std::vector<uint32_t> words;
        std::vector<ShownRecord> records;
        render::MATRIX matrix;
        bool valid = false;
    };
    Shown m_shown;
    bool m_redrawnOnly = false;
};

} // namespace coreplayer
