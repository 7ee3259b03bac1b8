#pragma once
// Shape and morph-shape bodies with every style form: solid, gradient and
// bitmap fills, plain and extended line styles (with a fill in place of the
// colour), new-style records and edges, and the two edge lists of a morph
// body. Counts may be written in their extended form with any value, so
// that readers can be fed the edge cases of the format.

#include "tools/qvx/BitWriter.h"
#include "tools/qvx/QvxWriter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qvx {

struct GradientStop {
    uint8_t ratio = 0;
    Rgba colour;
};

struct FillStyle {
    uint8_t type = 0x00;           // 0 solid, 0x10 linear, 0x12 radial, 0x13 focal, 0x40..0x43 bitmap
    Rgba colour;                   // solid
    Matrix matrix;                 // gradient and bitmap
    uint8_t spread = 0;            // header bits 7-6
    uint8_t interpolation = 0;     // header bits 5-4
    std::vector<GradientStop> stops;
    int16_t focal = 0;             // type 0x13, 8.8
    uint16_t bitmapId = 0;

    static FillStyle solid(Rgba c) { FillStyle f; f.colour = c; return f; }
    static FillStyle gradient(uint8_t type, const Matrix& m, std::vector<GradientStop> stops, uint8_t spread = 0);
    static FillStyle bitmap(uint16_t id, const Matrix& m, uint8_t type = 0x41);
};

struct LineStyle {
    uint16_t width = 20;
    uint16_t flags = 0;                 // extended form only
    uint16_t miterLimit = 0x300;        // extended form with a miter join
    Rgba colour;
    std::optional<FillStyle> fill;      // extended form: sets flag 0x08
};

struct StyleArrays {
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    // Written as 255 and this extended count (whatever the array holds).
    std::optional<uint16_t> extendedFillCount;
    std::optional<uint16_t> extendedLineCount;
};

// Shape records; index widths come from the style counts unless set.
class ShapeRecords {
public:
    ShapeRecords& moveTo(int32_t x, int32_t y);
    ShapeRecords& fill0(uint32_t i);
    ShapeRecords& fill1(uint32_t i);
    ShapeRecords& line(uint32_t i);
    // Styles for the records that follow.
    ShapeRecords& newStyles(StyleArrays styles);
    // One style-change record with every field that is set.
    struct Change;
    ShapeRecords& change(Change c);
    ShapeRecords& lineBy(int32_t dx, int32_t dy);
    ShapeRecords& curveBy(int32_t cx, int32_t cy, int32_t ax, int32_t ay);

    std::optional<int> fillBits;
    std::optional<int> lineBits;

    struct Change {
        std::optional<std::pair<int32_t, int32_t>> move;
        std::optional<uint32_t> fill0, fill1, line;
        std::optional<StyleArrays> styles;
    };
    struct Edge {
        bool straight = true;
        int32_t x = 0, y = 0, x2 = 0, y2 = 0;
    };
    struct Record {
        bool isEdge = false;
        Change change;
        Edge edge;
    };
    std::vector<Record> records;

private:
    Change& add();
};

// Plain body: styles, index widths, records and the end record. 'version'
// 1..4 as DefineShape 1..4 (alpha from 3, extended lines at 4).
std::vector<uint8_t> shapeBody(int version, const StyleArrays& styles, const ShapeRecords& records);
// The index widths, the records and the end record, for glyph outlines.
std::vector<uint8_t> outlineBody(const ShapeRecords& records, int fillBits = 1, int lineBits = 0);

// Morph styles are a start and an end style of the same form; the flags and
// the miter limit of line styles come from the start.
struct MorphFillStyle {
    FillStyle start, end;
};
struct MorphLineStyle {
    LineStyle start, end;
};

struct MorphBody {
    std::vector<MorphFillStyle> fills;
    std::vector<MorphLineStyle> lines;
    ShapeRecords startEdges;
    ShapeRecords endEdges;
    // Written in place of the true end-edges offset.
    std::optional<uint32_t> endOffset;
};

// 'extended': DefineMorphShape2's line styles.
std::vector<uint8_t> morphBody(const MorphBody& body, bool extended);

// Shape-defining tags around a body: tag 'code' (2, 22, 32 or 83) with the
// id and bounds (for 83 the edge bounds, the same here, and the flags
// byte), and tag 46 with the id and the start and end bounds.
TagList& shapeTag(TagList& tags, uint16_t code, uint16_t id, const Rect& bounds, const std::vector<uint8_t>& body,
                  uint8_t flags = 0);
TagList& morphTag(TagList& tags, uint16_t id, const Rect& start, const Rect& end, const std::vector<uint8_t>& body);

// One FILLSTYLE record.
void writeFillStyle(BitWriter& w, const FillStyle& f, bool alpha);

} // namespace qvx
