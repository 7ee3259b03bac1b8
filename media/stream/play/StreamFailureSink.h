#pragma once
// What a playing stream hears from its media component: a failure (a
// decoder refusing the stream, with no other entry to take it), kept
// until the per-frame step reads it and fails the decoding; and a new
// audio format reached by the stream's sound (the decoder host's PCM
// output came to a format entry), which the sound channel waits for
// until the step has adopted it. The other reports are not used by the
// stream yet and are let go.
//
// Any thread writes (the decoder host's loops and the sound mix's pull
// report from theirs); the player thread reads.

#include "media/stream/decode/MediaEventSink.h"

#include <atomic>
#include <cstdint>

namespace media::stream {

class StreamFailureSink final : public MediaEventSink {
public:
    // A new output format, reached by the reader of the component's PCM.
    struct AudioFormat {
        uint32_t rate = 0;
        uint32_t channels = 0;
        uint32_t bytesPerSample = 0;
    };

    void failed(int32_t) override { m_failed = true; }
    // Whether a failure came since the last call.
    bool takeFailure() { return m_failed.exchange(false); }

    // 'channels' is the channel count with the bytes a sample above it
    // (count | bytes << 8).
    void audioFormatChanged(int32_t rate, int32_t channels, int32_t) override
    {
        m_rate = rate;
        m_channelWord = channels;
        m_audioFormatWaiting = true;
    }
    // Set from the report until audioFormatAdopted: the sound hands
    // nothing meanwhile.
    const std::atomic<bool>& audioFormatWaiting() const { return m_audioFormatWaiting; }
    bool takeAudioFormat(AudioFormat* format) const
    {
        if (!m_audioFormatWaiting)
            return false;
        const int32_t word = m_channelWord;
        *format = {uint32_t(m_rate.load()), uint32_t(word & 0xFF), uint32_t(word >> 8 & 0xFF)};
        return true;
    }
    void audioFormatAdopted() { m_audioFormatWaiting = false; }

    void setDisplayMode(int32_t) override { }
    void drained(int32_t) override { }
    void sizeChanged(int32_t, int32_t) override { }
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
    std::atomic<int32_t> m_rate {0};
    std::atomic<int32_t> m_channelWord {0};
    std::atomic<bool> m_audioFormatWaiting {false};
};

}
