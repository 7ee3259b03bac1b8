#pragma once
// Indexes of the player core's constant strings (PlayerOxmCore::
// constantString) for the event types that events code tests for or raises.
// An interned type is classified through constantStringIndex.

#include <cstdint>

namespace coreplayer::eventtype {

enum : int32_t {
    kActivate = 1,
    kNetStreamCreate = 3,
    kAdded = 7,
    kAddedToStage = 8,
    kComplete = 17,
    kDeactivate = 20,
    kEnterFrame = 22,
    kExitFrame = 23,
    kError = 24,
    kFrameConstructed = 27,
    kFrameLabel = 28,
    kInit = 32,
    kIoError = 33,
    kUncaughtError = 34,
    kLink = 39,
    kNetStatus = 57,
    kProgress = 76,
    kOutputProgress = 77,
    kRemoved = 93,
    kRemovedFromStage = 94,
    kRender = 95,
    kResize = 100,
    kSecurityError = 105,
    kStatus = 109,
    kTextInput = 113,
    kTimer = 114,
    // proximityBegin .. proximityRollOver
    kFirstProximity = 115,
    kLastProximity = 121,
    // touchBegin .. touchTap
    kFirstTouch = 126,
    kLastTouch = 133,
    // gestureZoom .. gestureSwipe
    kFirstGesture = 134,
    kLastGesture = 139,
    kUnload = 143,
    kFullScreen = 144,
    kUpdate = 193,
    kOpen = 264,
    kHttpStatus = 294,
    kAsyncError = 297,
    kAllComplete = 347,
    kHttpResponseStatus = 381,
    kRenderState = 396,
    kThrottle = 500,
    kWorkerState = 531,
    kChannelMessage = 532,
    kChannelState = 533,
};

inline bool isTouchType(int32_t index)
{
    return (index >= kFirstProximity && index <= kLastProximity) || (index >= kFirstTouch && index <= kLastTouch);
}
inline bool isGestureType(int32_t index) { return index >= kFirstGesture && index <= kLastGesture; }

} // namespace coreplayer::eventtype
