/*
 * Works out a whole rotation in its constructor, after which the object is only read. The
 * difference of the two orientation angles selects everything else: the duration, whether width
 * and height swap, and the turn added to the old transform. The status-bar frames are turned
 * first, because their heights correct both the bounds and the offset.
 */
#include "shell/controller/CTViewRotationContext.h"

#include "shell/controller/OrientationRules.h"

#include <numbers>

namespace shell {

namespace {

double radians(int32_t degrees) { return degrees * std::numbers::pi / 180; }

// Angles differ by up to 270 either way, and 270 one way is 90 the other: 4 to 1 gives -270,
// handled as 90.
bool quarterTurn(int32_t delta) { return delta == 90 || delta == 270 || delta == -90 || delta == -270; }

} // namespace

CTViewRotationContext::CTViewRotationContext(const ViewRectF& bounds, const ViewTransform& transform,
    int32_t beforeOrientation, int32_t afterOrientation, const ViewRectF& beforeStatusBarFrame,
    const ViewRectF& afterStatusBarFrame)
    : m_beforeOrientation(beforeOrientation)
    , m_afterOrientation(afterOrientation)
    , m_rotationDelta(orientationAngle(afterOrientation) - orientationAngle(beforeOrientation))
    , m_oldTransform(transform)
{
    const int32_t delta = m_rotationDelta;
    if (quarterTurn(delta))
        m_rotationTime = kStatusBarOrientationAnimationSeconds;
    else if (delta == 180 || delta == -180)
        m_rotationTime = 2 * kStatusBarOrientationAnimationSeconds;
    else
        m_rotationTime = 0;

    // Turning the frame makes its height the bar's thickness: a side bar 20 wide and 320 tall
    // comes out 320 by 20 at 90 degrees.
    m_beforeStatusBarFrame = ViewTransform::rotation(radians(orientationAngle(beforeOrientation))).apply(beforeStatusBarFrame);
    m_afterStatusBarFrame = ViewTransform::rotation(radians(orientationAngle(afterOrientation))).apply(afterStatusBarFrame);

    m_newBounds = bounds;
    if (quarterTurn(delta)) {
        // With 20-point bars, a view of 320 by 460 becomes 480 by 300: the old bar's space is
        // regained and the new bar's is taken off.
        m_newBounds.width = bounds.height + m_beforeStatusBarFrame.height;
        m_newBounds.height = bounds.width - m_afterStatusBarFrame.height;
    }

    const double beforeHeight = m_beforeStatusBarFrame.height;
    const double afterHeight = m_afterStatusBarFrame.height;
    int32_t angle = 0;
    double x = 0, y = 0;
    if (delta == 90 || delta == -270) {
        angle = 90;
        x = -0.5 * beforeHeight;
        y = 0.5 * afterHeight;
    } else if (delta == 180 || delta == -180) {
        angle = delta;
        y = afterHeight;
    } else if (delta == 270 || delta == -90) {
        angle = -90;
        x = 0.5 * beforeHeight;
        y = 0.5 * afterHeight;
    }
    // The offset acts in the turned view's own coordinates, being applied to a point before the
    // turn. With 20-point bars, a delta of 90 gives (-10, 10).
    m_newTransform = transform.rotated(radians(angle)).translated(x, y);
}

} // namespace shell
