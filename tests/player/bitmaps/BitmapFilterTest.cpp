// BitmapData.applyFilter and generateFilterRect through the bound script
// layer: where the filtered pixels land, what is left alone, copies within
// one bitmap, the rectangles generateFilterRect answers and the errors.

#include "tests/player/bitmaps/BitmapScript.h"

#include "render/raster/primitives/PixelOps.h"
#include "vm/core/arrays/ArrayObject.h"

#include <cmath>
#include <string>

namespace coreplayer::test {
namespace {

using qorex::Atom;
using Words = std::vector<uint32_t>;
constexpr Atom kNull = qorex::kNullObjectAtom;

// Builds a script Array with the values at indexes 0 upwards, the form in which filter
// constructors take a matrix.
Atom numbers(DisplayWorld& w, const std::vector<double>& values)
{
    Atom a = w.make("Array");
    qorex::ArrayObject* array = w.top->arrayOrNull(a);
    for (uint32_t i = 0; i < values.size(); ++i)
        array->setUintProperty(i, w.num(values[i]));
    return a;
}

// Red and blue exchanged, green and alpha kept.
Atom swapRedBlue(DisplayWorld& w)
{
    // Four rows of five: the weights of red, green, blue and alpha, then an offset. The first row
    // takes red from blue, the third takes blue from red, and all offsets are 0.
    return w.make("zolvo.filters.ColorMatrixFilter",
                  { numbers(w, { 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0 }) });
}

// The same exchange on a stored word, as the expected value: 0xff112233 becomes 0xff332211. It
// works on premultiplied words as they are, since both colours carry the same alpha.
uint32_t swapped(uint32_t p) { return (p & 0xff00ff00u) | (p >> 16 & 0xff) | (p & 0xff) << 16; }

// Opaque words of a pattern, so that the channel swap is exact.
void paintOpaque(Atom bd)
{
    BitmapDataImpl* b = engineOf(bd);
    for (int y = 0; y < b->getHeight(); ++y)
        for (int x = 0; x < b->getWidth(); ++x)
            b->row(y)[x] = 0xff000000u | uint32_t(x * 23 & 255) << 16 | uint32_t(y * 41 & 255) << 8 | uint32_t((x ^ y) * 7 & 255);
}

TEST(BitmapDataApplyFilter, ColourMatrixLandsOnTheDestinationRectangleOnly)
{
    {
        // Wider than high, so mixing up the axes or the row length would show.
        const int width = 20, height = 16;
        // sx, sy, sw, sh: the source rectangle; dx, dy: the destination point;
        // self: the source is the destination bitmap itself.
        const struct {
            int sx, sy, sw, sh, dx, dy;
            bool self;
        } cases[] = {
            { 2, 3, 6, 5, 9, 7, false },   // inside
            { 0, 0, 20, 16, 0, 0, true },  // the whole bitmap in place
            { 2, 3, 6, 5, 3, 3, true },    // one pixel right of the source
            { 2, 3, 6, 5, 2, 4, true },    // one row below
            { 2, 3, 6, 5, 1, 2, true },    // up and left
            { 4, 4, 8, 8, 16, 13, false }, // clipped at the right and bottom edges
            { 4, 4, 8, 8, -3, -2, false }, // clipped at the left and top edges
        };
        // Each case runs in a world of its own, so no bitmap or filter carries over from the one
        // before.
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "source (" << c.sx << ", " << c.sy << ", " << c.sw << ", " << c.sh
                                            << ") to (" << c.dx << ", " << c.dy << ")" << (c.self ? " self" : ""));
            DisplayWorld::run([&](DisplayWorld& v) {
                Atom dst = bitmapData(v, width, height, true, 0);
                paintOpaque(dst);
                Atom src = dst;
                if (!c.self) {
                    src = bitmapData(v, width, height, true, 0);
                    paintOpaque(src);
                    // A separate destination gets a half transparent word that the opaque pattern
                    // can't contain, so untouched pixels are told from filtered ones. Its colours
                    // do not exceed its alpha, which keeps it a valid premultiplied pixel.
                    BitmapDataImpl* d = engineOf(dst);
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x)
                            d->row(y)[x] = 0x80402010u;
                }
                // Both copies are taken before the call, because in the self cases applyFilter
                // overwrites its own source. When the rectangle moves from (2, 3) to (3, 3), pixel
                // (4, 3) must hold the swap of the old (3, 3), not of a pixel already swapped.
                const Words before = wordsOf(dst), source = wordsOf(src);
                v.call(dst, "applyFilter", { src, rectangle(v, c.sx, c.sy, c.sw, c.sh), point(v, c.dx, c.dy), swapRedBlue(v) });
                const Words after = wordsOf(dst);
                int wrong = 0;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        // Maps a destination pixel back to its source: in the first case (9, 7)
                        // comes from (2, 3).
                        const int fx = x - c.dx + c.sx, fy = y - c.dy + c.sy;
                        const bool covered = x >= c.dx && x < c.dx + c.sw && y >= c.dy && y < c.dy + c.sh;
                        // The source is indexed only for covered pixels, as elsewhere fx and fy
                        // may fall outside it. In the case at (-3, -2), x 0 to 4 reads columns 7
                        // to 11, so clipping at the left drops the first columns and does not
                        // shift the picture.
                        const uint32_t expected = covered ? swapped(source[size_t(fy * width + fx)]) : before[size_t(y * width + x)];
                        wrong += after[size_t(y * width + x)] != expected;
                    }
                EXPECT_EQ(wrong, 0);
            });
        }
    }
}

// The alpha-weighted centre of the lit pixels of a bitmap, and their bounds.
struct Spread {
    double cx = 0, cy = 0;
    // The minima start above and the maxima below any pixel, so the first lit pixel sets all four.
    // The maxima are exclusive, which makes xmax - xmin the width; with nothing lit it is
    // negative.
    int xmin = 1 << 30, xmax = -1, ymin = 1 << 30, ymax = -1;
};

Spread spreadOf(Atom bd)
{
    BitmapDataImpl* b = engineOf(bd);
    Spread s;
    double total = 0;
    for (int y = 0; y < b->getHeight(); ++y)
        for (int x = 0; x < b->getWidth(); ++x) {
            // Alpha alone decides what counts as lit and how much it weighs; colour is ignored.
            const uint32_t a = b->row(y)[x] >> 24;
            if (!a)
                continue;
            total += a;
            // Weights the middle of the pixel, so a single lit pixel in column 22 gives a centre
            // of 22.5.
            s.cx += a * (x + 0.5);
            s.cy += a * (y + 0.5);
            s.xmin = std::min(s.xmin, x);
            s.xmax = std::max(s.xmax, x + 1);
            s.ymin = std::min(s.ymin, y);
            s.ymax = std::max(s.ymax, y + 1);
        }
    // A bitmap without lit pixels keeps the centre (0, 0) instead of dividing by zero.
    if (total > 0) {
        s.cx /= total;
        s.cy /= total;
    }
    return s;
}

TEST(BitmapDataApplyFilter, BlurSpreadsAroundTheMovedPixelAndClearsItsMargins)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // One opaque pixel at (10, 12); the source rectangle (8, 8, 8, 8)
        // placed at (20, 3) puts it at (22, 7).
        Atom src = bitmapData(w, 32, 32, true, 0);
        engineOf(src)->row(12)[10] = 0xffffffffu;
        Atom blurred = bitmapData(w, 40, 30, true, 0);
        w.call(blurred, "applyFilter", { src, rectangle(w, 8, 8, 8, 8), point(w, 20, 3),
                                         w.make("zolvo.filters.BlurFilter", { w.num(5), w.num(5), w.num(1) }) });
        const Spread s = spreadOf(blurred);
        // The centre of pixel 22 is 22.5. The tolerance allows a blur that leans by up to half a
        // pixel, but not one that lands a whole pixel off.
        EXPECT_NEAR(s.cx, 22.5, 0.5);
        EXPECT_NEAR(s.cy, 7.5, 0.5);
        EXPECT_GT(s.xmax - s.xmin, 3);
        EXPECT_GT(s.ymax - s.ymin, 3);

        // Over a marked bitmap: the rectangle generateFilterRect answers,
        // placed at the destination, is rewritten (mostly cleared), every
        // pixel outside it keeps its mark.
        Atom marked = bitmapData(w, 40, 30, true, 0x11223344);
        // The mark is read back from the bitmap because the stored word is premultiplied and so
        // differs from the fill 0x11223344.
        const uint32_t mark = wordsOf(marked)[0];
        Atom filter = w.make("zolvo.filters.BlurFilter", { w.num(5), w.num(5), w.num(1) });
        Atom r = w.call(src, "generateFilterRect", { rectangle(w, 8, 8, 8, 8), filter });
        // generateFilterRect answers in source coordinates. Taking off the source origin (8, 8)
        // and adding the destination point (20, 3) moves it: an x of 6 would become 18.
        const int rx = int(w.number(r, "x")) - 8 + 20, ry = int(w.number(r, "y")) - 8 + 3;
        const int rw = int(w.number(r, "width")), rh = int(w.number(r, "height"));
        // Without margins around the 8 by 8 source the checks below would say nothing about
        // clearing them.
        ASSERT_GT(rw, 8);
        ASSERT_GT(rh, 8);
        w.call(marked, "applyFilter", { src, rectangle(w, 8, 8, 8, 8), point(w, 20, 3), filter });
        const Words after = wordsOf(marked);
        int keptOutside = 0, outside = 0, markedInside = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                const bool in = x >= rx && x < rx + rw && y >= ry && y < ry + rh;
                const bool kept = after[size_t(y * 40 + x)] == mark;
                outside += !in;
                keptOutside += !in && kept;
                markedInside += in && kept;
            }
        // Compares two counts, so the outside is checked in full without a message for each pixel.
        EXPECT_EQ(keptOutside, outside);
        // Even margin pixels the blur does not reach must lose their mark: the result replaces the
        // rectangle and is not drawn over it.
        EXPECT_EQ(markedInside, 0);
        // The moved pixel has the same alpha as in the bitmap that started empty, so the old
        // content adds nothing to the result.
        EXPECT_EQ(after[size_t(7 * 40 + 22)] >> 24, wordsOf(blurred)[size_t(7 * 40 + 22)] >> 24);
    });
}

TEST(BitmapDataApplyFilter, DropShadowFallsBesideTheMovedObject)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // A shadow 4 pixels to the right, unblurred: the object pixel moves
        // from (10, 12) to (22, 7), its shadow lands at (26, 7).
        Atom src = bitmapData(w, 32, 32, true, 0);
        engineOf(src)->row(12)[10] = 0xffffffffu;
        Atom dst = bitmapData(w, 40, 30, true, 0);
        // The arguments are distance 4, angle 0, colour black, alpha 1 and two blurs of 0, so the
        // shadow is a sharp copy of the object.
        Atom shadow = w.make("zolvo.filters.DropShadowFilter",
                             { w.num(4), w.num(0), w.num(0), w.num(1), w.num(0), w.num(0) });
        w.call(dst, "applyFilter", { src, rectangle(w, 8, 8, 8, 8), point(w, 20, 3), shadow });
        const Words after = wordsOf(dst);
        EXPECT_EQ(after[size_t(7 * 40 + 22)], 0xffffffffu);
        // The shadow lies outside the moved 8 pixel source only in what it is cast from, not in
        // position: column 26 is still within columns 20 to 27, so no margin is needed to see it.
        EXPECT_EQ(after[size_t(7 * 40 + 26)], 0xff000000u);
        int lit = 0;
        for (uint32_t p : after)
            lit += p != 0;
        // The object and its shadow are the only lit pixels; a blurred or doubled shadow would
        // raise the count.
        EXPECT_EQ(lit, 2);
    });
}

TEST(BitmapDataGenerateFilterRect, WidensTheClippedRectangleByTheFilterMargins)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom bd = bitmapData(w, 40, 30, true, 0);
        // Puts the answer into one "x,y,width,height" string, so that a failure shows the whole
        // rectangle at once.
        auto rectOf = [&](Atom rect, Atom filter) {
            Atom r = w.call(bd, "generateFilterRect", { rect, filter });
            return std::to_string(int(w.number(r, "x"))) + "," + std::to_string(int(w.number(r, "y"))) + ","
                + std::to_string(int(w.number(r, "width"))) + "," + std::to_string(int(w.number(r, "height")));
        };
        Atom blur = w.make("zolvo.filters.BlurFilter", { w.num(4), w.num(2), w.num(1) });
        // Box blurs of 4 and 2 pixels reach 2 and 1 pixels out.
        EXPECT_EQ(rectOf(rectangle(w, 10, 10, 5, 5), blur), "8,9,9,7");
        // Clipping comes first and the margins after it: (-5, -5, 10, 10) becomes (0, 0, 5, 5),
        // then grows by 2 and 1 on each side to (-2, -1, 9, 7). The margins themselves are not
        // clipped.
        EXPECT_EQ(rectOf(rectangle(w, -5, -5, 10, 10), blur), "-2,-1,9,7");
        // The same at the far corner: (35, 25, 5, 5) is left after clipping, and the widened
        // rectangle ends at column 42 of a bitmap 40 wide.
        EXPECT_EQ(rectOf(rectangle(w, 35, 25, 10, 10), blur), "33,24,9,7");
        // Nothing is left after clipping, so the answer is empty and gets no margins.
        EXPECT_EQ(rectOf(rectangle(w, 50, 50, 5, 5), blur), "0,0,0,0");
        // A colour matrix works pixel by pixel and so adds no margin.
        EXPECT_EQ(rectOf(rectangle(w, 3, 4, 5, 6), swapRedBlue(w)), "3,4,5,6");
        // The source bitmap is not changed.
        EXPECT_EQ(wordsOf(bd), Words(40 * 30, 0));
    });
}

TEST(BitmapDataApplyFilter, ErrorsInTheirOrder)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom dst = bitmapData(w, 10, 10, true, 0);
        Atom src = bitmapData(w, 10, 10, true, 0xff00ff00);
        Atom opaque = bitmapData(w, 10, 10, false, 0xff00ff00);
        Atom gone = bitmapData(w, 10, 10, true, 0);
        // A disposed bitmap is still a valid object, which is what separates its error from that
        // of null.
        w.call(gone, "dispose");
        Atom rect = rectangle(w, 0, 0, 5, 5), at = point(w, 0, 0);
        Atom blur = w.make("zolvo.filters.BlurFilter");
        Atom shadow = w.make("zolvo.filters.DropShadowFilter");
        auto apply = [&](Atom target, Atom source, Atom r, Atom p, Atom f) {
            return w.raised([&] { w.call(target, "applyFilter", { source, r, p, f }); });
        };
        // Everything is wrong in this call, and the disposed target is reported first. The next
        // line has a usable target, so the null arguments come to light.
        EXPECT_EQ(apply(gone, kNull, kNull, kNull, kNull), "ArgumentError #2015");
        EXPECT_EQ(apply(dst, kNull, kNull, kNull, kNull), "TypeError #2007");
        EXPECT_EQ(apply(dst, src, kNull, at, blur), "TypeError #2007");
        EXPECT_EQ(apply(dst, src, rect, kNull, blur), "TypeError #2007");
        // With a disposed source and a null filter, the null is reported; the next line shows the
        // source's own error once the filter is given. Null arguments are therefore checked before
        // the source's pixels.
        EXPECT_EQ(apply(dst, gone, rect, at, kNull), "TypeError #2007");
        EXPECT_EQ(apply(dst, gone, rect, at, blur), "ArgumentError #2015");
        // A Point in place of the filter is not null but of the wrong class, hence the conversion
        // error.
        EXPECT_EQ(apply(dst, src, rect, at, at), "TypeError #1034");
        // A target wider than any bitmap may be.
        EXPECT_EQ(apply(dst, src, rectangle(w, 0, 0, 1e9, 1), at, blur), "ArgumentError #2015");
        // Shadows need a transparent destination; a shader filter needs a shader.
        EXPECT_EQ(apply(opaque, src, rect, at, shadow), "IllegalOperationError #2077");
        EXPECT_EQ(apply(dst, src, rect, at, w.make("zolvo.filters.ShaderFilter")), "ArgumentError #2171");
        // The base class can be constructed but names no effect, so it is refused when applied.
        EXPECT_EQ(apply(dst, src, rect, at, w.make("zolvo.filters.BitmapFilter")), "IllegalOperationError #2077");
        // The same arguments with a plain blur succeed, which shows that the errors above come
        // from the one thing each call changes.
        EXPECT_EQ(apply(dst, src, rect, at, blur), "");
        // The destination x is only 47 below the largest 32 bit integer. Such a point must be
        // refused, not wrap round and land somewhere in the bitmap.
        EXPECT_EQ(apply(dst, opaque, rect, point(w, 2147483600.0, 0), blur), "IllegalOperationError #2077");

        auto generate = [&](Atom target, Atom r, Atom f) {
            return w.raised([&] { w.call(target, "generateFilterRect", { r, f }); });
        };
        EXPECT_EQ(generate(gone, rect, blur), "ArgumentError #2015");
        EXPECT_EQ(generate(dst, kNull, blur), "TypeError #2007");
        EXPECT_EQ(generate(dst, rect, kNull), "TypeError #2007");
        // Here a ShaderFilter without a shader is accepted, while applyFilter raises #2171 for it.
        EXPECT_EQ(generate(dst, rect, w.make("zolvo.filters.ShaderFilter")), "");
    });
}

} // namespace
} // namespace coreplayer::test
