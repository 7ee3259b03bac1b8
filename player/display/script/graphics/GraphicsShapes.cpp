// Moves, lines and curves, and the rectangle shapes built from them. The
// shapes compute every coordinate in double twips and round it once.

#include "player/display/script/graphics/GraphicsObject.h"

#include "player/display/drawinglist/DrawingList.h"
#include "player/display/script/graphics/GraphicsArguments.h"

#include <algorithm>

namespace coreplayer {

using namespace graphics;

namespace {

// A corner ellipse quarter is two quadratic pieces: controls on the tangents
// at 22.5 degrees, the anchor between them at 45 degrees.
constexpr double kTan22 = 0.382683432365 / 0.923879532511;
// Sine and cosine are equal at 45 degrees, so this one factor serves both the x and the y of the
// middle anchor.
constexpr double kCos45 = 0.707106781187;
// drawRoundRectComplex's pieces: 2 - sqrt(2) and 1 - sqrt(2) / 2.
constexpr double kK1 = 0.585786437626905;
// These measure from the corner of the box, where the two constants above measure from the
// ellipse's centre: 1 - 0.4142 = 0.5858 and 1 - 0.7071 = 0.2929. Both shapes therefore place their
// curve points alike.
constexpr double kK2 = 0.292893218813453;

// NaN is the one value that differs from itself.
bool isNaN(double v) { return v != v; }

// A NaN position counts as 0, while the shapes refuse a NaN size.
double twipsOrZero(double pixels) { return isNaN(pixels) ? 0.0 : pixels * 20; }

// Appends to a list with coordinates in double twips.
struct Pen {
    // Rounding happens here and nowhere earlier, so callers must pass unrounded twips. Points
    // worked out from the same values then land on the same twip.
    DrawingList& list;
    void move(double x, double y) { list.moveTo(roundTwips(x), roundTwips(y)); }
    void line(double x, double y) { list.lineTo(roundTwips(x), roundTwips(y)); }
    void curve(double cx, double cy, double x, double y)
    {
        list.curveTo(roundTwips(cx), roundTwips(cy), roundTwips(x), roundTwips(y));
    }
};

} // namespace

void GraphicsObject::moveTo(double x, double y)
{
    if (DrawingList* l = list())
        l->moveTo(twips(x), twips(y));
}

void GraphicsObject::lineTo(double x, double y)
{
    if (DrawingList* l = list())
        l->lineTo(twips(x), twips(y));
}

void GraphicsObject::curveTo(double controlX, double controlY, double anchorX, double anchorY)
{
    if (DrawingList* l = list())
        l->curveTo(twips(controlX), twips(controlY), twips(anchorX), twips(anchorY));
}

void GraphicsObject::cubicCurveTo(double controlX1, double controlY1, double controlX2, double controlY2,
    double anchorX, double anchorY)
{
    if (DrawingList* l = list())
        l->cubicCurveTo(twips(controlX1), twips(controlY1), twips(controlX2), twips(controlY2), twips(anchorX),
            twips(anchorY));
}

void GraphicsObject::drawRect(double x, double y, double width, double height)
{
    // Sizes are checked before the list is fetched, so the error is thrown even without a node.
    if (isNaN(width) || isNaN(height))
        invalidParameters();
    DrawingList* l = list();
    if (!l)
        return;
    const double X = twipsOrZero(x), Y = twipsOrZero(y), W = width * 20, H = height * 20;
    Pen p { *l };
    // Runs clockwise from the top left corner and draws the fourth side explicitly, ending where
    // it began.
    p.move(X, Y);
    p.line(X + W, Y);
    p.line(X + W, Y + H);
    p.line(X, Y + H);
    p.line(X, Y);
}

void GraphicsObject::drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
    double ellipseHeight)
{
    // This must come before the check below, which does not test the height: a missing height
    // takes the width and makes the corners circular.
    if (isNaN(ellipseHeight))
        ellipseHeight = ellipseWidth;
    if (isNaN(width) || isNaN(height) || isNaN(ellipseWidth))
        invalidParameters();
    DrawingList* l = list();
    if (!l)
        return;
    const double X = twipsOrZero(x), Y = twipsOrZero(y), W = width * 20, H = height * 20;
    // The ellipse sizes are full diameters and are held to the sides. With a width of 10 pixels, W
    // is 200, so an ellipse width of 15 pixels (300) is cut to 200 and rx becomes 100.
    const double mx = std::min(W, ellipseWidth * 20), my = std::min(H, ellipseHeight * 20);
    // If either diameter is zero, both radii become zero and the corners are plain.
    const bool square = mx == 0 || my == 0;
    const double rx = square ? 0 : mx / 2, ry = square ? 0 : my / 2;
    const double R = X + W, B = Y + H;
    const double tx = rx * kTan22, ty = ry * kTan22, dx = rx * kCos45, dy = ry * kCos45;
    Pen p { *l };
    // The outline starts on the right side, just above the bottom right corner, and runs clockwise
    // through bottom, left and top.
    p.move(R, B - ry);
    if (!square) {
        // With both radii 100 the control lies about 58.6 above the bottom on the right side, and
        // the anchor about 29.3 in from both sides.
        p.curve(R, B - ry + ty, R - rx + dx, B - ry + dy);
        p.curve(R - rx + tx, B, R - rx, B);
    }
    p.line(X + rx, B);
    if (!square) {
        p.curve(X + rx - tx, B, X + rx - dx, B - ry + dy);
        p.curve(X, B - ry + ty, X, B - ry);
    }
    p.line(X, Y + ry);
    if (square) {
        p.line(R, Y);
    } else {
        p.curve(X, Y + ry - ty, X + rx - dx, Y + ry - dy);
        p.curve(X + rx - tx, Y, X + rx, Y);
        p.line(R - rx, Y);
        p.curve(R - rx + tx, Y, R - rx + dx, Y + ry - dy);
        p.curve(R, Y + ry - ty, R, Y + ry);
    }
    // Draws the right side back down to the starting point; with plain corners this is its full
    // height.
    p.line(R, B - ry);
}

void GraphicsObject::drawRoundRectComplex(double x, double y, double width, double height, double topLeftRadius,
    double topRightRadius, double bottomLeftRadius, double bottomRightRadius)
{
    if (isNaN(width) || isNaN(height) || isNaN(topLeftRadius) || isNaN(topRightRadius) || isNaN(bottomLeftRadius)
        || isNaN(bottomRightRadius))
        invalidParameters();
    DrawingList* l = list();
    if (!l)
        return;
    const double X = twipsOrZero(x), Y = twipsOrZero(y), W = width * 20, H = height * 20;
    double tl = topLeftRadius * 20, tr = topRightRadius * 20, bl = bottomLeftRadius * 20, br = bottomRightRadius * 20;
    // Radii that do not fit on a side are both set to half of it, even if one was small: with W =
    // 200, radii 180 and 40 become 100 each. The order matters, as the height tests see the radii
    // already changed here. With H = 100 those at 100 then drop to 50.
    if (W < tl + tr)
        tl = tr = W / 2;
    if (W < bl + br)
        bl = br = W / 2;
    if (H < tl + bl)
        tl = bl = H / 2;
    if (H < tr + br)
        tr = br = H / 2;
    const double R = X + W, B = Y + H;
    Pen p { *l };
    p.move(R, B - br);
    if (br != 0) {
        p.curve(R, B - br * kK1, R - br * kK2, B - br * kK2);
        p.curve(R - br * kK1, B, R - br, B);
    }
    // A side is drawn only if its ends fall on different twips. When two corners meet, as radii of
    // 100 and 100 do on a side of 200, a line of no length is avoided.
    if (roundTwips(X + bl) != roundTwips(R - br))
        p.line(X + bl, B);
    if (bl != 0) {
        p.curve(X + bl * kK1, B, X + bl * kK2, B - bl * kK2);
        p.curve(X, B - bl * kK1, X, B - bl);
    }
    if (roundTwips(Y + tl) != roundTwips(B - bl))
        p.line(X, Y + tl);
    if (tl != 0) {
        p.curve(X, Y + tl * kK1, X + tl * kK2, Y + tl * kK2);
        p.curve(X + tl * kK1, Y, X + tl, Y);
    }
    if (roundTwips(R - tr) != roundTwips(X + tl))
        p.line(R - tr, Y);
    if (tr != 0) {
        p.curve(R - tr * kK1, Y, R - tr * kK2, Y + tr * kK2);
        p.curve(R, Y + tr * kK1, R, Y + tr);
    }
    // The last side leads back to the starting point, unless the right corners meet and the curve
    // has already ended there.
    if (roundTwips(B - br) != roundTwips(Y + tr))
        p.line(R, B - br);
}

} // namespace coreplayer
