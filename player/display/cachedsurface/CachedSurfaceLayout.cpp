/*
 * Works out where a node's cached pixels lie in the target and which of them are out of date.
 * setBounds runs first and leaves bounds relative to the node's position. layout then sets the
 * sizes in the shared stores, compares the result with what the previous layout saved and rewrites
 * the record for the children. Stale content goes into the surface's own dirty list, while areas
 * to be shown again are invalidated in the target directly. Once the children have been walked,
 * propagateDirty carries the dirty list over to the target.
 */
#include "player/display/cachedsurface/CachedSurfaceLayout.h"

#include "player/display/surface/RenderSurface.h"
#include "render/bitmaps/filters/FilterEffectList.h"

#include <cstdlib>

namespace coreplayer {

namespace {

using Params = CachedSurfaceParams;

// xmin, ymin down and xmax, ymax up to multiples of n (a power of two).
void snapOut(render::SRECT& r, int32_t n)
{
    if (r.isEmpty())
        return;
    // The mask rounds negative values down as well: with n = 4, xmin -10 becomes -12 and xmax 21
    // becomes 24.
    const int32_t mask = ~(n - 1);
    r.xmin &= mask;
    r.ymin &= mask;
    r.xmax = (r.xmax + n - 1) & mask;
    r.ymax = (r.ymax + n - 1) & mask;
}

void offset(render::SRECT& r, int32_t dx, int32_t dy)
{
    if (r.isEmpty())
        return;
    r.xmin += dx;
    r.xmax += dx;
    r.ymin += dy;
    r.ymax += dy;
}

// Each effect in turn grows 'r' (sourceBounds and inRect both r).
void growByFilters(render::FilterEffectList& filters, render::SRECT& r, int32_t unitsPerPixel, const render::FilterScale& scale)
{
    for (render::FilterEffect* e = filters.head(); e; e = e->nextInList()) {
        render::SRECT out;
        e->computeBounds(r, r, out, unitsPerPixel, scale);
        // The grown rectangle is the next effect's input, so the margins add up in list order.
        r = out;
    }
}

bool sameLinearPart(const render::MATRIX& a, const render::MATRIX& b)
{
    render::MATRIX x = a, y = b;
    return render::MATRIX::equalsLinearWithin(x, y, 0, a.isFloat() || b.isFloat());
}

bool sameParams(const Params& a, const Params& b)
{
    // The scroll position and size are left out on purpose: a scroll alone may be served by moving
    // pixels, and a new size shows up in the bounds.
    return a.reasons == b.reasons && a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

} // namespace

int32_t subsampleShift(int32_t aa)
{
    if (aa == 16)
        return 4;
    if (aa == 8)
        return 3;
    return aa >> 1;
}

bool equalTransforms(const render::ColorTransform& a, const render::ColorTransform& b)
{
    return a.kind == b.kind && a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2] &&
           a.words[3] == b.words[3];
}

// Both arguments are kept as references and must outlive the layout.
CachedSurfaceLayout::CachedSurfaceLayout(CachedSurfaceStores& stores, render::FilterEffectList& filters)
    : m_stores(stores), m_filters(filters)
{
}

bool CachedSurfaceLayout::hasFilters() const { return m_filters.count() > 0; }

void CachedSurfaceLayout::setBounds(const render::MATRIX& d, render::SRECT& b, int32_t aa, int32_t contentVersion, bool hasCacheInfo)
{
    // growFilteredBounds reads both of these members, so they are set before it is called.
    m_aa = aa;
    m_hasCacheInfo = hasCacheInfo;
    m_matrix = d;
    const Params& p = m_stores.params;
    if (p.reasons & Params::kScrollRect) {
        // The scroll window takes the place of the content's bounds, for the parent too: what lies
        // outside it does not count.
        m_localRect = {0, p.scrollWidth, 0, p.scrollHeight};
        render::MATRIX::transformRect(d, m_localRect, m_bounds);
        b = m_bounds;
    } else {
        m_localRect = render::SRECT::empty();
        m_bounds = b;
    }
    // Without the node's translation the bounds stay the same while the node merely moves, so a
    // move does not look like a change of size.
    offset(m_bounds, -d.tx, -d.ty);
    // A 3D surface's bounds grow by the filters alone, whatever the content version.
    growFilteredBounds(b, aa, !(p.reasons & Params::k3DTransform) && versions::widensFilteredBoundsForOldContent(contentVersion));
    // Puts the top left corner of the bounds at the surface's 0,0. With aa = 4, d.tx = 100 and
    // b.xmin = 90, the relative xmin is -10, snapped to -12, and tx becomes 12.
    m_matrix.tx = -m_bounds.xmin;
    m_matrix.ty = -m_bounds.ymin;
}

void CachedSurfaceLayout::growFilteredBounds(render::SRECT& r, int32_t rUnits, bool widenForOldContent)
{
    if (m_bounds.isEmpty()) {
        // A zero rectangle gives a width and height of 0 pixels, which cannotKeepPixels refuses.
        m_bounds = {0, 0, 0, 0};
    } else if (m_hasCacheInfo) {
        render::SRECT::inflate(m_bounds, 2 * m_aa);
    } else {
        snapOut(m_bounds, m_aa);
        if (widenForOldContent) {
            // After snapping, aa - 1 more sub-samples are enough for one more pixel, because
            // layout rounds sizes up: with aa = 4 a width of 20 becomes 23, and (23 + 3) >> 2 is 6
            // instead of 5.
            m_bounds.xmax += m_aa - 1;
            m_bounds.ymax += m_aa - 1;
        }
    }
    m_filteredBounds = m_bounds;
    if (hasFilters() && m_bounds.xmax > m_bounds.xmin && m_bounds.ymax > m_bounds.ymin) {
        // The parent's rectangle and the surface's own are grown separately, since they may differ
        // in units and only the surface's is snapped.
        growByFilters(m_filters, r, rUnits, m_filterScale);
        growByFilters(m_filters, m_filteredBounds, m_aa, m_filterScale);
    }
}

bool CachedSurfaceLayout::cannotKeepPixels(CachedSurfaceHost& host) const
{
    // The sizes come from the stores, so layout calls setSizes before asking. A scroll rectangle
    // or an opaque background alone is no reason to keep pixels.
    const int32_t w = width(), h = height();
    return !m_stores.params.keepsPixels() || (m_stores.flags() & CachedSurfaceStores::kAllocationFailed) ||
           !host.isBitmapSizeValid(w, h) || !host.isBitmapSizeValid(filteredWidth(), filteredHeight()) || w < 1 ||
           h < 1;
}

render::SPOINT CachedSurfaceLayout::scrollOffset(const render::MATRIX& record) const
{
    const Params& p = m_stores.params;
    render::SPOINT s;
    render::MATRIX::deltaTransformPoint(record, {p.scrollX, p.scrollY}, s);
    // Rounds toward negative infinity, so that a scroll shifts the content by whole pixels: with
    // aa = 4, -5 becomes -8.
    const int32_t mask = ~(m_aa - 1);
    return {s.x & mask, s.y & mask};
}

void CachedSurfaceLayout::invalidateTarget(RenderSurface& target, const render::SRECT& r) const
{
    if (!r.isEmpty())
        target.invalidateRect(r, 0);
}

bool CachedSurfaceLayout::layout(const LayoutNode& node, DrawingRecord& record, RenderSurface& target,
                                 CachedSurfaceHost& host, const render::SRECT* clip)
{
    const Params& params = m_stores.params;
    m_target = &target;
    m_aa = target.antialiasFactor();
    const int32_t aa = m_aa, shift = subsampleShift(aa);
    // Kept before the members are overwritten: the area shown last time must be invalidated as
    // well as the new one.
    const render::SRECT oldDeviceRect = m_deviceRect, oldDeviceBounds = m_deviceBounds, oldVisible = m_visibleBounds;
    const bool wasActive = m_stores.active();
    const bool wasVisible = m_flags & kWasVisible;
    const bool hasBackground = params.reasons & Params::kOpaqueBackground;
    const bool rotated = render::MATRIX::isRotatedOrSkewed(record.matrix);

    // An alpha-only transform is applied when the pixels are drawn.
    if (render::ColorTransform::isAlphaOnly(record.colorTransform) && !hasBackground && !node.has3D && !node.isMask) {
        // With the alpha left to the drawing step, a fade changes only m_drawColorTransform. The
        // target is redrawn, but the stored pixels stay valid.
        m_colorTransform = render::ColorTransform();
        m_drawColorTransform = record.colorTransform;
    } else {
        // Here the whole transform goes into the pixels, so a change to it repaints them.
        m_colorTransform = record.colorTransform;
        m_drawColorTransform = render::ColorTransform();
    }

    render::MATRIX::setIdentity(m_snappedMatrix, record.matrix.isFloat());
    if (m_hasCacheInfo) {
        render::MATRIX inverse, recordMatrix = record.matrix;
        render::MATRIX::invert(m_matrix, inverse, true);
        // Undoes the matrix the pixels were laid out under, then applies the node's current one.
        render::MATRIX::concat(inverse, recordMatrix, m_snappedMatrix);
    }

    // The pixel sizes of the content and of the filtered content.
    const int32_t w = (m_bounds.xmax - m_bounds.xmin + aa - 1) >> shift;
    const int32_t h = (m_bounds.ymax - m_bounds.ymin + aa - 1) >> shift;
    const int32_t fw = (m_filteredBounds.xmax - m_filteredBounds.xmin + aa - 1) >> shift;
    const int32_t fh = (m_filteredBounds.ymax - m_filteredBounds.ymin + aa - 1) >> shift;
    // width() and the other size getters read the stores, so everything below relies on this call.
    m_stores.setSizes(w, h, fw, fh);

    // Whole pixels, rounded down; the filter origin lies left of and
    // above it by the filters' margins.
    m_originX = ((record.matrix.tx + m_bounds.xmin) >> shift) << shift;
    // With aa = 4, ty = 101 and ymin = -12, 89 >> 2 is 22 and the origin is 88. The one sub-sample
    // left over stays in the children's matrix.
    m_originY = ((record.matrix.ty + m_bounds.ymin) >> shift) << shift;
    m_filterOriginX = m_originX;
    m_filterOriginY = m_originY;
    if (hasFilters()) {
        // A sample rectangle of 100 by 100 pixels measures the margins: at one unit per pixel, an
        // effect reaching 6 pixels to the left gives xmin -6, and with aa = 4 the origin moves by
        // -24.
        render::SRECT margin = {0, 100, 0, 100};
        growByFilters(m_filters, margin, 1, m_filterScale);
        m_filterOriginX += margin.xmin * aa;
        m_filterOriginY += margin.ymin * aa;
    }

    // The content matrix from the origin, moved by the scroll position.
    const render::SPOINT scrolled = (params.reasons & Params::kScrollRect) ? scrollOffset(record.matrix) : render::SPOINT {0, 0};
    render::MATRIX content = record.matrix;
    content.tx = m_originX + scrolled.x;
    content.ty = m_originY + scrolled.y;
    render::MATRIX::setIdentity(m_scrollMatrix, record.matrix.isFloat());
    if (params.reasons & Params::kScrollRect) {
        render::MATRIX linear = record.matrix, inverse;
        linear.tx = scrolled.x;
        linear.ty = scrolled.y;
        // The inverse yields the snapped scroll offset as a translation in the content's own
        // units, which can be applied ahead of the record's matrix.
        render::MATRIX::invert(linear, inverse, linear.isFloat());
        m_scrollMatrix.tx = inverse.tx;
        m_scrollMatrix.ty = inverse.ty;
    }
    render::MATRIX inverseContent;
    render::MATRIX::invert(content, inverseContent, content.isFloat());
    render::MATRIX::setIdentity(m_originMatrix, record.matrix.isFloat());
    // Only the translation is taken. Applied before the record's matrix, it cancels the origin and
    // the scroll offset: with tx = 101, origin 88 and no scroll, the children's tx comes to about
    // 13.
    m_originMatrix.tx = inverseContent.tx;
    m_originMatrix.ty = inverseContent.ty;

    // The device rectangles the stored and the filtered pixels cover.
    if (m_hasCacheInfo) {
        const render::SRECT stored = {0, m_bounds.xmax - m_bounds.xmin, 0, m_bounds.ymax - m_bounds.ymin};
        render::SRECT filtered = m_filteredBounds;
        // Stored pixels count from the corner of m_bounds, so the filtered rectangle is made
        // relative to that corner and may start below zero.
        offset(filtered, -m_bounds.xmin, -m_bounds.ymin);
        render::MATRIX::transformRect(m_snappedMatrix, stored, m_deviceRect);
        render::MATRIX::transformRect(m_snappedMatrix, filtered, m_deviceBounds);
        m_originX = m_filterOriginX = m_snappedMatrix.tx;
        m_originY = m_filterOriginY = m_snappedMatrix.ty;
    } else {
        // Built from the rounded pixel sizes, so the rectangle covers exactly the stored pixels.
        m_deviceRect = {m_originX, m_originX + w * aa, m_originY, m_originY + h * aa};
        m_deviceBounds = {m_filterOriginX, m_filterOriginX + fw * aa, m_filterOriginY, m_filterOriginY + fh * aa};
        m_snappedMatrix.tx = m_deviceRect.xmin;
        m_snappedMatrix.ty = m_deviceRect.ymin;
    }

    // May the surface keep pixels?
    bool dropped = false;
    bool activated = false;
    if (cannotKeepPixels(host)) {
        // Set on the first refusal whatever its reason, and cleared only when a layout may keep
        // pixels, so a run of refused layouts warns at most once.
        if (!(m_flags & kWarningSent)) {
            const std::vector<std::string> size = {std::to_string(fw), std::to_string(fh)};
            const bool refused = !host.isBitmapSizeValid(fw, fh);
            if (node.has3D && refused)
                host.consoleWarning(CachedSurfaceHost::kWarn3DSurfaceTooBig, size);
            else if (hasFilters() && refused)
                host.consoleWarning(CachedSurfaceHost::kWarnFilterTooBig, size);
            m_flags |= kWarningSent;
        }
        // The stored pixels are no longer drawn, so the place they covered has to be shown again.
        if (wasActive)
            invalidateTarget(target, oldVisible);
        m_stores.deactivate();
        // Without pixels the children draw straight into the target: their matrix keeps the node's
        // position and takes in only the scroll offset.
        m_originMatrix = m_scrollMatrix;
    } else {
        dropped = m_stores.discardStaleStores(target.pixelFormat(), rotated);
        m_flags &= ~kWarningSent;
        // Counts as a change in the return value even if nothing below asks for a repaint.
        activated = !wasActive;
        m_stores.activate();
    }
    // A failed allocation refuses this layout only; the next one tries again.
    m_stores.clearFlags(CachedSurfaceStores::kAllocationFailed);
    const bool active = m_stores.active();

    // The visible part, inside the clip.
    m_visibleBounds = m_deviceBounds;
    if (clip)
        render::SRECT::intersect(m_visibleBounds, m_deviceBounds, *clip);

    // What changed.
    bool repaint = false;
    // From here on, repaint means that the surface's stored pixels are out of date.
    // invalidateTarget only asks for an area of the target to be shown again, which can be done
    // from valid pixels.
    if ((active || hasBackground) && m_hasCacheInfo) {
        // The stored pixels follow the record's matrix, not the node's: a
        // move, turn or scale of the node only redraws them elsewhere.
        render::MATRIX snapped = m_snappedMatrix, matrix = m_matrix;
        if (wasVisible != node.visible || !render::MATRIX::equalsWithin(snapped, m_previousSnappedMatrix, 0) ||
            !equalTransforms(m_drawColorTransform, m_previousDrawColorTransform)) {
            if (wasVisible)
                invalidateTarget(target, oldVisible);
            if (node.visible)
                invalidateTarget(target, m_visibleBounds);
        }
        // Only the record's own matrix or the bounds make the stored pixels stale. Before the
        // first layout there is nothing to compare with, so m_laidOut forces a repaint.
        if (!m_laidOut || !render::MATRIX::equalsWithin(matrix, m_previousMatrix, 0) ||
            !render::SRECT::equalWithin(m_bounds, m_previousBounds, 0))
            repaint = true;
    }
    if ((active || hasBackground) && !m_hasCacheInfo) {
        if (render::SRECT::equalWithin(m_deviceBounds, oldDeviceBounds, 0) &&
            equalTransforms(m_drawColorTransform, m_previousDrawColorTransform)) {
            // The background can turn or skew inside bounds that stay equal, so the rectangle test
            // alone would miss it.
            if (hasBackground && !sameLinearPart(m_matrix, m_previousMatrix)) {
                invalidateTarget(target, oldVisible);
                invalidateTarget(target, m_visibleBounds);
            }
        } else {
            invalidateTarget(target, oldVisible);
            invalidateTarget(target, m_visibleBounds);
            const bool sameSize = m_laidOut && m_deviceRect.xmax - m_deviceRect.xmin ==
                                                   oldDeviceRect.xmax - oldDeviceRect.xmin &&
                                  m_deviceRect.ymax - m_deviceRect.ymin == oldDeviceRect.ymax - oldDeviceRect.ymin;
            // A surface of the same size that only moved falls through both branches and keeps its
            // pixels.
            if (!sameSize) {
                repaint = true;
            } else if (node.childChanged) {
                // The children's own changes reach the surface as dirty
                // rectangles; a move beyond two pixels off the whole-pixel
                // origin's move cannot be served that way.
                auto axisHolds = [&](int32_t moved, int32_t originMoved) {
                    // A node that did not move must have an origin that did not move either.
                    // Otherwise, with aa = 4, a move of 13 against an origin move of 12 differs by
                    // 1, within the limit of 8, and holds.
                    if (moved == 0)
                        return originMoved == 0;
                    return std::abs(moved - originMoved) <= 2 * aa;
                };
                const bool holds =
                    axisHolds(record.matrix.tx - m_previousRecordMatrix.tx, m_deviceRect.xmin - oldDeviceRect.xmin) &&
                    axisHolds(record.matrix.ty - m_previousRecordMatrix.ty, m_deviceRect.ymin - oldDeviceRect.ymin);
                repaint = !holds || node.has3D;
            }
        }
    }
    if (active || hasBackground) {
        // The request is used up only here. While the surface has neither pixels nor a background,
        // the flag stays set for a later layout.
        if (m_flags & kRedrawAll) {
            repaint = true;
            m_flags &= ~kRedrawAll;
        }
        if (!equalTransforms(m_colorTransform, m_previousColorTransform))
            repaint = true;
        // Adding the first filter or removing the last one matters here only if the pixels were
        // painted under a colour transform.
        if (hasFilters() != bool(m_flags & kHadFilters) && !isIdentityTransform(m_previousColorTransform))
            repaint = true;
        if (!node.has3D && m_laidOut && !sameLinearPart(m_matrix, m_previousMatrix))
            repaint = true;
        // A sprite is left out because its children report their own changes as dirty rectangles.
        // Other node types have to be painted again as a whole.
        if (node.changed && !node.isSprite)
            repaint = true;
        if (!sameParams(params, m_stores.previousParams))
            repaint = true;
        if (dropped)
            repaint = true;
    }
    if (repaint)
        markAllDirty();

    // A scroll moves the stored pixels.
    if (active && (params.reasons & Params::kScrollRect) && !repaint &&
        (params.scrollX != m_stores.previousParams.scrollX || params.scrollY != m_stores.previousParams.scrollY)) {
        // Under rotation or skew the pixels are not shifted; everything is painted again.
        if (rotated) {
            markAllDirty();
            repaint = true;
        } else {
            scrollPixelsBy(node, record, target, wasVisible);
        }
    }

    // A visibility change repaints where the pixels show.
    if (wasVisible && !node.visible) {
        invalidateTarget(target, oldVisible);
        m_flags &= ~kWasVisible;
    } else if (node.visible) {
        if (!wasVisible)
            invalidateTarget(target, m_visibleBounds);
        m_flags |= kWasVisible;
    }

    // The pixel format, and what the next layout compares against.
    m_stores.setFormat(m_stores.wantedFormat(target.pixelFormat(), rotated));
    // Saved only after all the comparisons above. Moving any of these assignments up would make
    // the layout compare the new state with itself.
    m_previousMatrix = m_matrix;
    m_previousSnappedMatrix = m_snappedMatrix;
    m_previousRecordMatrix = record.matrix;
    m_previousColorTransform = m_colorTransform;
    m_previousDrawColorTransform = m_drawColorTransform;
    m_previousBounds = m_bounds;
    if (hasFilters())
        m_flags |= kHadFilters;
    else
        m_flags &= ~kHadFilters;
    // scrollPixelsBy still needs the old scroll position, so this must come after it.
    m_stores.previousParams = params;
    m_laidOut = true;

    // The children are laid out in the surface's space.
    if (m_hasCacheInfo) {
        record.matrix = m_matrix;
    } else {
        render::MATRIX origin = m_originMatrix, recordMatrix = record.matrix, children;
        render::MATRIX::concat(origin, recordMatrix, children);
        record.matrix = children;
    }

    if (repaint)
        m_stores.setPhaseLocked(false);
    // A surface that keeps no pixels reports a change on every layout.
    return dropped || repaint || activated || !active;
}

void CachedSurfaceLayout::scrollPixelsBy(const LayoutNode& node, const DrawingRecord& record, RenderSurface& target,
                                 bool wasVisible)
{
    const Params& now = m_stores.params;
    const Params& before = m_stores.previousParams;
    const int32_t shift = subsampleShift(m_aa);
    render::SPOINT o, n;
    render::MATRIX::deltaTransformPoint(record.matrix, {before.scrollX, before.scrollY}, o);
    render::MATRIX::deltaTransformPoint(record.matrix, {now.scrollX, now.scrollY}, n);
    // Each offset is rounded to pixels before the subtraction, so rounding errors do not build up
    // over many small scrolls. With a shift of 2, going from 6 to 11 gives 1 - 2 = -1: scrolling
    // forward moves the pixels left.
    const int32_t dx = (o.x >> shift) - (n.x >> shift);
    const int32_t dy = (o.y >> shift) - (n.y >> shift);
    // A scroll below one pixel moves nothing now. It is not lost, since later calls round the full
    // offset again.
    if (dx == 0 && dy == 0)
        return;
    // Content the node draws itself is not shifted; only a sprite without a drawing list takes the
    // cheaper way.
    if (!node.isSprite || node.hasDrawingContent) {
        markAllDirty();
    } else {
        // Added up, not replaced: several layouts may pass before clearScroll is called.
        m_scrollDx += dx;
        m_scrollDy += dy;
        const int32_t aa = m_aa, w = width() * aa, h = height() * aa;
        DirtyRects moved;
        // Areas still waiting to be painted travel with the pixels, and whatever leaves the
        // surface is cut off.
        for (int i = 0; i < m_dirty.count; ++i) {
            render::SRECT r = m_dirty.rects[i];
            offset(r, dx * aa, dy * aa);
            render::SRECT::intersect(r, r, render::SRECT {0, w, 0, h});
            if (!r.isEmpty())
                moved.add(r);
        }
        m_dirty = moved;
        // The strip uncovered by the move has no valid pixels. At 100 pixels wide with aa = 4, w
        // is 400, and dx = -3 marks 388 to 400 on the right.
        if (dx > 0)
            addDirty({0, dx * aa, 0, h});
        else if (dx < 0)
            addDirty({w + dx * aa, w, 0, h});
        if (dy > 0)
            addDirty({0, w, 0, dy * aa});
        else if (dy < 0)
            addDirty({0, w, h + dy * aa, h});
    }
    // The move affects the whole surface on screen, not just the uncovered strips.
    if (wasVisible)
        invalidateTarget(target, m_visibleBounds);
}

void CachedSurfaceLayout::propagateDirty(RenderSurface& target)
{
    const int32_t aa = target.antialiasFactor();
    const render::SRECT whole = {0, m_bounds.xmax - m_bounds.xmin, 0, m_bounds.ymax - m_bounds.ymin};
    for (int i = 0; i < m_dirty.count; ++i) {
        render::SRECT r = m_dirty.rects[i];
        for (render::FilterEffect* e = m_filters.head(); e; e = e->nextInList()) {
            render::SRECT out;
            // Unlike in growByFilters, the source bounds stay the whole content and only the
            // changed rectangle is passed along, since a small change can spread through each
            // effect.
            e->computeBounds(whole, r, out, aa, m_filterScale);
            r = out;
        }
        if (m_hasCacheInfo)
            render::MATRIX::transformRect(m_snappedMatrix, render::SRECT(r), r);
        else
            offset(r, m_deviceRect.xmin, m_deviceRect.ymin);
        // Clipping to the visible part comes last, once the rectangle is in target coordinates.
        render::SRECT::intersect(r, r, m_visibleBounds);
        if (r.isEmpty())
            continue;
        // Comes after the clipping, so without stored pixels the area may reach two pixels beyond
        // the visible bounds.
        if (!m_stores.active())
            render::SRECT::inflate(r, 2 * aa);
        target.invalidateRect(r, 0);
    }
}

void CachedSurfaceLayout::shiftBounds(int32_t dx, int32_t dy)
{
    // Origins and rectangles must move together. The next layout takes the shifted rectangles as
    // the old ones, so it compares against the place the surface was moved to.
    m_originX += dx;
    m_originY += dy;
    m_filterOriginX += dx;
    m_filterOriginY += dy;
    offset(m_deviceRect, dx, dy);
    offset(m_deviceBounds, dx, dy);
    offset(m_visibleBounds, dx, dy);
}

void CachedSurfaceLayout::addDirty(const render::SRECT& subsamples)
{
    // The explicit width and height tests keep rectangles without area out of the list.
    if (!subsamples.isEmpty() && subsamples.xmax > subsamples.xmin && subsamples.ymax > subsamples.ymin)
        m_dirty.add(subsamples);
}

void CachedSurfaceLayout::markAllDirty()
{
    // One rectangle replaces the whole list. It spans the filtered size, which can exceed the
    // content: 120 by 80 pixels with aa = 4 gives 0 to 480 by 0 to 320. At size zero the list ends
    // up empty.
    m_dirty.clear();
    addDirty({0, filteredWidth() * m_aa, 0, filteredHeight() * m_aa});
}

void CachedSurfaceLayout::clearDirty() { m_dirty.clear(); }

} // namespace coreplayer
