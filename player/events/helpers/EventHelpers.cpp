#include "player/events/helpers/EventHelpers.h"

#include "gc/containers/WeakRefList.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/list/SObject.h"
#include "player/events/dispatcher/DispatchPath.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/events/event/EventObject.h"
#include "player/events/input/InputEventObjects.h"
#include "player/core/input/PointerInputHandler.h"
#include "player/display/renderpass/Units.h"
#include "player/events/helpers/UnhandledReports.h"
#include "player/events/types/EventTypeIndex.h"
#include "player/video/stagevideo/VideoVersionRules.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/AccelerometerEventIds.h"
#include "scriptblocks/player/ids/ActivityEventIds.h"
#include "scriptblocks/player/ids/AsyncErrorEventIds.h"
#include "scriptblocks/player/ids/DataEventIds.h"
#include "scriptblocks/player/ids/DatagramSocketDataEventIds.h"
#include "scriptblocks/player/ids/ErrorEventIds.h"
#include "scriptblocks/player/ids/EventIds.h"
#include "scriptblocks/player/ids/FileListEventIds.h"
#include "scriptblocks/player/ids/FocusEventIds.h"
#include "scriptblocks/player/ids/FullScreenEventIds.h"
#include "scriptblocks/player/ids/GeolocationEventIds.h"
#include "scriptblocks/player/ids/GestureEventIds.h"
#include "scriptblocks/player/ids/HTTPStatusEventIds.h"
#include "scriptblocks/player/ids/IOErrorEventIds.h"
#include "scriptblocks/player/ids/KeyboardEventIds.h"
#include "scriptblocks/player/ids/LocationChangeEventIds.h"
#include "scriptblocks/player/ids/MediaEventIds.h"
#include "scriptblocks/player/ids/MouseEventIds.h"
#include "scriptblocks/player/ids/NativeProcessExitEventIds.h"
#include "scriptblocks/player/ids/NetDataEventIds.h"
#include "scriptblocks/player/ids/NetMonitorEventIds.h"
#include "scriptblocks/player/ids/NetStatusEventIds.h"
#include "scriptblocks/player/ids/OutputProgressEventIds.h"
#include "scriptblocks/player/ids/ProgressEventIds.h"
#include "scriptblocks/player/ids/SampleDataEventIds.h"
#include "scriptblocks/player/ids/SecurityErrorEventIds.h"
#include "scriptblocks/player/ids/ServerSocketConnectEventIds.h"
#include "scriptblocks/player/ids/ShaderEventIds.h"
#include "scriptblocks/player/ids/SoftKeyboardEventIds.h"
#include "scriptblocks/player/ids/StageOrientationEventIds.h"
#include "scriptblocks/player/ids/StageVideoAvailabilityEventIds.h"
#include "scriptblocks/player/ids/StageVideoEventIds.h"
#include "scriptblocks/player/ids/StatusEventIds.h"
#include "scriptblocks/player/ids/SyncEventIds.h"
#include "scriptblocks/player/ids/TextEventIds.h"
#include "scriptblocks/player/ids/ThrottleEventIds.h"
#include "scriptblocks/player/ids/TimerEventIds.h"
#include "scriptblocks/player/ids/TouchEventIds.h"
#include "scriptblocks/player/ids/TransformGestureEventIds.h"
#include "scriptblocks/player/ids/VideoEventIds.h"
#include "scriptblocks/player/ids/VideoTextureEventIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/script/ScriptSlots.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

namespace coreplayer {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;

namespace {

constexpr uint32_t kMaxArguments = 24;

Atom atomOf(String* s) { return s ? s->toAtom() : kNullObjectAtom; }
Atom atomOf(OxmObject* object) { return atomOrNull(object); }
Atom atomOf(bool value) { return value ? kTrueAtom : kFalseAtom; }

std::string utf8(String* s)
{
    StringUtf8Copy copy(s);
    return std::string(copy.data(), size_t(copy.length()));
}

// new C(type, bubbles, cancelable, more...) for player class 'classId' in
// the dispatcher's toplevel.
EventObject* makeEvent(EventDispatcherObject* self, uint32_t classId, String* type, bool bubbles, bool cancelable,
                       std::initializer_list<Atom> more = {})
{
    ClassClosure* cls = self->playerToplevel()->playerClass(classId);
    Atom argv[kMaxArguments] = {cls->atom(), atomOf(type), atomOf(bubbles), atomOf(cancelable)};
    uint32_t n = 4;
    for (Atom a : more)
        argv[n++] = a;
    return atomPointer<EventObject>(cls->construct(int32_t(n - 1), argv));
}

// Listeners may run for a dispatch that needs only a living player.
bool mayDispatchShort(PlayerOxmCore* core)
{
    if (!core || core->gc()->isDestroying())
        return false;
    CorePlayer* player = core->corePlayer();
    return !player || (!player->isClosing() && !player->contentAborted());
}

enum class Release { kEarly, kNone };

struct Unheard {
    void operator()() const { }
};

struct Options {
    Release release = Release::kEarly;
    bool (*ready)(PlayerOxmCore*) = &EventDispatcherObject::canDispatch;
    // Set when an event was made and dispatched.
    bool* dispatched = nullptr;
};

// The common procedure: readiness, the path test (nobody listening: the
// 'unheard' step), then inside an exception frame the event 'make' builds
// (none: nothing is dispatched), dispatched along the path.
template<class Make, class Step = Unheard>
bool raise(EventDispatcherObject* self, String* type, Make make, Step unheard = {}, Options options = {})
{
    PlayerOxmCore* core = self ? self->playerCore() : nullptr;
    if (!type || !options.ready(core))
        return false;
    DispatchPath path(self->gc());
    if (!self->willTriggerOnPath(type, false, path)) {
        unheard();
        return false;
    }
    bool prevented = false;
    ExceptionFrame frame(core);
    try {
        if (EventObject* event = make()) {
            if (options.dispatched)
                *options.dispatched = true;
            if (options.release == Release::kEarly) {
                prevented = self->dispatchWithPath(event, path);
            } else {
                self->dispatchThroughPath(event, path);
                prevented = event->isDefaultPrevented();
            }
        }
    } catch (const ScriptException&) {
        frame.beginCatch();
        self->reportUncaught(core->errors().pendingException());
        prevented = false;
    }
    return prevented;
}

// The unheard step of the error and status helpers: the report, with the
// event that would have been dispatched offered to "uncaughtError"
// listeners (made only when there are any).
template<class Make>
void reportUnheard(EventDispatcherObject* self, std::string text, Make make)
{
    PlayerOxmCore* core = self->playerCore();
    EventObject* event = nullptr;
    if (core->hasUncaughtListeners()) {
        ExceptionFrame frame(core);
        try {
            event = make();
        } catch (const ScriptException&) {
            frame.beginCatch();
            event = nullptr;
        }
    }
    writeUnhandledReport(self, event, std::move(text));
}

template<class Make>
void reportAsyncError(EventDispatcherObject* self, String* text, Atom error, Make make)
{
    PlayerOxmCore* core = self->playerCore();
    std::string report = unhandledHeader(self, "AsyncErrorEvent");
    if (text)
        report += " text=" + utf8(text);
    if (error != kEmptyAtom) {
        ExceptionFrame frame(core);
        try {
            report += " error=" + utf8(core->atomToString(error));
        } catch (const ScriptException&) {
            frame.beginCatch();
        }
    }
    reportUnheard(self, std::move(report), make);
}

// The root movie's version: the player's, else that of the dispatcher's movie.
int32_t rootVersion(EventDispatcherObject* self)
{
    if (CorePlayer* player = self->playerCore()->corePlayer())
        return player->contentVersion();
    PlayerToplevel* top = self->playerToplevel();
    return top && top->movie() ? top->movie()->version() : 0;
}

String* errorMessage(EventDispatcherObject* self, int32_t errorId, std::initializer_list<String*> args = {})
{
    String* argv[3] = {};
    int32_t n = 0;
    for (String* a : args)
        argv[n++] = a;
    return self->playerCore()->formatPlayerErrorMessage(errorId, argv, n);
}

String* withSuffix(EventDispatcherObject* self, String* text, const char* label, String* value)
{
    PlayerOxmCore* core = self->playerCore();
    if (!core->isDebuggerAttached() || !value || value->length() == 0)
        return text;
    return core->strings().concatStrings(core->strings().concatStrings(text, core->strings().newStringLatin1(label)), value);
}

// 'slotId' is the class's slot id of a constant the constructor leaves unset.
void setConstant(EventObject* event, uint32_t slotId, String* value)
{
    script::writeSlot<String*>(event, slotId - 1, value);
}

void broadcastNodeEvent(SObject* node, int32_t typeIndex)
{
    EventDispatcherObject* self = EventDispatcherObject::ofNode(node);
    if (self && self->playerCore())
        broadcastSimpleEvent(self, node, self->playerCore()->constantString(typeIndex), false, false);
}

void atTarget(EventDispatcherObject* self, int32_t typeIndex)
{
    if (self && self->playerCore())
        dispatchEventAtTarget(self, self->playerCore()->constantString(typeIndex));
}

// The part of a URL before its first '?'.
std::u16string_view beforeQuery(const std::u16string& url)
{
    std::u16string_view view(url);
    return view.substr(0, view.find(u'?'));
}

} // namespace

// ---- Event ----

bool dispatchSimpleEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable)
{
    return raise(self, type, [&] { return makeEvent(self, classes::Event::id, type, bubbles, cancelable); });
}

void broadcastSimpleEvent(EventDispatcherObject* self, SObject* node, String* type, bool bubbles, bool cancelable)
{
    dispatchSimpleEvent(self, type, bubbles, cancelable);
    if (!node || !node->firstChild())
        return;
    // Listeners may rearrange the tree: the children of the moment, held weakly.
    KKgc::WeakRefList<SObject> children(node->collector(), 8);
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        children.add(child);
    for (uint32_t i = 0; i < children.length(); ++i) {
        SObject* child = children.get(i);
        if (EventDispatcherObject* object = child ? EventDispatcherObject::ofNode(child) : nullptr)
            broadcastSimpleEvent(object, child, type, bubbles, cancelable);
    }
}

void dispatchEventAtTarget(EventDispatcherObject* self, String* type, OxmObject* target)
{
    PlayerOxmCore* core = self ? self->playerCore() : nullptr;
    if (!type || !EventDispatcherObject::canDispatch(core) || !self->willTriggerType(type, false))
        return;
    ExceptionFrame frame(core);
    try {
        EventObject* event = makeEvent(self, classes::Event::id, type, false, false);
        OxmObject* at = target ? target : self->dispatchTarget();
        event->setTarget(at);
        event->setCurrentTarget(at);
        event->setPhase(EventObject::kAtTarget);
        self->invokeListeners(event, core, false);
        event->releaseEarly();
    } catch (const ScriptException&) {
        frame.beginCatch();
        self->reportUncaught(core->errors().pendingException());
    }
}

// ---- Display-tree notifications ----

bool dispatchAddedEvent(SObject* node)
{
    EventDispatcherObject* self = EventDispatcherObject::ofNode(node);
    return self && self->playerCore()
        && dispatchSimpleEvent(self, self->playerCore()->constantString(eventtype::kAdded), true, false);
}

bool dispatchRemovedEvent(SObject* node)
{
    EventDispatcherObject* self = EventDispatcherObject::ofNode(node);
    return self && self->playerCore()
        && dispatchSimpleEvent(self, self->playerCore()->constantString(eventtype::kRemoved), true, false);
}

void broadcastAddedToStage(SObject* node) { broadcastNodeEvent(node, eventtype::kAddedToStage); }
void broadcastRemovedFromStage(SObject* node) { broadcastNodeEvent(node, eventtype::kRemovedFromStage); }
void dispatchEnterFrame(EventDispatcherObject* self) { atTarget(self, eventtype::kEnterFrame); }
void dispatchExitFrame(EventDispatcherObject* self) { atTarget(self, eventtype::kExitFrame); }
void dispatchFrameConstructed(EventDispatcherObject* self) { atTarget(self, eventtype::kFrameConstructed); }
void dispatchRender(EventDispatcherObject* self) { atTarget(self, eventtype::kRender); }

// ---- Runtime notifications ----

bool dispatchThrottleEvent(EventDispatcherObject* self, String* state, double targetFrameRate)
{
    PlayerOxmCore* core = self ? self->playerCore() : nullptr;
    if (!EventDispatcherObject::canDispatch(core))
        return false;
    String* type = core->constantString(eventtype::kThrottle);
    if (!self->willTriggerType(type, false))
        return false;
    bool prevented = false;
    ExceptionFrame frame(core);
    try {
        EventObject* event = makeEvent(self, classes::ThrottleEvent::id, type, false, false,
                                       {atomOf(state), core->doubleToAtom(targetFrameRate)});
        OxmObject* at = self->dispatchTarget();
        event->setTarget(at);
        event->setCurrentTarget(at);
        event->setPhase(EventObject::kAtTarget);
        self->invokeListeners(event, core, false);
        prevented = event->isDefaultPrevented();
        event->releaseEarly();
    } catch (const ScriptException&) {
        frame.beginCatch();
        self->reportUncaught(core->errors().pendingException());
    }
    return prevented;
}

bool dispatchTimerEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable)
{
    bool prevented = raise(self, type, [&] { return makeEvent(self, classes::TimerEvent::id, type, bubbles, cancelable); });
    if (CorePlayer* player = self && self->playerCore() ? self->playerCore()->corePlayer() : nullptr)
        player->clearUpdateAfterEvent();
    return prevented;
}

bool dispatchProgressEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, uint64_t bytesLoaded,
                           uint64_t bytesTotal)
{
    return raise(self, type, [&] {
        PlayerOxmCore* core = self->playerCore();
        bool output = core->constantStringIndex(type) == eventtype::kOutputProgress;
        return makeEvent(self, output ? classes::OutputProgressEvent::id : classes::ProgressEvent::id, type, bubbles,
                         cancelable, {core->doubleToAtom(double(bytesLoaded)), core->doubleToAtom(double(bytesTotal))});
    });
}

bool dispatchActivityEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, bool activating)
{
    return raise(self, type, [&] {
        return makeEvent(self, classes::ActivityEvent::id, type, bubbles, cancelable, {atomOf(activating)});
    });
}

bool dispatchFullScreenEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, bool fullScreen,
                             bool interactive)
{
    return raise(self, type, [&] {
        return makeEvent(self, classes::FullScreenEvent::id, type, bubbles, cancelable,
                         {atomOf(fullScreen), atomOf(interactive)});
    });
}

bool dispatchFocusEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, OxmObject* related, bool shiftKey,
                        uint32_t keyCode)
{
    return raise(self, type, [&] {
        return makeEvent(self, classes::FocusEvent::id, type, bubbles, cancelable,
                         {atomOf(related), atomOf(shiftKey), self->core()->doubleToAtom(double(keyCode))});
    });
}

bool dispatchSoftKeyboardEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, OxmObject* related,
                               String* triggerType)
{
    return raise(self, type, [&] {
        return makeEvent(self, classes::SoftKeyboardEvent::id, type, bubbles, cancelable, {atomOf(related), atomOf(triggerType)});
    });
}

bool dispatchStatusEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, String* code,
                         String* level)
{
    auto make = [&] { return makeEvent(self, classes::StatusEvent::id, type, bubbles, cancelable, {atomOf(code), atomOf(level)}); };
    return raise(self, type, make, [&] {
        if (level && utf8(level) == "error")
            reportUnheard(self, unhandledHeader(self, "StatusEvent") + " level=error, code=" + (code ? utf8(code) : ""), make);
    });
}

bool dispatchNetStatusEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, OxmObject* info)
{
    auto make = [&] { return makeEvent(self, classes::NetStatusEvent::id, type, bubbles, cancelable, {atomOf(info)}); };
    return raise(self, type, make, [&] {
        if (!info)
            return;
        PlayerOxmCore* core = self->playerCore();
        PlayerToplevel* top = self->playerToplevel();
        ExceptionFrame frame(core);
        try {
            Atom level = top->getPublicProperty(info->atom(), core->strings().internStringLatin1("level"));
            if (!isStringAtom(level) || utf8(atomPointer<String>(level)) != "error")
                return;
            Atom code = top->getPublicProperty(info->atom(), core->strings().internStringLatin1("code"));
            reportUnheard(self, unhandledHeader(self, "NetStatusEvent") + " level=error, code="
                                    + (isStringAtom(code) ? utf8(atomPointer<String>(code)) : ""),
                          make);
        } catch (const ScriptException&) {
            frame.beginCatch();
        }
    });
}

bool dispatchNetDataEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, double timestamp,
                          OxmObject* info)
{
    return raise(self, type, [&] {
        return makeEvent(self, classes::NetDataEvent::id, type, bubbles, cancelable,
                         {self->playerCore()->doubleToAtom(timestamp), atomOf(info)});
    });
}

bool dispatchNetMonitorEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, OxmObject* netStream)
{
    return raise(self, type, [&] {
        return makeEvent(self, classes::NetMonitorEvent::id, type, bubbles, cancelable, {atomOf(netStream)});
    });
}

bool dispatchSyncEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, OxmObject* changeList)
{
    return raise(self, type, [&] {
        return makeEvent(self, classes::SyncEvent::id, type, bubbles, cancelable, {atomOf(changeList)});
    });
}

bool dispatchKeyboardEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, const KeyboardEventFields& f)
{
    return raise(self, type, [&] {
        OxmCore* core = self->core();
        return makeEvent(self, classes::KeyboardEvent::id, type, bubbles, cancelable,
                         {core->doubleToAtom(f.charCode), core->doubleToAtom(f.keyCode), core->doubleToAtom(f.location), atomOf(f.ctrlKey),
                          atomOf(f.altKey), atomOf(f.shiftKey), atomOf(f.controlKey), atomOf(f.commandKey)});
    });
}

bool dispatchTextEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, String* text,
                       const void* record, size_t recordSize)
{
    return raise(
        self, type,
        [&] {
            EventObject* event = makeEvent(self, classes::TextEvent::id, type, bubbles, cancelable, {atomOf(text)});
            if (record)
                static_cast<TextEventObject*>(event)->setNativeData(record, recordSize);
            return event;
        },
        Unheard {}, {Release::kNone});
}

bool dispatchDataEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, String* data)
{
    return raise(self, type, [&] { return makeEvent(self, classes::DataEvent::id, type, bubbles, cancelable, {atomOf(data)}); });
}

bool dispatchFileListEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, OxmObject* files)
{
    return raise(self, type, [&] { return makeEvent(self, classes::FileListEvent::id, type, bubbles, cancelable, {atomOf(files)}); });
}

bool dispatchMediaEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, OxmObject* promise)
{
    return raise(self, type, [&] { return makeEvent(self, classes::MediaEvent::id, type, bubbles, cancelable, {atomOf(promise)}); });
}

bool dispatchLocationChangeEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, String* location)
{
    return raise(self, type, [&] {
        return makeEvent(self, classes::LocationChangeEvent::id, type, bubbles, cancelable, {atomOf(location)});
    });
}

bool dispatchSampleDataEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, double position,
                             OxmObject* data)
{
    return raise(self, type, [&] {
        return makeEvent(self, classes::SampleDataEvent::id, type, bubbles, cancelable,
                         {self->playerCore()->doubleToAtom(position), atomOf(data)});
    });
}

bool dispatchShaderEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, OxmObject* bitmapData,
                         OxmObject* byteArray, OxmObject* vector)
{
    return raise(self, type, [&] {
        return makeEvent(self, classes::ShaderEvent::id, type, bubbles, cancelable,
                         {atomOf(bitmapData), atomOf(byteArray), atomOf(vector)});
    });
}

bool dispatchDatagramSocketDataEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable,
                                     String* srcAddress, int32_t srcPort, String* dstAddress, int32_t dstPort,
                                     OxmObject* data)
{
    return raise(self, type, [&] {
        PlayerOxmCore* core = self->playerCore();
        return makeEvent(self, classes::DatagramSocketDataEvent::id, type, bubbles, cancelable,
                         {atomOf(srcAddress), core->intToAtom(srcPort), atomOf(dstAddress), core->intToAtom(dstPort),
                          atomOf(data)});
    });
}

bool dispatchServerSocketConnectEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable,
                                      OxmObject* socket)
{
    return raise(self, type, [&] {
        return makeEvent(self, classes::ServerSocketConnectEvent::id, type, bubbles, cancelable, {atomOf(socket)});
    });
}

bool dispatchNativeProcessExitEvent(EventDispatcherObject* self, double exitCode)
{
    PlayerOxmCore* core = self->playerCore();
    String* type = core->strings().internConstantString("exit");
    return raise(self, type, [&] {
        return makeEvent(self, classes::NativeProcessExitEvent::id, type, false, false, {core->doubleToAtom(exitCode)});
    });
}

bool dispatchStageOrientationEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable,
                                   String* beforeOrientation, String* afterOrientation)
{
    return raise(
        self, type,
        [&] {
            return makeEvent(self, classes::StageOrientationEvent::id, type, bubbles, cancelable,
                             {atomOf(beforeOrientation), atomOf(afterOrientation)});
        },
        Unheard {}, {Release::kNone, &mayDispatchShort});
}

bool dispatchStageVideoEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, String* status,
                             String* colorSpace, String* codecInfo)
{
    return raise(self, type, [&] {
        EventObject* event = makeEvent(self, classes::StageVideoEvent::id, type, bubbles, cancelable,
                                       {atomOf(status), atomOf(colorSpace)});
        if (codecInfo && rootVersion(self) > 12)
            setConstant(event, classes::StageVideoEvent::slot_codecInfo, self->playerCore()->strings().internString(codecInfo));
        return event;
    });
}

bool dispatchVideoTextureEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, String* status,
                               String* colorSpace, String* codecInfo)
{
    return raise(self, type, [&] {
        EventObject* event = makeEvent(self, classes::VideoTextureEvent::id, type, bubbles, cancelable,
                                       {atomOf(status), atomOf(colorSpace)});
        if (codecInfo)
            setConstant(event, classes::VideoTextureEvent::slot_codecInfo, codecInfo);
        return event;
    });
}

bool dispatchVideoEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, String* status,
                        String* codecInfo)
{
    return raise(self, type, [&] {
        EventObject* event = makeEvent(self, classes::VideoEvent::id, type, bubbles, cancelable, {atomOf(status)});
        if (codecInfo && rootVersion(self) > 12)
            setConstant(event, classes::VideoEvent::slot_codecInfo, codecInfo);
        return event;
    });
}

bool dispatchRenderStateEvent(EventDispatcherObject* self, const char* status, const std::string* codecInfo)
{
    PlayerOxmCore* core = self ? self->playerCore() : nullptr;
    if (!core)
        return false;
    CoreStrings& strings = CoreStrings::of(self->core());
    return dispatchVideoEvent(self, core->constantString(eventtype::kRenderState), false, false, strings.newStringUTF8(status),
                              codecInfo ? strings.newStringUTF8(codecInfo->c_str()) : nullptr);
}

bool dispatchStageVideoAvailabilityEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable,
                                         String* availability, String* reason, String* driver)
{
    return raise(self, type, [&] {
        EventObject* event = makeEvent(self, classes::StageVideoAvailabilityEvent::id, type, bubbles, cancelable,
                                       {atomOf(availability)});
        int32_t version = rootVersion(self);
        if (reason && versions::availabilityEventsCarryReason(version))
            setConstant(event, classes::StageVideoAvailabilityEvent::slot_reason, reason);
        if (driver && versions::availabilityEventsCarryDriver(version))
            setConstant(event, classes::StageVideoAvailabilityEvent::slot_driver, driver);
        return event;
    });
}

bool dispatchGeolocationEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, double latitude,
                              double longitude, double altitude, double horizontalAccuracy, double verticalAccuracy,
                              double speed, double heading, double timestamp)
{
    return raise(self, type, [&] {
        PlayerOxmCore* core = self->playerCore();
        return makeEvent(self, classes::GeolocationEvent::id, type, bubbles, cancelable,
                         {core->doubleToAtom(latitude), core->doubleToAtom(longitude), core->doubleToAtom(altitude),
                          core->doubleToAtom(horizontalAccuracy), core->doubleToAtom(verticalAccuracy),
                          core->doubleToAtom(speed), core->doubleToAtom(heading), core->doubleToAtom(timestamp)});
    });
}

bool dispatchAccelerometerEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, double x, double y,
                                double z, double timestamp)
{
    return raise(self, type, [&] {
        PlayerOxmCore* core = self->playerCore();
        return makeEvent(self, classes::AccelerometerEvent::id, type, bubbles, cancelable,
                         {core->doubleToAtom(timestamp), core->doubleToAtom(x), core->doubleToAtom(y), core->doubleToAtom(z)});
    });
}

// ---- Pointer input ----

namespace {

// The pointer's point (view twips) in the target node's space, in pixels.
void localPixels(EventDispatcherObject* target, double viewX, double viewY, double& x, double& y)
{
    SObject* node = target->displayNode();
    if (!node) {
        x = y = __builtin_nan("");
        return;
    }
    const render::FloatPoint local = node->viewToLocalF(viewX, viewY);
    x = local.x / double(kTwipsPerPixel);
    y = local.y / double(kTwipsPerPixel);
}

// A related object the target's code may not reach (or that may not reach
// the target's) is left out.
OxmObject* accessibleRelated(EventDispatcherObject* target, EventDispatcherObject* related)
{
    if (!related || !EventDispatcherObject::mutuallyAccessible(target->origin(), related->origin()))
        return nullptr;
    return related;
}

} // namespace

bool dispatchMouseEvent(EventDispatcherObject* target, String* type, bool bubbles, bool cancelable, double viewX,
                        double viewY, EventDispatcherObject* related, int32_t delta, int32_t clickCount,
                        const PointerButtons& buttons, bool* dispatched, bool relative)
{
    Options options;
    options.dispatched = dispatched;
    return raise(target, type, [&]() -> EventObject* {
        PlayerOxmCore* core = target->playerCore();
        double x, y;
        localPixels(target, viewX, viewY, x, y);
        EventObject* event = makeEvent(target, classes::MouseEvent::id, type, bubbles, cancelable,
                                       {core->doubleToAtom(x), core->doubleToAtom(y), atomOf(accessibleRelated(target, related)),
                                        kFalseAtom, kFalseAtom, kFalseAtom, atomOf(buttons.left || buttons.middle || buttons.right),
                                        core->intToAtom(delta), kFalseAtom, kFalseAtom, core->intToAtom(clickCount)});
        if (relative) {
            if (auto* mouse = dynamic_cast<MouseEventObject*>(event)) {
                mouse->setMovement(viewX, viewY);
            }
        }
        return event;
    }, Unheard {}, options);
}

bool dispatchTouchEvent(EventDispatcherObject* target, String* type, bool bubbles, bool cancelable,
                        const TouchEventData& sample, EventDispatcherObject* related, bool* dispatched)
{
    Options options;
    options.dispatched = dispatched;
    return raise(target, type, [&]() -> EventObject* {
        PlayerOxmCore* core = target->playerCore();
        double x, y;
        localPixels(target, sample.x, sample.y, x, y);
        EventObject* event = makeEvent(target, classes::TouchEvent::id, type, bubbles, cancelable,
                         {core->intToAtom(sample.id), atomOf(sample.primaryPoint), core->doubleToAtom(x), core->doubleToAtom(y),
                          core->doubleToAtom(sample.sizeX), core->doubleToAtom(sample.sizeY), core->doubleToAtom(sample.pressure),
                          atomOf(accessibleRelated(target, related)), kFalseAtom, kFalseAtom, kFalseAtom, kFalseAtom, kFalseAtom,
                          core->doubleToAtom(sample.timestamp)});
        // The samples go as the float bits of view pixels; the event maps
        // them into the stage when first read.
        if (!sample.samples.empty()) {
            auto words = std::make_unique<uint32_t[]>(sample.samples.size());
            std::memcpy(words.get(), sample.samples.data(), sample.samples.size() * sizeof(float));
            static_cast<TouchEventObject*>(event)->setNativeSamples(std::move(words), uint32_t(sample.samples.size()));
        }
        return event;
    }, Unheard {}, options);
}

bool dispatchGestureEvent(EventDispatcherObject* target, String* type, bool bubbles, bool cancelable,
                          const GestureData& gesture, bool* dispatched)
{
    Options options;
    options.dispatched = dispatched;
    return raise(target, type, [&]() -> EventObject* {
        PlayerOxmCore* core = target->playerCore();
        double x, y;
        localPixels(target, gesture.x, gesture.y, x, y);
        const Atom phase = gesture.phaseName ? atomOf(core->strings().internConstantString(gesture.phaseName)) : kNullObjectAtom;
        if (gesture.transform)
            return makeEvent(target, classes::TransformGestureEvent::id, type, bubbles, cancelable,
                             {phase, core->doubleToAtom(x), core->doubleToAtom(y), core->doubleToAtom(gesture.scaleX),
                              core->doubleToAtom(gesture.scaleY), core->doubleToAtom(gesture.rotation),
                              core->doubleToAtom(gesture.offsetX), core->doubleToAtom(gesture.offsetY)});
        return makeEvent(target, classes::GestureEvent::id, type, bubbles, cancelable, {phase, core->doubleToAtom(x), core->doubleToAtom(y)});
    }, Unheard {}, options);
}

// ---- HTTP status ----

bool isRedirected(String* requestURL, String* responseURL)
{
    if (!requestURL || !responseURL)
        return false;
    std::u16string request = utf16Units(requestURL);
    std::u16string response = utf16Units(responseURL);
    return beforeQuery(request) != beforeQuery(response);
}

bool dispatchHTTPStatusEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, int32_t status,
                             String* requestURL, String* responseURL)
{
    return raise(self, type, [&] {
        return makeEvent(self, classes::HTTPStatusEvent::id, type, bubbles, cancelable,
                         {self->playerCore()->intToAtom(status), atomOf(isRedirected(requestURL, responseURL))});
    });
}

void callDispatchHttpStatusEvent(EventDispatcherObject* self, int32_t status, bool redirected, String* responseURL,
                                 String* headers)
{
    PlayerOxmCore* core = self ? self->playerCore() : nullptr;
    if (!core)
        return;
    ExceptionFrame frame(core);
    try {
        PlayerToplevel* top = self->playerToplevel();
        Atom method = top->getPublicProperty(self->atom(), core->strings().internStringLatin1("dispatchHttpStatusEvent"));
        if (!isObjectAtom(method))
            return;
        Atom argv[5] = {self->atom(), core->uintToAtom(uint32_t(status)), atomOf(redirected), atomOf(responseURL),
                        atomOf(headers)};
        atomPointer<OxmObject>(method)->call(4, argv);
    } catch (const ScriptException&) {
        frame.beginCatch();
    }
}

// ---- Errors ----

bool dispatchErrorEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, String* text,
                        int32_t errorId)
{
    auto make = [&]() -> EventObject* {
        if (!text)
            return nullptr;
        return makeEvent(self, classes::ErrorEvent::id, type, bubbles, cancelable,
                         {atomOf(text), self->playerCore()->intToAtom(errorId)});
    };
    return raise(self, type, make, [&] {
        reportUnheard(self, unhandledHeader(self, "ErrorEvent") + (text ? " text=" + utf8(text) : std::string()), make);
    });
}

bool dispatchErrorEventById(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, int32_t errorId)
{
    if (!self || !EventDispatcherObject::canDispatch(self->playerCore()))
        return false;
    return dispatchErrorEvent(self, type, bubbles, cancelable, errorMessage(self, errorId), errorId);
}

bool dispatchAsyncErrorEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, int32_t errorId,
                             String* argument, Atom error)
{
    PlayerOxmCore* core = self ? self->playerCore() : nullptr;
    if (!EventDispatcherObject::canDispatch(core))
        return false;
    String* text = errorId == kAsyncCallbackError ? errorMessage(self, errorId, {self->traits()->name(), argument})
                                                  : errorMessage(self, errorId, {argument});
    auto make = [&]() -> EventObject* {
        if (!isObjectAtom(error))
            return nullptr;
        return makeEvent(self, classes::AsyncErrorEvent::id, type, bubbles, cancelable, {atomOf(text), error});
    };
    // An error value that is not an object stops the content instead of travelling.
    if (error != kEmptyAtom && !isObjectAtom(error)) {
        auto abort = [&]() -> EventObject* {
            if (CorePlayer* player = core->corePlayer())
                player->setContentAborted();
            return nullptr;
        };
        raise(self, type, abort, [&] { reportAsyncError(self, text, error, make); abort(); });
        return false;
    }
    return raise(self, type, make, [&] { reportAsyncError(self, text, error, make); });
}

bool dispatchIOErrorEvent(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, int32_t errorId,
                          String* url)
{
    PlayerOxmCore* core = self ? self->playerCore() : nullptr;
    if (!EventDispatcherObject::canDispatch(core))
        return false;
    String* message = errorMessage(self, errorId);
    auto make = [&] {
        return makeEvent(self, classes::IOErrorEvent::id, type, bubbles, cancelable,
                         {atomOf(withSuffix(self, message, " URL: ", url)), core->intToAtom(errorId)});
    };
    return raise(self, type, make, [&] {
        reportUnheard(self, unhandledHeader(self, "IOErrorEvent") + " text=" + utf8(message), make);
    });
}

bool dispatchIOErrorEventWithText(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, int32_t errorId,
                                  String* text)
{
    PlayerOxmCore* core = self ? self->playerCore() : nullptr;
    if (!EventDispatcherObject::canDispatch(core))
        return false;
    auto make = [&] {
        return makeEvent(self, classes::IOErrorEvent::id, type, bubbles, cancelable, {atomOf(text), core->intToAtom(errorId)});
    };
    return raise(self, type, make, [&] {
        reportUnheard(self, unhandledHeader(self, "IOErrorEvent") + " text=" + utf8(text), make);
    });
}

bool dispatchIOErrorEventForFile(EventDispatcherObject* self, String* type, bool bubbles, bool cancelable, int32_t errorId,
                                 String* path)
{
    PlayerOxmCore* core = self ? self->playerCore() : nullptr;
    if (!mayDispatchShort(core))
        return false;
    String* message = errorMessage(self, errorId);
    auto make = [&] {
        return makeEvent(self, classes::IOErrorEvent::id, type, bubbles, cancelable,
                         {atomOf(withSuffix(self, message, " file: ", path)), core->intToAtom(errorId)});
    };
    return raise(
        self, type, make,
        [&] { reportUnheard(self, unhandledHeader(self, "IOErrorEvent") + " text=" + utf8(message), make); },
        {Release::kNone, &mayDispatchShort});
}

bool dispatchSecurityErrorEvent(EventDispatcherObject* self, int32_t errorId, String* a1, String* a2, String* a3)
{
    PlayerOxmCore* core = self ? self->playerCore() : nullptr;
    if (!EventDispatcherObject::canDispatch(core))
        return false;
    String* type = core->constantString(eventtype::kSecurityError);
    String* text = errorMessage(self, errorId, {a1, a2, a3});
    auto make = [&] {
        return makeEvent(self, classes::SecurityErrorEvent::id, type, false, false, {atomOf(text), core->intToAtom(errorId)});
    };
    return raise(self, type, make, [&] {
        reportUnheard(self, unhandledHeader(self, "SecurityErrorEvent") + " text=" + utf8(text), make);
    });
}

} // namespace coreplayer
