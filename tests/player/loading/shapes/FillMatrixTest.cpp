// The inverse fill matrices against a double-precision inverse computed by
// Python from the same stored matrices.

#include "tests/player/loading/shapes/ShapeTestSupport.h"

#include "base/SpinLock.h"
#include "player/core/player/PlayerRasterHost.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/raster/context/RasterContext.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace coreplayer::test {
namespace {

using qvx::FillStyle;
using qvx::StyleArrays;

// One lock serves the pixel store of every ShapeRaster. It sits at namespace scope so that it
// outlives the stores, which are built inside the tests.
base::SpinLock g_lock;

// A raster context over a square store of its own, for 'player'.
struct ShapeRaster {
    // Members are initialised in the order they are declared, and context is given the address of
    // host, so host must stay declared ahead of it. Destruction runs the other way: context goes
    // first, while host and store still exist.
    ShapeRaster(CorePlayer& player, int32_t side) : host(player), store(g_lock, side, side, 2), context(&host)
    {
        context.attachTarget(&store, nullptr, 4);
    }
    PlayerRasterHost host;
    render::CpuPixelStore store;
    render::RasterContext context;
};

// Python's inverse of: fill matrix, then the shape matrix, then 1/antialias,
// as "a b c d tx ty" (target pixels to fill units).
std::vector<double> pythonInverse(const render::MATRIX& fill, const render::MATRIX& shape, int antialias)
{
    char script[1024];
    // The script uses row vectors, x' = a*x + c*y + tx and y' = b*x + d*y + ty, so then(f,s)
    // applies f first and s second. Linear terms are 16.16 and are divided by 65536, while
    // translations go in as whole units. repr prints digits that read back to the same double. The
    // program sits inside shell double quotes, so new lines in it must not bring in a double
    // quote, a dollar sign or a backtick.
    std::snprintf(script, sizeof script,
        "python3 -c \"\n"
        "F=[%d/65536,%d/65536,%d/65536,%d/65536,%d,%d]\n"
        "D=[%d/65536,%d/65536,%d/65536,%d/65536,%d,%d]\n"
        "def then(f,s):\n"
        "  return [f[0]*s[0]+f[1]*s[2],f[0]*s[1]+f[1]*s[3],f[2]*s[0]+f[3]*s[2],f[2]*s[1]+f[3]*s[3],"
        "f[4]*s[0]+f[5]*s[2]+s[4],f[4]*s[1]+f[5]*s[3]+s[5]]\n"
        "k=1/%d\n"
        "m=then(then(F,D),[k,0,0,k,0,0])\n"
        "det=m[0]*m[3]-m[1]*m[2]\n"
        "a,b,c,d=m[3]/det,-m[1]/det,-m[2]/det,m[0]/det\n"
        "print(repr(a),repr(b),repr(c),repr(d),repr(-(a*m[4]+c*m[5])),repr(-(b*m[4]+d*m[5])))\n\"",
        fill.fx.a, fill.fx.b, fill.fx.c, fill.fx.d, fill.tx, fill.ty, shape.fx.a, shape.fx.b, shape.fx.c, shape.fx.d,
        shape.tx, shape.ty, antialias);
    std::vector<double> out(6, 0.0);
    FILE* p = qx::test::openToolOutput(script, "r");
    if (!p)
        return {};
    // A singular product makes Python stop at the division by det without printing, so fscanf
    // converts fewer than six numbers and the caller gets an empty vector, never a half-filled
    // one.
    int n = std::fscanf(p, "%lf %lf %lf %lf %lf %lf", &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]);
    qx::test::closeToolOutput(p);
    return n == 6 ? out : std::vector<double> {};
}

// Linear terms are rounded to the nearest 1/65536: 30 degrees at scale 0.3 gives a = d = 17027, b
// = 9830 and c = -9830. The translation is neither scaled nor rotated.
render::MATRIX rotatedScale(double degrees, double scale, int32_t tx, int32_t ty)
{
    double r = degrees * M_PI / 180;
    auto fx = [](double v) { return int32_t(std::lround(v * 65536)); };
    return fixedMatrix(fx(scale * std::cos(r)), fx(scale * std::sin(r)), fx(-scale * std::sin(r)), fx(scale * std::cos(r)), tx, ty);
}

// Copies the raw 16.16 terms out of fx, so the matrix must still be in fixed form and not have
// been through toFloat.
qvx::Matrix toWriter(const render::MATRIX& m) { return { m.fx.a, m.fx.b, m.fx.c, m.fx.d, m.tx, m.ty }; }

struct MatrixCase {
    const char* name;
    int32_t version;
    bool gradient;
    // Allowed difference of each linear term and of the translation, in
    // units of 1/65536 of a fill unit.
    double tolerance;
};

TEST(FillMatrices, InversesMatchADoublePrecisionInverse)
{
    // Twips to sub-samples at 4 per pixel, rotated by 30 degrees, scaled 1.5.
    const render::MATRIX shape = rotatedScale(30, 1.5 * 4 / 20, 400, 200);
    // Worked through: 20 twips per bitmap pixel times 0.3 sub-samples per twip, divided by 4, is
    // 1.5 target pixels per bitmap pixel, turned by 20 degrees. The inverse's a is therefore
    // cos(20)/1.5, about 0.6265.
    const render::MATRIX bitmapFill = rotatedScale(-10, 20, 200, 300);
    const render::MATRIX gradientFill = rotatedScale(45, 0.05, 1000, 600);
    const std::vector<MatrixCase> cases {
        { "bitmap, double-precision road of version 8 and later", 10, false, 1.0 },
        { "gradient, float matrices of version 8 and later", 10, true, 1.0 },
        // 16.16 products throughout: the translation carries their rounding.
        { "bitmap, fixed road of version 7", 7, false, 64.0 },
    };
    for (const MatrixCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeMovie m(c.version);
        ASSERT_TRUE(m.movie);
        ShapeRaster raster(*m.movie->player(), 64);
        render::RasterContext& context = raster.context;

        render::MATRIX fill = c.gradient ? gradientFill : bitmapFill;
        StyleArrays s;
        s.fills = { c.gradient ? FillStyle::gradient(0x10, toWriter(fill), { { 0, {} }, { 255, { 255, 255, 255, 255 } } })
                               : FillStyle::bitmap(kBitmapId, toWriter(fill)) };
        Bytes body = qvx::shapeBody(3, s, {});
        // Content of version 8 and later hands its matrices over in float form.
        render::MATRIX shapeMatrix = shape;
        // The conversion is done on a copy because pythonInverse reads the fixed terms of shape
        // afterwards.
        if (c.version >= 8)
            render::MATRIX::toFloat(shapeMatrix);
        ShapeParser p(m.movie, body.data(), 0, int32_t(body.size()), shapeMatrix);
        p.colorsHaveAlpha = true;
        // Has to be set before readStyles: the inverse is computed during that call, and without a
        // context it is left out.
        p.rasterContext = &context;
        ASSERT_EQ(p.readStyles(), 1);
        render::RColor* source = p.fillStyle(1);
        // The two kinds keep their inverse in different data, and the static_cast is valid only
        // because c.gradient also chose the fill that was written.
        render::MATRIX inverse = c.gradient ? static_cast<render::GradientData*>(source->kindData)->inverse : render::bitmapDataOf(*source).inverse;
        EXPECT_EQ(inverse.type, render::MATRIX::kFixedInverse);

        std::vector<double> expected = pythonInverse(fill, shape, 4);
        ASSERT_EQ(expected.size(), 6u) << "python3 did not answer";
        // Ours maps (x * k, y * k) to fill units * k, k = 256 for gradients and
        // 65536 for bitmaps; its linear terms are 16.16.
        double k = c.gradient ? 256 : 65536;
        double ours[] = { inverse.fx.a / 65536.0, inverse.fx.b / 65536.0, inverse.fx.c / 65536.0, inverse.fx.d / 65536.0,
            inverse.tx / k, inverse.ty / k };
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(ours[i], expected[i], c.tolerance / 65536) << "term " << i;
        // Translations: within 1/65536 of their size (or one step of the form).
        for (int i = 4; i < 6; ++i)
            EXPECT_NEAR(ours[i], expected[i], std::max(c.tolerance * std::fabs(expected[i]) / 65536, 1 / k)) << "term " << i;

        // Device sample points land on the same fill position, within what
        // the terms' tolerances allow there.
        for (double x : { 3.5, 20.25, 47.0 })
            for (double y : { 1.0, 33.75 }) {
                double u = ours[0] * x + ours[2] * y + ours[4], v = ours[1] * x + ours[3] * y + ours[5];
                double eu = expected[0] * x + expected[2] * y + expected[4];
                double ev = expected[1] * x + expected[3] * y + expected[5];
                // An error in a linear term grows with the coordinate it multiplies, so the linear
                // errors add up to at most tolerance * (x + y) / 65536, on top of the
                // translation's own allowance. At x = 47, y = 33.75 and tolerance 1 the linear
                // share is 80.75/65536, about 0.0012.
                auto bound = [&](double t) {
                    return c.tolerance / 65536 * (x + y) + std::max(c.tolerance * std::fabs(t) / 65536, 1 / k);
                };
                EXPECT_NEAR(u, eu, bound(expected[4])) << x << "," << y;
                EXPECT_NEAR(v, ev, bound(expected[5])) << x << "," << y;
            }
    }
}

TEST(FillMatrices, SetupDecisions)
{
    ShapeMovie m(10);
    ASSERT_TRUE(m.movie);
    ShapeRaster raster(*m.movie->player(), 16);
    render::RasterContext& context = raster.context;
    StyleArrays s;
    // The first two fills differ only in the last argument, the spread, so a difference between
    // their inverses comes from it. The bitmap's 0x9000 is above the 0x8000 limit that the last
    // block is about.
    s.fills = { FillStyle::gradient(0x10, { 0x10000, 0, 0, 0x10000, 100, 40 }, { { 0, {} } }, 0),
        FillStyle::gradient(0x10, { 0x10000, 0, 0, 0x10000, 100, 40 }, { { 0, {} } }, 2),
        FillStyle::bitmap(kBitmapId, { 20 << 16, 0, 0, 20 << 16, 0x9000, 0 }) };
    Bytes body = qvx::shapeBody(3, s, {});
    // Parses the same body afresh on each call, so no block sees styles set up by another. The
    // check inside has to be an EXPECT, since gtest's ASSERT returns without a value and this
    // lambda returns the parser.
    auto read = [&](render::RasterContext* ctx, int32_t aAdd, const render::MATRIX& shape) {
        auto p = std::make_unique<ShapeParser>(m.movie, body.data(), 0, int32_t(body.size()), shape);
        p->colorsHaveAlpha = true;
        p->rasterContext = ctx;
        if (aAdd) {
            p->colorTransform.kind = render::ColorTransform::kAdd;
            p->colorTransform.terms.aAdd = int16_t(aAdd);
        }
        EXPECT_EQ(p->readStyles(), 1);
        return p;
    };
    {
        SCOPED_TRACE("pad scales gradient translations by 256, other spreads by 255");
        auto p = read(&context, 0, render::MATRIX {});
        render::MATRIX pad = static_cast<render::GradientData*>(p->fillStyle(1)->kindData)->inverse;
        render::MATRIX repeat = static_cast<render::GradientData*>(p->fillStyle(2)->kindData)->inverse;
        // Identity shape matrix (twips are sub-samples): -t in 256ths of a unit.
        EXPECT_EQ(pad.tx, -100 * 256);
        EXPECT_EQ(repeat.tx, -100 * 255);
        EXPECT_EQ(pad.ty, -40 * 256);
    }
    {
        SCOPED_TRACE("no raster context: nothing is set up");
        auto p = read(nullptr, 0, render::MATRIX {});
        EXPECT_EQ(static_cast<render::GradientData*>(p->fillStyle(1)->kindData)->inverse.type, render::MATRIX::kFixed);
        EXPECT_FALSE(p->fillStyle(1)->isBuilt());
    }
    {
        SCOPED_TRACE("a bitmap under alpha add -1 is see-through; without it, it has the bitmap's own alpha");
        auto p = read(&context, -1, render::MATRIX {});
        EXPECT_EQ(p->fillStyle(3)->seeThrough, 1);
        EXPECT_TRUE(p->fillStyle(3)->isBuilt());
    }
    {
        SCOPED_TRACE("a bitmap translation of 0x8000 twips or more (the float product of the general road) agrees with the double road");
        render::MATRIX extra;
        auto p = read(&context, 0, fixedMatrix(0x10000 / 5, 0, 0, 0x10000 / 5, 40, 8));
        render::RColor& bitmap = *p->fillStyle(3);
        // Copied by value before setupColor runs again on the same colour and replaces its
        // inverse.
        render::MATRIX fast = render::bitmapDataOf(bitmap).inverse;
        p->setupColor(bitmap, false, &extra, 0);
        render::MATRIX general = render::bitmapDataOf(bitmap).inverse;
        EXPECT_EQ(general.type, render::MATRIX::kFixedInverse);
        EXPECT_NEAR(general.fx.a, fast.fx.a, 2);
        // tx is about -1853 pixels, or -121 million in 16.16, where neighbouring floats lie 8
        // apart. A fixed limit of 2, as for fx.a, would be too tight, so the limit is relative,
        // here about 1200.
        EXPECT_NEAR(double(general.tx), double(fast.tx), std::fabs(fast.tx) * 1e-5);
    }
}

// A bitmap whose bytes are no image has no content: its fill is the opaque
// red base colour, finished like any solid. Decoding it aborts the content,
// which fails a plain shape's parse but not a morph's.
TEST(FillMatrices, ABitmapWithoutContentIsOpaqueRed)
{
    for (bool morph : { false, true }) {
        SCOPED_TRACE(morph ? "morph" : "plain");
        ShapeMovie m(10);
        ASSERT_TRUE(m.movie);
        ShapeRaster raster(*m.movie->player(), 16);
        render::RasterContext& context = raster.context;
        const qvx::Matrix scale { 20 << 16, 0, 0, 20 << 16, 0, 0 };
        FillStyle fill = FillStyle::bitmap(kNoImageBitmapId, scale);
        render::RColor* source = nullptr;
        // source points into whichever parser is made below, and that parser reads from body, so
        // all of them are declared outside the branches to outlive them.
        std::unique_ptr<ShapeParser> plain;
        std::unique_ptr<MorphShapeReader> reader;
        Bytes body;
        if (morph) {
            qvx::MorphBody b;
            b.fills = { { fill, fill } };
            body = qvx::morphBody(b, false);
            reader = std::make_unique<MorphShapeReader>(m.movie, body.data(), int32_t(body.size()), render::MATRIX {}, 32768);
            reader->styles().rasterContext = &context;
            EXPECT_EQ(reader->readStyles(), 1);
            source = reader->styles().fillStyle(1);
        } else {
            StyleArrays s;
            s.fills = { fill };
            body = qvx::shapeBody(3, s, {});
            plain = std::make_unique<ShapeParser>(m.movie, body.data(), 0, int32_t(body.size()), render::MATRIX {});
            plain->colorsHaveAlpha = true;
            plain->rasterContext = &context;
            // The failed parse still leaves its first fill in place, which is why source can be
            // examined after a result of 0.
            EXPECT_EQ(plain->readStyles(), 0);
            source = plain->fillStyle(1);
        }
        EXPECT_TRUE(m.movie->player()->contentAborted());
        EXPECT_EQ(dumpColor(source), "#1 solid ffff0000");
        if (morph) {
            EXPECT_TRUE(source->isBuilt());
        }
    }
}

} // namespace
} // namespace coreplayer::test
