// Glyph outlines of the scaler as glyph shape records: read back by the
// movie's shape parser, the records give the outline's points in twips,
// turned by the rotation code, every contour closed, one fill.

#include "text/script/GlyphShapeRecords.h"

#include "player/loading/shapes/ShapeParser.h"
#include "render/raster/primitives/Matrix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::textengine {
namespace {

constexpr int32_t kOne = 65536;   // one pixel, 16.16

// A point at (x, y) pixels, y downwards.
std::vector<uint32_t> move(double x, double y) { return { 1, uint32_t(int32_t(x * kOne)), uint32_t(int32_t(y * kOne)) }; }
std::vector<uint32_t> line(double x, double y) { return { 2, uint32_t(int32_t(x * kOne)), uint32_t(int32_t(y * kOne)) }; }
std::vector<uint32_t> curve(double cx, double cy, double x, double y)
{
    return { 3, uint32_t(int32_t(cx * kOne)), uint32_t(int32_t(cy * kOne)), uint32_t(int32_t(x * kOne)),
             uint32_t(int32_t(y * kOne)) };
}

std::vector<uint32_t> outline(std::initializer_list<std::vector<uint32_t>> parts)
{
    std::vector<uint32_t> words;
    for (const auto& p : parts)
        words.insert(words.end(), p.begin(), p.end());
    return words;
}

// The records as the parser reads them: "M x,y" for a move (with the
// selected fill), "L x,y" for a line's end, "Q cx,cy x,y" for a curve.
std::string readBack(const std::vector<uint8_t>& records)
{
    render::MATRIX identity;
    render::MATRIX::setIdentity(identity, true);
    ShapeParser p(nullptr, records.data(), 0, int32_t(records.size()), identity);
    p.outlineOnly = true;
    p.readIndexWidths();
    std::string out;
    render::QuadCurve q;
    for (;;) {
        const int record = p.nextRecord(q, nullptr);
        if (record == ShapeParser::kEndRecord)
            break;
        auto at = [](render::SPOINT s) { return std::to_string(s.x) + "," + std::to_string(s.y); };
        if (record == 0)
            out += q.isLine ? " L " + at(q.anchor2) : " Q " + at(q.control) + " " + at(q.anchor2);
        else
            out += " M" + std::to_string(p.fill0) + " " + at(p.pen());
    }
    return p.failed() ? "failed" : out;
}

TEST(GlyphShapeRecords, OutlinePointsBecomeTwipsTurnedByTheRotation)
{
    // A triangle with a curved side, its last side left open: 1 px = 20 twips.
    const std::vector<uint32_t> words = outline({ move(1, -2), line(3, -2), curve(4, -1, 3, 0) });
    struct Case {
        int32_t rotation;
        const char* expected;
    } cases[] = {
        { 0, " M1 20,-40 L 60,-40 Q 80,-20 60,0 L 20,-40" },
        // A quarter turn: (x, y) becomes (y, -x), as the line's offsets turn.
        { 1, " M1 -40,-20 L -40,-60 Q -20,-80 0,-60 L -40,-20" },
        { 2, " M1 -20,40 L -60,40 Q -80,20 -60,0 L -20,40" },
        { 3, " M1 40,20 L 40,60 Q 20,80 0,60 L 40,20" },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> records;
        ASSERT_TRUE(glyphShapeRecords(words.data(), uint32_t(words.size()), c.rotation, records)) << c.rotation;
        EXPECT_EQ(readBack(records), c.expected) << "rotation " << c.rotation;
    }
}

TEST(GlyphShapeRecords, TwoContoursOneFillAndTheRounding)
{
    // 16.16 to twips as a font character's outline: ((v >> 8) * 20 + 128) >> 8.
    // 1/256 pixel is 0.078 twips: 7/256 px rounds to one twip, 6/256 px to none.
    EXPECT_EQ(outlineTwips(kOne), 20);
    EXPECT_EQ(outlineTwips(7 << 8), 1);
    EXPECT_EQ(outlineTwips(6 << 8), 0);
    EXPECT_EQ(outlineTwips(-(7 << 8)), -1);
    EXPECT_EQ(outlineTwips(-(6 << 8)), 0);
    const std::vector<uint32_t> words =
        outline({ move(0, 0), line(1, 0), line(1, 1), line(0, 0), move(5, 5), line(6, 5), line(6, 6) });
    std::vector<uint8_t> records;
    ASSERT_TRUE(glyphShapeRecords(words.data(), uint32_t(words.size()), 0, records));
    // The second move keeps the fill the first selected.
    EXPECT_EQ(readBack(records), " M1 0,0 L 20,0 L 20,20 L 0,0 M1 100,100 L 120,100 L 120,120 L 100,100");
}

TEST(GlyphShapeRecords, MalformedOrUnwritableOutlinesAreRefused)
{
    std::vector<uint8_t> records;
    const std::vector<std::vector<uint32_t>> refused = {
        {},                                        // no contour
        outline({ line(1, 1) }),                   // an edge before any move
        { 1, 0 },                                  // a move without its y
        { 7, 0, 0 },                               // an unknown record
        outline({ move(0, 0), line(7000, 0) }),    // a delta beyond the 17 bits of an edge
    };
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_FALSE(glyphShapeRecords(refused[i].data(), uint32_t(refused[i].size()), 0, records)) << "case " << i;
}

} // namespace
} // namespace coreplayer::textengine
