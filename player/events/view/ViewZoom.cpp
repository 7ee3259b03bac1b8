/*
 * Works out which part of the movie a view shows and applies it through the display list's zoom
 * rectangle, scale mode and resize. A relative zoom turns the view's corners into movie twips
 * through the inverse stage matrix and hands the scaled size to the absolute zoom, which clamps it
 * to the movie. When the result is empty or covers the whole movie, the absolute zoom falls back
 * to the reset. The layout is stored first and the resize is called last, because the resize is
 * what puts it into effect.
 */
#include "player/events/view/ViewZoom.h"

#include "player/core/player/PlayerFacts.h"
#include "player/display/list/DisplayList.h"
#include "player/events/view/ViewResize.h"

#include <algorithm>

namespace coreplayer {

namespace {

// A list without a player does not count as closing.
bool closing(const DisplayList& list) { return list.player() && isPlayerClosing(*list.player()); }

// Without a view the default rectangle is returned.
render::SRECT clientRect(DisplayList& list)
{
    render::SRECT client;
    if (StageViewPort* view = list.view())
        view->getClientRect(client);
    return client;
}

// A view point (pixels) in movie twips, through the inverse of the stage matrix.
render::SPOINT toMovie(const DisplayList& list, const render::SPOINT& pixels)
{
    // The stage matrix leads to device sub-samples, so the pixels are multiplied by the antialias
    // factor before the inverse is applied.
    const int32_t aa = list.antialiasFactor();
    render::MATRIX inverse;
    // A matrix without an inverse leaves the plain pixel-to-twip scale.
    if (!render::MATRIX::invert(list.stageMatrix(), inverse, list.stageMatrix().isFloat()))
        return { pixels.x * kTwipsPerPixel, pixels.y * kTwipsPerPixel };
    render::SPOINT out;
    render::MATRIX::transformPoint(inverse, { pixels.x * aa, pixels.y * aa }, out);
    return out;
}

// 'length' × 'factor' (16.16), rounded on bit 15.
int32_t scaled(int32_t length, int32_t factor) { return int32_t((int64_t(length) * factor + 0x8000) >> 16); }

// Moves [low, high) inside [min, max) when it crosses an edge.
void keepInside(int32_t& low, int32_t& high, int32_t min, int32_t max)
{
    // Keeps the length: −100 to 900 with min 0 becomes 0 to 1000. One edge is corrected per call,
    // so a span longer than the range still sticks out; zoomTo cuts that off with its
    // intersection.
    if (low < min) {
        high += min - low;
        low = min;
    } else if (high > max) {
        low -= high - max;
        high = max;
    }
}

} // namespace

void zoomTo(DisplayList& list, int32_t width, int32_t height, const render::SPOINT& centre)
{
    if (closing(list))
        return;
    const render::SRECT client = clientRect(list);
    const render::SRECT& movie = list.movieFrame();
    // A client 500 wide turns a requested 200 into 500. Centred on 100 this gives −150 to 350,
    // which keepInside shifts to 0 to 500.
    width = std::max(client.xmax - client.xmin, width);
    height = std::max(client.ymax - client.ymin, height);
    render::SRECT zoom { centre.x - width / 2, 0, centre.y - height / 2, 0 };
    zoom.xmax = zoom.xmin + width;
    zoom.ymax = zoom.ymin + height;
    keepInside(zoom.xmin, zoom.xmax, movie.xmin, movie.xmax);
    keepInside(zoom.ymin, zoom.ymax, movie.ymin, movie.ymax);
    // The intersection writes its result into zoom, so its input is a copy.
    const render::SRECT wanted = zoom;
    render::SRECT::intersect(zoom, movie, wanted);
    const bool whole = zoom.xmin <= movie.xmin && zoom.xmax >= movie.xmax && zoom.ymin <= movie.ymin && zoom.ymax >= movie.ymax;
    if (zoom.isEmpty() || whole) {
        resetZoom(list);
        return;
    }
    list.setZoomRect(zoom);
    handleViewResize(list, 2);
}

void zoomBy(DisplayList& list, int32_t factor, const render::SPOINT* point)
{
    if (closing(list))
        return;
    const render::SRECT client = clientRect(list);
    // The view's two corners in movie twips span the visible part. A factor of 0x8000 halves it:
    // 8000 twips become 4000, which zooms in.
    const render::SPOINT a = toMovie(list, { client.xmin, client.ymin }), b = toMovie(list, { client.xmax, client.ymax });
    const render::SPOINT centre = point ? toMovie(list, *point) : render::SPOINT { a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2 };
    zoomTo(list, scaled(b.x - a.x, factor), scaled(b.y - a.y, factor), centre);
}

void resetZoom(DisplayList& list)
{
    if (closing(list))
        return;
    const uint32_t flags = list.layoutFlags();
    // Other scale modes stay as they are.
    if ((flags & DisplayList::kScaleModeBits) == DisplayList::kNoScale)
        list.setLayoutFlags(flags & ~DisplayList::kScaleModeBits);
    list.setZoomRect(render::SRECT::empty());
    handleViewResize(list, 2);
}

void zoomFull(DisplayList& list)
{
    if (closing(list))
        return;
    const uint32_t flags = list.layoutFlags();
    if (flags & DisplayList::kZoomToView) {
        // The scale mode is left alone in this branch; the rectangle alone sets the zoom.
        const render::SRECT client = clientRect(list);
        list.setZoomRect({ 0, (client.xmax - client.xmin) * kTwipsPerPixel, 0, (client.ymax - client.ymin) * kTwipsPerPixel });
    } else {
        list.setLayoutFlags((flags & ~DisplayList::kScaleModeBits) | DisplayList::kNoScale);
        list.setZoomRect(render::SRECT::empty());
    }
    handleViewResize(list, 2);
}

} // namespace coreplayer
