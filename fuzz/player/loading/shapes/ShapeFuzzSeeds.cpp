// Writes the shape body fuzzer's corpus: player_loading_shape_fuzz_seeds <dir>.
// Each seed is the target's mode byte (bits 0-1: shape, morph or glyph
// outline; bit 2 alpha; bit 3 extended lines; bit 4 lenient indices) and a
// body from the movie writer's shape encoders: every fill style (solid,
// gradients, focal, bitmap), plain and extended line styles, new styles
// within the records, curves, morph bodies, glyph outlines; then bodies cut
// short and counts or indices past their styles.

#include "tools/qvx/ShapeBodies.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace qvx;

// Small builders make style lists and edge records, the shape encoders turn them into bodies, and
// write() puts a mode byte in front of each body and saves it as one file. The mode must match how
// the body was encoded, since the fuzz target chooses its reader and flags from that byte alone.
// Malformed seeds start from a well-formed scene and change one thing, such as a count, an index,
// an offset or the length kept.
constexpr uint8_t kShape = 0, kMorph = 1, kOutline = 2, kAlpha = 4, kExtended = 8, kLenient = 16;

// The cut counts body bytes only, as the mode byte is written first: keep = 20 gives a file of 21
// bytes. The default keeps the whole body.
void write(const std::string& folder, const std::string& name, uint8_t mode, const std::vector<uint8_t>& body, size_t keep = SIZE_MAX)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.put(char(mode));
    out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(std::min(keep, body.size())));
}

StyleArrays allFills()
{
    StyleArrays s;
    const Matrix m = Matrix::fromDoubles(0.05, 0, 0, 0.05, 100, 100);
    s.fills = { FillStyle::solid({ 200, 10, 10, 255 }),
                FillStyle::gradient(0x10, m, { { 0, { 255, 0, 0, 255 } }, { 255, { 0, 0, 255, 128 } } }, 1),
                FillStyle::gradient(0x12, m, { { 0, { 0, 0, 0, 255 } }, { 128, { 90, 90, 90, 255 } }, { 255, { 255, 255, 255, 0 } } }, 2),
                FillStyle::gradient(0x13, m, { { 0, { 9, 9, 9, 255 } }, { 255, { 250, 250, 250, 255 } } }),
                FillStyle::bitmap(7, m, 0x40), FillStyle::bitmap(7, m, 0x43) };
    // Index 3 is the 0x13 gradient above, so this line must move with it if the list is reordered.
    s.fills[3].focal = -0x80;
    LineStyle thin;
    thin.width = 1;
    thin.colour = { 0, 0, 0, 255 };
    LineStyle thick;
    thick.width = 400;
    thick.flags = 0x20 | 0x4000;   // miter join, no horizontal scaling
    thick.colour = { 10, 200, 10, 200 };
    LineStyle filled;
    filled.width = 60;
    filled.fill = s.fills[1];
    s.lines = { thin, thick, filled };
    return s;
}

// The four edges return to the origin: size 1000 visits (1000, 0), (1000, 1000), (0, 1000) and (0,
// 0). The style indices are passed on unchecked, which the seeds with indices past their styles
// rely on.
ShapeRecords square(uint32_t fill, uint32_t line, int32_t size)
{
    ShapeRecords r;
    r.moveTo(0, 0).fill1(fill).line(line).lineBy(size, 0).lineBy(0, size).lineBy(-size, 0).lineBy(0, -size);
    return r;
}

// The square ends at the origin, so the curves carry on from there. After newStyles, fill 2 means
// the second of the two solid fills just added, and the last contour closes at (-300, -300).
ShapeRecords curvesWithNewStyles()
{
    ShapeRecords r = square(1, 1, 2000);
    r.curveBy(500, -500, 500, 500).curveBy(-1000, 0, 0, 1000);
    StyleArrays more;
    more.fills = { FillStyle::solid({ 1, 2, 3, 4 }), FillStyle::solid({ 5, 6, 7, 8 }) };
    r.newStyles(more).moveTo(-300, -300).fill0(2).lineBy(600, 0).curveBy(0, 600, -600, 0).lineBy(0, -600);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: player_loading_shape_fuzz_seeds <dir>\n");
        return 2;
    }
    const std::string folder = argv[1];
    StyleArrays solidOnly;
    solidOnly.fills = { FillStyle::solid({ 0, 128, 255, 255 }) };
    solidOnly.lines = { LineStyle {} };
    write(folder, "shape1-square", kShape, shapeBody(1, solidOnly, square(1, 1, 1000)));
    write(folder, "shape3-all-fills", kShape | kAlpha, shapeBody(3, allFills(), curvesWithNewStyles()));
    write(folder, "shape4-extended-lines", kShape | kAlpha | kExtended, shapeBody(4, allFills(), curvesWithNewStyles()));
    // Kept in a variable because two seeds cut the same body, one after 20 bytes and one 6 bytes
    // before its end.
    const std::vector<uint8_t> full = shapeBody(4, allFills(), curvesWithNewStyles());
    write(folder, "shape4-cut-in-styles", kShape | kAlpha | kExtended, full, 20);
    write(folder, "shape4-cut-in-records", kShape | kAlpha | kExtended, full, full.size() - 6);
    StyleArrays extended = solidOnly;
    // The list still holds one fill, so only the stated count is wrong.
    extended.extendedFillCount = 300;   // more than the body holds
    write(folder, "fill-count-past-styles", kShape, shapeBody(2, extended, square(1, 1, 100)));
    // There is one fill and one line style, so indices 9 and 7 are both out of range. The seed
    // after this has the same body and differs only in its lenient bit.
    write(folder, "indices-past-styles", kShape, shapeBody(2, solidOnly, square(9, 7, 100)));
    write(folder, "indices-past-styles-lenient", kShape | kLenient, shapeBody(2, solidOnly, square(9, 7, 100)));
    ShapeRecords wide = square(1, 1, 0x3FFFFFFF);
    wide.fillBits = 15;
    write(folder, "wide-edges", kShape, shapeBody(1, solidOnly, wide));

    MorphBody morph;
    morph.fills = { { FillStyle::solid({ 255, 0, 0, 255 }), FillStyle::solid({ 0, 0, 255, 0 }) },
                    { allFills().fills[1], allFills().fills[2] } };
    morph.lines = { { allFills().lines[0], allFills().lines[1] } };
    morph.startEdges = square(1, 1, 1000);
    morph.endEdges = ShapeRecords();
    // Four edges, as many as the start square has, but the second is a curve, so a line is paired
    // with a curve. The path runs through (2000, 0), (2000, 2000) and (0, 2000) back to the
    // origin.
    morph.endEdges.lineBy(2000, 0).curveBy(0, 1000, 0, 1000).lineBy(-2000, 0).lineBy(0, -2000);
    write(folder, "morph", kMorph, morphBody(morph, false));
    write(folder, "morph-extended", kMorph | kExtended, morphBody(morph, true));
    MorphBody badOffset = morph;
    badOffset.endOffset = 0x7FFFFFFF;
    write(folder, "morph-end-offset-past-body", kMorph, morphBody(badOffset, false));
    MorphBody unequal = morph;
    unequal.endEdges = ShapeRecords();
    // One end edge stands against the four start edges.
    unequal.endEdges.lineBy(10, 10);
    write(folder, "morph-edge-counts-differ", kMorph, morphBody(unequal, false));

    ShapeRecords glyph;
    glyph.moveTo(0, 0).fill1(1).lineBy(512, 0).curveBy(100, 400, -100, 400).lineBy(-512, -800);
    // A second contour, a triangle that closes at (100, 100), after a first one that closes at the
    // origin.
    glyph.moveTo(100, 100).lineBy(100, 0).lineBy(0, 100).lineBy(-100, -100);
    write(folder, "outline", kOutline, outlineBody(glyph));
    write(folder, "outline-wide-indices", kOutline, outlineBody(glyph, 15, 15));
    write(folder, "outline-cut", kOutline, outlineBody(glyph), 5);
    return 0;
}
