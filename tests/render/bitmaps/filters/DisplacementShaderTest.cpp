// The displacement map's modes and sub-pixel weights on small images
// worked out by hand, its bounds and placement, and the shader filter's
// preparation of a program run (with a program that copies its input).

#include "render/bitmaps/filters/DisplacementMapEffect.h"
#include "render/bitmaps/filters/DisplacementMapSource.h"
#include "render/bitmaps/filters/ShaderEffect.h"
#include "render/bitmaps/pixelops/PixelAddress.h"
#include "render/raster/primitives/PixelOps.h"
#include "tests/render/bitmaps/PixelStoreTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace coreplayer::test {
namespace {

// A map bitmap: its store, and a nearest-neighbour copy at another size.
class TestMap final : public render::DisplacementMapSource {
public:
    TestMap(Stores& stores, int32_t w, int32_t h) : m_stores(stores), m_store(stores.make(w, h, render::kStoreArgbOpaque)) { }
    void addRef() override { ++references; }
    void release() override { --references; }
    render::LockablePixelStore* resolvePendingImage() override { return m_store.get(); }
    int32_t width() const override { return m_store->width(); }
    int32_t height() const override { return m_store->height(); }
    render::LockablePixelStore* makeScaledStore(int32_t w, int32_t h) override
    {
        scaledTo = { w, h };
        m_scaled = m_stores.make(w, h, m_store->format());
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                set32(*m_scaled, x, y, get32(*m_store, x * width() / w, y * height() / h));
        return m_scaled.get();
    }
    // Every map pixel's red and green.
    void fill(uint32_t red, uint32_t green)
    {
        for (int32_t y = 0; y < height(); ++y)
            for (int32_t x = 0; x < width(); ++x)
                set(x, y, red, green);
    }
    void set(int32_t x, int32_t y, uint32_t red, uint32_t green) { set32(*m_store, x, y, 0xff000000u | red << 16 | green << 8); }

    int32_t references = 0;
    render::SPOINT scaledTo;

private:
    Stores& m_stores;
    std::unique_ptr<render::CpuPixelStore> m_store;
    std::unique_ptr<render::CpuPixelStore> m_scaled;
};

// Source pixel (x, y): opaque, red x * 10, green y * 10.
uint32_t sourcePixel(int32_t x, int32_t y) { return 0xff000000u | uint32_t(x * 10) << 16 | uint32_t(y * 10) << 8 | 0x40; }

struct Displaced {
    std::unique_ptr<render::CpuPixelStore> store;
    render::SRECT out;
    uint32_t at(int32_t x, int32_t y) const { return get32(*store, x - out.xmin, y - out.ymin); }
};

Displaced displace(Stores& stores, render::DisplacementMapEffect& e, int32_t w, int32_t h, render::FilterHost& host)
{
    auto src = stores.make(w, h, render::kStoreArgb);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            set32(*src, x, y, sourcePixel(x, y));
    render::SRECT bounds { 0, w, 0, h };
    Displaced d;
    e.computeBounds(bounds, bounds, d.out, 1, {});
    d.store = stores.make(d.out.xmax - d.out.xmin, d.out.ymax - d.out.ymin, render::kStoreArgb);
    EXPECT_TRUE(e.applyToStores(host, src.get(), bounds, d.store.get(), d.out, bounds, {}));
    return d;
}

TEST(DisplacementMap, ModesAndSubPixelWeights)
{
    // Map value 192 in red with scaleX 8: ox = (64 * 2048) >> 8 = 512, two
    // whole pixels to the right. Destination column 6 of an 8-wide source
    // reads column 8: wrapped to 0, clamped to 7, ignored (column 6 kept), or
    // the colour.
    struct Case {
        const char* name;
        int32_t mode;
        uint32_t red;
        float scaleX;
        int32_t x;
        uint32_t expected;
        uint32_t green = 128;
        float scaleY = 8;
    };
    const uint32_t colour = render::scalePixelByAlpha(0xff112233, 0x80);
    const Case cases[] = {
        { "uniform 128 moves nothing", 0, 128, 8, 3, sourcePixel(3, 1) },
        { "two to the right", 0, 192, 8, 2, sourcePixel(4, 1) },
        { "wrap", 0, 192, 8, 6, sourcePixel(0, 1) },
        { "clamp", 1, 192, 8, 6, sourcePixel(7, 1) },
        { "ignore", 2, 192, 8, 6, sourcePixel(6, 1) },
        { "ignore inside", 2, 192, 8, 5, sourcePixel(7, 1) },
        { "color", 3, 192, 8, 7, colour },
        // 64 below: ox = (-64 * 2048) >> 8 = -512; column 1 reads -1.
        { "wrap left", 0, 64, 8, 1, sourcePixel(7, 1) },
        { "clamp left", 1, 64, 8, 1, sourcePixel(0, 1) },
        // scaleX 2: ox = 128, half a pixel; (40 * 128 + 50 * 128) >> 8 = 45.
        { "half a pixel", 1, 192, 2, 4, 0xff000000u | 45u << 16 | 10u << 8 | 0x40 },
        // 129 on both axes at scale 1: fx = fy = 1, weights 254, 0, 0, 0
        // (255 * 255 >> 8): pixel (3, 1) times 254/256 in every channel,
        // alpha 253, red 29, green 9, blue 63.
        { "weights below 256", 1, 129, 1, 3, 0xfd1d093fu, 129, 1 },
    };
    Stores stores;
    TestFilterHost host(stores.lock());
    for (const Case& c : cases) {
        TestMap map(stores, 8, 3);
        map.fill(c.red, c.green);
        render::DisplacementMapEffect e;
        e.setMapBitmap(&map);
        e.componentX = 1;
        e.componentY = 2;
        e.scaleX = c.scaleX;
        e.scaleY = c.scaleY;
        e.mode = c.mode;
        e.color = 0x80112233;
        Displaced d = displace(stores, e, 8, 3, host);
        EXPECT_EQ(d.at(c.x, 1), c.expected) << c.name;
        e.setMapBitmap(nullptr);
        EXPECT_EQ(map.references, 0);
    }
}

TEST(DisplacementMap, BothAxesAndTheChannelTable)
{
    Stores stores;
    TestFilterHost host(stores.lock());
    // Half a pixel along both axes: four weights of 64, the mean of four.
    TestMap map(stores, 6, 6);
    map.fill(192, 192);
    render::DisplacementMapEffect e;
    e.setMapBitmap(&map);
    e.componentX = 1;
    e.componentY = 2;
    e.scaleX = e.scaleY = 2;
    e.mode = 1;
    Displaced d = displace(stores, e, 6, 6, host);
    // Pixels (2, 2), (3, 2), (2, 3), (3, 3): red (20 + 30 + 20 + 30) / 4, green likewise.
    EXPECT_EQ(d.at(2, 2), 0xff000000u | 25u << 16 | 25u << 8 | 0x40);
    // componentX 3 (red and green) is no channel: no horizontal move, the
    // vertical half pixel stays.
    e.componentX = 3;
    d = displace(stores, e, 6, 6, host);
    EXPECT_EQ(d.at(2, 2), 0xff000000u | 20u << 16 | 25u << 8 | 0x40);
    // 255 in red, scaleX 256: the pixel 127 columns to the right.
    TestMap wide(stores, 200, 1);
    wide.fill(255, 128);
    render::DisplacementMapEffect far;
    far.setMapBitmap(&wide);
    far.componentX = 1;
    far.scaleX = 256;
    far.mode = 0;
    auto src = stores.make(200, 1, render::kStoreArgb);
    for (int32_t x = 0; x < 200; ++x)
        set32(*src, x, 0, 0xff000000u | uint32_t(x));
    auto dst = stores.make(200, 1, render::kStoreArgb);
    render::SRECT bounds { 0, 200, 0, 1 };
    ASSERT_TRUE(far.applyToStores(host, src.get(), bounds, dst.get(), bounds, bounds, {}));
    EXPECT_EQ(get32(*dst, 0, 0), 0xff000000u | 127u);
    EXPECT_EQ(get32(*dst, 72, 0), 0xff000000u | 199u);
    EXPECT_EQ(get32(*dst, 73, 0), 0xff000000u | 0u);   // wrapped
    far.setMapBitmap(nullptr);
}

TEST(DisplacementMap, BoundsAndPlacement)
{
    Stores stores;
    TestFilterHost host(stores.lock());
    TestMap map(stores, 3, 2);
    map.fill(192, 128);
    map.set(0, 0, 250, 10);   // |250 - 128| = 122, |10 - 128| = 118
    render::DisplacementMapEffect e;
    e.setMapBitmap(&map);
    e.componentX = 1;
    e.componentY = 2;
    e.scaleX = 512;
    e.scaleY = 256;
    const render::SRECT bounds { 0, 10, 0, 8 };
    render::SRECT out;
    // Other modes never leave the source bounds.
    e.computeBounds(bounds, { 2, 9, 1, 7 }, out, 20, {});
    EXPECT_EQ(out, bounds);
    EXPECT_EQ(e.maxOffsetX, 122);
    EXPECT_EQ(e.maxOffsetY, 118);
    // "color" grows by |trunc(scale * max / 256)| units: 244 and 118 pixels.
    e.mode = 3;
    e.computeBounds(bounds, bounds, out, 2, {});
    EXPECT_EQ(out, (render::SRECT { -488, 10 + 488, -236, 8 + 236 }));
    // Measured maxima of 0 give no growth.
    TestMap flat(stores, 2, 2);
    flat.fill(128, 128);
    render::DisplacementMapEffect still;
    still.setMapBitmap(&flat);
    still.componentX = 1;
    still.scaleX = 1000;
    still.mode = 3;
    still.computeBounds(bounds, bounds, out, 1, {});
    EXPECT_EQ(out, bounds);

    // A 3 x 2 map at (4, 3) moves two pixels right; outside it the source
    // is copied unchanged.
    TestMap small(stores, 3, 2);
    small.fill(192, 128);
    render::DisplacementMapEffect placed;
    placed.setMapBitmap(&small);
    placed.componentX = 1;
    placed.scaleX = 8;
    placed.mode = 1;
    placed.mapPoint = { 4, 3 };
    Displaced d = displace(stores, placed, 10, 8, host);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            bool inside = x >= 4 && x < 7 && y >= 3 && y < 5;
            EXPECT_EQ(d.at(x, y), inside ? sourcePixel(std::min(x + 2, 9), y) : sourcePixel(x, y)) << x << "," << y;
        }
    // A map at twice the scale is scaled to 6 x 4 first.
    render::DisplacementMapEffect scaled;
    scaled.setMapBitmap(&small);
    auto src = stores.make(10, 8, render::kStoreArgb);
    auto dst = stores.make(20, 16, render::kStoreArgb);
    ASSERT_TRUE(scaled.applyToStores(host, src.get(), { 0, 10, 0, 8 }, dst.get(), { 0, 10, 0, 8 }, bounds, { 2, 2 }));
    EXPECT_EQ(small.scaledTo, (render::SPOINT { 6, 4 }));
    e.setMapBitmap(nullptr);
    still.setMapBitmap(nullptr);
    placed.setMapBitmap(nullptr);
    scaled.setMapBitmap(nullptr);
    EXPECT_EQ(map.references + flat.references + small.references, 0);
}

// A program that writes, at each output pixel, the input pixel under its
// coordinate (transparent beyond the input's edges), recording its spans.
class CopyProgram final : public render::ShaderProgramData {
public:
    struct Span {
        int32_t width, rows, lanes;
        bool operator==(const Span&) const = default;
    };
    void addRef() override { ++references; }
    void release() override { --references; }
    std::unique_ptr<render::ShaderInstance> createInstance(void* owner) override
    {
        EXPECT_EQ(owner, this);
        return std::make_unique<Instance>(*this);
    }
    int32_t references = 0;
    std::vector<Span> spans;

private:
    class Instance final : public render::ShaderInstance {
    public:
        explicit Instance(CopyProgram& program) : m_program(program) { }
        void setInputImage(int32_t index, const render::ShaderImage& image) override
        {
            EXPECT_EQ(index, 0);
            m_input = image;
        }
        void setOutputImage(const render::ShaderImage& image) override { m_output = image; }
        void setCoordinates(int32_t set, float x, float y) override
        {
            if (set == 0) {
                m_x = x;
                m_y = y;
            }
        }
        void runSpan(int32_t width, int32_t rows, int32_t lanes) override
        {
            m_program.spans.push_back({ width, rows, lanes });
            for (int32_t j = 0; j < rows; ++j)
                for (int32_t i = 0; i < width; ++i) {
                    int32_t x = int32_t(std::floor(m_x + float(i))), y = int32_t(std::floor(m_y + float(j)));
                    uint32_t p = 0xdeadbeef;   // never beyond the frame
                    if (x >= -1 && x <= m_input.width && y >= -1 && y <= m_input.height)
                        memcpy(&p, m_input.pixels + int64_t(y) * m_input.pitch + 4 * int64_t(x), 4);
                    memcpy(m_output.pixels + int64_t(j) * m_output.pitch + 4 * int64_t(i), &p, 4);
                }
        }

    private:
        CopyProgram& m_program;
        render::ShaderImage m_input, m_output;
        float m_x = 0, m_y = 0;
    };
};

TEST(ShaderFilter, CopyProgramReproducesTheSourceInSpansOfFourThenTheRest)
{
    Stores stores;
    TestFilterHost host(stores.lock());
    auto src = stores.make(5, 3, render::kStoreArgb);
    fillPattern(*src, 9);
    CopyProgram program;
    render::ShaderEffect e(&program);
    e.setShader(&program, &program);
    EXPECT_EQ(program.references, 1);
    // A one-pixel extension on the left and the bottom: the first column
    // and the last row read the transparent frame.
    e.leftExtension = 1;
    e.bottomExtension = 1;
    render::SRECT bounds { 0, 5, 0, 3 }, out;
    e.computeBounds(bounds, bounds, out, 1, {});
    EXPECT_EQ(out, (render::SRECT { -1, 5, 0, 4 }));
    auto dst = stores.make(6, 4, render::kStoreArgb);
    ASSERT_TRUE(e.applyToStores(host, src.get(), bounds, dst.get(), out, bounds, {}));
    // Six columns: one span of 4, then one of 2.
    ASSERT_EQ(program.spans, (std::vector<CopyProgram::Span> { { 4, 4, 4 }, { 2, 4, 2 } }));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(get32(*dst, x, y), x >= 1 && y < 3 ? get32(*src, x - 1, y) : 0u) << x << "," << y;
    // Without program data nothing is drawn and the kernel reports failure.
    render::ShaderEffect none(&program);
    auto untouched = stores.make(6, 4, render::kStoreArgb);
    fillPattern(*untouched, 2);
    auto before = snapshot(*untouched);
    EXPECT_TRUE(none.applyToStores(host, src.get(), bounds, untouched.get(), out, bounds, {}));
    EXPECT_EQ(snapshot(*untouched), before);
    render::FilterBand band { src.get(), bounds, untouched.get(), out, bounds, {}, {}, nullptr };
    EXPECT_FALSE(none.renderPixels(host, band));
    e.setShader(nullptr, nullptr);
    EXPECT_EQ(program.references, 0);
}

} // namespace
} // namespace coreplayer::test
