/*
 * Measures two fingers against where they began and turns successive measurements into zoom,
 * rotate and pan steps. updateTransformGesture() builds a measurement, the gesture state moves it
 * in beside the previous one and decides which components are recognised, and the has methods give
 * the difference between the two with a phase. Recognised components stay set until begin() resets
 * the state for another gesture. swipeOffset() stands apart and looks at one finger alone.
 */
#include "shell/view/Gestures.h"

#include <algorithm>
#include <cmath>

namespace shell {

namespace {

constexpr float kRotateThreshold = 6;
constexpr float kZoomThreshold = 16;
constexpr float kPanThreshold = 20;
constexpr float kSwipeLength = 64;
constexpr float kSwipeDrift = 32;

float distance(ViewPoint p, ViewPoint q)
{
    float dx = p.x - q.x;
    float dy = p.y - q.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The finger that moved further in the first finger's direction.
float furthest(float dA, float dB)
{
    // The sign of dA picks the direction, even when dB is larger the other way: 3 and 5 give 5,
    // but -3 and 5 give -3. Zero counts as positive.
    return dA < 0 ? std::min(dA, dB) : std::max(dA, dB);
}

} // namespace

float angleOfLine(ViewPoint p1, ViewPoint p2, float viewHeight)
{
    double x1 = p1.x, y1 = double(viewHeight) - p1.y;
    double x2 = p2.x, y2 = double(viewHeight) - p2.y;
    double mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
    // x comes before y, so 0 is straight up rather than to the right. The direction runs from the
    // midpoint to p1: with p1 directly above p2 the result is 0, with p1 directly to the right of
    // p2 it is 90.
    return float(std::atan2(x1 - mx, y1 - my) * 57.29577951471995);
}

double radiansForDegrees(double degrees)
{
    return degrees * 3.141592653589793 / 180;
}

// Filling the cached values here keeps the getters from measuring the empty tracks; the zoom
// distance and absolute translation stay 0.
CTTransform::CTTransform()
    : m_rotation(0.0f)
    , m_scale(1.0f)
    , m_translation(ViewPoint {})
{
}

CTTransform::CTTransform(const FingerTrack& a, const FingerTrack& b, float viewHeight)
    : m_a(a)
    , m_b(b)
    , m_viewHeight(viewHeight)
{
}

float CTTransform::rotation()
{
    // Worked out on first use and kept. The plain difference can be large: from 170 to -170
    // degrees gives -340, not 20.
    if (!m_rotation)
        m_rotation = angleOfLine(m_a.current, m_b.current, m_viewHeight)
            - angleOfLine(m_a.initial, m_b.initial, m_viewHeight);
    return *m_rotation;
}

float CTTransform::scale()
{
    if (!m_scale) {
        float now = distance(m_a.current, m_b.current);
        float then = distance(m_a.initial, m_b.initial);
        // Fingers that began at one point have no scale to measure: 1,
        // not a division by zero reaching scripts.
        m_scale = then > 0 ? now / then : 1.0f;
        // Set even when the scale falls back to 1: fingers that began together and are now 20
        // points apart have zoom distance 20, enough to recognise a zoom.
        m_zoomDistance = now - then;
    }
    return *m_scale;
}

float CTTransform::zoomDistance()
{
    // Called for its side effect: it fills m_zoomDistance.
    scale();
    return m_zoomDistance;
}

ViewPoint CTTransform::translation()
{
    if (!m_translation) {
        ViewPoint t {
            furthest(m_a.current.x - m_a.initial.x, m_b.current.x - m_b.initial.x),
            furthest(m_a.current.y - m_a.initial.y, m_b.current.y - m_b.initial.y),
        };
        m_translation = t;
        m_absoluteTranslation = std::sqrt(t.x * t.x + t.y * t.y);
    }
    return *m_translation;
}

float CTTransform::absoluteTranslation()
{
    // Called for its side effect: it fills m_absoluteTranslation.
    translation();
    return m_absoluteTranslation;
}

CTGestureState::CTGestureState()
{
    begin();
}

void CTGestureState::begin()
{
    // Both measurements exist from here on, so the step methods read them without a null check.
    m_currentTransform = std::make_unique<CTTransform>();
    m_previousTransform = std::make_unique<CTTransform>();
    m_currentGesture = m_previousGesture = kNone;
    m_ended = false;
}

void CTGestureState::end()
{
    // The recognised components are kept, so the has methods still report them, now with the end
    // phase.
    m_ended = true;
}

void CTGestureState::addTransform(std::unique_ptr<CTTransform> transform)
{
    if (!transform)
        return;
    m_previousTransform = std::move(m_currentTransform);
    m_currentTransform = std::move(transform);
    // Copied before anything new is recognised: a component in the current set but not in this one
    // is just beginning, which phaseOf() relies on.
    m_previousGesture = m_currentGesture;
    if (m_currentGesture == kPan)
        return;   // a pan never turns into anything else
    if (!(m_currentGesture & kRotate) && std::fabs(m_currentTransform->rotation()) > kRotateThreshold)
        m_currentGesture |= kRotate;
    // Rotate and zoom can both be recognised by one measurement, as the rotate test above does not
    // return.
    if (!(m_currentGesture & kZoom) && std::fabs(m_currentTransform->zoomDistance()) > kZoomThreshold) {
        m_currentGesture |= kZoom;
        return;
    }
    if (m_currentGesture == kNone && m_currentTransform->absoluteTranslation() > kPanThreshold)
        m_currentGesture = kPan;
}

float CTGestureState::rotation()
{
    return m_currentTransform->rotation() - m_previousTransform->rotation();
}

float CTGestureState::scale()
{
    // A difference around 1, not a ratio: going from 1.5 to 1.8 gives 1.3, where a ratio would
    // give 1.2.
    return m_currentTransform->scale() - m_previousTransform->scale() + 1;
}

ViewPoint CTGestureState::translation()
{
    ViewPoint now = m_currentTransform->translation();
    ViewPoint then = m_previousTransform->translation();
    return ViewPoint { now.x - then.x, now.y - then.y };
}

uint8_t CTGestureState::phaseOf(int gesture) const
{
    if (m_ended)
        return kGesturePhaseEnd;
    return (m_previousGesture & gesture) ? kGesturePhaseUpdate : kGesturePhaseBegin;
}

bool CTGestureState::hasZoom(float& value, uint8_t& phase)
{
    if (!(m_currentGesture & kZoom))
        return false;
    phase = phaseOf(kZoom);
    // An ended zoom reports the neutral scale 1, so the closing step changes nothing.
    if (m_ended) {
        value = 1.0f;
        return true;
    }
    value = scale();
    // The first step is due even when nothing changed; later ones only when the scale did.
    return phase == kGesturePhaseBegin || value != 1.0f;
}

bool CTGestureState::hasRotation(float& value, uint8_t& phase)
{
    if (!(m_currentGesture & kRotate))
        return false;
    phase = phaseOf(kRotate);
    if (m_ended) {
        value = 0;
        return true;
    }
    value = rotation();
    return phase == kGesturePhaseBegin || value != 0;
}

bool CTGestureState::hasPan(ViewPoint& value, uint8_t& phase)
{
    if (!(m_currentGesture & kPan))
        return false;
    phase = phaseOf(kPan);
    // Unlike zoom and rotation, a pan keeps its measured step at the end. Movement before
    // recognition is left out: with 18 points, then 22 along x, the first step is 4.
    value = translation();
    return phase == kGesturePhaseBegin || m_ended || value.x != 0 || value.y != 0;
}

const char* stringForTransformGesture(int gesture)
{
    switch (gesture) {
    case CTGestureState::kNone:
        return "CTTransformGestureNull";
    case CTGestureState::kZoom:
        return "CTTransformGestureZoom";
    case CTGestureState::kRotate:
        return "CTTransformGestureRotate";
    case CTGestureState::kPan:
        return "CTTransformGesturePan";
    default:
        return "CTTransformGesture<?>";
    }
}

std::vector<TransformGestureStep> updateTransformGesture(CTGestureState& state, const FingerTrack& a,
    const FingerTrack& b, float viewHeight)
{
    // The measurement goes in first, because the has methods below compare it with the one before.
    state.addTransform(std::make_unique<CTTransform>(a, b, viewHeight));
    std::vector<TransformGestureStep> steps;
    TransformGestureStep record;
    float value = 0;
    uint8_t phase = 0;
    if (state.hasZoom(value, phase)) {
        record.type = "gestureZoom";
        record.scaleX = record.scaleY = value;
        record.phase = phase;
        steps.push_back(record);
    }
    if (state.hasRotation(value, phase)) {
        record.type = "gestureRotate";
        record.rotation = value;
        record.phase = phase;
        steps.push_back(record);
    }
    ViewPoint offset;
    if (state.hasPan(offset, phase)) {
        record.type = "gesturePan";
        record.offsetX = offset.x;
        record.offsetY = offset.y;
        record.phase = phase;
        steps.push_back(record);
    }
    return steps;
}

std::optional<ViewPoint> swipeOffset(const FingerTrack& finger)
{
    float dx = finger.current.x - finger.initial.x;
    float dy = finger.current.y - finger.initial.y;
    // Both limits are inclusive: 64 across and 32 down is a swipe, 64 across and 33 down is none.
    // The two tests cannot both hold, since 64 exceeds 32.
    if (std::fabs(dx) >= kSwipeLength && std::fabs(dy) <= kSwipeDrift)
        return ViewPoint { dx > 0 ? 1.0f : -1.0f, 0 };
    if (std::fabs(dx) <= kSwipeDrift && std::fabs(dy) >= kSwipeLength)
        return ViewPoint { 0, dy > 0 ? 1.0f : -1.0f };
    return std::nullopt;
}

} // namespace shell
