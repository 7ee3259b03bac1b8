#pragma once
// The render state of one text field's distance-field glyphs: the field's
// layout-to-device matrix broken down into device-pixel terms, scales and
// rotation, and the glyph-image run the field's glyphs are recorded in.
// The field keeps it between passes and sets it up again when its matrix
// or its display list's anti-alias factor changes.

#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/SRect.h"
#include "text/classic/fonts/GlyphFont.h"

#include <cstdint>

namespace render { class RColor; }

namespace coreplayer {
class SObject;
struct NodeEdges;
}

namespace coreplayer::text {

class RichEdit;
class Saffron;
struct CSMTable;

class SSaffronRenderer {
public:
    SSaffronRenderer(Saffron* context, RichEdit* field, const render::MATRIX& matrix);
    virtual ~SSaffronRenderer() = default;
    SSaffronRenderer(const SSaffronRenderer&) = delete;
    SSaffronRenderer& operator=(const SSaffronRenderer&) = delete;

    void setUp(Saffron* context, RichEdit* field, const render::MATRIX& matrix);

    // The field's settings (or its node's option bit 0x10) ask
    // for advanced anti-aliasing and its display list's anti-alias factor
    // is below 5.
    static bool usesAdvancedAntiAliasing(RichEdit& field);
    // None when the node forces advanced text, else the frame's switch
    // (gridFitOverride), else the field's settings.
    int32_t gridFitType() const;
    void setGridFitType(int32_t value);

    // The glyph-image colour source of a drawing pass, at the head of the
    // node's colour list, its rectangle (the field's text bounds grown by
    // 60 twips under the matrix) among the node's edges; null for a
    // clipping layer or no memory.
    render::RColor* prepareGlyphRun(NodeEdges& node, bool clipLayer);

    // Positions one glyph at the pen (layout units), measures it from its
    // distance field and, unless measuring only, records it in 'run'
    // (kind 4). False when nothing was measured; 'corrupt' when the font's
    // data is. A DefineFont4 font's position follows its own fitting rules.
    bool renderGlyph(const GlyphFont& font, uint32_t hash, const CSMTable* table, render::RColor* run, uint16_t code,
        uint32_t colour, int32_t size, double x, double y, bool measureOnly, bool& corrupt);

    Saffron* context() const { return m_context; }
    int32_t aaFactor() const { return m_aaFactor; }
    const render::SRECT& deviceBounds() const { return m_deviceBounds; }
    double xScale() const { return m_xScale; }
    double yScale() const { return m_yScale; }
    double rotation() const { return m_rotation; }

    // The rasterizer's report on the last glyph measured (pixels).
    double plainWidth = 0, hintedWidth = 0, hintOffset = 0;
    // Set while a frame of a centred or right-aligned autoSize field
    // switches pixel fitting to sub-pixel fitting (-1: none).
    int32_t gridFitOverride = -1;

private:
    Saffron* m_context = nullptr;
    RichEdit* m_field = nullptr;
    render::MATRIX m_matrix;
    int32_t m_aaFactor = 1;
    double m_a = 1, m_b = 0, m_c = 0, m_d = 1, m_tx = 0, m_ty = 0;
    double m_xScale = 1, m_yScale = 1, m_rotation = 0;
    render::SRECT m_deviceBounds;
};

// Switches a render state from pixel to sub-pixel fitting while it lives
// (when asked and the state fits to pixels), then restores it.
class SubpixelFrame {
public:
    SubpixelFrame(SSaffronRenderer* state, bool wanted);
    ~SubpixelFrame();
    SubpixelFrame(const SubpixelFrame&) = delete;
    SubpixelFrame& operator=(const SubpixelFrame&) = delete;

private:
    SSaffronRenderer* m_state = nullptr;
    int32_t m_saved = -1;
};

} // namespace coreplayer::text
