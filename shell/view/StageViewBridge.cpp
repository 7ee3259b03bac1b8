// The stage view's input into the player's View (StageViewBridge.h).

#include "shell/view/StageViewBridge.h"

#include "player/core/input/PointerInputHandler.h"
#include "player/events/view/TouchInput.h"

#include <cmath>

namespace shell {

namespace {

int32_t pixel(float v) { return int32_t(std::lround(v)); }

} // namespace

void StageViewBridge::touchInput(const coreplayer::TouchEventData& sample)
{
    using Data = coreplayer::TouchEventData;
    using Sample = coreplayer::TouchSample;
    Sample touch;
    touch.id = sample.id;
    touch.x = sample.x;
    touch.y = sample.y;
    touch.primary = sample.primaryPoint;
    // The stage bits are carried over one by one, so a sample with begin and end set together
    // keeps both. Bits other than these three are dropped, which can leave a stage of 0.
    touch.stage = uint8_t(((sample.stage & Data::kBegin) ? Sample::kBegin : 0) | ((sample.stage & Data::kMove) ? Sample::kMove : 0) |
                          ((sample.stage & Data::kEnd) ? Sample::kEnd : 0));
    m_input.touch(touch);
}

void StageViewBridge::mouseInput(MouseKind kind, float x, float y)
{
    switch (kind) {
    case MouseKind::Down:
        m_input.press(pixel(x), pixel(y));
        break;
    case MouseKind::Up:
        m_input.release(pixel(x), pixel(y));
        break;
    // A kind that is neither Down nor Up counts as a move.
    default:
        m_input.move(pixel(x), pixel(y));
        break;
    }
}

void StageViewBridge::doubleClickInput(float x, float y) { m_input.doubleClick(pixel(x), pixel(y)); }

// Fills one record and passes it on at once. The phase is translated bit by bit like a touch
// stage, with "all" as a fourth bit of its own. The point stays a float here and is not rounded to
// a pixel as the mouse points are.
void StageViewBridge::gestureInput(const CTGestureEvent& gesture)
{
    using Record = coreplayer::GestureRecord;
    Record record;
    record.name = gesture.type;
    record.phase = ((gesture.phase & kGesturePhaseBegin) ? Record::kBegin : 0) | ((gesture.phase & kGesturePhaseUpdate) ? Record::kUpdate : 0) |
                   ((gesture.phase & kGesturePhaseEnd) ? Record::kEnd : 0) | ((gesture.phase & kGesturePhaseAll) ? Record::kAll : 0);
    record.x = float(gesture.x);
    record.y = float(gesture.y);
    record.offsetX = gesture.offsetX;
    record.offsetY = gesture.offsetY;
    record.scaleX = gesture.scaleX;
    record.scaleY = gesture.scaleY;
    record.rotation = gesture.rotation;
    m_input.gesture(record);
}

} // namespace shell
