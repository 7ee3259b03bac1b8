#pragma once
// What a stage video plane of the platform player asks of the StageVideo
// it shows and of the stream attached to it. The script side implements it
// and enters the player for each call; a call made when the StageVideo or
// its stream is gone, or the player is shutting down, does nothing.

#include <cstdint>
#include <string>

namespace media::video::platform {

class StageVideoHost {
public:
    virtual ~StageVideoHost() = default;
    // The stream's status event; false when there is no stream to take it.
    virtual bool dispatchStatus(const std::string& code, const std::string& level) = 0;
    // The stream's play-status completion notice ("onPlayStatus").
    virtual void playStatusCompleted() = 0;
    virtual int32_t contentVersion() = 0;
    // The StageVideo's "renderState" event: "accelerated" when available,
    // else "unavailable", colour space "Unknown", with 'diagnostic' as its
    // codec text (empty: none).
    virtual void renderState(bool available, const std::string& diagnostic) = 0;
    virtual void setVisibility(bool visible) = 0;
    // The stream's platform size (the onMetaData the stream sends).
    virtual void markPlatformSize(int32_t width, int32_t height, double durationSeconds) = 0;
    // Whether the root content comes from the runtime maker's own site.
    virtual bool fromMakersSite() = 0;
    // The native path of an "app:/" or "app-storage:/" URL through the
    // file layer; empty when it names none.
    virtual std::string nativePathOf(const std::string& url) = 0;
    // The view is to be drawn again.
    virtual void invalidateView() = 0;
};

} // namespace media::video::platform
