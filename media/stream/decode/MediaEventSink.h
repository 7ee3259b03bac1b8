#pragma once
// How a media component reports to its stream what happened: size
// changes, running out of data, failures. The stream's implementation,
// StreamEventSink, stores what it is told for the player thread, which
// reads and clears it once a frame.

#include <cstdint>

namespace media::stream {

class MediaEventSink {
public:
    static constexpr int32_t kDrainedAudio = 8;
    static constexpr int32_t kDrainedVideo = 9;

    virtual ~MediaEventSink() = default;
    virtual void setDisplayMode(int32_t value) = 0;
    virtual void drained(int32_t kind) = 0;
    virtual void sizeChanged(int32_t width, int32_t height) = 0;
    virtual void audioFormatChanged(int32_t rate, int32_t channels, int32_t value) = 0;
    virtual void failed(int32_t code) = 0;
    virtual void event(int32_t kind) = 0;
    virtual void setValue(int32_t value) = 0;
    virtual void outputDetached() = 0;
    virtual void requestRender() = 0;
    virtual void replayHistory() = 0;
    virtual void firstFrameRendered() = 0;
    virtual void setResyncEnabled(bool enabled) = 0;
    // The two words a video decoder reports about its output.
    virtual void outputReport(int32_t first, int32_t second) = 0;
    // A decoder host replaced its failed video decoder by another one.
    virtual void decoderChanged() = 0;
};

// The stream's sink: plain stores. Kinds 1 and 2 of event() wake the
// feeder through 'wakeFeeder' when one is set.
class StreamEventSink final : public MediaEventSink {
public:
    void setDisplayMode(int32_t value) override { displayMode = value; }
    void drained(int32_t) override { drainedSeen = true; }
    void sizeChanged(int32_t width, int32_t height) override
    {
        this->width = width;
        this->height = height;
    }
    void audioFormatChanged(int32_t rate, int32_t channels, int32_t) override
    {
        audioRate = rate;
        audioChannels = channels;
        audioFormatPending = true;
    }
    void failed(int32_t code) override { failureCode = code; }
    void event(int32_t kind) override
    {
        lastEvent = kind;
        if ((kind == 1 || kind == 2) && wakeFeeder)
            wakeFeeder(wakeContext);
    }
    void setValue(int32_t v) override { value = v; }
    void outputDetached() override { detached = true; }
    void requestRender() override { renderRequested = true; }
    void replayHistory() override { replayRequested = true; }
    void firstFrameRendered() override { firstFrameMark = true; }
    void setResyncEnabled(bool enabled) override { resyncEnabled = enabled; }
    void outputReport(int32_t first, int32_t second) override
    {
        reportWords[0] = first;
        reportWords[1] = second;
    }
    void decoderChanged() override { ++decoderChanges; }

    int32_t displayMode = 0;
    bool drainedSeen = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t audioRate = 0;
    int32_t audioChannels = 0;
    bool audioFormatPending = false;
    int32_t failureCode = 0;
    int32_t lastEvent = 0;
    int32_t value = 0;
    bool detached = false;
    bool renderRequested = false;
    bool replayRequested = false;
    bool firstFrameMark = false;
    bool resyncEnabled = true;   // set when the stream is made
    int32_t reportWords[2] = {};
    int32_t decoderChanges = 0;
    void (*wakeFeeder)(void* context) = nullptr;
    void* wakeContext = nullptr;
};

}
