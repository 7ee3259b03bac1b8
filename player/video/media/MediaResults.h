#pragma once
// What the pickers' results become on the object that asked: a promise of
// a file (a video, or a picture given as a file) or of a new
// InputMediaStream over a picked picture, carried by a MediaEvent; and the
// camera roll's results: a save gives "complete" (0) or an "error"
// ErrorEvent of the id; a browse an "error" of its id, "cancel" when
// nothing was selected, or "select" with the promise of the file; a picked
// image "select" with the promise of its stream.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

namespace coreplayer {

class EventDispatcherObject;
class MediaBufferSource;

void dispatchFilePromise(EventDispatcherObject* owner, const char* eventType, const std::string& uri,
                         const std::string& mediaType, const std::string& relativePath);
void dispatchStreamPromise(EventDispatcherObject* owner, const char* eventType, std::unique_ptr<MediaBufferSource> source,
                           const std::string& mediaType);

void dispatchSaveResult(EventDispatcherObject* owner, int32_t errorId);
void dispatchBrowseResult(EventDispatcherObject* owner, int32_t errorId, bool selected, const std::string& uri,
                          const std::string& mediaType, const std::string& relativePath);
void dispatchPickedImage(EventDispatcherObject* owner, std::unique_ptr<MediaBufferSource> source, const std::string& mediaType);

} // namespace coreplayer
