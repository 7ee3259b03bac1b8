#pragma once
// What a playing stream hears from its media component: a failure (a
// decoder refusing the stream, with no other entry to take it), kept
// until the per-frame step reads it and fails the decoding. The other
// reports are not used by the stream yet and are let go.
//
// Any thread writes (the decoder host's loops report from theirs); the
// player thread reads.

#include "media/stream/decode/MediaEventSink.h"

#include <atomic>

namespace media::stream {

class StreamFailureSink final : public MediaEventSink {
public:
    void failed(int32_t) override { m_failed = true; }
    // Whether a failure came since the last call.
    bool takeFailure() { return m_failed.exchange(false); }

    void setDisplayMode(int32_t) override { }
    void drained(int32_t) override { }
    void sizeChanged(int32_t, int32_t) override { }
    void audioFormatChanged(int32_t, int32_t, int32_t) override { }
    void event(int32_t) override { }
    void setValue(int32_t) override { }
    void outputDetached() override { }
    void requestRender() override { }
    void replayHistory() override { }
    void firstFrameRendered() override { }
    void setResyncEnabled(bool) override { }
    void outputReport(int32_t, int32_t) override { }
    void decoderChanged() override { }

private:
    std::atomic<bool> m_failed {false};
};

}
