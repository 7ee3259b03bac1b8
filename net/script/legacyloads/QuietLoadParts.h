#pragma once
// Defaults for the loads of this folder that no script object watches: a
// request target that is not counted and calls nothing, and the loader side
// of a movie that no Loader drives (every report dropped, every question of
// the attributes stage answered no). Each load overrides what it uses. And
// the moment a loaded movie can start: its first frame has arrived.

#include "player/core/streams/URLRequestParties.h"
#include "player/display/runner/LoaderCallbacks.h"
#include "player/display/runner/ScriptPlayer.h"

#include <cstdint>
#include <string_view>

namespace coreplayer {

class QuietRequestTarget : public URLRequestObject {
public:
    void retain() override { }
    void release() override { }
    bool callOnDataUndefined() override { return false; }
    bool callOnHTTPStatus(int32_t) override { return false; }
    void reportCallProhibited(std::string_view, std::string_view) override { }
};

class QuietLoaderCallbacks : public LoaderCallbacks {
public:
    void dispatchOpen() override { }
    void setBytesTotal(int32_t) override { }
    void addBytesLoaded(int32_t) override { }
    void onComplete() override { }
    void failWithIOError(int32_t) override { }
    void failWithSecurityError(int32_t) override { }
    void closeStream() override { }
    bool isReload() const override { return false; }
    bool inApplicationSandbox() const override { return false; }
    bool hasUnboundDomain() const override { return false; }
    void bindApplicationDomain(ScriptPlayer&) override { }
};

// The header is read and the first frame is whole (or the movie is).
inline bool firstFrameArrived(const ScriptPlayer& movie)
{
    return movie.headerParsed() && (movie.framesLoaded() >= 1 || movie.fullyLoaded());
}

} // namespace coreplayer
