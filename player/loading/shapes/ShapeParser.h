#pragma once
// The reader of a shape character's body, made afresh at every draw: the
// style arrays become colour sources (through the colour transform, with
// premultiplied solids) and the shape records come out one by one as
// device-space QuadCurves. Morph bodies use the same reader with the morph
// style readers (ShapeFillStyles.cpp); glyph outlines read only the index widths
// and the records.
//
// Fill tables up to 255 styles and line tables up to 127 live inside the
// parser, so an ordinary shape allocates nothing but its colour sources.
// The error flag is the one failure signal: once set, every record reads as
// the end.

#include "player/loading/parser/ColorRecords.h"
#include "player/loading/parser/StreamParser.h"
#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "render/raster/primitives/QuadCurve.h"
#include "render/raster/primitives/SPoint.h"

#include <cstdint>

namespace render { class RColor; class RasterContext; class SBitmapCore; }

namespace coreplayer {

class ScriptPlayer;

// Maps points and lengths through a node's scale-nine grid.
class Scale9Mapper {
public:
    virtual ~Scale9Mapper() = default;
    virtual void mapPoint(const render::SPOINT& twips, render::SPOINT& out) const = 0;
    virtual int32_t mapLength(int32_t twips) const = 0;
};

struct ShapeLineStyle {
    render::RColor* color = nullptr;
    uint16_t width = 0;          // device units
    uint16_t miterLimit = 0;     // 8.8
    uint16_t flags = 0;          // extended flags, 0 for plain styles
};

class ShapeParser {
public:
    static constexpr int32_t kInlineFills = 256;
    static constexpr int32_t kInlineLines = 128;
    static constexpr int32_t kEndRecord = 128;
    static constexpr uint16_t kDefaultMiter = 768;
    // Extended line-style flags the reader itself looks at.
    static constexpr uint16_t kLineHasFill = 0x08;
    static constexpr uint16_t kLineJoinMask = 0x30;
    static constexpr uint16_t kLineMiterJoin = 0x20;
    static constexpr uint16_t kLineNoHScale = 0x04;
    static constexpr uint16_t kLineNoVScale = 0x02;
    static constexpr int32_t kPenUnset = 0x7ffffff;

    // 'end' negative: no limit. A start below 0 or past end marks the
    // movie's content aborted. 'movie' may be null (no dictionary, newest
    // rules).
    ShapeParser(ScriptPlayer* movie, const uint8_t* data, int32_t start, int32_t end, const render::MATRIX& matrix);
    ~ShapeParser();
    ShapeParser(const ShapeParser&) = delete;
    ShapeParser& operator=(const ShapeParser&) = delete;

    // Fill styles, line styles and the index widths; 1, or 0 with the error set.
    int readStyles();
    // The two morph style arrays (no index widths); styles at or past
    // 'endEdges' fail.
    int readMorphStyles(int32_t endEdges);
    // Only the index widths (glyph outlines, a morph's end edges).
    void readIndexWidths();
    // 0 an edge ('curve' filled; 'scale9Curve' too when given and a mapper
    // is set), 128 the end, else the style change's flag bits.
    int nextRecord(render::QuadCurve& curve, render::QuadCurve* scale9Curve = nullptr);

    void readFillStyle(render::RColor& source);
    void readMorphFillStyle(render::RColor& source);

    // Inverse fill matrix, transparency and the span cache of one source;
    // 'extra' is applied before the shape matrix (mode 0) or after it (1).
    void setupColor(render::RColor& source, bool buildCache, const render::MATRIX* extra = nullptr, int mode = 0);

    bool failed() const { return m_error || m_parser.underrun(); }
    // A style index read from the records against its table's count: one
    // past the table becomes 0 and, unless indices are lenient, fails the
    // definition. False when it failed.
    bool checkStyleIndex(int32_t& index, int32_t count);
    // The bitmap character 'id' names, its bits made available; null when
    // the id names no bitmap.
    render::SBitmapCore* bitmapCharacter(uint16_t id);
    void fail() { m_error = true; }

    render::RColor* fillStyle(int32_t index) const { return m_fills[index]; }
    const ShapeLineStyle& lineStyle(int32_t index) const { return m_lines[index]; }
    // Table edits of the edge builder (mask fills, edges without strokes);
    // the sources stay on the colour list.
    void setFillStyle(int32_t index, render::RColor* source) { m_fills[index] = source; }
    void clearLineColor(int32_t index) { m_lines[index].color = nullptr; }
    int32_t fillCount() const { return m_fillCount; }
    int32_t lineCount() const { return m_lineCount; }
    int32_t styleBase() const { return m_styleBase; }
    bool fillTableInline() const { return m_fills == m_inlineFills; }
    bool lineTableInline() const { return m_lines == m_inlineLines; }
    StreamParser& stream() { return m_parser; }
    const render::SPOINT& pen() const { return m_pen; }

    // Configuration, set between construction and readStyles.
    render::ColorTransform colorTransform;
    uint32_t morphRatio = 0;           // 16.16: 0 start, 65536 end
    render::RasterContext* rasterContext = nullptr;
    int32_t displayAntialias = 0;      // the display list's sub-sample size; 0: none (4 is used)
    bool colorsHaveAlpha = false;
    bool forceSmoothing = false;
    bool finishColors = true;
    bool lenientIndices = false;
    // The records index no style table (a glyph outline): indices are not checked.
    bool outlineOnly = false;
    bool extendedLines = false;
    const Scale9Mapper* scale9 = nullptr;
    // Where new colour sources are linked (the parser's own list until the
    // caller points it at a node's list, which then owns them).
    render::RColor** colorList = &m_ownColors;
    // Carried for the caller: DefineShape4's fill-rule bit.
    bool fillRuleFlag = false;

    int32_t line = 0;
    int32_t fill0 = 0;
    int32_t fill1 = 0;

    uint32_t fillIndexBits() const { return m_fillBits; }
    uint32_t lineIndexBits() const { return m_lineBits; }
    ScriptPlayer* movie() const { return m_movie; }
    const render::MATRIX& matrix() const { return m_matrix; }

private:
    render::RColor* newColor(int32_t number);
    void readColor(ColorRecord& out, bool& transparent);
    void readGradient(render::RColor& source, uint8_t type, bool morph);
    void readBitmap(render::RColor& source, uint8_t type, bool morph);
    void readMorphSolid(render::RColor& source);
    uint32_t readPackedColor();
    int32_t convertWidth(int32_t twips, uint16_t flags, int32_t divisor);
    // The count, or -1 with the error set.
    int32_t readFillArray(bool morph, int32_t endEdges);
    int32_t readLineStyles(bool morph, int32_t endEdges);
    void validateIndices();
    void mapPen(render::SPOINT& device, render::SPOINT* scale9Point);
    // An alpha multiplier below 256 or a negative alpha add term.
    static bool reducesAlpha(const render::ColorTransform& transform);
    int32_t antialias() const { return displayAntialias > 0 ? displayAntialias : 4; }
    int32_t version() const;

    StreamParser m_parser;
    ScriptPlayer* m_movie;
    render::RColor* m_ownColors = nullptr;
    render::MATRIX m_matrix;
    int32_t m_styleBase = 0;
    int32_t m_lineCount = 0;
    int32_t m_fillCount = 0;
    render::RColor** m_fills;
    ShapeLineStyle* m_lines;
    uint32_t m_fillBits = 0;
    uint32_t m_lineBits = 0;
    bool m_error = false;
    render::SPOINT m_pen;
    render::SPOINT m_devicePen;
    render::SPOINT m_scale9Pen { kPenUnset, kPenUnset };
    render::RColor* m_inlineFills[kInlineFills];
    ShapeLineStyle m_inlineLines[kInlineLines];
};

} // namespace coreplayer
