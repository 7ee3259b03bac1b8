/*
 * Describes a device-font glyph run to the frame's run textures and supplies a callback that can
 * render its coverage. The position is split into whole pixels, passed as the place to draw, and a
 * baseline fraction, which becomes part of the run's key. The callback draws the glyphs into a
 * temporary pixel store and copies out their alpha, so the colour is left to drawRun.
 */
#include "text/classic/engine/DeviceRunTextures.h"

#include "base/SpinLock.h"
#include "player/display/renderpass/DeviceTextRuns.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "text/classic/fonts/DeviceFonts.h"
#include "text/fontdraw/DeviceDrawTarget.h"

#include <cmath>
#include <string>
#include <vector>

namespace coreplayer::text {

namespace {

// The baseline's fraction in 64ths: runs drawn at another fraction are
// other pixels.
constexpr double kBaselineSteps = 64;

} // namespace

bool drawRunThroughTextures(DeviceTextRuns& runs, const DeviceFont& face, const uint32_t* glyphs, const double* pens,
    int32_t count, double width, int32_t spacing, double baseline, uint32_t argb, const render::SRECT& clip)
{
    if (count <= 0 || !glyphs || !pens)
        return false;
    const double originX = pens[0];
    const double y = std::floor(baseline);
    // A baseline of 12.25 gives y 12 and fraction 16; the callback then adds 16 / 64 = 0.25 back
    // to its top.
    const int32_t fraction = int32_t(std::lround((baseline - y) * kBaselineSteps));
    DeviceTextRun run;
    // Whatever changes the pixels for the same glyphs has to be in this string, letter spacing
    // included, since it moves the pens. The colour stays out because only coverage is rendered.
    run.font = face.file() + "#" + std::to_string(face.faceIndex()) + " " + face.familyName() + " " + face.styleName() + " "
        + std::to_string(face.pixelSize()) + " " + std::to_string(face.style()) + " " + std::to_string(spacing) + " "
        + std::to_string(fraction);
    run.glyphs = glyphs;
    run.count = count;
    run.advance = int32_t(std::ceil(width));
    run.ascent = int32_t(std::ceil(face.ascender()));
    run.descent = int32_t(std::ceil(-face.descender()));
    const double below = fraction / kBaselineSteps;
    // White glyphs over transparent pixels: the alpha is the coverage.
    const DeviceTextRuns::Render render = [&](uint8_t* coverage, int32_t w, int32_t h, int32_t x, int32_t top) {
        base::SpinLock lock;
        render::CpuPixelStore store(lock, w, h, render::kStoreArgb);
        if (!store.isValid() || !store.lock(nullptr, 1))
            return false;
        bool drawn = false;
        if (uint8_t* pixels = store.getPixels()) {
            std::vector<double> at(pens, pens + count);
            // Moves the run so that its first pen lands on x: pens 40 and 47.5 with x = 2 become 2
            // and 9.5.
            for (double& pen : at)
                pen += x - originX;
            platform::fontdraw::DeviceDrawTarget target(store);
            target.drawGlyphs(face.face(), face.outlineScale(), glyphs, at.data(), count, top + below, 0xffffffffu);
            for (int32_t row = 0; row < h; ++row) {
                // Source rows are stepped by the store's own row size, while the coverage is
                // packed at w bytes a row.
                const auto* line = reinterpret_cast<const uint32_t*>(pixels + int64_t(row) * store.getRowBytes());
                for (int32_t col = 0; col < w; ++col)
                    coverage[size_t(row) * size_t(w) + size_t(col)] = uint8_t(line[col] >> 24);
            }
            drawn = true;
        }
        store.unlock(false);
        return drawn;
    };
    return runs.drawRun(run, int32_t(originX), int32_t(y), argb, clip, render);
}

} // namespace coreplayer::text
