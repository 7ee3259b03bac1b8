// The pickers' results as events of the object that asked.

#include "player/video/media/MediaResults.h"

#include "player/events/helpers/EventHelpers.h"
#include "player/video/media/MediaBuffer.h"
#include "player/video/media/MediaNatives.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"

namespace coreplayer {

namespace {

// Length and bytes go in together, so the text need not end at a zero; an empty std::string gives
// a string of length 0.
qorex::String* stringOf(EventDispatcherObject* owner, const std::string& utf8)
{
    return owner->core()->strings().newStringUTF8(utf8.data(), int32_t(utf8.size()));
}

qorex::String* interned(EventDispatcherObject* owner, const char* text) { return owner->core()->strings().internConstantString(text); }

} // namespace

// Fills the promise completely before the event goes out, so that handlers find its URL, type and
// name in place.
void dispatchFilePromise(EventDispatcherObject* owner, const char* eventType, const std::string& uri,
                         const std::string& mediaType, const std::string& relativePath)
{
    qorex::MediaPromiseObject* promise = qorex::MediaPromiseObject::create(owner->toplevel());
    promise->setFile(stringOf(owner, uri), stringOf(owner, mediaType), stringOf(owner, relativePath));
    dispatchMediaEvent(owner, interned(owner, eventType), false, false, promise);
}

void dispatchStreamPromise(EventDispatcherObject* owner, const char* eventType, std::unique_ptr<MediaBufferSource> source,
                           const std::string& mediaType)
{
    qorex::InputMediaStreamObject* stream = qorex::InputMediaStreamObject::create(owner->toplevel());
    // Takes over the source and makes the reader. This comes before the dispatch, so a handler can
    // open the stream as soon as it gets the promise.
    stream->attachSource(std::move(source));
    qorex::MediaPromiseObject* promise = qorex::MediaPromiseObject::create(owner->toplevel());
    promise->setStream(stream, stringOf(owner, mediaType));
    dispatchMediaEvent(owner, interned(owner, eventType), false, false, promise);
}

// Exactly one event per result: 0 gives "complete", any other id, such as 2038, gives "error".
void dispatchSaveResult(EventDispatcherObject* owner, int32_t errorId)
{
    if (errorId == 0)
        dispatchSimpleEvent(owner, interned(owner, "complete"), false, false);
    else
        dispatchErrorEventById(owner, interned(owner, "error"), false, false, errorId);
}

void dispatchBrowseResult(EventDispatcherObject* owner, int32_t errorId, bool selected, const std::string& uri,
                          const std::string& mediaType, const std::string& relativePath)
{
    // The error is tested first and outweighs selected. So 2041 gives "error" whatever else is
    // passed, 0 with false gives "cancel", and 0 with true gives "select"; the three strings are
    // used only in that last case.
    if (errorId != 0)
        dispatchErrorEventById(owner, interned(owner, "error"), false, false, errorId);
    else if (!selected)
        dispatchSimpleEvent(owner, interned(owner, "cancel"), false, false);
    else
        dispatchFilePromise(owner, "select", uri, mediaType, relativePath);
}

// Has no error id because a picture that could not be read is reported through the browse result
// instead.
void dispatchPickedImage(EventDispatcherObject* owner, std::unique_ptr<MediaBufferSource> source, const std::string& mediaType)
{
    dispatchStreamPromise(owner, "select", std::move(source), mediaType);
}

} // namespace coreplayer
