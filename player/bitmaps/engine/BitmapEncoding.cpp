/*
 * Encodes a rectangle of a locked 32-bit store through the C shim and appends the result to the
 * caller's vector, leaving that vector unchanged on failure.
 */
#include "player/bitmaps/engine/BitmapEncoding.h"

#include "player/loading/images/jpeg/JpegLibrary.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "render/bitmaps/pixelops/PixelAddress.h"

namespace coreplayer {

bool encodeJpeg(render::LockablePixelStore& store, const render::SRECT& rect, int32_t quality, std::vector<uint8_t>& out)
{
    if (store.width() > kJpegMaxSide || store.height() > kJpegMaxSide)
        return false;
    if (!store.lock(nullptr, 0))
        return false;
    int32_t stride = 0;
    const uint8_t* first = render::pixelAddress(store, rect, &stride);
    const int32_t format = store.format();
    // The lock is already held here, so this exit has to release it.
    if (!first || (format != render::kStoreArgbOpaque && format != render::kStoreArgb)) {
        store.unlock(false);
        return false;
    }
    QxJpegOutput output {};
    const bool ok = qxJpegEncode(first, stride, rect.xmax - rect.xmin, rect.ymax - rect.ymin, quality, &output) == 1;
    store.unlock(false);
    if (ok)
        out.insert(out.end(), output.data, output.data + output.length);
    // Runs after a failed encode too; 'output' starts zeroed for that case.
    qxJpegOutputFree(&output);
    return ok;
}

} // namespace coreplayer
