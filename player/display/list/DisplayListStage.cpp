// The stage layout of a display list (the stage matrix from the movie and
// view rectangles, the scale mode and the alignment), the stage size that
// scripts see with its "resize" events, and the background colour.

#include "player/display/list/DisplayList.h"

#include "player/core/player/DisplayTreeState.h"
#include "player/core/player/PlayerFacts.h"
#include "player/core/movie/PlayerVersionRules.h"
#include "player/display/hooks/NodeScriptHooks.h"
#include "player/display/list/VersionRules.h"
#include "player/display/surface/RenderSurface.h"
#include "render/raster/primitives/FixedPoint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace coreplayer {

namespace {

// Sizes at or below this count as this much (sub-samples or twips).
constexpr int32_t kMinimumExtent = 16;
// The mismatch is truncated to whole sub-samples before the test, so a difference of -1, 0 or 1
// still counts as the same aspect and 2 does not.
constexpr int32_t kSideAspectTolerance = 2;

// Also lifts zero and negative extents to 16, so the divisions that make the axis scales never see
// a zero movie size.
int32_t atLeastMinimum(int32_t extent) { return std::max(extent, kMinimumExtent); }

// (width × 2^17 ÷ movie width) halved, rounding the last bit away from zero, saturated.
int32_t fixedRatio(int64_t view, int64_t movie)
{
    // 64-bit because the shift by 17 would overflow 32 bits. With 2200 sub-samples over 11000
    // twips the quotient is 26214, and halving with the extra 1 gives 13107, which is 0.2 in
    // 16.16.
    const int64_t twice = (view << 17) / movie;
    const int64_t half = twice >= 0 ? (twice + 1) >> 1 : -((-twice + 1) >> 1);
    return int32_t(std::clamp<int64_t>(half, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The fixed 16.16 product, rounded on bit 15.
int32_t fixedProduct(int32_t factor, int32_t value) { return int32_t((int64_t(factor) * value + 0x8000) >> 16); }

int32_t fixedOfFloat(float v) { return render::roundToInt(double(v) * 65536.0); }

// A missing player counts as version 8 content, so the layout then uses float scales.
bool isVersion8Content(const CorePlayer* player) { return !player || versions::usesFloatMatrices(contentVersionOf(*player)); }

}

// The stage matrix maps twips to sub-samples; this divides the antialias factor out again to reach
// device pixels. At factor 4 a scale of 0.2 becomes 0.05, one pixel per 20 twips.
render::MATRIX DisplayList::deviceMatrix() const
{
    render::MATRIX device = m_stageMatrix;
    const int32_t s = antialiasFactor();
    if (s <= 1)
        return device;
    render::MATRIX unscale;
    if (m_player && displayTreeOf(*m_player).floatMatrices)
        render::MATRIX::setScaleFloat(1.0f / float(s), 1.0f / float(s), unscale);
    else
        render::MATRIX::setScaleFixed(render::MATRIX::kOne / s, render::MATRIX::kOne / s, unscale);
    render::MATRIX stage = m_stageMatrix;
    render::MATRIX::concat(stage, unscale, device);
    return device;
}

DisplayList::StageScale DisplayList::stageScale() const
{
    constexpr double kTwipsPerPixel = 20;
    constexpr double kBitmapDrawTolerance = 0.0001;
    // A device scale of 0.05 pixels per twip times 20 gives 1.0, the unscaled stage. The diagonal
    // terms are enough because updateStageLayout stores zeros in the other two.
    const render::MATRIX device = deviceMatrix();
    StageScale scale { render::MATRIX::getA(device) * kTwipsPerPixel, render::MATRIX::getD(device) * kTwipsPerPixel };
    // A draw into a bitmap renders at the bitmap's own scale.
    const bool drawingToBitmap = m_player && displayTreeOf(*m_player).drawingDepth > 0;
    auto off = [](double v) { return v > 1 + kBitmapDrawTolerance || v < 1 - kBitmapDrawTolerance; };
    if (drawingToBitmap && (off(scale.x) || off(scale.y)))
        scale = StageScale {};
    return scale;
}

// A level other than -1 must be above the stored one to take effect, so the first of two equal
// levels wins. Level -1 sets the colour regardless and leaves the stored level alone: after level
// 2 and then -1, another request at level 2 is still ignored.
void DisplayList::setBackgroundColor(uint32_t argb, int32_t level)
{
    if (level != -1 && m_backgroundLevel >= level)
        return;
    if (argb != m_backgroundColour) {
        invalidateAll();
        m_backgroundColour = m_displayedBackground = argb;
    }
    // Recorded even when the colour was already the same, so later requests at this level or below
    // are still refused.
    if (level != -1)
        m_backgroundLevel = level;
}

// 's' is the base-2 logarithm of the antialias factor, so 2 means 4 sub-samples per pixel along
// each axis. The movie rectangle is in twips and the view in pixels. Scale and translation are
// worked out in locals, and the stage matrix is written only after the comparison with the old one
// near the end.
void DisplayList::updateStageLayout(const render::SRECT& movie, const render::SRECT& viewRect, int32_t s, uint32_t flags)
{
    // A frozen layout changes only with the antialias factor.
    const int32_t n = 1 << s;
    if (m_layoutFrozen && n == antialiasFactor())
        return;
    const bool fullScreen = m_view && m_view->isFullScreen();
    // A full-screen source rectangle overrides the effective scale factor.
    float thirdFactor = m_scaleFactors.values[ScaleFactors::kEffective];
    if (m_player && !stageStateOf(*m_player).fullScreenSourceRect.isEmpty() && fullScreen)
        thirdFactor = 1.0f;
    // An empty view falls back to the movie's own size in pixels.
    render::SRECT view = viewRect;
    if (view.isEmpty() || view.xmax == view.xmin || view.ymax == view.ymin)
        view = { movie.xmin / 20, movie.xmax / 20, movie.ymin / 20, movie.ymax / 20 };
    // Edges in sub-samples.
    const int32_t left = view.xmin << s, right = view.xmax << s, top = view.ymin << s, bottom = view.ymax << s;
    const int32_t viewWidth = right - left, viewHeight = bottom - top;
    const int32_t movieWidth = movie.xmax - movie.xmin, movieHeight = movie.ymax - movie.ymin;
    const uint32_t mode = flags & kScaleModeBits;
    // "showAll" on a view within a sub-sample of the movie's aspect keeps both axes.
    bool sameAspect = false;
    // The longer view axis predicts the other one. At s = 0 a movie of 11000 by 8000 twips in a
    // 551 by 400 view predicts 400, a mismatch of 0, so each axis keeps its own scale and the view
    // is filled without a thin strip. A width of 553 predicts 402, and the axes then share one
    // scale.
    if (mode == kShowAll && movieWidth > 0 && movieHeight > 0 && viewWidth > 0 && viewHeight > 0) {
        int32_t mismatch;
        if (viewWidth > viewHeight)
            mismatch = render::truncToInt(float(movieHeight) * float(viewWidth) / float(movieWidth)) - viewHeight;
        else
            mismatch = render::truncToInt(float(movieWidth) * float(viewHeight) / float(movieHeight)) - viewWidth;
        sameAspect = std::abs(mismatch) < kSideAspectTolerance;
    }
    // The scale per axis, as floats from version 8 content, else as 16.16 fixed point; then the scale mode.
    const bool floatForm = isVersion8Content(m_player);
    const int32_t vw = atLeastMinimum(viewWidth), vh = atLeastMinimum(viewHeight);
    const int32_t mw = atLeastMinimum(movieWidth), mh = atLeastMinimum(movieHeight);
    float fsx = 0, fsy = 0;
    int32_t xsx = 0, xsy = 0;
    // Only one form is computed; the other stays zero, which lets the mode cases below apply min
    // and max to both without a further test.
    if (floatForm) {
        fsx = float(vw) / float(mw);
        fsy = float(vh) / float(mh);
    } else {
        xsx = fixedRatio(vw, mw);
        xsy = fixedRatio(vh, mh);
    }
    switch (mode) {
    case kNoScale:
        // The view size plays no part here: a pixel is 20 twips, so content scale 1, factor 4 and
        // effective factor 1 give 4 / 20 = 0.2 sub-samples per twip. The fixed branch shifts by s
        // in place of multiplying by n.
        if (floatForm) {
            fsx = fsy = m_contentScale * float(n) * thirdFactor / 20.0f;
        } else {
            const int32_t content = render::truncToInt(m_contentScale * 65536.0f) << s;
            xsx = xsy = render::roundToInt(double(thirdFactor) * double(content)) / 20;
        }
        break;
    case kNoBorder:
        // The larger scale covers the view on both axes, and the movie may run past its edges on
        // one of them.
        fsx = fsy = std::max(fsx, fsy);
        xsx = xsy = std::max(xsx, xsy);
        break;
    case kShowAll:
        if (!sameAspect) {
            fsx = fsy = std::min(fsx, fsy);
            xsx = xsy = std::min(xsx, xsy);
        }
        break;
    // The remaining mode keeps the separate axis scales, so the movie is stretched to the view.
    default: break;
    }
    // The alignment point in the view and in the movie.
    int32_t viewX, viewY, movieX, movieY;
    if (flags & kPlaceAtOrigin) {
        viewX = -left;
        viewY = -top;
        movieX = movieY = 0;
    } else {
        // Left is tested before right, and top before bottom, so the first wins when both bits are
        // set; with neither, the centres are matched.
        if (flags & kAlignLeft) {
            viewX = left;
            movieX = movie.xmin;
        } else if (flags & kAlignRight) {
            viewX = right;
            movieX = movie.xmax;
        } else {
            viewX = (left + right) >> 1;
            movieX = (movie.xmin + movie.xmax) >> 1;
        }
        if (flags & kAlignTop) {
            viewY = top;
            movieY = movie.ymin;
        } else if (flags & kAlignBottom) {
            viewY = bottom;
            movieY = movie.ymax;
        } else {
            viewY = (top + bottom) >> 1;
            movieY = (movie.ymin + movie.ymax) >> 1;
        }
    }
    // The translation puts the movie's alignment point on the view's.
    int32_t tx, ty;
    // For example, at s = 0 a movie of 11000 by 8000 twips shown whole in a 600 by 400 view has
    // scale 0.05. Centred, tx is 300 - 275 = 25 and ty is 200 - 200 = 0, leaving 25 pixels on
    // either side.
    if (floatForm) {
        tx = viewX - render::truncToInt(fsx * float(movieX));
        ty = viewY - render::truncToInt(fsy * float(movieY));
    } else {
        tx = viewX - fixedProduct(xsx, movieX);
        ty = viewY - fixedProduct(xsy, movieY);
    }
    // Full screen on the GPU renderer letterboxes the view into the screen.
    m_letterboxScale = 1.0f;
    // Reset on each run that gets this far, so values from an earlier full-screen layout do not
    // linger when the conditions below fail.
    m_letterboxX = m_letterboxY = 0;
    render::SRECT screen;
    if (fullScreen && m_player && displayTreeOf(*m_player).drawingDepth == 0 && m_view->hasGpuRenderer() && m_contentScale == 1.0f
        && m_view->getScreenRect(screen)) {
        const int32_t w = screen.xmax - screen.xmin, h = screen.ymax - screen.ymin;
        const int32_t pixelsWide = view.xmax - view.xmin, pixelsHigh = view.ymax - view.ymin;
        if (w > 0 && h > 0) {
            const float kw = float(w) / float(pixelsWide), kh = float(h) / float(pixelsHigh);
            const float k = std::min(kw, kh);
            if (floatForm) {
                fsx *= k;
                fsy *= k;
            } else {
                xsx = render::truncToInt(float(xsx) * k);
                xsy = render::truncToInt(float(xsy) * k);
            }
            m_letterboxScale = k;
            // The axis with the smaller ratio fills the screen and the spare room is split on the
            // other. A 400 by 500 view on a 1600 by 1000 screen has ratios 4 and 2, so k is 2 and
            // the horizontal offset is (1600 - 800) / 2 = 400 pixels, shifted by s to join the
            // translation in sub-samples.
            if (kw <= kh) {
                m_letterboxY = (h - render::truncToInt(k * float(pixelsHigh))) / 2;
                tx = render::truncToInt(float(tx) * k);
                ty = render::truncToInt(k * float(ty)) + (m_letterboxY << s);
            } else {
                m_letterboxX = (w - render::truncToInt(k * float(pixelsWide))) / 2;
                tx = render::truncToInt(k * float(tx)) + (m_letterboxX << s);
                ty = render::truncToInt(float(ty) * k);
            }
        }
    }
    // The translation snaps to whole pixels.
    tx &= -n;
    // Since n is a power of two, the mask clears the sub-sample bits and rounds downwards: with n
    // = 4, 7 becomes 4 and -3 becomes -4.
    ty &= -n;
    uint32_t quality = 0;
    if (s > 0 && !m_qualityOptions[0])
        quality |= 1;
    if (m_qualityOptions[1])
        quality |= 4;
    // Nothing changes when the matrix, factor and quality are the same.
    bool same;
    // The old matrix is compared in the form the new scales use, and only a copy is converted.
    // Equal scales therefore count as the same even if the stored matrix has the other form.
    if (floatForm) {
        render::MATRIX old = m_stageMatrix;
        render::MATRIX::toFloat(old);
        same = old.fl.a == fsx && old.fl.b == 0.0f && old.fl.c == 0.0f && old.fl.d == fsy;
    } else {
        render::MATRIX old = m_stageMatrix;
        if (old.isFloat())
            old.fx = { fixedOfFloat(old.fl.a), fixedOfFloat(old.fl.b), fixedOfFloat(old.fl.c), fixedOfFloat(old.fl.d) };
        same = old.fx.a == xsx && old.fx.b == 0 && old.fx.c == 0 && old.fx.d == xsy;
    }
    const bool optionChanged = m_renderOption != m_playerRenderOption;
    // Stored before the early return below, so a changed option forces one full update and not one
    // on every later call.
    m_renderOption = m_playerRenderOption;
    if (same && !optionChanged && m_stageMatrix.tx == tx && m_stageMatrix.ty == ty && n == antialiasFactor() && quality == m_rasterQuality)
        return;
    if (n != antialiasFactor()) {
        setAntialiasFactor(n);
        if (m_view)
            m_view->antialiasChanged();
    }
    if (floatForm) {
        m_stageMatrix.fl = { fsx, 0.0f, 0.0f, fsy };
        m_stageMatrix.type = render::MATRIX::kFloat;
    } else {
        m_stageMatrix.fx = { xsx, 0, 0, xsy };
        m_stageMatrix.type = render::MATRIX::kFixed;
    }
    m_stageMatrix.tx = tx;
    m_stageMatrix.ty = ty;
    m_rasterQuality = quality;
    m_rasterTablesStale = true;
    if (m_player)
        onStageChanged();
}

// Called once the new matrix and antialias factor are in place, because the repaints and script
// hooks here have to work with the new layout.
void DisplayList::onStageChanged()
{
    invalidateAll();
    if (m_roots.root)
        m_roots.root->modify(SObject::kChanged);
    refreshFocusRectOnStageChange();
    if (m_view)
        m_view->invalidateStage();
    NodeScriptHooks* hooks = m_player ? displayTreeOf(*m_player).scriptHooks : nullptr;
    // Only the root's direct children are visited. The next sibling is read after the hook
    // returns, so the walk follows the list as the hook leaves it.
    if (hooks && m_roots.root)
        for (SObject* child = m_roots.root->firstChild(); child; child = child->nextSibling())
            hooks->stageChanged(child);
}

void DisplayList::updateStageSize()
{
    const bool noScale = (m_layoutFlags & kScaleModeBits) == kNoScale;
    // With no player this branch is always taken, which is why the code after it can use the
    // player without a test. It sends no "resize".
    if (!m_player || (versions::stageSizeFollowsMovie(applicationContentVersionOf(*m_player)) && !noScale)) {
        m_stageWidth = (m_movieFrame.xmax - m_movieFrame.xmin) / 20;
        m_stageHeight = (m_movieFrame.ymax - m_movieFrame.ymin) / 20;
        if (m_movieFrame.isEmpty())
            m_stageWidth = m_stageHeight = 0;
        refreshFocusRectOnStageChange();
        return;
    }
    // Else it is the view's client size, unscaled by the effective factor.
    render::SRECT r;
    const bool fullScreen = m_view && m_view->isFullScreen();
    if (m_view) {
        if (fullScreen || m_contentScale == 1.0f)
            m_view->getClientRect(r);
        else
            m_view->getUnscaledClientRect(r);
    }
    int32_t width = r.isEmpty() ? 0 : r.xmax - r.xmin;
    int32_t height = r.isEmpty() ? 0 : r.ymax - r.ymin;
    // The division undoes the effective factor, so 800 pixels at factor 2 are reported as 400. It
    // is skipped for a full-screen source rectangle, the same case in which updateStageLayout
    // takes the factor as 1.
    if (!(fullScreen && !stageStateOf(*m_player).fullScreenSourceRect.isEmpty())) {
        const float third = m_scaleFactors.values[ScaleFactors::kEffective];
        width = int32_t(std::lround(float(width) / third));
        height = int32_t(std::lround(float(height) / third));
    }
    // A width or height of zero never counts as unchanged, so an empty view goes on to the event
    // step on every call.
    const bool unchanged = m_stageWidth != 0 && width == m_stageWidth && height == m_stageHeight && height != 0;
    m_stageWidth = width;
    m_stageHeight = height;
    refreshFocusRectOnStageChange();
    // The new size is stored before this test, so it is kept even when the event is suppressed.
    if (unchanged || stageStateOf(*m_player).resizeSuppressed)
        return;
    // "resize" goes to scripts.
    if (NodeScriptHooks* hooks = displayTreeOf(*m_player).scriptHooks)
        hooks->stageResized(*this);
}

} // namespace coreplayer
