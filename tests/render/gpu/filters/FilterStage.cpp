/*
 * Renders one filter two ways, in software through CPU stores and on the GPU through a filter
 * chain, and returns each result as a square screen of pixels over the same background, ready to
 * compare. Pictures stay premultiplied and top row first; they are flipped and reordered to RGBA
 * bytes only when uploaded into a layer. A stage opens its frame on construction, so ready() has
 * to be checked before the renderer is used, and finish() ends the frame before it reads the
 * screen.
 */
#include "tests/render/gpu/filters/FilterStage.h"

#include "platform/eagl/GlFunctions.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/raster/primitives/PixelOps.h"
#include "tests/render/bitmaps/PixelStoreTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace render::gpu::filtertest {

using eagl::gl;

Picture Picture::of(int32_t w, int32_t h, const std::function<uint32_t(int32_t, int32_t)>& pixel)
{
    Picture p {w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            p.pixels[size_t(y) * size_t(w) + size_t(x)] = pixel(x, y);
    return p;
}

// Alpha is raised to 255 before scaling, so that the old alpha ends up in the top byte too:
// 0x80ff0000 is scaled as 0xffff0000 by 0x80.
uint32_t premultiplied(uint32_t straight) { return scalePixelByAlpha(straight | 0xff000000u, straight >> 24); }

FilterStage::FilterStage(int32_t side, const CapabilityOverride* limits)
    : s(side, side, limits)
{
    // started stays false here, and renderer() would dereference null, so callers test ready()
    // first.
    if (!s.renderer)
        return;
    installGpuFilters(*s.renderer);
    // SRECT lists xmin, xmax, ymin, ymax; this one rectangle covers the whole screen.
    const SRECT bounds {0, side, 0, side};
    started = s.renderer->beginFrameRects(*s.screen, std::span<const SRECT>(&bounds, 1), kBackground);
}

FilterStage::~FilterStage() = default;

std::vector<uint32_t> FilterStage::finish()
{
    s.renderer->endFrame();
    return s.pixels();
}

// Gives null when the renderer has no layer or its texture can't be bound.
std::unique_ptr<GpuLayer> layerWith(GpuDisplayRenderer& renderer, const Picture& picture)
{
    std::unique_ptr<GpuLayer> layer = renderer.takeLayer(true, picture.width, picture.height);
    if (!layer)
        return nullptr;
    layer->chain().setSize(picture.width, picture.height);
    layer->reset(true);
    if (!layer->bindTexture(&renderer, 0, 0, 0))
        return nullptr;
    // GL rows run up: the picture's last row first, as RGBA bytes.
    std::vector<uint8_t> rows(picture.pixels.size() * 4);
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x) {
            // With a height of 3, y = 0 reads picture row 2 and y = 2 reads row 0.
            const uint32_t p = picture.at(x, picture.height - 1 - y);
            uint8_t* texel = &rows[(size_t(y) * size_t(picture.width) + size_t(x)) * 4];
            // Shifts keep the byte order independent of the host: 0x80402010 is stored as 40 20 10
            // 80.
            texel[0] = uint8_t(p >> 16);
            texel[1] = uint8_t(p >> 8);
            texel[2] = uint8_t(p);
            texel[3] = uint8_t(p >> 24);
        }
    gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl().glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    layer->unbindTexture(&renderer, 0);
    // Making the layer's framebuffer bound it behind the renderer's back.
    renderer.displayContext().markStateDirty();
    if (RenderTargetState* target = renderer.currentTarget())
        target->activate(renderer);
    return layer;
}

std::unique_ptr<CpuPixelStore> storeWith(base::SpinLock& lock, const Picture& picture, int32_t format)
{
    auto store = std::make_unique<CpuPixelStore>(lock, picture.width, picture.height, format);
    if (!store->lock(nullptr, 0))
        return store;
    // Rows are copied one at a time because the store's row stride may differ from width * 4. The
    // format has to use four bytes a pixel.
    for (int32_t y = 0; y < picture.height; ++y)
        memcpy(store->getPixels() + size_t(y) * size_t(store->getRowBytes()), &picture.pixels[size_t(y) * size_t(picture.width)],
            size_t(picture.width) * 4);
    store->unlock(true);
    return store;
}

// A failed lock gives a 0 x 0 picture, which composited() turns into plain background.
Picture pictureOf(LockablePixelStore& store)
{
    Picture p {store.width(), store.height(), std::vector<uint32_t>(size_t(store.width()) * size_t(store.height()))};
    if (!store.lock(nullptr, 0))
        return {};
    for (int32_t y = 0; y < p.height; ++y)
        memcpy(&p.pixels[size_t(y) * size_t(p.width)], store.getPixels() + size_t(y) * size_t(store.getRowBytes()),
            size_t(p.width) * 4);
    store.unlock(false);
    return p;
}

std::vector<uint32_t> composited(int32_t side, const Picture& output, int32_t x0, int32_t y0)
{
    std::vector<uint32_t> screen(size_t(side) * size_t(side), kBackground);
    for (int32_t y = 0; y < output.height; ++y)
        for (int32_t x = 0; x < output.width; ++x) {
            const int32_t sx = x0 + x, sy = y0 + y;
            // Output may start at negative coordinates or run past the screen; those pixels are
            // clipped.
            if (sx < 0 || sy < 0 || sx >= side || sy >= side)
                continue;
            const uint32_t s = output.at(x, y);
            const uint32_t d = screen[size_t(sy) * size_t(side) + size_t(sx)];
            const uint32_t inverse = 255 - (s >> 24);
            uint32_t out = 0;
            // The source is already premultiplied, so only the background is weighted, and + 127
            // rounds to nearest. For s = 0x80800000 the inverse is 127, and red becomes 128 + (32
            // * 127 + 127) / 255 = 144.
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t c = ((s >> shift) & 0xff) + (((d >> shift) & 0xff) * inverse + 127) / 255;
                out |= std::min<uint32_t>(c, 255) << shift;
            }
            screen[size_t(sy) * size_t(side) + size_t(sx)] = out;
        }
    return screen;
}

// The software filter's output over the background at its own bounds.
std::vector<uint32_t> softwareFrame(FilterEffect& effect, const Picture& picture, int32_t side, int32_t at, SRECT* bounds)
{
    // Declared first so that it outlives the host and both stores made with it.
    base::SpinLock lock;
    coreplayer::test::TestFilterHost host(lock);
    std::unique_ptr<CpuPixelStore> source = storeWith(lock, picture, kStoreArgb);
    const SRECT whole {0, picture.width, 0, picture.height};
    SRECT out;
    effect.computeBounds(whole, whole, out, 1, FilterScale {});
    Picture blank {out.xmax - out.xmin, out.ymax - out.ymin, {}};
    blank.pixels.assign(size_t(blank.width) * size_t(blank.height), 0);
    std::unique_ptr<CpuPixelStore> destination = storeWith(lock, blank, kStoreArgb);
    EXPECT_TRUE(effect.applyToStores(host, source.get(), whole, destination.get(), out, whole, FilterScale {}));
    if (bounds)
        *bounds = out;
    // The bounds are relative to the picture's corner: with at = 16 and out.xmin = -4 the output
    // starts at column 12.
    return composited(side, pictureOf(*destination), at + out.xmin, at + out.ymin);
}

// The GPU chain of the one filter onto the picture's place; after
// 'before' (when given) has run and been cleared away, so that the scratch
// layers are larger than the picture and hold other pixels.
std::vector<uint32_t> gpuFrame(FilterEffect& effect, const Picture& picture, int32_t side, int32_t at,
    const CapabilityOverride* limits, FilterEffect* before)
{
    FilterStage stage(side, limits);
    EXPECT_TRUE(stage.ready());
    if (!stage.ready())
        return {};
    // Declared after the stage, so the layer is destroyed while its renderer still exists.
    std::unique_ptr<GpuLayer> layer = layerWith(stage.renderer(), picture);
    EXPECT_TRUE(layer);
    if (!layer)
        return {};
    if (before) {
        EXPECT_TRUE(stage.renderer().applyFilterChain(layer.get(), {0, picture.width, 0, picture.height},
            {at, at + picture.width, at, at + picture.height}, before, nullptr, 1, 1));
        stage.renderer().scheduleClear(nullptr, kBackground);
    }
    const bool ran = stage.renderer().applyFilterChain(layer.get(), {0, picture.width, 0, picture.height},
        {at, at + picture.width, at, at + picture.height}, &effect, nullptr, 1, 1);
    EXPECT_TRUE(ran);
    return stage.finish();
}

} // namespace render::gpu::filtertest
