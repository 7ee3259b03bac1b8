#pragma once
// How the runtime raises its own events: one function per event class,
// taking the event's data as native values. Each makes the script event
// (through its class, so the compiled constructor runs) only when a
// listener on the propagation path wants the type, dispatches it, and
// answers whether a listener prevented the default. Nothing is allocated
// while nobody listens, except by the error and status functions, which
// then write their unhandled report. An error thrown while making or
// dispatching the event becomes an uncaught-error report of the dispatcher;
// the answer is then false. Main thread only.
//
// Strings are interned or plain script strings (null allowed where the
// class's field is nullable); byte counts become Numbers.

#include "vm/core/atoms/Atom.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace qorex {
class OxmObject;
class String;
}

namespace coreplayer {

class EventDispatcherObject;
class SObject;
struct GestureData;
struct TouchEventData;

// ---- Event ----
bool dispatchSimpleEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable);
// dispatchSimpleEvent on 'self', then on the display object of every child
// node of 'node', recursively, children in child-list order (the children
// a node has when its own event has been dispatched).
void broadcastSimpleEvent(EventDispatcherObject* self, SObject* node, qorex::String* type, bool bubbles, bool cancelable);
// The target phase only, at 'target' (null: the dispatcher's target), with
// the listeners of 'self': how the player's broadcasts (enterFrame,
// exitFrame, frameConstructed, activate, deactivate, render) reach each
// registered dispatcher. Not bubbling, not cancelable.
void dispatchEventAtTarget(EventDispatcherObject* self, qorex::String* type, qorex::OxmObject* target = nullptr);

// ---- Display-tree notifications, by node ----
// For a node whose display object is a dispatcher (others: nothing, false).
// "added" and "removed" bubble; "addedToStage" and "removedFromStage" do
// not and reach the whole subtree.
bool dispatchAddedEvent(SObject* node);
bool dispatchRemovedEvent(SObject* node);
void broadcastAddedToStage(SObject* node);
void broadcastRemovedFromStage(SObject* node);
// The player's per-frame broadcasts to one registered dispatcher.
void dispatchEnterFrame(EventDispatcherObject* self);
void dispatchExitFrame(EventDispatcherObject* self);
void dispatchFrameConstructed(EventDispatcherObject* self);
void dispatchRender(EventDispatcherObject* self);

// ---- Runtime notifications ----
bool dispatchThrottleEvent(EventDispatcherObject* self, qorex::String* state, double targetFrameRate);
// Clears the player's update-after-event request afterwards.
bool dispatchTimerEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable);
// ProgressEvent, or OutputProgressEvent for "outputProgress".
bool dispatchProgressEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                           uint64_t bytesLoaded, uint64_t bytesTotal);
bool dispatchActivityEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable, bool activating);
bool dispatchFullScreenEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                             bool fullScreen, bool interactive);
bool dispatchStatusEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                         qorex::String* code, qorex::String* level);
bool dispatchNetStatusEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                            qorex::OxmObject* info);
bool dispatchNetDataEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                          double timestamp, qorex::OxmObject* info);
bool dispatchNetMonitorEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                             qorex::OxmObject* netStream);
bool dispatchSyncEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                       qorex::OxmObject* changeList);
// 'record' (optional) is the key-press record copied into the event.
// KeyboardEvent with its key fields; 'location' 0 standard, 3 the numeric keypad.
struct KeyboardEventFields {
    uint32_t charCode = 0;
    uint32_t keyCode = 0;
    uint32_t location = 0;
    bool ctrlKey = false;
    bool altKey = false;
    bool shiftKey = false;
    bool controlKey = false;
    bool commandKey = false;
};
bool dispatchKeyboardEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                           const KeyboardEventFields& fields);
bool dispatchTextEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                       qorex::String* text, const void* record = nullptr, size_t recordSize = 0);
bool dispatchDataEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable, qorex::String* data);
// A FileListEvent whose files are 'files' (an Array, or null).
bool dispatchFileListEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                           qorex::OxmObject* files);
// A MediaEvent whose data is 'promise' (a MediaPromise, or null).
bool dispatchMediaEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                        qorex::OxmObject* promise);
bool dispatchLocationChangeEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                                 qorex::String* location);
bool dispatchSampleDataEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                             double position, qorex::OxmObject* data);
bool dispatchShaderEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                         qorex::OxmObject* bitmapData, qorex::OxmObject* byteArray, qorex::OxmObject* vector);
bool dispatchDatagramSocketDataEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                                     qorex::String* srcAddress, int32_t srcPort, qorex::String* dstAddress,
                                     int32_t dstPort, qorex::OxmObject* data);
bool dispatchServerSocketConnectEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                                      qorex::OxmObject* socket);
bool dispatchSoftKeyboardEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                               qorex::OxmObject* related, qorex::String* triggerType);
// Runs with the shorter readiness test and without early release.
// NativeProcessExitEvent "exit"; NaN for an exit code that is not known.
bool dispatchNativeProcessExitEvent(EventDispatcherObject* self, double exitCode);
bool dispatchStageOrientationEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                                   qorex::String* beforeOrientation, qorex::String* afterOrientation);
// 'codecInfo' (may be null) is set when the root movie's version is above 12.
bool dispatchStageVideoEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                             qorex::String* status, qorex::String* colorSpace, qorex::String* codecInfo = nullptr);
bool dispatchVideoTextureEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                               qorex::String* status, qorex::String* colorSpace, qorex::String* codecInfo = nullptr);
bool dispatchVideoEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                        qorex::String* status, qorex::String* codecInfo = nullptr);
// A video node's "renderState" VideoEvent from UTF-8 texts ('codecInfo' null for none).
bool dispatchRenderStateEvent(EventDispatcherObject* self, const char* status, const std::string* codecInfo);
// 'reason' is set above root version 19, 'driver' above 25 (either may be null).
bool dispatchStageVideoAvailabilityEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                                         qorex::String* availability, qorex::String* reason = nullptr,
                                         qorex::String* driver = nullptr);
bool dispatchGeolocationEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                              double latitude, double longitude, double altitude, double horizontalAccuracy,
                              double verticalAccuracy, double speed, double heading, double timestamp);
bool dispatchAccelerometerEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                                double x, double y, double z, double timestamp);

// ---- Pointer input ----
// The player's three button-down flags.
struct PointerButtons {
    bool left = false;
    bool middle = false;
    bool right = false;
};
// A MouseEvent at the pointer's point (view twips; its local position is
// the point in the target's space, in pixels, through the stage's scale
// and alignment; touch and gesture events alike). 'related' is dropped unless
// both it and the target may reach each other's code. With 'relative' the
// movement fields are the point itself. 'dispatched' (may be null) is set
// when an event was made.
bool dispatchMouseEvent(EventDispatcherObject* target, qorex::String* type, bool bubbles, bool cancelable, double viewX,
                        double viewY, EventDispatcherObject* related, int32_t delta, int32_t clickCount,
                        const PointerButtons& buttons, bool* dispatched = nullptr, bool relative = false);
bool dispatchTouchEvent(EventDispatcherObject* target, qorex::String* type, bool bubbles, bool cancelable,
                        const TouchEventData& sample, EventDispatcherObject* related, bool* dispatched = nullptr);
// A GestureEvent of the gesture's type without a phase name.
bool dispatchGestureEvent(EventDispatcherObject* target, qorex::String* type, bool bubbles, bool cancelable,
                          const GestureData& gesture, bool* dispatched = nullptr);

// ---- Focus ----
// A FocusEvent with its related object (may be null), shift key and key code.
bool dispatchFocusEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable, qorex::OxmObject* related,
                        bool shiftKey, uint32_t keyCode);

// ---- HTTP status ----
// Redirected when both URLs are given and differ before their first '?'.
bool dispatchHTTPStatusEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                             int32_t status, qorex::String* requestURL, qorex::String* responseURL);
bool isRedirected(qorex::String* requestURL, qorex::String* responseURL);
// The script method dispatchHttpStatusEvent (the response-headers parser);
// its errors are dropped.
void callDispatchHttpStatusEvent(EventDispatcherObject* self, int32_t status, bool redirected, qorex::String* responseURL,
                                 qorex::String* headers);

// ---- Errors (unhandled report when nobody listens) ----
// With listeners but a null text nothing is dispatched.
bool dispatchErrorEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                        qorex::String* text, int32_t errorId);
bool dispatchErrorEventById(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable, int32_t errorId);
// The text is the message of 'errorId' with 'argument' as %1; for error
// 2095 the dispatcher's class name and 'argument'. An error value given
// (not kEmptyAtom) that is not an object aborts the player's content
// instead; without one nothing is dispatched.
bool dispatchAsyncErrorEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                             int32_t errorId, qorex::String* argument, qorex::Atom error = qorex::kEmptyAtom);
// The text is the message of 'errorId', with the debugger followed by
// " URL: " and the URL (not in the unhandled report).
bool dispatchIOErrorEvent(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                          int32_t errorId, qorex::String* url);
// An IOErrorEvent whose text is 'text' as given (a URL stream names its request URL).
bool dispatchIOErrorEventWithText(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                                  int32_t errorId, qorex::String* text);
// The same with " file: " and the path; shorter readiness test, no early release.
bool dispatchIOErrorEventForFile(EventDispatcherObject* self, qorex::String* type, bool bubbles, bool cancelable,
                                 int32_t errorId, qorex::String* path);
// "securityError", not bubbling, not cancelable; the text is the message
// of 'errorId' with the three arguments.
bool dispatchSecurityErrorEvent(EventDispatcherObject* self, int32_t errorId, qorex::String* a1 = nullptr,
                                qorex::String* a2 = nullptr, qorex::String* a3 = nullptr);

} // namespace coreplayer
