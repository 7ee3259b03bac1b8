// The outline recorder's in-place and overflow writing, its counts and box,
// and the curve conversions (raising, splitting into quadratics,
// flattening), also over every glyph of a real CFF font.

#include "text/engine/fonts/cff/CffCharStringInterpreter.h"
#include "text/engine/fonts/cff/CffFont.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/math/FixedMath.h"
#include "text/engine/fonts/scaler/CurveConversion.h"
#include "text/engine/fonts/scaler/OutlineRecorder.h"
#include "tests/text/engine/fonts/FontTestSupport.h"
#include "tests/text/engine/fonts/ScalerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace fontengine {
namespace {

using testing::element;
using testing::kPx;
using testing::Outline;
using testing::Record;
using testing::records;

TEST(OutlineRecorder, WritesInPlaceWhileASlotFitsAndGrowsExactlyOtherwise)
{
    for (uint32_t capacity : {28u, 29u, 200u}) {
        uint32_t error = 0;
        OutlineRecorder recorder(systemHeapContext(), &error);
        Outline o;
        o.outline.words = static_cast<uint32_t*>(std::malloc(capacity));
        o.outline.capacity = capacity;
        uint32_t* original = o.outline.words;
        recorder.begin(o.outline, OutlineMode::Cubics);
        recorder.move(element(PathKind::Move, {}, {1 * kPx, 2 * kPx}));
        recorder.line(element(PathKind::Line, {1 * kPx, 2 * kPx}, {5 * kPx, 2 * kPx}));
        recorder.cubic(element(PathKind::Cubic, {5 * kPx, 2 * kPx}, {6 * kPx, 9 * kPx}, {-3 * kPx, 4 * kPx},
                               {1 * kPx, 2 * kPx}));
        // 28 bytes: a seven-word slot must fit strictly below the end, so
        // nothing is written in place.
        EXPECT_EQ(recorder.overflowed(), capacity < 200) << capacity;
        recorder.commit(systemHeapContext(), o.outline);
        EXPECT_EQ(error, 0u);
        EXPECT_EQ(o.outline.wordCount, 3u + 3u + 7u);
        EXPECT_EQ(o.outline.capacity, capacity < 200 ? 13u * 4 : 200u) << capacity;
        if (capacity == 200) {
            EXPECT_EQ(o.outline.words, original);
        }
        auto r = records(o.outline);
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[2].kind, 4u);
        EXPECT_EQ(r[2].points[1], (PathPoint{-3 * kPx, 4 * kPx}));
        EXPECT_EQ(o.outline.moveCount + o.outline.lineCount + o.outline.cubicCount, 3u);
        // The box holds the controls, not the move.
        EXPECT_EQ(o.outline.xMin, -3 * kPx);
        EXPECT_EQ(o.outline.yMax, 9 * kPx);
        EXPECT_EQ(o.outline.xMax, 6 * kPx);
    }
}

TEST(OutlineRecorder, EmptyBoxesAndFailedGrowth)
{
    uint32_t error = 0;
    OutlineRecorder recorder(systemHeapContext(), &error);
    Outline o;
    recorder.begin(o.outline, OutlineMode::Cubics);
    recorder.move(element(PathKind::Move, {}, {7 * kPx, 7 * kPx}));
    recorder.commit(systemHeapContext(), o.outline);
    EXPECT_EQ(o.outline.moveCount, 1u);
    EXPECT_EQ(o.outline.xMin | o.outline.yMin | o.outline.xMax | o.outline.yMax, 0);

    testing::FailingContext failing;
    failing.failAt = 0;
    recorder.begin(o.outline, OutlineMode::Cubics);
    recorder.line(element(PathKind::Line, {}, {1, 1}));
    uint32_t* before = o.outline.words;
    uint32_t capacity = o.outline.capacity;
    recorder.commit(failing.get(), o.outline);
    EXPECT_EQ(error, errors::kOutlineGrowFailed);
    EXPECT_EQ(o.outline.words, before);
    EXPECT_EQ(o.outline.capacity, capacity);
}

// Collects what a conversion emits.
struct Collect : PathSink {
    std::vector<PathElement> elements;
    void move(const PathElement& e) override { elements.push_back(e); }
    void line(const PathElement& e) override { elements.push_back(e); }
    void quadratic(const PathElement& e) override { elements.push_back(e); }
    void cubic(const PathElement& e) override { elements.push_back(e); }
};

TEST(CurveConversion, SplittingRaisingAndFlattening)
{
    // Third differences within one unit: one quadratic, control
    // (3 (C1 + C2) - (S + E)) / 4.
    PathElement nearQuadratic =
        element(PathKind::Cubic, {0, 0}, {30 * kPx, 60 * kPx}, {60 * kPx, 60 * kPx}, {90 * kPx, 0});
    Collect one;
    splitIntoQuadratics(nearQuadratic, one);
    ASSERT_EQ(one.elements.size(), 1u);
    EXPECT_EQ(one.elements[0].p1, (PathPoint{45 * kPx, 90 * kPx}));
    EXPECT_EQ(one.elements[0].p2, (PathPoint{90 * kPx, 0}));

    // err = 81 units: 80 < 81 <= 270, three quadratics ending at the end.
    // dx = E + 3 C1 - S - 3 C2 = 0 + 3 x 27 - 0 - 0 = 81.
    PathElement s81 = element(PathKind::Cubic, {0, 0}, {27 * kPx, 10 * kPx}, {0, 10 * kPx}, {0, 0});
    Collect three;
    splitIntoQuadratics(s81, three);
    ASSERT_EQ(three.elements.size(), 3u);
    EXPECT_EQ(three.elements[2].p2, (PathPoint{0, 0}));
    EXPECT_EQ(three.elements[1].start, three.elements[0].p2);

    // Raising keeps the curve: C1 = Q + (S - Q) / 3, C2 = Q + (E - Q) / 3.
    PathElement raised = raiseToCubic(element(PathKind::Quadratic, {0, 0}, {3 * kPx, 3 * kPx}, {6 * kPx, 0}));
    EXPECT_EQ(raised.p1, (PathPoint{2 * kPx, 2 * kPx}));
    EXPECT_EQ(raised.p2, (PathPoint{4 * kPx, 2 * kPx}));
    EXPECT_EQ(raised.p3, (PathPoint{6 * kPx, 0}));
    // A third of each difference rounds as the 16.16 division by 3.0 does,
    // negative differences and every remainder included.
    for (int32_t d : {-0x30000002, -0x30000001, -0x30000000, -7, -5, -4, -2, -1, 0, 1, 2, 4, 5, 7, 0x30000001,
                      0x30000002}) {
        const int32_t q = 100;
        PathElement r = raiseToCubic(element(PathKind::Quadratic, {q + d, q - d}, {q, q}, {q - d, q + d}));
        EXPECT_EQ(r.p1.x, q + fixedDivide(d, 3 << 16)) << d;
        EXPECT_EQ(r.p1.y, q + fixedDivide(-d, 3 << 16)) << d;
        EXPECT_EQ(r.p2.x, q + fixedDivide(-d, 3 << 16)) << d;
    }

    // Lines mode: the quadratic (0,0) (1,1) (2,0) px comes out as lines, the
    // last ending exactly at (2,0), each within 0.6 px of the curve.
    uint32_t error = 0;
    OutlineRecorder recorder(systemHeapContext(), &error);
    Outline o;
    recorder.begin(o.outline, OutlineMode::Lines);
    recorder.quadratic(element(PathKind::Quadratic, {0, 0}, {1 * kPx, 1 * kPx}, {2 * kPx, 0}));
    recorder.commit(systemHeapContext(), o.outline);
    auto r = records(o.outline);
    ASSERT_GT(r.size(), 1u);
    for (const auto& rec : r) {
        EXPECT_EQ(rec.kind, 2u);
        double x = rec.points[0].x / 65536.0, y = rec.points[0].y / 65536.0;
        // On the parabola y = x (2 - x) / 2, within the flatness tolerance.
        EXPECT_NEAR(y, x * (2 - x) / 2, 0.6) << x;
    }
    EXPECT_EQ(r.back().points[0], (PathPoint{2 * kPx, 0}));
    EXPECT_EQ(error, 0u);

    // A large curve is halved in 16.16 first and still ends exactly.
    Collect big;
    ASSERT_TRUE(flattenCubic(element(PathKind::Cubic, {0, 0}, {400 * kPx, 900 * kPx}, {900 * kPx, -300 * kPx},
                                     {1000 * kPx + 5, 7}),
                             big));
    ASSERT_GT(big.elements.size(), 8u);
    EXPECT_EQ(big.elements.back().p1, (PathPoint{1000 * kPx + 5, 7}));
    for (size_t i = 1; i < big.elements.size(); ++i)
        EXPECT_EQ(big.elements[i].start, big.elements[i - 1].p1);
}

// A CFF glyph's path handed to a path sink as elements (font units as
// device units, no transform).
struct ToElements : CffPathSink {
    PathSink& sink;
    PathPoint current, first;
    explicit ToElements(PathSink& s) : sink(s) {}
    void moveTo(int32_t x, int32_t y) override
    {
        current = first = {x, y};
        sink.move(element(PathKind::Move, current, current));
    }
    void lineTo(int32_t x, int32_t y) override
    {
        sink.line(element(PathKind::Line, current, {x, y}));
        current = {x, y};
    }
    void curveTo(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) override
    {
        sink.cubic(element(PathKind::Cubic, current, {a, b}, {c, d}, {e, f}));
        current = {e, f};
    }
    void closePath() override
    {
        if (!(current == first))
            lineTo(first.x, first.y);
    }
};

TEST(OutlineRecorder, EveryModeOverTheGlyphsOfACffFont)
{
    std::vector<uint8_t> bytes = testing::readFile("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc");
    ASSERT_FALSE(bytes.empty());
    testing::OpenedFace f(bytes);
    ASSERT_NE(f.face, nullptr);
    uint32_t error = 0;
    CffFont* font = CffFont::open(systemHeapContext(), &error, f.face->table(FaceTable::Cff));
    ASSERT_NE(font, nullptr);
    CffCharStringInterpreter interpreter(systemHeapContext(), &error);
    OutlineRecorder recorder(systemHeapContext(), &error);
    Outline o;
    // Every 37th glyph in each mode: quadratics only yields kinds 1-3, lines
    // only kinds 1-2, and every mode ends its contours where cubics do.
    for (uint32_t glyph = 0; glyph < font->glyphCount(); glyph += 37) {
        font->selectFontDict(glyph);
        std::vector<PathPoint> cubicEnds;
        for (OutlineMode mode : {OutlineMode::Cubics, OutlineMode::Quadratics, OutlineMode::Lines}) {
            recorder.begin(o.outline, mode);
            ToElements adapter(recorder);
            int32_t width = 0;
            ASSERT_TRUE(interpreter.run(font, &adapter, glyph, &width)) << glyph;
            recorder.commit(systemHeapContext(), o.outline);
            ASSERT_EQ(error, 0u) << glyph;
            std::vector<PathPoint> ends;
            for (const auto& r : records(o.outline)) {
                if (mode == OutlineMode::Quadratics) {
                    EXPECT_LE(r.kind, 3u) << glyph;
                }
                if (mode == OutlineMode::Lines) {
                    EXPECT_LE(r.kind, 2u) << glyph;
                }
                if (r.kind == 1)
                    ends.push_back(r.points[0]);
            }
            if (mode == OutlineMode::Cubics) {
                cubicEnds = ends;
                EXPECT_EQ(o.outline.quadCount, 0u);
            } else {
                EXPECT_EQ(ends, cubicEnds) << glyph;  // contours start where the cubics' do
            }
        }
    }
    font->release();
}

} // namespace
} // namespace fontengine
