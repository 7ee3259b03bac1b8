/*
 * Turns finger events on the view into mouse, touch and gesture input for the stage. Each finger
 * that is down has a record in m_touchInfo, in order of arrival, and the first also acts as the
 * mouse. The began, moved and ended calls update these records, report them to m_input, and
 * recognise swipes, two-finger taps and two-finger transforms along the way. Handlers may call
 * back into the view and remove records, so a record is looked up again by finger after such a
 * call.
 */
#include "shell/view/CTStageView.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

namespace shell {

namespace {

// Shared by the views of the process, so touches in two views do not get the same id.
std::atomic<int32_t> g_nextTouchId { 0 };

// A first sample carries the move bit as well as the begin bit.
constexpr uint32_t kStageBegan = coreplayer::TouchEventData::kBegin | coreplayer::TouchEventData::kMove;
constexpr uint32_t kStageMoved = coreplayer::TouchEventData::kMove;
constexpr uint32_t kStageEnded = coreplayer::TouchEventData::kEnd;

double wallClockMillis()
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // The time is cut to whole milliseconds: 1234567 microseconds give 1234.
    return double(micros / 1000000) * 1000 + double(micros % 1000000 / 1000);
}

ViewPoint truncated(ViewPoint p) { return { float(int32_t(p.x)), float(int32_t(p.y)) }; }

ViewPoint midpoint(ViewPoint a, ViewPoint b)
{
    // The sum is taken in double and the result cut toward zero: 10 and 13 give 11.
    return { float(int32_t((double(a.x) + b.x) * 0.5)), float(int32_t((double(a.y) + b.y) * 0.5)) };
}

} // namespace

float CTStageView::TouchInfo::motionDistance() const
{
    const float dx = currentPoint.x - initialPoint.x, dy = currentPoint.y - initialPoint.y;
    return std::sqrt(dx * dx + dy * dy);
}

CTStageView::CTStageView(platform::RunLoop& loop, CTStageViewInput& input) : m_loop(loop), m_input(input) { }

CTStageView::~CTStageView() { cancelTwoFingerTimer(); }

void CTStageView::setBounds(float width, float height, float screenScale)
{
    m_width = width;
    m_height = height;
    // A scale of 0 or less becomes 1; scaledPoint() divides by a factor that includes the scale,
    // so it must not be 0.
    m_screenScale = screenScale > 0 ? screenScale : 1;
}

void CTStageView::setContentSize(float width, float height)
{
    m_contentWidth = width;
    m_contentHeight = height;
}

ViewPoint CTStageView::scaledPoint(ViewPoint point) const
{
    // Pixels of the view per content pixel, per axis; without a size on
    // either side a view pixel is a content pixel.
    const auto factor = [&](float bounds, float content) {
        return bounds > 0 && content > 0 ? bounds * m_screenScale / content : 1.0f;
    };
    // With a width of 400, a scale of 2 and a content width of 200 the factor is 4, so x = 100
    // becomes 200 / 4 = 50.
    return { point.x * m_screenScale / factor(m_width, m_contentWidth),
             point.y * m_screenScale / factor(m_height, m_contentHeight) };
}

CTStageView::TouchInfo* CTStageView::infoForTouch(uint64_t finger) const
{
    for (const auto& info : m_touchInfo) {
        if (info->finger == finger)
            return info.get();
    }
    return nullptr;
}

void CTStageView::fillSample(TouchInfo& info, uint32_t stage)
{
    const ViewPoint p = scaledPoint(info.currentPoint);
    // Starting from a fresh value leaves nothing over from the finger's previous sample.
    info.data = coreplayer::TouchEventData();
    info.data.timestamp = wallClockMillis();
    info.data.id = info.id;
    info.data.primaryPoint = info.isMouse;
    info.data.x = p.x;
    info.data.y = p.y;
    info.data.sizeX = info.data.sizeY = info.data.pressure = 1.0f;
    info.data.stage = stage;
}

void CTStageView::endInfo(TouchInfo& info)
{
    fillSample(info, kStageEnded);
    // The sample is copied because the erase destroys the record. The record goes before the
    // handler is told, so a nested call finds the finger gone and cannot end it twice.
    const coreplayer::TouchEventData last = info.data;
    auto it = std::find_if(m_touchInfo.begin(), m_touchInfo.end(), [&](const auto& p) { return p.get() == &info; });
    if (m_mouseTouchInfo == &info)
        m_mouseTouchInfo = nullptr;
    m_touchInfo.erase(it);
    m_input.touchInput(last);
}

void CTStageView::removeAll()
{
    m_touchInfo.clear();
    m_mouseTouchInfo = nullptr;
}

void CTStageView::startTwoFingerTimer()
{
    cancelTwoFingerTimer();
    m_twoFingerTimer = m_loop.addTimer(kTwoFingerTapMillis, [this] {
        // The id is spent once the timer fires, so it is cleared to keep it from being cancelled
        // later. Expiry withdraws both halves of a possible two-finger tap.
        m_twoFingerTimer = 0;
        m_couldBeTwoFingerTapBegin = false;
        m_couldBeTwoFingerTapEnd = false;
    });
}

void CTStageView::cancelTwoFingerTimer()
{
    // The callback captures this view, which is why the destructor cancels the timer too.
    if (m_twoFingerTimer)
        m_loop.cancelTimer(m_twoFingerTimer);
    m_twoFingerTimer = 0;
}

void CTStageView::touchesBegan(std::vector<CTTouch> began, size_t touchesInEvent)
{
    if (began.empty())
        return;
    // When the event holds no touches but the new ones, no earlier finger is still down, so
    // leftover records are stale. They are dropped without an end sample.
    if (touchesInEvent == began.size()) {
        m_activeTouchCount = 0;
        removeAll();
    }
    // The earliest touch becomes the mouse when several land together; equal time stamps keep the
    // order given.
    std::stable_sort(began.begin(), began.end(),
                     [](const CTTouch& a, const CTTouch& b) { return a.timestamp < b.timestamp; });
    for (const CTTouch& touch : began) {
        if (infoForTouch(touch.finger))
            continue;   // the same finger cannot begin twice
        auto info = std::make_unique<TouchInfo>();
        info->finger = touch.finger;
        info->initialPoint = info->currentPoint = touch.location;
        info->id = g_nextTouchId++;
        // The role is fixed when the finger lands: if the first finger lifts while a second stays
        // down, the second does not take over the mouse.
        info->isMouse = m_touchInfo.empty();
        TouchInfo& record = *info;
        // The vector holds pointers, so the reference stays good when the vector grows, but not
        // when the entry is erased.
        m_touchInfo.push_back(std::move(info));
        if (record.isMouse) {
            m_mouseTouchInfo = &record;
            const ViewPoint p = scaledPoint(record.currentPoint);
            m_input.mouseInput(CTStageViewInput::MouseKind::Down, p.x, p.y);
        }
        if (!infoForTouch(touch.finger))
            continue;   // the input ended the sequence meanwhile
        fillSample(record, kStageBegan);
        m_input.touchInput(record.data);
    }
    // A lone finger may become a swipe or the start of a two-finger tap. A second finger rules out
    // the swipe and leaves the tap to be settled by the lifts; a third rules out both.
    if (m_touchInfo.size() == 1) {
        m_couldBeTwoFingerTapBegin = true;
        m_couldBeSwipe = true;
        startTwoFingerTimer();
    } else {
        cancelTwoFingerTimer();
        m_couldBeTwoFingerTapBegin = false;
        m_couldBeSwipe = false;
        m_couldBeTwoFingerTapEnd = m_touchInfo.size() == 2;
    }
    m_activeTouchCount += int32_t(began.size());
}

void CTStageView::touchesMoved(const std::vector<CTTouch>& moved)
{
    bool transformInput = false;
    for (const CTTouch& touch : moved) {
        TouchInfo* info = infoForTouch(touch.finger);
        if (!info)
            continue;
        info->currentPoint = touch.location;
        if (info == m_mouseTouchInfo) {
            const ViewPoint p = scaledPoint(info->currentPoint);
            m_input.mouseInput(CTStageViewInput::MouseKind::Move, p.x, p.y);
            if (m_couldBeSwipe)
                checkForSwipe();
            // The mouse or swipe handler may have ended this finger, so the old pointer cannot be
            // trusted.
            info = infoForTouch(touch.finger);
            if (!info)
                continue;
        }
        fillSample(*info, kStageMoved);
        m_input.touchInput(info->data);
        if (TouchInfo* again = infoForTouch(touch.finger))
            transformInput = transformInput || again->isTransformGestureInput;
    }
    if (m_touchInfo.size() != 2)
        return;
    // Once a transform runs, moves of its fingers feed it. Otherwise one starts as soon as either
    // finger has gone further than kTransformStartPoints from where it landed, and both fingers
    // are then marked as its input.
    if (transformInput) {
        updateTransformGesture();
    } else if (m_currentTransformGesture == 0
               && (m_touchInfo[0]->motionDistance() > kTransformStartPoints
                   || m_touchInfo[1]->motionDistance() > kTransformStartPoints)) {
        m_gestureState.begin();
        updateTransformGesture();
        for (const auto& info : m_touchInfo)
            info->isTransformGestureInput = true;
    }
}

void CTStageView::touchesEnded(const std::vector<CTTouch>& ended)
{
    const int32_t depthOnEntry = m_touchesEndedRecursionDepth++;
    if (m_activeTouchCount <= 0) {
        // The depth is put back by hand because this return skips the decrement at the end.
        m_touchesEndedRecursionDepth = depthOnEntry;
        return;
    }
    // Only a nested call that got this far finishes fingers; the calls
    // around it stop once it has ended the sequence.
    if (depthOnEntry >= 0) {
        m_didRecurseTouchesEnded = true;
        ++m_nestedEndsFinished;
    }
    // Taken after this call's own increment, so that a later difference means a call nested inside
    // this one, not the call itself.
    const uint32_t nestedOnEntry = m_nestedEndsFinished;
    m_activeTouchCount -= int32_t(ended.size());

    if (m_couldBeTwoFingerTapBegin) {
        cancelTwoFingerTimer();
        m_couldBeTwoFingerTapBegin = false;
    } else if (m_touchInfo.size() == 2) {
        // The tap's place is saved at the first lift, while both records still exist. The timer
        // started here limits the time until the second lift, not how long the two fingers were
        // held.
        m_twoFingerTap = midpoint(m_touchInfo[0]->initialPoint, m_touchInfo[1]->initialPoint);
        m_couldBeTwoFingerTapEnd = true;
        startTwoFingerTimer();
    }

    for (const CTTouch& touch : ended) {
        TouchInfo* info = infoForTouch(touch.finger);
        if (!info)
            continue;
        info->currentPoint = touch.location;
        if (info->isMouse && !info->mouseUpSent) {
            // Set before the handler runs, so a nested end for the same finger does not send a
            // second mouse up.
            info->mouseUpSent = true;
            const ViewPoint p = scaledPoint(info->currentPoint);
            m_input.mouseInput(CTStageViewInput::MouseKind::Up, p.x, p.y);
            if (touch.tapCount == 2)
                m_input.doubleClickInput(p.x, p.y);
            m_mouseTouchInfo = nullptr;
        }
        // If the mouse-up handler ended the remaining fingers through a nested call, the sequence
        // is over and this loop has nothing left to finish.
        if (m_didRecurseTouchesEnded && m_nestedEndsFinished != nestedOnEntry && m_activeTouchCount < 1)
            break;
        info = infoForTouch(touch.finger);
        if (!info)
            continue;
        // The transform closes before endInfo() erases the finger, because its last update needs
        // both records.
        if (info->isTransformGestureInput)
            endTransformGesture();
        else if (m_currentTransformGesture == 8)
            m_currentTransformGesture = 0;
        if ((info = infoForTouch(touch.finger)))
            endInfo(*info);
    }

    if (m_couldBeTwoFingerTapEnd && m_touchInfo.empty()) {
        cancelTwoFingerTimer();
        m_couldBeTwoFingerTapEnd = false;
        dispatchTwoFingerTap();
    }
    if (m_activeTouchCount < 1) {
        // Records whose fingers were never named in an end call are discarded once the count says
        // none is down.
        m_activeTouchCount = 0;
        removeAll();
    }
    // The test reads the depth before the decrement. The outermost call sees 0 and clears the
    // flag; a nested call sees more and leaves it for the calls around it.
    if (m_touchesEndedRecursionDepth-- <= 0)
        m_didRecurseTouchesEnded = false;
}

CTGestureEvent CTStageView::eventAt(ViewPoint viewPoint) const
{
    CTGestureEvent event;
    // The point is cut to whole view units before scaling: 10.7 at a scale of 2 without a content
    // size gives 20, not 21.
    const ViewPoint p = scaledPoint(truncated(viewPoint));
    event.x = int32_t(p.x);
    event.y = int32_t(p.y);
    return event;
}

void CTStageView::updateTransformGesture()
{
    if (m_touchInfo.size() != 2)
        return;
    const TouchInfo& a = *m_touchInfo[0];
    const TouchInfo& b = *m_touchInfo[1];
    // Events are placed midway between the points where the fingers landed, so the position stays
    // put while they move.
    CTGestureEvent event = eventAt(midpoint(a.initialPoint, b.initialPoint));
    event.isTransform = true;
    // The finger tracks are read once, before the first event goes out.
    for (const TransformGestureStep& step : shell::updateTransformGesture(m_gestureState, a.track(), b.track(), m_height)) {
        event.type = step.type;
        event.phase = step.phase;
        event.scaleX = step.scaleX;
        event.scaleY = step.scaleY;
        event.rotation = step.rotation;
        event.offsetX = step.offsetX;
        event.offsetY = step.offsetY;
        m_input.gestureInput(event);
    }
}

void CTStageView::endTransformGesture()
{
    // The state is ended first, so the update that follows reports the close of the gesture.
    // Clearing the marks then stops the finger left behind from driving it.
    m_gestureState.end();
    updateTransformGesture();
    for (const auto& info : m_touchInfo)
        info->isTransformGestureInput = false;
    m_currentTransformGesture = 0;
    // Fingers that took part in a transform must not also count as a two-finger tap when they
    // lift.
    m_couldBeTwoFingerTapBegin = false;
    m_couldBeTwoFingerTapEnd = false;
}

void CTStageView::checkForSwipe()
{
    if (m_touchInfo.empty())
        return;
    const TouchInfo& first = *m_touchInfo[0];
    const std::optional<ViewPoint> offset = swipeOffset(first.track());
    if (!offset)
        return;
    m_couldBeTwoFingerTapBegin = false;
    cancelTwoFingerTimer();
    // While this value stands, a move nested in the swipe's dispatch cannot start a transform; a
    // nested end sets it back to 0.
    m_currentTransformGesture = 8;
    CTGestureEvent event = eventAt(first.initialPoint);
    event.isTransform = true;
    event.type = "gestureSwipe";
    event.phase = kGesturePhaseAll;
    event.offsetX = offset->x;
    event.offsetY = offset->y;
    m_input.gestureInput(event);
    // The rest of this finger's movement gives no second swipe; the next lone touch sets the flag
    // again.
    m_couldBeSwipe = false;
    m_currentTransformGesture = 0;
}

void CTStageView::dispatchTwoFingerTap()
{
    // Uses the point saved at the first lift, since the finger records are gone by now.
    CTGestureEvent event = eventAt(m_twoFingerTap);
    event.type = "gestureTwoFingerTap";
    event.phase = kGesturePhaseAll;
    m_input.gestureInput(event);
}

} // namespace shell
