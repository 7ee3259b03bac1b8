#pragma once
// The output device of a text field: every measure and draw of its text,
// rectangles and lines goes through it. A pass (begin ... endDevice)
// chooses the mode once, at its outermost level: embedded fonts when the
// field embeds its fonts, device fonts otherwise. The embedded-font half
// reads the movie's font definitions (bounded, see EmbeddedFont) and draws
// glyph outlines into the display node's edge list; the device-font half
// belongs to the device-font subclass and measures and draws nothing here.
// With a render state (the field's SSaffronRenderer) and a font hash,
// runs are measured on the floating path (hinted advances with pixel
// fitting) and drawn as distance-field glyph images recorded in the
// pass's glyph-image source; through a GPU renderer (GlyphCanvas::gpu)
// each run's glyphs then go to the renderer's quad atlas at once.

#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"
#include "text/classic/engine/ECharFormat.h"
#include "text/classic/fonts/EmbeddedFont.h"

#include <cstdint>
#include <string>
#include <vector>

namespace render {
class GlyphGpuRenderer;
class RasterHost;
class RasterPool;
class RColor;
class RasterContext;
struct EdgeDisplayState;
struct REdge;
}

namespace coreplayer {
class DeviceTextRuns;
struct NodeEdges;
}

namespace coreplayer::text {

class RichEdit;
class SSaffronRenderer;
struct EChar;

// Where a drawing pass puts outlines: the display node's edges (text and
// node lines) and the field's own (rectangles, field lines), mapped from
// layout units to device units.
struct GlyphCanvas {
    NodeEdges* node = nullptr;
    NodeEdges* field = nullptr;
    render::MATRIX layoutToDevice;
    const render::RasterHost* host = nullptr;
    const render::EdgeDisplayState* display = nullptr;
    // A clipping layer makes no colour sources (and so draws nothing).
    bool clipLayer = false;
    // Device-font text, rectangles and lines become edges too (layout
    // pixels through layoutToDevice), where no pixel target can take them.
    bool deviceOutlines = false;
    // The GPU renderer the pass draws through, or null in software: the
    // distance-field glyphs of each run go to its quad atlas, in colours
    // the renderer blends itself (not premultiplied).
    render::GlyphGpuRenderer* gpu = nullptr;
};

// A platform drawing target and its clip, as a pass is given it.
struct PlatformClipScope {
    void* target = nullptr;
    render::SRECT clip;
    // Where the device-font glyph runs go instead of the target (the gpu
    // frame's textures); null: the target takes them.
    DeviceTextRuns* runs = nullptr;
};

class EDevice {
public:
    enum class Mode : int32_t { None = 0, DeviceFonts = 1, EmbeddedFonts = 2 };
    static constexpr uint16_t kNoGlyph = EmbeddedFont::kNoGlyph;

    explicit EDevice(RichEdit* owner);
    virtual ~EDevice();
    EDevice(const EDevice&) = delete;
    EDevice& operator=(const EDevice&) = delete;

    // ---- Passes ----
    void begin(const PlatformClipScope* scope = nullptr);
    // One level less; true when the outermost level ended.
    bool end();
    // Ends one level and, at the outermost, finishes the pass.
    virtual void endDevice();
    int32_t depth() const { return m_depth; }
    Mode mode() const { return m_mode; }
    // Passes begun and not yet ended, over every device: 0 between
    // operations (a check that every path pairs begin with endDevice).
    static int32_t openPasses();

    // ---- Formats and metrics ----
    void selectFormat(const ECharFormat& format, int32_t version);
    void clearSelectedFormat() { m_formatSelected = false; }
    bool formatSelected() const { return m_formatSelected; }
    const ECharFormat& currentFormat() const { return m_format; }
    // Makes the current format's metrics valid.
    void realizeFormat(int32_t version);
    void getMetrics(int32_t& ascent, int32_t& descent, int32_t& tabUnit);

    // ---- Runs ----
    // The width (layout units) of 'count' characters in the current format;
    // 'next' is the character after the run (null at the end of the text).
    // 'kerning' receives the scaled, negated adjustment of the last pair.
    double measureText(const EChar* chars, const EChar* next, int32_t count, int32_t* kerning = nullptr,
        SSaffronRenderer* renderState = nullptr, render::RColor* glyphRun = nullptr, double x = 0);
    // Draws the run with its baseline at y into the canvas.
    void drawText(double x, double y, const EChar* chars, const EChar* next, int32_t count, uint32_t colour,
        SSaffronRenderer* renderState = nullptr, render::RColor* glyphRun = nullptr);
    void setCanvas(GlyphCanvas* canvas);

    // ---- Rectangles and lines ----
    void fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour);
    void drawRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t border, uint32_t background,
        bool drawBorder, bool drawBackground);
    // A one-pixel line; kind 1 a line of the field (underline, border),
    // any other a line of the display node.
    virtual void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t kind);
    // Clips what the pass draws next to 'rect' (layout units) until
    // unclipRect. Device fonts clip their target; the embedded half clips
    // its glyphs and underlines sideways (when the layout matrix keeps
    // axes), by moving what lies beyond the rectangle's left and right
    // edges onto them.
    void clipRect(const render::SRECT& rect);
    void unclipRect();
    // The edges of a filled shape cut to the strip xmin ≤ x ≤ xmax: pieces
    // beyond it are moved onto its sides, where they add no area, so the
    // fill inside is unchanged and nothing is filled outside. New edges
    // come from 'pool'; the list returned replaces 'edges'.
    static render::REdge* clampEdgesToStrip(render::REdge* edges, int32_t xmin, int32_t xmax, render::RasterPool& pool);

    // ---- Embedded fonts ----
    // The embedded font a format names, or false (no font, no layout,
    // DefineFont4, or corrupt data, which aborts the content).
    bool findEmbeddedFont(const ECharFormat& format, EmbeddedFont& out);
    // kNoGlyph when the font has none; corrupt code tables abort the content.
    uint16_t findGlyphIndex(const EmbeddedFont& font, uint16_t code);
    // False when a read ran past the font's data (the content is aborted).
    bool mapGlyphIndices(const EmbeddedFont& font, const EChar* chars, int32_t count, std::vector<uint16_t>& out);
    // The solid colour source of 'colour' in a colour list, made once.
    render::RColor* solidColorSource(uint32_t colour, NodeEdges& list);

    // ---- Text conversions ----
    std::string toFontString(const EChar* chars, int32_t count) const;
    static std::u16string toUTF16(const EChar* chars, int32_t count);
    static bool isAscii(const EChar* chars, int32_t count);

    RichEdit* owner() const { return m_owner; }
    int32_t movieVersion() const;
    // A device-font pass whose canvas takes outlines (GlyphCanvas::deviceOutlines).
    bool drawsDeviceOutlines() const { return m_mode == Mode::DeviceFonts && m_canvas && m_canvas->deviceOutlines; }

protected:
    // The device-font half (none in the base: nothing measured or drawn).
    virtual double measureDeviceText(const EChar*, int32_t, int32_t, int32_t* height)
    {
        if (height)
            *height = 0;
        return 0;
    }
    virtual void drawDeviceText(double, double, const EChar*, int32_t, uint32_t, int32_t) { }
    virtual void fillDeviceRect(int32_t, int32_t, int32_t, int32_t, uint32_t) { }
    virtual void getDeviceMetrics(int32_t& ascent, int32_t& descent, int32_t& tabUnit) { ascent = descent = tabUnit = 0; }
    virtual void beginDevice(const PlatformClipScope*) { }
    virtual void finishDevice() { }
    virtual void clipDeviceRect(const render::SRECT&) { }
    virtual void unclipDevice() { }
    void resetTarget();
    void abortContent() const;
    // The drawing target of the pass (a device-font half's own kind).
    void* target() const { return m_target; }
    DeviceTextRuns* textRuns() const { return m_runs; }
    GlyphCanvas* canvas() const { return m_canvas; }
    // Puts 'edges' (linked by next) at the head of the list's edges.
    static void addEdges(render::REdge* edges, NodeEdges& list);
    // 'edges' cut to the pass's sideways clip, when one is set.
    render::REdge* clippedEdges(render::REdge* edges, render::RasterPool& pool) const
    {
        return m_edgeClip ? clampEdgesToStrip(edges, m_edgeClipMin, m_edgeClipMax, pool) : edges;
    }

private:
    // What a run's measuring and drawing share.
    struct RunSetup {
        EmbeddedFont font;
        std::vector<uint16_t> glyphs;
        int32_t size = 0;            // |formatSize|
        int32_t letterSpacing = 0;   // layout units
        bool kerning = false;
        bool round = false;          // small-text pixel rounding
    };
    bool setupRun(const EChar* chars, int32_t count, RunSetup& run);
    int32_t pairAdjustment(const RunSetup& run, int32_t i, const EChar* chars, const EChar* next, int32_t count, int32_t size,
        int32_t* kerning) const;
    bool drawGlyph(const RunSetup& run, uint16_t glyph, int32_t penX, int32_t penY, render::RColor* colour);
    // The floating advances of the distance-field path; 'glyphRun' null
    // measures only. NaN when the font's data is corrupt.
    double distanceFieldRun(const RunSetup& run, const EChar* chars, const EChar* next, int32_t count, int32_t* kerning,
        SSaffronRenderer& state, render::RColor* glyphRun, uint32_t colour, double x, double y, bool drawing);
    // The font hash of the run's font; 0 (content aborted) when corrupt.
    // The last font's hash is kept: a run is measured and drawn each frame,
    // and hashing reads all of the font's glyph shapes.
    uint32_t runFontHash(const RunSetup& run);
    void addRectangle(const render::SRECT& layout, uint32_t colour, NodeEdges& list);

    RichEdit* m_owner;
    void* m_target = nullptr;
    DeviceTextRuns* m_runs = nullptr;
    struct HashedFont {
        const MovieCharacter* character = nullptr;
        const uint8_t* data = nullptr;
        int32_t length = 0;
        uint32_t hash = 0;
    } m_hashedFont;
    render::SRECT m_clipRect;
    // The embedded half's sideways clip, device sub-samples.
    bool m_edgeClip = false;
    int32_t m_edgeClipMin = 0, m_edgeClipMax = 0;
    Mode m_mode = Mode::None;
    bool m_formatSelected = false;
    int32_t m_depth = 0;
    ECharFormat m_format;
    GlyphCanvas* m_canvas = nullptr;
    // The solid sources made per list, by colour.
    struct SolidSource {
        NodeEdges* list;
        uint32_t colour;
        render::RColor* source;
    };
    std::vector<SolidSource> m_solidSources;
};

// Brackets one measuring or drawing operation in a pass.
class DevicePass {
public:
    explicit DevicePass(EDevice& device, const PlatformClipScope* scope = nullptr) : m_device(device) { m_device.begin(scope); }
    ~DevicePass() { m_device.endDevice(); }
    DevicePass(const DevicePass&) = delete;
    DevicePass& operator=(const DevicePass&) = delete;

private:
    EDevice& m_device;
};

} // namespace coreplayer::text
