// The TrueType glyph readers over every glyph of the Debian TrueType fonts
// against FreeType's unscaled, unassembled reading of the same bytes (the
// oracle only): simple glyphs point for point with their on-curve flags
// and contour ends, composites component for component, and each simple
// outline's moves, lines and quadratics as FreeType decomposes it.

#include "text/engine/fonts/face/FontFace.h"
#include "text/engine/fonts/truetype/TrueTypeGlyphData.h"
#include "text/engine/fonts/truetype/TrueTypePathEmission.h"
#include "tests/text/engine/fonts/FontTestSupport.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <vector>

namespace fontengine {
namespace {

// Path records: the kind, then the points (16.16).
struct Recording : PathSink {
    // Flat records of differing length: a move or line takes 3 words, a quadratic 5, a cubic 7.
    // Nothing marks where a record starts, so a reader has to step from one kind word to the next.
    std::vector<int64_t> words;
    // Both the engine's sink calls and FreeType's callbacks append through here, so the two
    // recordings can be compared word for word.
    void add(PathKind kind, std::initializer_list<PathPoint> points)
    {
        words.push_back(int64_t(kind));
        for (PathPoint p : points) {
            words.push_back(p.x);
            words.push_back(p.y);
        }
    }
    void move(const PathElement& e) override { add(PathKind::Move, {e.p1}); }
    void line(const PathElement& e) override { add(PathKind::Line, {e.p1}); }
    void quadratic(const PathElement& e) override { add(PathKind::Quadratic, {e.p1, e.p2}); }
    void cubic(const PathElement& e) override { add(PathKind::Cubic, {e.p1, e.p2, e.p3}); }
};

// FreeType's decomposition of its outline, in font units times 65536.
std::vector<int64_t> decomposed(FT_Outline& outline)
{
    Recording r;
    FT_Outline_Funcs funcs{};
    // The callbacks capture nothing, so they convert to the plain function pointers FreeType
    // takes; the recording reaches them through 'user'. Returning 0 lets the decomposition go on.
    funcs.move_to = [](const FT_Vector* to, void* user) {
        static_cast<Recording*>(user)->add(PathKind::Move, {PathPoint{int32_t(to->x), int32_t(to->y)}});
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        static_cast<Recording*>(user)->add(PathKind::Line, {PathPoint{int32_t(to->x), int32_t(to->y)}});
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
        static_cast<Recording*>(user)->add(PathKind::Quadratic, {PathPoint{int32_t(c->x), int32_t(c->y)},
                                                                 PathPoint{int32_t(to->x), int32_t(to->y)}});
        return 0;
    };
    // A non-zero return stops the decomposition, so a cubic would leave the recording short
    // instead of being recorded.
    funcs.cubic_to = [](const FT_Vector*, const FT_Vector*, const FT_Vector*, void*) { return 1; };
    // FreeType shifts the coordinates before it halves them for implied midpoints, so no half unit
    // is lost: between x = 1 and x = 2 the midpoint is (65536 + 131072) / 2 = 98304.
    funcs.shift = 16;
    FT_Outline_Decompose(&outline, &funcs, &r);
    // FreeType draws a contour of one point as a move and a line to it; the
    // engine skips such contours (they are hinting anchors that draw nothing).
    std::vector<int64_t> kept;
    const std::vector<int64_t>& w = r.words;
    for (size_t i = 0; i < w.size();) {
        // Matches the six words {Move, x, y, Line, x, y}, with the length tested before the later
        // words are read. The next record must be a move or the end; otherwise a longer contour
        // that merely begins with a line of no length would lose its start.
        bool lone = w[i] == int64_t(PathKind::Move) && i + 6 <= w.size() && w[i + 3] == int64_t(PathKind::Line)
            && w[i + 4] == w[i + 1] && w[i + 5] == w[i + 2] && (i + 6 == w.size() || w[i + 6] == int64_t(PathKind::Move));
        if (lone) {
            i += 6;
            continue;
        }
        // Steps over one whole record. No cubic can occur here, since the callback above records
        // none.
        size_t n = w[i] == int64_t(PathKind::Quadratic) ? 5 : 3;
        kept.insert(kept.end(), w.begin() + i, w.begin() + i + n);
        i += n;
    }
    return kept;
}

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
};

TEST(TrueTypeGlyphsAgainstFreeType, SimpleGlyphsAndComponentsOfEveryGlyph)
{
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (const char* path : kFonts) {
        testing::OpenedFace f(testing::readFile(path));
        ASSERT_NE(f.face, nullptr) << path << " is missing (scripts/setup installs it)";
        FT_Face ft = nullptr;
        // FreeType reads the caller's bytes in place, so 'f' has to outlive 'ft'; the face is
        // closed at the end of each pass, before 'f' goes.
        ASSERT_EQ(FT_New_Memory_Face(library, f.bytes.data(), FT_Long(f.bytes.size()), 0, &ft), 0);
        uint32_t error = 0;
        MaxpLimits maxp;
        ASSERT_TRUE(readMaxp(&error, f.face->table(FaceTable::Maxp), maxp)) << path;
        TrueTypeGlyphTables tables(f.face->table(FaceTable::Loca), f.face->table(FaceTable::Glyf),
                                   f.face->indexToLocFormat() != 0, maxp.numGlyphs);
        // One capacity serves the point arrays and the contour arrays, which are reused for every
        // glyph of the face.
        uint32_t capacity = std::max(maxp.maxPoints, maxp.maxCompositePoints) + 8u;
        std::vector<uint8_t> on(capacity);
        std::vector<int32_t> xs(capacity), ys(capacity), starts(capacity), ends(capacity);
        uint32_t simple = 0, composite = 0, mismatches = 0;
        for (uint32_t glyph = 0; glyph < maxp.numGlyphs; ++glyph) {
            GlyphFragment fragment;
            GlyphHeader header;
            ASSERT_EQ(tables.readGlyphHeader(glyph, fragment, header), 0) << path << " glyph " << glyph;
            // No scaling keeps the coordinates in font units, and no recursion leaves a composite
            // as its list of components instead of a merged outline.
            ASSERT_EQ(FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_RECURSE), 0);
            FT_GlyphSlot slot = ft->glyph;
            bool same = true;
            if (header.kind == GlyphKind::Composite) {
                ++composite;
                same = slot->format == FT_GLYPH_FORMAT_COMPOSITE;
                // Each pass reads the next record from the fragment, so the engine's own
                // last-component mark ends the loop, not FreeType's count.
                for (FT_UInt i = 0; same; ++i) {
                    ComponentRecord c;
                    if (readComponent(fragment, c) != 0) {
                        same = false;
                        break;
                    }
                    FT_Int index, arg1, arg2;
                    FT_UInt flags;
                    FT_Matrix m;
                    // The index is checked first and the call's result next, so the outputs are
                    // compared only once filled. The cross terms are paired crosswise: FreeType's
                    // xy, the share of y in the new x, is the record's yx.
                    same = i < slot->num_subglyphs && FT_Get_SubGlyph_Info(slot, i, &index, &flags, &arg1, &arg2, &m) == 0
                        && index == c.glyph && flags == c.flags && arg1 == c.arg1 && arg2 == c.arg2 && m.xx == c.xx
                        && m.xy == c.yx && m.yx == c.xy && m.yy == c.yy;
                    if (c.last) {
                        // The mark must fall on FreeType's last component too: with three
                        // components, at i = 2.
                        same = same && i + 1 == slot->num_subglyphs;
                        break;
                    }
                }
            } else {
                SimpleGlyphOut out(on.data(), xs.data(), ys.data(), starts.data(), ends.data(), capacity, capacity);
                uint32_t points = 0, contours = 0;
                // Empty glyphs pass through the reader as well and must succeed.
                ASSERT_EQ(readSimpleGlyph(fragment, header, maxp, out, &points, &contours), 0)
                    << path << " glyph " << glyph;
                const FT_Outline& o = slot->outline;
                if (header.kind == GlyphKind::Empty) {
                    same = o.n_points == 0;
                } else {
                    ++simple;
                    // Equal counts are established first, so the loops below stay within both
                    // engines' arrays.
                    same = uint32_t(o.n_points) == out.points && uint32_t(o.n_contours) == out.contours;
                    for (uint32_t c = 0; same && c < out.contours; ++c)
                        same = o.contours[c] == ends[c];
                    // FreeType places the origin at the left side bearing:
                    // its points are shifted by xMin - lsb.
                    int32_t shift = header.xMin - f.face->leftSideBearing(&error, glyph);
                    // Only x is shifted: with xMin 100 and a bearing of 80 the shift is 20, and a
                    // stored x of 100 is compared as 80.
                    for (uint32_t i = 0; same && i < out.points; ++i)
                        same = o.points[i].x == xs[i] - shift && o.points[i].y == ys[i]
                            && (FT_CURVE_TAG(o.tags[i]) == FT_CURVE_TAG_ON) == (on[i] == 1);
                    // The emitted path, in 16.16 font units.
                    std::vector<int32_t> fx(out.points), fy(out.points);
                    // The products fit 32 bits only while the shifted coordinates stay within
                    // -32768 to 32767.
                    for (uint32_t i = 0; i < out.points; ++i) {
                        fx[i] = (xs[i] - shift) * 65536;
                        fy[i] = ys[i] * 65536;
                    }
                    Recording ours;
                    emitTrueTypeContours({fx.data(), fy.data(), on.data(), ends.data(), out.contours}, ours);
                    // Exact equality, so the starting point and the order of the segments count
                    // too.
                    same = same && ours.words == decomposed(slot->outline);
                }
            }
            // Released only after the last read from the fragment, in either branch.
            tables.release(fragment);
            // The counter rises only for a differing glyph; the first five are reported singly,
            // the rest just counted.
            if (!same && mismatches++ < 5)
                ADD_FAILURE() << path << " glyph " << glyph << " differs from FreeType's";
        }
        EXPECT_EQ(mismatches, 0u) << path;
        // These floors keep a face that yields hardly any glyphs from passing with nothing
        // compared.
        EXPECT_GT(simple, 1000u) << path;
        EXPECT_GT(composite, 0u) << path;
        std::printf("%s: %u simple glyphs, %u composites\n", path, simple, composite);
        FT_Done_Face(ft);
    }
    FT_Done_FreeType(library);
}

} // namespace
} // namespace fontengine
