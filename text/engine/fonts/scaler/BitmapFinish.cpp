/*
 * Turns a filled scan converter into a finished glyph bitmap. Geometry goes into the output only
 * after rendering succeeds, and the LCD and monochrome steps then rework the pixels in place.
 */
#include "text/engine/fonts/scaler/BitmapFinish.h"

#include "base/BufferLimits.h"
#include "text/engine/fonts/core/EngineErrors.h"
#include "text/engine/fonts/core/FontEngineContext.h"
#include "text/engine/fonts/scaler/CoverageRasterizer.h"

#include <algorithm>

namespace fontengine {

namespace {
int32_t add(int32_t a, int32_t b) { return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX)); }
} // namespace

bool finishBitmap(CoverageRasterizer& raster, uint32_t* error, FontEngineContext* output, const BitmapFinish& f,
                  GlyphBitmap& out)
{
    raster.close();
    // In LCD mode this widens the converter's stored bounds, so it must run once, before the size
    // is taken.
    PixelBounds b = raster.pixelBounds(f.mode, f.options);
    uint64_t size = raster.imageSize();
    if (*error)
        return false;
    // Bounds of up to 32767 pixels a side make images past 32 bits; refuse
    // them before the caller's buffer grows.
    if (size > base::kMaxBufferBytes) {
        setEngineError(error, f.tooLarge);
        return false;
    }
    // An empty image has size 0: nothing grows, and render succeeds without touching the buffer.
    if (size > out.capacity) {
        void* grown = output->reallocate(output, out.pixels, size_t(size));
        if (!grown) {
            setEngineError(error, f.grow);
            return false;
        }
        out.pixels = static_cast<uint8_t*>(grown);
        out.capacity = uint32_t(size);
    }
    if (!raster.render(out.pixels, out.capacity))
        return false;
    out.width = b.x1 - b.x0;
    out.height = b.y1 - b.y0;
    out.left = b.x0;
    out.top = b.y0;
    out.pitch = out.width;
    int32_t ax = f.advanceX;
    if (f.mode == RenderMode::Lcd) {
        if (!(f.options & scaleroptions::kNoLcdFilter))
            lcdFilterRows(out.pixels, out.width, out.height, out.pitch, f.options & scaleroptions::kLightLcdFilter);
        // LCD bounds of a non-empty image are multiples of 3, so both divisions are exact; pitch
        // stays at three bytes a pixel.
        out.width /= 3;
        out.left /= 3;
        // A positive advance rounds up: 4 becomes 2.
        ax = int32_t((int64_t(ax) + 2) / 3);
    }
    // The shift floors, so -0x8000 moves left by -1.
    out.left = add(out.left, f.tx >> 16);
    out.top = add(out.top, f.ty >> 16);
    out.penX = add(f.tx, ax);
    out.penY = add(f.ty, f.advanceY);
    if (f.mode == RenderMode::Monochrome) {
        packMonochrome(out.pixels, out.width, out.height, f.monoThreshold);
        // Ten pixels take 2 bytes.
        out.pitch = (out.width + 7) / 8;
    }
    return true;
}

} // namespace fontengine
