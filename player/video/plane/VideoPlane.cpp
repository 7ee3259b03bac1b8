/*
 * Computes where a video plane appears in its view and which part of the source frame it shows,
 * and stores the frame's colour description. computePlacement starts from the viewport, fits it to
 * a full-screen view if needed, derives the source window from crop, zoom and pan, then clips,
 * flips and offsets the result. updateGeometry runs it on copies and calls geometryChanged when
 * something differs. Colour setters store their values first and then call colourChanged, so that
 * a subclass can read them back.
 */
#include "base/Saturating.h"
#include "media/video/codecs/yuv/YuvColourMatrix.h"
#include "player/video/plane/VideoPlane.h"

#include <cmath>
#include <cstdint>

namespace coreplayer {

namespace {

// Subtracting in 64 bits keeps rectangles with extreme coordinates from overflowing.
int64_t widthOf(const render::SRECT& r) { return int64_t(r.xmax) - r.xmin; }
int64_t heightOf(const render::SRECT& r) { return int64_t(r.ymax) - r.ymin; }

int32_t narrow(int64_t v) { return base::saturatingToInt32(double(v)); }

// 'part' of 'whole', scaled by 'num' / 'den' (0 without a denominator).
int32_t scaled(int64_t part, int64_t num, int64_t den) { return den ? narrow(part * num / den) : 0; }

float zoomFactor(float zoom)
{
    // Written as a negated test so that NaN also means no zoom. A zoom of 2 gives 0.5, and 20 is
    // capped at 8, giving 0.125.
    if (!(zoom >= 1.0f))
        return 1.0f;
    return 1.0f / (zoom > VideoPlane::kMaxZoom ? VideoPlane::kMaxZoom : zoom);
}

float panAmount(float pan)
{
    if (std::isnan(pan))
        return 0.0f;
    return pan < -1.0f ? -1.0f : pan > 1.0f ? 1.0f : pan;
}

// One axis of the source window: the range [lo, hi] shrunk by the zoom and
// moved by the pan within what the zoom leaves.
void windowAxis(float lo, float hi, float zoom, float pan, int32_t& outLo, int32_t& outHi)
{
    const float c = (lo + hi) / 2, h = (hi - lo) / 2;
    const float f = zoomFactor(zoom), p = panAmount(pan);
    // For 0 to 1920 at zoom 2, c and h are 960 and f is 0.5: pan 0 gives 480 to 1440, pan 1 gives
    // 960 to 1920. A full pan just reaches the edge, and without zoom the pan has no effect.
    outLo = base::saturatingToInt32(std::trunc(c + (lo - c) * f + h * (1 - f) * p));
    outHi = base::saturatingToInt32(std::trunc(c + (hi - c) * f + h * (1 - f) * p));
}

} // namespace

void VideoPlane::setZoomAndPan(double zoomX, double zoomY, double panX, double panY)
{
    // The order changes here: m_panZoom holds pan before zoom.
    const double values[4] = { float(panX), float(panY), float(zoomX), float(zoomY) };
    setPanZoom(values);
}

void VideoPlane::setFrameSource(const float* matrix, float blackLevel, int32_t type)
{
    for (int i = 0; i < 9; ++i)
        m_matrix[i] = matrix ? matrix[i] : 0.0f;
    m_blackLevel = blackLevel;
    const int32_t space = type & ~kFullRangeType;
    // Type 17 gives space 1, while type 5 is unknown. The test for negative types is needed
    // because a negative space would pass the test against 3.
    m_colourCode = (type >= 0 && type <= 19 && space <= 3) ? space : kUnknownColour;
    colourChanged();
}

bool VideoPlane::setColorSpace(int32_t type, bool rangeFlag)
{
    m_colourCode = type;
    // Set before the matrix call, which derives its range argument from it.
    m_blackLevel = rangeFlag ? 0.0f : 16.0f;
    media::video::displayColourMatrix(type, m_blackLevel == 0, m_matrix);
    colourChanged();
    return true;
}

void VideoPlane::getColorInfo(int32_t& code, bool& rangeFlag) const
{
    code = m_colourCode;
    rangeFlag = m_blackLevel == 0;
}

bool VideoPlane::pixelFormatFor(int32_t request, int32_t& format)
{
    if (request < 0 || request > 7)
        return false;
    // Request 5 gives 5 / 2 + 16 = 18.
    format = request / 2 + (request & 1 ? kFullRangeType : 0);
    return true;
}

bool VideoPlane::fitStageInView(const render::SRECT& view, render::SRECT& out)
{
    if (!m_client)
        return false;
    const render::SRECT stage = m_client->stageRect();
    if (stage.isEmpty() || widthOf(stage) <= 0 || heightOf(stage) <= 0 || !m_client->isFullScreen())
        return false;
    out = { 0, 0, 0, 0 };
    const double vw = double(widthOf(view)), vh = double(heightOf(view));
    const double sw = double(widthOf(stage)), sh = double(heightOf(stage));
    // The smaller ratio limits the scale. A 400 by 300 stage in a 1920 by 1080 view has ratios 4.8
    // and 3.6, so the height fills and the width becomes 1440, from 240 to 1680.
    if (vw / sw < vh / sh) {
        const int32_t h = base::saturatingToInt32(std::nearbyint(vw / sw * sh));
        out.xmax = narrow(widthOf(view));
        out.ymin = narrow((int64_t(vh) - h) / 2);
        out.ymax = narrow(int64_t(out.ymin) + h);
    } else {
        const int32_t w = base::saturatingToInt32(std::nearbyint(sw * vh / sh));
        out.ymax = narrow(heightOf(view));
        out.xmin = narrow((int64_t(vw) - w) / 2);
        out.xmax = narrow(int64_t(out.xmin) + w);
    }
    return true;
}

bool VideoPlane::computePlacement(render::SRECT& destination, render::SRECT& sourceWindow, int32_t fitMode)
{
    // The viewport is written out even when the method then returns false.
    destination = m_viewport;
    const uint32_t flags = placementFlags();
    if (m_frameGeneration == -1 || !m_client)
        return false;

    int32_t ox = 0, oy = 0;
    m_client->viewBounds(ox, oy, m_clip);
    const bool fullScreen = m_client->isFullScreen();
    if (!(flags & kKeepViewBounds)) {
        if (fullScreen) {
            ox -= m_clip.xmin;
            oy -= m_clip.ymin;
            if (!m_clip.isEmpty())
                m_clip = { 0, narrow(widthOf(m_clip)), 0, narrow(heightOf(m_clip)) };
        } else {
            // Outside full screen the content bounds replace the clip, and the zero offset makes
            // the final shift do nothing.
            m_client->contentBounds(m_clip);
            ox = oy = 0;
        }
    }

    const render::SRECT stage = m_client->stageRect();
    render::SRECT fitted;
    if (!stage.isEmpty() && fullScreen && !m_client->hasGpuContext() && fitStageInView(m_clip, fitted)) {
        const int64_t sw = widthOf(stage), sh = heightOf(stage);
        if (!(flags & kKeepViewport)) {
            // With that 400 by 300 stage fitted at 240 to 1680, a viewport edge at x = 100 moves
            // to 240 + 100 * 1440 / 400 = 600. The stage size is not zero here, as fitStageInView
            // has checked it.
            destination.xmin = narrow(fitted.xmin + scaled(destination.xmin, widthOf(fitted), sw));
            destination.ymin = narrow(fitted.ymin + scaled(destination.ymin, heightOf(fitted), sh));
        }
        if (fitMode == 1) {
            if (!(flags & kKeepViewport)) {
                destination.xmax = narrow(fitted.xmin + scaled(destination.xmax, widthOf(fitted), sw));
                destination.ymax = narrow(fitted.ymin + scaled(destination.ymax, heightOf(fitted), sh));
            }
        } else {
            destination.xmax = narrow(destination.xmin + sw);
            destination.ymax = narrow(destination.ymin + sh);
        }
    }

    // A 1920 pixel wide source with 8 pixels cropped on both sides leaves 8 to 1912. Crops that
    // meet or cross give an empty or reversed window, which the test below turns down.
    const float xlo = float(m_crop.left), xhi = float(int64_t(m_sourceWidth) - m_crop.right);
    const float ylo = float(m_crop.top), yhi = float(int64_t(m_sourceHeight) - m_crop.bottom);
    windowAxis(xlo, xhi, float(m_panZoom[2]), float(m_panZoom[0]), sourceWindow.xmin, sourceWindow.xmax);
    windowAxis(ylo, yhi, float(m_panZoom[3]), float(m_panZoom[1]), sourceWindow.ymin, sourceWindow.ymax);
    if (sourceWindow.xmax <= sourceWindow.xmin || sourceWindow.ymax <= sourceWindow.ymin)
        return false;

    if (destination.xmax <= m_clip.xmin || destination.ymax < 1 || destination.xmin > m_clip.xmax
        || destination.ymin > m_clip.ymax)
        return false;

    if (flags & kClipToView) {
        // The sizes are taken before any edge moves, so that both edges of an axis are cut at the
        // same scale.
        const int64_t dw = widthOf(destination), dh = heightOf(destination);
        const int64_t ww = widthOf(sourceWindow), wh = heightOf(sourceWindow);
        if (m_clip.xmin > destination.xmin) {
            sourceWindow.xmin += scaled(int64_t(m_clip.xmin) - destination.xmin, ww, dw);
            destination.xmin = m_clip.xmin;
        }
        if (m_clip.ymin > destination.ymin) {
            sourceWindow.ymin += scaled(int64_t(m_clip.ymin) - destination.ymin, wh, dh);
            destination.ymin = m_clip.ymin;
        }
        if (m_clip.xmax <= destination.xmax) {
            // The difference is zero or negative, so this shrinks the window. A destination of 0
            // to 200 showing source 0 to 100, clipped at 150, loses 50 * 100 / 200 = 25 source
            // pixels and ends at 75.
            sourceWindow.xmax += scaled(int64_t(m_clip.xmax) - destination.xmax, ww, dw);
            destination.xmax = m_clip.xmax;
        }
        if (m_clip.ymax <= destination.ymax) {
            sourceWindow.ymax += scaled(int64_t(m_clip.ymax) - destination.ymax, wh, dh);
            destination.ymax = m_clip.ymax;
        }
    }
    if (flags & kFlipVertically) {
        // The old top is saved because the next line overwrites it. With a clip bottom of 600,
        // rows 100 to 250 become 350 to 500. This comes before the offset is added, as the clip
        // does not include it.
        const int32_t top = destination.ymin;
        destination.ymin = narrow(int64_t(m_clip.ymax) - destination.ymax);
        destination.ymax = narrow(int64_t(m_clip.ymax) - top);
    }
    // An empty rectangle is recognised by this coordinate, so shifting it would make it look like
    // a real one.
    if (destination.xmin != render::SRECT::kEmptyCoordinate) {
        destination.xmin = narrow(int64_t(destination.xmin) + ox);
        destination.xmax = narrow(int64_t(destination.xmax) + ox);
        destination.ymin = narrow(int64_t(destination.ymin) + oy);
        destination.ymax = narrow(int64_t(destination.ymax) + oy);
    }
    return true;
}

void VideoPlane::updateGeometry(bool force, int32_t fitMode)
{
    // Starting from the stored values leaves the window unchanged when computePlacement returns
    // before working it out.
    render::SRECT destination = m_placedDestination, window = m_sourceWindow;
    const bool placedNow = computePlacement(destination, window, fitMode);
    // A new frame generation counts as a change even if both rectangles are the same.
    if (!force && !m_geometryDirty && placedNow == m_placed && destination == m_placedDestination
        && window == m_sourceWindow && m_frameGeneration == m_lastPlacedGeneration)
        return;
    m_placed = placedNow;
    m_placedDestination = destination;
    m_sourceWindow = window;
    m_lastPlacedGeneration = m_frameGeneration;
    // Cleared before the hook runs, so a mark made inside geometryChanged lasts until the next
    // update.
    m_geometryDirty = false;
    geometryChanged();
}

} // namespace coreplayer
