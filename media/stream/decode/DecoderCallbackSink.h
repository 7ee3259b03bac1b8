#pragma once
// What a decoder host's decoders report to: it keeps the words the host
// reads itself (the error code a refusal leaves, the kind-8 value), merges
// the output report into the host's, and passes the rest on to the
// stream's listener once the host is configured.

#include "media/stream/decode/MediaEventSink.h"

#include <atomic>

namespace media::stream {

class VideoDecoderHost;

class DecoderCallbackSink final : public MediaEventSink {
public:
    explicit DecoderCallbackSink(VideoDecoderHost& host) : m_host(host) {}

    void setDisplayMode(int32_t value) override;
    void drained(int32_t kind) override;
    void sizeChanged(int32_t width, int32_t height) override;
    void audioFormatChanged(int32_t, int32_t, int32_t) override {}
    void failed(int32_t code) override { m_errorCode.store(code); }
    void event(int32_t kind) override;
    void setValue(int32_t value) override { m_kind8Word.store(value); }
    void outputDetached() override;
    void requestRender() override;
    void replayHistory() override;
    void firstFrameRendered() override {}
    void setResyncEnabled(bool enabled) override;
    // A 0 keeps the word the host had.
    void outputReport(int32_t first, int32_t second) override;
    // The host tells the listener itself.
    void decoderChanged() override {}

    void setForward(MediaEventSink* forward) { m_forward.store(forward); }
    MediaEventSink* forward() const { return m_forward.load(); }
    int32_t errorCode() const { return m_errorCode.load(); }
    void clearErrorCode() { m_errorCode.store(0); }
    int32_t kind8Word() const { return m_kind8Word.load(); }
    void clearKind8Word() { m_kind8Word.store(0); }

private:
    VideoDecoderHost& m_host;
    std::atomic<MediaEventSink*> m_forward { nullptr };
    std::atomic<int32_t> m_kind8Word { 0 };
    std::atomic<int32_t> m_errorCode { 0 };
};

}
