#pragma once
// The affine transform of a view, with the platform's conventions: a point
// (x, y) maps to (a x + c y + tx, b x + d y + ty), and translate, rotate and
// scale act in the transform's own coordinates (the step runs first, then
// the transform), as view transforms and drawing contexts compose them.

#include <cmath>

namespace shell {

struct ViewPointF {
    double x = 0, y = 0;
};

struct ViewRectF {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ViewRectF&, const ViewRectF&) = default;
};

struct ViewTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static ViewTransform identity() { return {}; }
    static ViewTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static ViewTransform rotation(double radians);
    static ViewTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

    // 'first' applied, then 'then'.
    static ViewTransform concat(const ViewTransform& first, const ViewTransform& then);
    ViewTransform translated(double x, double y) const { return concat(translation(x, y), *this); }
    ViewTransform rotated(double radians) const { return concat(rotation(radians), *this); }
    ViewTransform scaled(double sx, double sy) const { return concat(scaling(sx, sy), *this); }
    // None when the transform is singular.
    bool invert(ViewTransform& out) const;

    ViewPointF apply(ViewPointF p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The smallest rectangle holding the four transformed corners.
    ViewRectF apply(const ViewRectF& r) const;

    friend bool operator==(const ViewTransform&, const ViewTransform&) = default;
};

} // namespace shell
