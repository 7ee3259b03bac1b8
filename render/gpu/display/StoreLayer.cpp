/*
 * Copies a store's pixels into a packed CPU buffer, bottom row first, then uploads that buffer
 * into the texture of a fresh layer. The store is unlocked before any GL work starts, and once a
 * layer has been built the renderer's current target is activated again, whether or not its
 * texture could be bound.
 */
#include "render/gpu/display/StoreLayer.h"

#include "platform/eagl/GlFunctions.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/gpu/context/GLDisplayContext.h"
#include "render/gpu/renderer/GpuDisplayRenderer.h"
#include "render/gpu/renderer/GpuLayer.h"
#include "render/gpu/textures/GlPixelRows.h"

#include <vector>

namespace render {

std::unique_ptr<gpu::GpuLayer> uploadedLayer(gpu::GpuDisplayRenderer& renderer, LockablePixelStore& store, int32_t width,
    int32_t height)
{
    // Checked before the buffer is sized, since a negative width cast to size_t would ask for an
    // enormous allocation.
    if (width <= 0 || height <= 0 || width > store.width() || height > store.height())
        return nullptr;
    std::vector<uint8_t> rows(size_t(width) * size_t(height) * 4);
    if (!store.lock(nullptr, 0))
        return nullptr;
    // Kept as a flag so that the unlock below runs for a null pointer too.
    const bool readable = store.getPixels() != nullptr;
    if (readable)
        flipRowsExchangingRedBlue(store.getPixels(), store.getRowBytes(), rows.data(), ptrdiff_t(width) * 4, width, height);
    store.unlock(false);
    if (!readable)
        return nullptr;

    if (!renderer.displayContext().platformContext())
        return nullptr;
    auto layer = std::make_unique<gpu::GpuLayer>(renderer.displayContext());
    layer->chain().setSize(width, height);
    layer->reset(true);
    const bool bound = layer->bindTexture(&renderer, 0, 0, 0);
    if (bound) {
        const eagl::GlFunctions& g = eagl::gl();
        // Rows are width * 4 bytes, a multiple of 4, so GL expects no padding: 3 pixels take 12
        // bytes.
        g.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        g.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        layer->unbindTexture(&renderer, 0);
    }
    // Building the layer's framebuffer bound it behind the renderer's
    // binding cache: the current target is bound again through it.
    renderer.displayContext().markStateDirty();
    if (gpu::RenderTargetState* target = renderer.currentTarget())
        target->activate(renderer);
    return bound ? std::move(layer) : nullptr;
}

} // namespace render
