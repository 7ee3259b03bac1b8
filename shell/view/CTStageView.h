#pragma once
// The stage view's touch side: one record per finger, a sample for every
// finger phase, the mouse emulation driven by the first finger of each
// touch sequence, and the gestures recognised from the same records (the
// two-finger transform, the two-finger tap and the swipe). Everything goes
// to the view's input (the platform player's entries), in player points.
//
// A touch sequence starts with the first finger that begins (it becomes
// the mouse finger) and ends when the count of fingers down returns to 0.
// A new sequence drops records left over from one whose end never came.
// Cancelled fingers end as ended ones do. Finger ids come from one
// process-wide counter and are never reused.
//
// Timers (the two-finger tap windows of 0.5 s) run on the given run loop.
// The hover decision always answers no: a press is a mouse down at once.
// Main thread only; an input callback may end touches again from inside
// touchesEnded. A nested call that still has fingers to end finishes them
// and the calls around it stop; one that finds none down changes nothing,
// and the outer call ends its fingers as usual. Either way every finger's
// last sample is an end and the mouse goes up once.

#include "player/core/input/PointerInputHandler.h"
#include "platform/runloop/RunLoop.h"
#include "shell/view/Gestures.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace shell {

// A finger as the platform reports it in one touch call.
struct CTTouch {
    uint64_t finger = 0;   // the source's identity of the finger
    ViewPoint location;    // in the view, points
    double timestamp = 0;  // seconds on the source's clock
    int32_t tapCount = 1;
};

// One gesture step as the player takes it.
struct CTGestureEvent {
    const char* type = "";   // "gestureZoom", "gestureRotate", "gesturePan", "gestureTwoFingerTap", "gestureSwipe"
    uint8_t phase = 0;       // GesturePhase bits
    int32_t x = 0;           // player points
    int32_t y = 0;
    bool isTransform = false;
    float scaleX = 1, scaleY = 1;
    float offsetX = 0, offsetY = 0;
    float rotation = 0;   // degrees
};

// Where the stage view's input goes.
class CTStageViewInput {
public:
    enum class MouseKind { Down = 0, Up = 1, Move = 2 };

    virtual ~CTStageViewInput() = default;
    // Stage 3 (begin and move) for a new finger, 1 for a move, 4 for the end.
    virtual void touchInput(const coreplayer::TouchEventData& sample) = 0;
    virtual void mouseInput(MouseKind kind, float x, float y) = 0;
    virtual void doubleClickInput(float x, float y) = 0;
    virtual void gestureInput(const CTGestureEvent& gesture) = 0;
};

class CTStageView {
public:
    // The record of one finger.
    struct TouchInfo {
        uint64_t finger = 0;
        ViewPoint initialPoint;
        ViewPoint currentPoint;
        int32_t id = 0;
        bool isMouse = false;
        bool isTransformGestureInput = false;
        bool mouseUpSent = false;   // a nested end must not send it again
        coreplayer::TouchEventData data;

        FingerTrack track() const { return { initialPoint, currentPoint }; }
        float motionDistance() const;
    };

    static constexpr uint64_t kTwoFingerTapMillis = 500;
    static constexpr float kTransformStartPoints = 20;

    CTStageView(platform::RunLoop& loop, CTStageViewInput& input);
    ~CTStageView();
    CTStageView(const CTStageView&) = delete;
    CTStageView& operator=(const CTStageView&) = delete;

    // The view's bounds in points and the screen's scale (pixels a point).
    void setBounds(float width, float height, float screenScale);
    // The stage's size in content pixels (set by the player).
    void setContentSize(float width, float height);

    // 'touchesInEvent': the fingers of this view in the event, the began
    // ones included; when it equals began.size() no finger was down.
    void touchesBegan(std::vector<CTTouch> began, size_t touchesInEvent);
    void touchesMoved(const std::vector<CTTouch>& moved);
    void touchesEnded(const std::vector<CTTouch>& ended);
    void touchesCancelled(const std::vector<CTTouch>& cancelled) { touchesEnded(cancelled); }

    // A view point in player points: the point's pixel in the view,
    // divided by the view's pixels per content pixel.
    ViewPoint scaledPoint(ViewPoint point) const;

    size_t recordCount() const { return m_touchInfo.size(); }
    int32_t activeTouchCount() const { return m_activeTouchCount; }

private:
    TouchInfo* infoForTouch(uint64_t finger) const;
    void fillSample(TouchInfo& info, uint32_t stage);
    void endInfo(TouchInfo& info);
    void removeAll();
    void startTwoFingerTimer();
    void cancelTwoFingerTimer();
    void updateTransformGesture();
    void endTransformGesture();
    void checkForSwipe();
    void dispatchTwoFingerTap();
    CTGestureEvent eventAt(ViewPoint viewPoint) const;

    platform::RunLoop& m_loop;
    CTStageViewInput& m_input;
    float m_width = 0, m_height = 0, m_screenScale = 1;
    float m_contentWidth = 0, m_contentHeight = 0;

    std::vector<std::unique_ptr<TouchInfo>> m_touchInfo;   // in order of arrival
    TouchInfo* m_mouseTouchInfo = nullptr;
    int32_t m_activeTouchCount = 0;
    int32_t m_touchesEndedRecursionDepth = -1;
    bool m_didRecurseTouchesEnded = false;
    // Nested ended calls that went past the count check, ever.
    uint32_t m_nestedEndsFinished = 0;

    int m_currentTransformGesture = 0;   // 8 while a swipe is dispatched
    platform::RunLoop::TimerId m_twoFingerTimer = 0;
    bool m_couldBeTwoFingerTapBegin = false;
    bool m_couldBeTwoFingerTapEnd = false;
    bool m_couldBeSwipe = false;
    ViewPoint m_twoFingerTap;
    CTGestureState m_gestureState;
};

} // namespace shell
