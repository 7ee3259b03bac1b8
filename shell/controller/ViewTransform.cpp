/*
 * Does the matrix arithmetic behind the view's rotations and the image turning. Everything
 * composes through concat, whose argument order decides which step a point meets first.
 */
#include "shell/controller/ViewTransform.h"

#include <algorithm>

namespace shell {

ViewTransform ViewTransform::rotation(double radians)
{
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    return {cosine, sine, -sine, cosine, 0, 0};
}

// Order matters: shifting by (10, 0) and then turning 90 degrees takes (0, 0) to (0, 10), while
// the reverse order takes it to (10, 0).
ViewTransform ViewTransform::concat(const ViewTransform& t1, const ViewTransform& t2)
{
    return {t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

bool ViewTransform::invert(ViewTransform& out) const
{
    const double det = a * d - b * c;
    // On failure 'out' is left untouched, so the result must be tested before 'out' is used.
    if (det == 0 || !std::isfinite(det))
        return false;
    out = {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    return true;
}

ViewRectF ViewTransform::apply(const ViewRectF& r) const
{
    // All four corners are needed because a turn changes which one is outermost: (0, 0, 20, 320)
    // at 90 degrees becomes (-320, 0, 320, 20).
    const ViewPointF corners[4] = {apply(ViewPointF {r.x, r.y}), apply(ViewPointF {r.x + r.width, r.y}),
                                   apply(ViewPointF {r.x, r.y + r.height}), apply(ViewPointF {r.x + r.width, r.y + r.height})};
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const ViewPointF& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

} // namespace shell
