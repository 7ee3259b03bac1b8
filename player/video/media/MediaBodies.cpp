// The compiled halves of MediaPromise and CameraUI: the promise opens the
// picture's InputMediaStream or, for a video, an asynchronous FileStream on
// its file, and passes the stream's events on as its own; CameraUI checks
// the media type before the platform launch, and can report "unavailable"
// from a one-shot timer.

#include "player/events/EventNatives.h"
#include "storage/files/script/FileNatives.h"
#include "storage/files/script/FileStreamNatives.h"
#include "player/timers/script/TimerNatives.h"
#include "player/video/media/MediaNatives.h"
#include "scriptblocks/player/classes/CameraUI.h"
#include "scriptblocks/player/classes/MediaPromise.h"
#include "scriptblocks/player/ids/ErrorEventIds.h"
#include "scriptblocks/player/ids/FileIds.h"
#include "scriptblocks/player/ids/FileStreamIds.h"
#include "scriptblocks/player/ids/InputMediaStreamIds.h"
#include "scriptblocks/player/ids/IOErrorEventIds.h"
#include "scriptblocks/player/ids/MediaTypeIds.h"
#include "scriptblocks/player/ids/TimerIds.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/events/bodies/OverlayFocusProxy.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kRemoveEventListener {"removeEventListener"};
constinit script::Literal kDispatchEvent {"dispatchEvent"};
constinit script::Literal kType {"type"};
constinit script::Literal kRead {"read"};
constinit script::Literal kTimer {"timer"};
constinit script::Literal kError {"error"};
constinit script::Literal kUnavailable {"unavailable"};

// The stream events a promise passes on, in the order it listens to them.
constinit script::Literal kStreamEvents[] = {script::Literal {"complete"}, script::Literal {"progress"},
                                             script::Literal {"ioError"}, script::Literal {"close"}};
// The delay lets the script that asked for the camera finish before the error event arrives, as
// the event comes from a timer and not from within the call.
constexpr int32_t kTimerDelayMs = 20;
// The error id of "unavailable".
constexpr int32_t kFeatureNotAvailableError = 2014;

// Null and empty strings both count as no file, which sends the promise to its in-memory stream.
bool hasText(String* text) { return text && text->length() > 0; }

// Adds or removes the promise's listeners, depending on the method name in 'how'. Sharing one loop
// keeps the two operations on the same event types and the same handler. Before open has stored a
// stream there is nothing to listen to, and the call does nothing.
void listenToStream(script::Env env, MediaPromiseObject* self, const script::Literal& how)
{
    OxmObject* stream = MediaPromiseSlots::get__stream(self);
    if (!stream)
        return;
    const Atom listener = eb::methodClosure(env, self, classes::MediaPromise::names::reflectURLStreamEvent);
    for (const script::Literal& type : kStreamEvents)
        script::callProperty(env, stream->atom(), how, {script::toAtom(env, script::literal(env, type)), listener});
}

} // namespace

// ---- MediaPromise ----

bool MediaPromiseBodies::get_isAsync(script::Env, MediaPromiseObject*) { return true; }

// Builds a new File object from the address on each call, so two reads give two distinct objects;
// null when the promise has no address.
FileObject* MediaPromiseBodies::get_file(script::Env env, MediaPromiseObject* self)
{
    String* uri = self->getURI();
    if (!hasText(uri))
        return nullptr;
    return static_cast<FileObject*>(eb::constructClass(env, classes::File::names::self, {uri->toAtom()}));
}

// Picks the source by the address: with one, a FileStream opened for asynchronous reading; without
// one, the media stream held by the promise. Either way the stream is stored, then listened to,
// then opened. Registration reads the stored slot, so storing must come first, and listening
// before opening means that no event raised by the open is missed.
OxmObject* MediaPromiseBodies::open(script::Env env, MediaPromiseObject* self)
{
    String* uri = self->getURI();
    if (hasText(uri)) {
        OxmObject* stream = eb::constructClass(env, classes::FileStream::names::self, {});
        MediaPromiseSlots::set__stream(self, stream);
        script::callMethod(env, self, classes::MediaPromise::registerEventHandlers);
        OxmObject* file = eb::constructClass(env, classes::File::names::self, {uri->toAtom()});
        script::callProperty(env, stream->atom(), classes::FileStream::names::openAsync,
                             {file->atom(), script::toAtom(env, script::literal(env, kRead))});
        return stream;
    }
    auto* media = dynamic_cast<InputMediaStreamObject*>(self->getMediaStreamObject());
    // With neither an address nor a media stream the result is null, and the stream slot keeps its
    // earlier value.
    if (!media)
        return nullptr;
    MediaPromiseSlots::set__stream(self, media);
    script::callMethod(env, self, classes::MediaPromise::registerEventHandlers);
    script::callProperty(env, media->atom(), classes::InputMediaStream::names::open);
    return media;
}

// Closes whichever kind of stream open stored. Before an open the slot is null, both casts fail
// and nothing happens. The listeners stay, so that the stream's close event can still be passed
// on; reflectURLStreamEvent removes them then.
void MediaPromiseBodies::close(script::Env env, MediaPromiseObject* self)
{
    OxmObject* stream = MediaPromiseSlots::get__stream(self);
    if (dynamic_cast<FileStreamObject*>(stream))
        script::callProperty(env, stream->atom(), classes::FileStream::names::close);
    else if (dynamic_cast<InputMediaStreamObject*>(stream))
        script::callProperty(env, stream->atom(), classes::InputMediaStream::names::close);
}

// Dispatches the event on the promise itself. A null event is passed as a null atom, which leaves
// its handling to dispatchEvent.
void MediaPromiseBodies::reportError(script::Env env, MediaPromiseObject* self, OxmObject* e)
{
    script::callProperty(env, self->atom(), kDispatchEvent, {e ? e->atom() : kNullObjectAtom});
}

void MediaPromiseBodies::registerEventHandlers(script::Env env, MediaPromiseObject* self)
{
    listenToStream(env, self, kAddEventListener);
}

void MediaPromiseBodies::unregisterEventHandlers(script::Env env, MediaPromiseObject* self)
{
    listenToStream(env, self, kRemoveEventListener);
}

// The one listener for the four stream events. I/O errors go through reportError, the others are
// dispatched directly, so in both cases scripts listening on the promise receive the stream's
// events.
void MediaPromiseBodies::reflectURLStreamEvent(script::Env env, MediaPromiseObject* self, EventObject* event)
{
    if (!event)
        env.toplevel()->throwNullOrUndefined(kNullObjectAtom);
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    // The test is on the event's class, not on its type string, so a subclass of IOErrorEvent
    // takes this path too. It returns early and leaves the listeners registered.
    if (top->toTraits(event->atom())->isSubtypeOf(top->playerClassTraits(classes::IOErrorEvent::id))) {
        script::callMethod(env, self, classes::MediaPromise::reportError, {event->atom()});
        return;
    }
    script::callProperty(env, self->atom(), kDispatchEvent, {event->atom()});
    const Atom type = script::getProperty(env, event->atom(), kType);
    // Entry 3 is "close", so this index depends on the order of kStreamEvents. The listeners go
    // only after the event was dispatched, and "complete" does not remove them, because a close
    // can still follow.
    if (script::equals(env, type, script::toAtom(env, script::literal(env, kStreamEvents[3]))))
        script::callMethod(env, self, classes::MediaPromise::unregisterEventHandlers);
}

// ---- CameraUI ----

void CameraUIBodies::instanceInit(script::Env env, CameraUIObject* self)
{
    self->construct();
    eb::constructBase(env, self, {});
}

// Accepts just the two values read from the MediaType class, IMAGE and VIDEO, and throws an
// argument error for other values before internalLaunch is reached.
void CameraUIBodies::launch(script::Env env, CameraUIObject* self, String* requestedMediaType)
{
    const Atom type = script::toAtom(env, requestedMediaType);
    const Atom mediaType = script::global(env, classes::MediaType::names::self);
    if (!script::equals(env, type, script::getProperty(env, mediaType, classes::MediaType::names::IMAGE))
        && !script::equals(env, type, script::getProperty(env, mediaType, classes::MediaType::names::VIDEO)))
        env.toplevel()->throwArgumentError(kInvalidParameter);
    script::callMethod(env, self, classes::CameraUI::internalLaunch, {type});
}

// Schedules the "unavailable" error. The timer and its listener are made on the first call and
// kept in a slot, so later calls do not add a second listener.
void CameraUIBodies::handleUnavailableFeature(script::Env env, CameraUIObject* self)
{
    TimerObject* timer = CameraUISlots::get_errorTimer(self);
    if (!timer) {
        // The second argument is the repeat count: the timer fires once per start.
        timer = static_cast<TimerObject*>(eb::constructClass(env, classes::Timer::names::self,
                                                             {script::toAtom(env, kTimerDelayMs), script::toAtom(env, 1)}));
        CameraUISlots::set_errorTimer(self, timer);
        eb::listenOn(env, timer->atom(), "timer", eb::methodClosure(env, self, classes::CameraUI::names::fireUnavailableError));
    }
    // Reset stops a running timer and clears its count, without which a timer that has used its
    // single repeat would not run again. Two calls 10 ms apart therefore give one event, about 20
    // ms after the second.
    script::callProperty(env, timer->atom(), classes::Timer::names::reset);
    script::callProperty(env, timer->atom(), classes::Timer::names::start);
}

void CameraUIBodies::fireUnavailableError(script::Env env, CameraUIObject* self, TimerEventObject*)
{
    // The arguments are the event type, bubbles, cancelable, the text and the error id; the event
    // neither bubbles nor can be cancelled.
    OxmObject* event = eb::constructClass(env, classes::ErrorEvent::names::self,
        {script::toAtom(env, script::literal(env, kError)), kFalseAtom, kFalseAtom,
         script::toAtom(env, script::literal(env, kUnavailable)), script::toAtom(env, kFeatureNotAvailableError)});
    script::callProperty(env, self->atom(), kDispatchEvent, {event->atom()});
}

} // namespace qorex::scriptblocks::player
