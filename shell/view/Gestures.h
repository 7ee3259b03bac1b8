#pragma once
// The stage view's own gesture recognition over its finger records: the
// measurement of two fingers against their starting points (CTTransform),
// the recognised transform components and their step values
// (CTGestureState), one transform update's dispatches in their order, and
// the one-finger swipe.
//
// A transform is recognised in steps: rotate above 6 degrees, zoom above 16
// points of change in the fingers' distance, pan above 20 points of
// translation when nothing else is recognised yet. A pan stays a pan;
// zoom and rotate may join each other later. Rotation values are not
// wrapped: a line that turns through straight down steps by nearly 360.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace shell {

// A point in view points (y down).
struct ViewPoint {
    float x = 0;
    float y = 0;
};

// A finger as the gesture code reads it.
struct FingerTrack {
    ViewPoint initial;
    ViewPoint current;
};

// Gesture phases (bits of a gesture record's phase).
enum GesturePhase : uint8_t {
    kGesturePhaseUpdate = 1,
    kGesturePhaseBegin = 2,
    kGesturePhaseEnd = 4,
    kGesturePhaseAll = 8,
};

// The angle of the line from p1 to p2 in degrees, measured at the line's
// midpoint from the upward vertical towards the right, y flipped by the
// view's height; not wrapped.
float angleOfLine(ViewPoint p1, ViewPoint p2, float viewHeight);
double radiansForDegrees(double degrees);

// One measurement of two fingers (a, b) against their starting points.
class CTTransform {
public:
    // The identity measurement: rotation 0, scale 1, no translation.
    CTTransform();
    CTTransform(const FingerTrack& a, const FingerTrack& b, float viewHeight);

    float rotation();
    float scale();
    // The change of the fingers' distance, in points.
    float zoomDistance();
    // Per axis, the finger that moved further in the first finger's direction.
    ViewPoint translation();
    float absoluteTranslation();

private:
    FingerTrack m_a, m_b;
    float m_viewHeight = 0;
    std::optional<float> m_rotation;
    std::optional<float> m_scale;
    float m_zoomDistance = 0;
    std::optional<ViewPoint> m_translation;
    float m_absoluteTranslation = 0;
};

class CTGestureState {
public:
    enum Gesture : int { kNone = 0, kZoom = 1, kRotate = 2, kPan = 4 };

    CTGestureState();
    // Identity measurements, nothing recognised, not ended.
    void begin();
    void end();
    // Takes the measurement and recognises what it shows; null is ignored.
    void addTransform(std::unique_ptr<CTTransform> transform);

    // Steps between the previous and the current measurement.
    float rotation();
    float scale();
    ViewPoint translation();

    // Whether to dispatch the component now, with its value and phase.
    bool hasZoom(float& value, uint8_t& phase);
    bool hasRotation(float& value, uint8_t& phase);
    bool hasPan(ViewPoint& value, uint8_t& phase);

    int currentGesture() const { return m_currentGesture; }
    bool ended() const { return m_ended; }

private:
    uint8_t phaseOf(int gesture) const;

    int m_currentGesture = kNone;
    int m_previousGesture = kNone;
    std::unique_ptr<CTTransform> m_currentTransform;
    std::unique_ptr<CTTransform> m_previousTransform;
    bool m_ended = false;
};

// "CTTransformGestureNull", "...Zoom", "...Rotate", "...Pan", else
// "CTTransformGesture<?>".
const char* stringForTransformGesture(int gesture);

// One dispatch of a transform update. The record is filled progressively:
// a later component carries the values an earlier one of the same update
// wrote.
struct TransformGestureStep {
    const char* type = nullptr;   // "gestureZoom", "gestureRotate" or "gesturePan"
    uint8_t phase = kGesturePhaseUpdate;
    float scaleX = 1, scaleY = 1;
    float rotation = 0;
    float offsetX = 0, offsetY = 0;
};

// One transform update of the two fingers: the measurement is added to
// 'state', then zoom, rotate and pan are dispatched in that order as
// they are due.
std::vector<TransformGestureStep> updateTransformGesture(CTGestureState& state, const FingerTrack& a,
    const FingerTrack& b, float viewHeight);

// The swipe a one-finger drag makes so far: (+-1, 0) for at least 64
// points across with at most 32 of drift, (0, +-1) the other way round;
// none otherwise.
std::optional<ViewPoint> swipeOffset(const FingerTrack& finger);

} // namespace shell
