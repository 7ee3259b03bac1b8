// The shadow family against references composed in cairo from the same
// steps (the blurred mask, its offset by bilinear sampling, OVER, ATOP,
// DEST_OUT and DEST_IN), and the kernel's exact cases.

#include "render/bitmaps/filters/ShadowEffects.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/bitmaps/pixelops/PixelRowProcs.h"
#include "render/raster/primitives/PixelOps.h"
#include "tests/render/bitmaps/PixelStoreTestSupport.h"
#include "tests/render/bitmaps/filters/BlurReference.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace coreplayer::test {
namespace {

// ShadowReference copies exactly this many pixels from its object, so an object compared with
// cairo must be at least this large.
constexpr int32_t kWidth = 48, kHeight = 40;

// A disc with an anti-aliased edge and a translucent square, cut to the store.
void drawObject(render::LockablePixelStore& s)
{
    for (int32_t y = 0; y < s.height(); ++y)
        for (int32_t x = 0; x < s.width(); ++x) {
            // Distance from the pixel's centre to (20, 21). With 9.5 - d as the coverage, the disc
            // is solid up to d = 8.5 and gone at 9.5; d = 9 gives 0.5 and so alpha 127.
            double d = std::hypot(x + 0.5 - 20, y + 0.5 - 21);
            uint32_t a = uint32_t(std::clamp(9.5 - d, 0.0, 1.0) * 255);
            uint32_t v = render::scalePixelByAlpha(0xffc83c1e, a);
            if (x >= 29 && x < 39 && y >= 8 && y < 17)
                v = render::blendPixelOver(render::scalePixelByAlpha(0xff1450c8, 128), v);
            set32(s, x, y, v);
        }
}

// A8 and ARGB32 cairo surfaces over our own memory.
struct CairoImage {
    cairo_format_t format;
    int32_t width, height, stride;
    // The surface draws straight into this buffer, so it is declared before surface and must not
    // be resized while the surface lives.
    std::vector<uint8_t> bytes;
    cairo_surface_t* surface;

    CairoImage(cairo_format_t f, int32_t w, int32_t h)
        : format(f), width(w), height(h), stride(cairo_format_stride_for_width(f, w)), bytes(size_t(stride) * h, 0),
          surface(cairo_image_surface_create_for_data(bytes.data(), f, w, h, stride))
    {
    }
    ~CairoImage() { cairo_surface_destroy(surface); }
    // A copy would hold the same surface pointer and destroy it a second time.
    CairoImage(const CairoImage&) = delete;
    // After writing through a8 or argb, call cairo_surface_mark_dirty before cairo reads the
    // surface; after cairo has drawn, call cairo_surface_flush before reading here.
    uint8_t& a8(int32_t x, int32_t y) { return bytes[size_t(y) * stride + x]; }
    uint32_t& argb(int32_t x, int32_t y) { return reinterpret_cast<uint32_t*>(bytes.data() + size_t(y) * stride)[x]; }
};

// The reference of one shadow effect applied to the whole object; its
// pixel (0, 0) is source point (origin.x, origin.y).
class ShadowReference {
public:
    // Copies the parameters but only refers to the object, which must outlive this. The mask is
    // blurred once here and can then be sampled at several offsets. The paint methods build up
    // m_result in the order they are called, so one instance gives one picture.
    ShadowReference(const render::ShadowParams& p, render::LockablePixelStore& object, render::SRECT out)
        : m_p(p), m_object(object), m_out(out), m_w(out.xmax - out.xmin), m_h(out.ymax - out.ymin),
          m_result(CAIRO_FORMAT_ARGB32, m_w, m_h), m_objectImage(CAIRO_FORMAT_ARGB32, kWidth, kHeight)
    {
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                m_objectImage.argb(x, y) = get32(object, x, y);
        cairo_surface_mark_dirty(m_objectImage.surface);
        blurMask();
    }

    // The blurred mask sampled at 'shift' pixels (the mask at X - shift).
    std::vector<int32_t> sampled(double sx, double sy)
    {
        CairoImage out(CAIRO_FORMAT_A8, m_w, m_h);
        cairo_t* cr = cairo_create(out.surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        // Mask pixel (kPad, kPad) belongs to output pixel (0, 0). With sx = 4, output column 10
        // reads mask column 10 - 4 + 40 = 46, which is output column 6. A fractional shift makes
        // the bilinear filter mix neighbours.
        cairo_set_source_surface(cr, m_mask->surface, sx - kPad, sy - kPad);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(out.surface);
        std::vector<int32_t> values;
        for (int32_t y = 0; y < m_h; ++y)
            for (int32_t x = 0; x < m_w; ++x)
                values.push_back(out.a8(x, y));
        return values;
    }

    // Paints the straight 0xAARRGGBB colour through min(strength * s >> 8, 255).
    void paintColour(uint32_t colour, const std::vector<int32_t>& s, cairo_operator_t op)
    {
        CairoImage mask(CAIRO_FORMAT_A8, m_w, m_h);
        // A strength of 256 leaves the sample as it is. Strength 300 with s = 200 gives 60000 >> 8
        // = 234; strength 512 with s = 128 gives 256, cut to 255. The vector s must hold m_w * m_h
        // values, row by row.
        for (int32_t y = 0; y < m_h; ++y)
            for (int32_t x = 0; x < m_w; ++x)
                mask.a8(x, y) = uint8_t(std::clamp((m_p.strength * s[size_t(y) * m_w + x]) >> 8, 0, 255));
        cairo_surface_mark_dirty(mask.surface);
        cairo_t* cr = cairo_create(m_result.surface);
        cairo_set_operator(cr, op);
        // cairo takes unpremultiplied components here and does the premultiplying itself, so the
        // colour goes in unchanged.
        cairo_set_source_rgba(cr, ((colour >> 16) & 0xff) / 255.0, ((colour >> 8) & 0xff) / 255.0,
                              (colour & 0xff) / 255.0, (colour >> 24) / 255.0);
        cairo_mask_surface(cr, mask.surface, 0, 0);
        cairo_destroy(cr);
    }

    // The object's pixel (0, 0) lands at (-xmin, -ymin): with out.xmin = -6 it is drawn at column
    // 6. Beyond the object the source is transparent, so SOURCE and DEST_IN clear the result
    // there.
    void paintObject(cairo_operator_t op)
    {
        cairo_t* cr = cairo_create(m_result.surface);
        cairo_set_operator(cr, op);
        cairo_set_source_surface(cr, m_objectImage.surface, -m_out.xmin, -m_out.ymin);
        cairo_paint(cr);
        cairo_destroy(cr);
    }

    std::vector<uint32_t> pixels()
    {
        cairo_surface_flush(m_result.surface);
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < m_h; ++y)
            for (int32_t x = 0; x < m_w; ++x)
                out.push_back(m_result.argb(x, y));
        return out;
    }

private:
    // Margin of the mask on each side of the output. Shift and blur reach together must stay
    // within it, because cairo reads transparent beyond the surface, while an inverted mask counts
    // as 255 out there.
    static constexpr int32_t kPad = 40;

    void blurMask()
    {
        // An inner shadow or glow is cast by what lies outside the object, so its mask is 255 -
        // alpha and the empty surroundings start at 255. A bevel uses plain alpha even with inner
        // set, since it works on the difference of two samples.
        bool invert = m_p.inner && !m_p.isBevel;
        int32_t w = m_w + 2 * kPad, h = m_h + 2 * kPad;
        std::vector<std::vector<int64_t>> values(size_t(w) * h, { invert ? 255 : 0 });
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                int64_t a = get32(m_object, x, y) >> 24;
                // Moves an object position into the padded mask: with xmin = -6, object column 0
                // goes to column 0 + 6 + 40 = 46.
                values[size_t(y - m_out.ymin + kPad) * w + (x - m_out.xmin + kPad)] = { invert ? 255 - a : a };
            }
        // Quality 0 means no blur at all, whatever the sizes; otherwise a size below 1 counts as
        // 1.
        if (m_p.quality > 0)
            referenceBlur(values, w, h, m_p.quality, std::max(m_p.blurX, 1.0), std::max(m_p.blurY, 1.0), 0);
        m_mask = std::make_unique<CairoImage>(CAIRO_FORMAT_A8, w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                m_mask->a8(x, y) = uint8_t(values[size_t(y) * w + x][0]);
        cairo_surface_mark_dirty(m_mask->surface);
    }

    render::ShadowParams m_p;
    render::LockablePixelStore& m_object;
    render::SRECT m_out;
    int32_t m_w, m_h;
    CairoImage m_result;
    CairoImage m_objectImage;
    // Held by pointer because its size is worked out in blurMask, after the other members are
    // built.
    std::unique_ptr<CairoImage> m_mask;
};

// Compares the four bytes of each pixel separately: 0xff102030 against 0xff0e2030 gives 2. The
// first pixel with the largest difference is reported in *where, which is not written when nothing
// differs, so the caller has to initialise it.
int32_t maxChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, size_t* where)
{
    int32_t worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8) {
            int32_t d = std::abs(int32_t((a[i] >> shift) & 0xff) - int32_t((b[i] >> shift) & 0xff));
            if (d > worst) {
                worst = d;
                *where = i;
            }
        }
    return worst;
}

// A maker of an effect of kind E with some parameters changed.
template<typename E, typename Change>
std::function<std::unique_ptr<render::ShadowEffectBase>()> with(Change change)
{
    // The change is captured by value, so the maker can outlive the lambda passed in. Each call
    // builds a fresh effect and alters its defaults, so no case inherits another's parameters.
    return [change] {
        auto e = std::make_unique<E>();
        change(e->params());
        return std::unique_ptr<render::ShadowEffectBase>(std::move(e));
    };
}

TEST(ShadowOracle, MatchesCairoCompositionWithinTwo)
{
    // The kernel truncates each mask sample and the colour steps where cairo
    // rounds; a bevel's value is the difference of two truncated samples,
    // multiplied by the strength, so a strong bevel gets a wider tolerance.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<render::ShadowEffectBase>()> make;
        // Largest accepted difference in one channel. At strength 400 an error of 2 in the sample
        // already grows to 2 * 400 >> 8 = 3, hence the 4 for the strong bevel.
        int32_t tolerance = 2;
    };
    const Case cases[] = {
        { "dropshadow", with<render::DropShadowEffect>([](render::ShadowParams&) { }) },
        { "dropshadow-q2-far", with<render::DropShadowEffect>([](render::ShadowParams& p) { p.quality = 2; p.distance = 6.3; p.angle = 2.2; p.blurX = 6; p.blurY = 3; }) },
        { "innershadow", with<render::DropShadowEffect>([](render::ShadowParams& p) { p.inner = 1; p.color = 0xcc102080; }) },
        { "innershadow-knockout", with<render::DropShadowEffect>([](render::ShadowParams& p) { p.inner = 1; p.knockout = 1; }) },
        { "knockout", with<render::DropShadowEffect>([](render::ShadowParams& p) { p.knockout = 1; p.color = 0xff204060; }) },
        { "glow", with<render::GlowEffect>([](render::ShadowParams&) { }) },
        { "glow-knockout-q3", with<render::GlowEffect>([](render::ShadowParams& p) { p.knockout = 1; p.quality = 3; p.blurX = 5; }) },
        { "innerglow", with<render::GlowEffect>([](render::ShadowParams& p) { p.inner = 1; p.strength = 300; }) },
        { "bevel", with<render::BevelEffect>([](render::ShadowParams& p) { p.secondColor = 0xff203040; }) },
        { "bevel-wide", with<render::BevelEffect>([](render::ShadowParams& p) { p.distance = 3; p.angle = 1.0; p.blurX = 6; p.secondColor = 0xc0000080; }) },
        { "bevel-strong", with<render::BevelEffect>([](render::ShadowParams& p) { p.distance = 3; p.angle = 1.0; p.blurX = 6; p.strength = 400; p.secondColor = 0xc0000080; }), 4 },
    };
    Stores stores;
    TestFilterHost host(stores.lock());
    auto object = stores.make(kWidth, kHeight, render::kStoreArgb);
    drawObject(*object);
    writePam(*object, "shadow-object");
    // The order is xmin, xmax, ymin, ymax, not two corner points.
    const render::SRECT bounds { 0, kWidth, 0, kHeight };
    for (const Case& c : cases) {
        auto effect = c.make();
        const render::ShadowParams& p = effect->params();
        render::SRECT out;
        // The output rectangle has to be known first: it sizes the destination and tells the
        // reference where source point (0, 0) lies.
        effect->computeBounds(bounds, bounds, out, 1, {});
        auto dst = stores.make(out.xmax - out.xmin, out.ymax - out.ymin, render::kStoreArgb);
        // A failure here ends the whole test, later cases included, as there would be no picture
        // to compare.
        ASSERT_TRUE(effect->applyToStores(host, object.get(), bounds, dst.get(), out, bounds, {})) << c.name;
        std::string ours = writePam(*dst, std::string("shadow-") + c.name);

        ShadowReference ref(p, *object, out);
        // The angle is in radians and y runs downwards. Distance 6.3 at 2.2 gives about (-3.71,
        // 5.09), so that case also exercises fractional offsets.
        double dx = p.distance * std::cos(p.angle), dy = p.distance * std::sin(p.angle);
        uint32_t pc1 = p.color, pc2 = p.secondColor;
        if (p.isBevel) {
            // Two samples on opposite sides of the pixel, one at X + d and one at X - d. Their
            // signed difference is split by sign: ahead 200 and back 50 give lit 150 and shaded 0.
            std::vector<int32_t> ahead = ref.sampled(-dx, -dy), back = ref.sampled(dx, dy), lit, shaded;
            for (size_t i = 0; i < ahead.size(); ++i) {
                lit.push_back(std::max(ahead[i] - back[i], 0));
                shaded.push_back(std::max(back[i] - ahead[i], 0));
            }
            ref.paintObject(CAIRO_OPERATOR_SOURCE);
            // ATOP keeps the object's alpha, so the object must be painted first. A pixel has at
            // most one of lit and shaded above 0, so the two colours never mix and their order is
            // free.
            ref.paintColour(pc1, lit, CAIRO_OPERATOR_ATOP);
            ref.paintColour(pc2, shaded, CAIRO_OPERATOR_ATOP);
        } else if (p.inner && p.knockout) {
            // The colour goes onto the empty surface and is then cut to the object's alpha; the
            // object's own colour never shows.
            ref.paintColour(pc1, ref.sampled(dx, dy), CAIRO_OPERATOR_OVER);
            ref.paintObject(CAIRO_OPERATOR_DEST_IN);
        } else if (p.inner) {
            // The object comes first because ATOP paints only where something is already there.
            ref.paintObject(CAIRO_OPERATOR_SOURCE);
            ref.paintColour(pc1, ref.sampled(dx, dy), CAIRO_OPERATOR_ATOP);
        } else {
            // The shadow goes down before the object, which then either covers it or, with
            // knockout, cuts its own shape out of it.
            ref.paintColour(pc1, ref.sampled(dx, dy), CAIRO_OPERATOR_OVER);
            ref.paintObject(p.knockout ? CAIRO_OPERATOR_DEST_OUT : CAIRO_OPERATOR_OVER);
        }
        std::vector<uint32_t> expected = ref.pixels(), actual;
        for (int32_t y = 0; y < dst->height(); ++y)
            for (int32_t x = 0; x < dst->width(); ++x)
                actual.push_back(get32(*dst, x, y));
        // This store serves only to write the reference picture; the comparison uses the two
        // vectors.
        auto refStore = stores.make(dst->width(), dst->height(), render::kStoreArgb);
        for (int32_t y = 0; y < dst->height(); ++y)
            for (int32_t x = 0; x < dst->width(); ++x)
                set32(*refStore, x, y, expected[size_t(y) * dst->width() + x]);
        std::string theirs = writePam(*refStore, std::string("shadow-") + c.name + "-cairo");
        size_t where = 0;
        int32_t worst = maxChannelDifference(actual, expected, &where);
        // The index is turned back into a column and row of the destination, not of the source:
        // with width 60, index 125 is (5, 2).
        EXPECT_LE(worst, c.tolerance) << c.name << " at (" << where % dst->width() << ", " << where / dst->width() << "): "
                            << std::hex << actual[where] << " vs " << expected[where] << std::dec << "; see " << ours
                            << " and " << theirs;
    }
}

// The destination pixel of source point (x, y) for an effect applied to
// the whole object.
struct Applied {
    std::unique_ptr<render::CpuPixelStore> store;
    render::SRECT out;
    // Takes source coordinates, so expectations need not know how far the effect widened its
    // bounds: with out.xmin = -4, x = 8 reads store column 12.
    uint32_t at(int32_t x, int32_t y) const { return get32(*store, x - out.xmin, y - out.ymin); }
};

Applied apply(Stores& stores, render::ShadowEffectBase& effect, render::LockablePixelStore& object, render::BandWorkers* workers = nullptr)
{
    TestFilterHost host(stores.lock(), workers);
    render::SRECT bounds = render::storeBounds(object), out;
    effect.computeBounds(bounds, bounds, out, 1, {});
    Applied a { stores.make(out.xmax - out.xmin, out.ymax - out.ymin, render::kStoreArgb), out };
    // EXPECT rather than ASSERT, because a fatal assertion can be used only in a function that
    // returns void.
    EXPECT_TRUE(effect.applyToStores(host, &object, bounds, a.store.get(), out, bounds, {}));
    return a;
}

TEST(ShadowKernel, OffsetsAndUnblurredMasks)
{
    Stores stores;
    auto dot = stores.make(20, 20, render::kStoreArgb);
    set32(*dot, 8, 9, 0xffffffff);
    // A premultiplied grey at about half alpha, next to the opaque white dot, shows whether
    // partial coverage survives the mask.
    set32(*dot, 9, 9, 0x80808080);

    // Distance 0 and blur 0: the shadow lies exactly under the object, which
    // is drawn over it.
    render::DropShadowEffect under;
    under.params().distance = 0;
    under.params().blurX = under.params().blurY = 0;
    Applied a = apply(stores, under, *dot);
    EXPECT_EQ(a.at(8, 9), 0xffffffffu);
    // The expected shadow 0x80000000 relies on the defaults: black as the colour and a strength
    // that leaves 0x80 unchanged.
    EXPECT_EQ(a.at(9, 9), render::blendPixelOver(0x80808080, 0x80000000));
    EXPECT_EQ(a.at(10, 9), 0u);

    // Angle 0 moves 4 pixels right, 90 degrees 4 pixels down.
    for (double angle : { 0.0, 1.5707963267948966 }) {
        render::DropShadowEffect moved;
        moved.params().angle = angle;
        // Without blur the dot stays one pixel wide, so whole-pixel moves can be checked exactly.
        // The 4 pixels come from the default distance.
        moved.params().quality = 0;
        moved.params().drawObject = 0;
        moved.params().color = 0xff00ff00;
        Applied m = apply(stores, moved, *dot);
        int32_t dx = angle == 0 ? 4 : 0, dy = angle == 0 ? 0 : 4;
        EXPECT_EQ(m.at(8 + dx, 9 + dy), 0xff00ff00u) << angle;
        // The green is premultiplied by the mask value 0x80, hence 0x80 in both alpha and green.
        EXPECT_EQ(m.at(9 + dx, 9 + dy), 0x80008000u) << angle;
        // The dot's own place is empty because drawObject is 0 and the shadow has moved away.
        EXPECT_EQ(m.at(8, 9), 0u) << angle;
    }

    // A glow with knockout leaves nothing inside an opaque object.
    auto square = stores.make(20, 20, render::kStoreArgb);
    for (int32_t y = 5; y < 15; ++y)
        for (int32_t x = 5; x < 15; ++x)
            set32(*square, x, y, 0xff336699);
    render::GlowEffect glow;
    glow.params().knockout = 1;
    Applied g = apply(stores, glow, *square);
    EXPECT_EQ(g.at(10, 10), 0u);
    // Column 4 is the first one left of the square, so only the blur can have put colour there.
    EXPECT_NE(g.at(4, 10), 0u);
    EXPECT_EQ(g.at(4, 10) & 0xffff, 0u);   // red only

    // An inner glow: the glow over the object near its edge, the object
    // deep inside.
    render::GlowEffect inner;
    inner.params().inner = 1;
    Applied ig = apply(stores, inner, *square);
    // An inner glow stays inside the object, so its bounds do not grow.
    EXPECT_EQ(ig.out, render::storeBounds(*square));
    // The nearest empty pixel in this row is column 15, five away, which the default blur does not
    // reach; column 5 lies right at the edge.
    EXPECT_EQ(ig.at(10, 10), 0xff336699u);
    EXPECT_NE(ig.at(5, 10), 0xff336699u);
    EXPECT_EQ(ig.at(2, 10), 0u);

    // A bevel with distance 0: s = 0 everywhere, only the object is drawn.
    render::BevelEffect flat;
    flat.params().distance = 0;
    Applied b = apply(stores, flat, *square);
    // With no offset both samples are taken at the same point and cancel, along the square's edges
    // as well as inside it.
    for (int32_t x = 0; x < 20; ++x)
        EXPECT_EQ(b.at(x, 10), get32(*square, x, 10)) << x;

    // Strength 2 saturates where s >= 128.
    render::DropShadowEffect strong;
    strong.params().distance = 0;
    strong.params().quality = 0;
    strong.params().strength = 512;
    strong.params().drawObject = 0;
    auto half = stores.make(4, 1, render::kStoreArgb);
    set32(*half, 1, 0, 0x80000000);
    set32(*half, 2, 0, 0x7f000000);
    Applied s = apply(stores, strong, *half);
    // 0x80 * 512 >> 8 is 256, cut to 0xff; 0x7f * 512 >> 8 is 254, or 0xfe, just below the limit.
    EXPECT_EQ(s.at(1, 0), 0xff000000u);
    EXPECT_EQ(s.at(2, 0), 0xfe000000u);
}

TEST(ShadowKernel, GradientRamps)
{
    Stores stores;
    auto object = stores.make(8, 1, render::kStoreArgb);
    // Both ends and the values around the middle, where an index off by one would show.
    const uint32_t alphas[8] = { 0, 1, 64, 127, 128, 200, 254, 255 };
    for (int32_t x = 0; x < 8; ++x)
        set32(*object, x, 0, alphas[x] << 24);
    // Transparent at ratio 0 to opaque red at 255.
    render::GradientEffect glow(false);
    glow.record().count = 2;
    glow.record().colors[0] = 0x00ff0000;
    glow.record().colors[1] = 0xffff0000;
    glow.record().ratios[1] = 255;
    // The ramp is computed from the record, so this must follow every change to the record and
    // come before the effect is applied.
    glow.buildRamp();
    render::ShadowParams& p = glow.params();
    // With inner set, the index would be 255 - alpha instead of alpha.
    p.inner = 0;
    p.distance = 0;
    p.quality = 0;
    p.drawObject = 0;
    Applied a = apply(stores, glow, *object);
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(a.at(x, 0), glow.ramp()[alphas[x]]) << x;
    EXPECT_EQ(glow.ramp()[255], 0xffff0000u);

    // A gradient bevel maps s = 0 to ramp[128]: drawn over the opaque object.
    render::GradientEffect bevel(true);
    bevel.record() = glow.record();
    // Copying the record does not bring the ramp along, so this effect builds its own.
    bevel.buildRamp();
    bevel.params().distance = 0;
    Applied b = apply(stores, bevel, *object);
    // Pixel 7 is the one with alpha 255, which makes the backdrop plain opaque black.
    EXPECT_EQ(b.at(7, 0), render::blendPixelOver(bevel.ramp()[128], 0xff000000));
}

TEST(ShadowKernel, RefusesOtherDestinationFormatsAndMissingStores)
{
    Stores stores;
    TestFilterHost host(stores.lock());
    auto object = stores.make(10, 10, render::kStoreArgb);
    drawObject(*object);
    auto opaque = stores.make(10, 10, render::kStoreArgbOpaque);
    // A known pattern and a snapshot show that a refused call leaves the destination untouched,
    // rather than failing halfway.
    fillPattern(*opaque, 3);
    auto before = snapshot(*opaque);
    render::DropShadowEffect shadow;
    render::SRECT bounds = render::storeBounds(*object);
    EXPECT_FALSE(shadow.applyToStores(host, object.get(), bounds, opaque.get(), bounds, bounds, {}));
    EXPECT_EQ(snapshot(*opaque), before);
    EXPECT_FALSE(shadow.applyToStores(host, nullptr, bounds, opaque.get(), bounds, bounds, {}));
    // The mask must pass the bitmap size limit.
    auto big = stores.make(9000, 1, render::kStoreArgb);
    auto dst = stores.make(9000, 1, render::kStoreArgb);
    render::SRECT wide = render::storeBounds(*big);
    // The band is filled in by hand and passed straight to renderPixels, so the refusal is checked
    // in the rendering step itself.
    render::FilterBand band { big.get(), wide, dst.get(), wide, wide, {}, wide, nullptr };
    EXPECT_FALSE(shadow.renderPixels(host, band));
}

TEST(ShadowKernel, BandsOfTypeTwoGiveTheSamePictureAtQualityOne)
{
    Stores stores;
    auto object = stores.make(kWidth, kHeight * 3, render::kStoreArgb);
    // The pattern repeats every 11 pixels both ways and mixes opaque with faint pixels, so a row
    // blurred without its neighbours from the next band would stand out.
    for (int32_t y = 0; y < kHeight * 3; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            set32(*object, x, y, ((x * 7 + y * 3) % 11 < 6) ? 0xff204080 : 0x40000000);
    // Both mask forms are covered: plain alpha and its inverse.
    for (bool inner : { false, true }) {
        render::DropShadowEffect shadow;
        shadow.params().inner = inner;
        // Different sizes across and down, so that mixing up the two directions would change the
        // result.
        shadow.params().blurX = 7;
        shadow.params().blurY = 5;
        // Rendered without workers, this is the picture the others must match.
        Applied alone = apply(stores, shadow, *object);
        // Made anew on each pass, so its record of acquisitions covers this pass alone.
        ThreadBandWorkers workers(4);
        Applied banded = apply(stores, shadow, *object, &workers);
        // Exactly one acquisition, with value 3, proves that the work really was shared out;
        // otherwise equal pictures would say nothing about bands.
        EXPECT_EQ(workers.acquisitions, (std::vector<int32_t> { 3 }));
        for (render::BandJobType type : workers.types)
            EXPECT_EQ(type, render::BandJobType::Filter);
        EXPECT_EQ(snapshot(*banded.store), snapshot(*alone.store)) << inner;
        for (int32_t processors : { 2, 4, 8 }) {
            ManagerPool pool(processors);
            Applied background = apply(stores, shadow, *object, &pool.workers);
            // The match is exact, with no tolerance, so the number of processors must not
            // influence a single pixel.
            EXPECT_EQ(snapshot(*background.store), snapshot(*alone.store)) << inner << " " << processors;
        }
    }
}

} // namespace
} // namespace coreplayer::test
