#pragma once
// A stream's video shown by the platform player on a surface of its own (a
// StageVideo's plane): the stream hands it the URL and forwards its stop,
// pause and seek; the surface reports back through the PlatformVideoStream
// it was given at play, until it is stopped. Both sides live on the
// player's thread; step() runs once a frame with the stream's step.

#include <cstdint>
#include <functional>
#include <string>

namespace media::stream {

class PlatformVideoStream {
public:
    virtual ~PlatformVideoStream() = default;
    // A netStatus info of the stream.
    virtual void platformStatus(const std::string& code, const std::string& level) = 0;
    // The stream's onMetaData: duration (seconds), width and height.
    virtual void platformMetadata(int32_t width, int32_t height, double durationSeconds) = 0;
    // The stream's onPlayStatus with NetStream.Play.Complete.
    virtual void platformPlayComplete() = 0;
    virtual int32_t platformContentVersion() = 0;
    // The player's millisecond clock.
    virtual uint32_t platformClockMs() = 0;
    // A deterministic run (the stream decodes inline): each step waits,
    // bounded, for what the player's thread is due to have ready.
    virtual bool platformDeterministic() = 0;
    // Whether the stream's creator may read network URL 'url' (the
    // player's URL security check): 'answer' runs once, on the player's
    // thread, at once or with a later frame. Refused where nothing asks.
    virtual void platformRequestPermission(const std::string& url, std::function<void(bool allowed)> answer)
    {
        (void)url;
        answer(false);
    }
};

class PlatformVideoSurface {
public:
    virtual ~PlatformVideoSurface() = default;
    // Plays 'url' for 'stream' (which stays valid until stopPlaying).
    virtual void playURL(PlatformVideoStream& stream, const std::string& url) = 0;
    // The stream's play ends (its Play.Stop reported, unless 'quietly': the
    // stream is going); nothing is reported to it afterwards.
    virtual void stopPlaying(PlatformVideoStream& stream, bool quietly) = 0;
    virtual void pausePlaying(bool paused) = 0;
    virtual void seekTo(uint32_t milliseconds) = 0;
    virtual void step() = 0;
};

} // namespace media::stream
