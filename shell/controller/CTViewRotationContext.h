#pragma once
// The geometry of one requested rotation of the stage's view: the angle
// between the two orientations, its duration, the status-bar frames in the
// turned coordinates, the view's new bounds and its old and new transforms.
// Linux has no view animation to hand it to, so the shell applies the end
// state at once; the figures are still the full ones.

#include "shell/controller/ViewTransform.h"

#include <cstdint>

namespace shell {

// The duration of a quarter turn of the status bar, in seconds; a half
// turn takes twice as long.
constexpr double kStatusBarOrientationAnimationSeconds = 0.4;

class CTViewRotationContext {
public:
    // 'bounds' and 'transform' are the view's now.
    CTViewRotationContext(const ViewRectF& bounds, const ViewTransform& transform, int32_t beforeOrientation,
        int32_t afterOrientation, const ViewRectF& beforeStatusBarFrame, const ViewRectF& afterStatusBarFrame);

    int32_t beforeOrientation() const { return m_beforeOrientation; }
    int32_t afterOrientation() const { return m_afterOrientation; }
    int32_t rotationDelta() const { return m_rotationDelta; }
    double rotationTime() const { return m_rotationTime; }
    const ViewRectF& beforeStatusBarFrame() const { return m_beforeStatusBarFrame; }
    const ViewRectF& afterStatusBarFrame() const { return m_afterStatusBarFrame; }
    const ViewRectF& newBounds() const { return m_newBounds; }
    const ViewTransform& oldTransform() const { return m_oldTransform; }
    const ViewTransform& newTransform() const { return m_newTransform; }

private:
    int32_t m_beforeOrientation;
    int32_t m_afterOrientation;
    int32_t m_rotationDelta;
    double m_rotationTime;
    ViewRectF m_beforeStatusBarFrame;
    ViewRectF m_afterStatusBarFrame;
    ViewRectF m_newBounds;
    ViewTransform m_oldTransform;
    ViewTransform m_newTransform;
};

} // namespace shell
