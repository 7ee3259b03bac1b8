/*
 * Wraps one VideoDecoderHost and hands nearly every call straight to it, returning its answers
 * unchanged. Two calls differ: the format listing is rewritten after the host has filled it in,
 * and a configuration is checked before the host sees it. Decoding state stays in the wrapped
 * host, so a test that drives the host through inner() acts on the same object the component's
 * callers reach.
 */
#pragma once
// A media component whose audio is raw PCM only (as a platform's decoder
// may be): it lists sound format 0 alone, refuses to be configured for any
// other, and otherwise is the decoder host it wraps, which its tests drive
// inline through inner().

#include "media/stream/decode/MediaComponent.h"
#include "media/stream/decode/VideoDecoderHost.h"

namespace media::stream::test {

class RawPcmComponent final : public MediaComponent {
public:
    // Takes over the caller's hold on the host: nothing is retained here, yet the destructor
    // releases it.
    explicit RawPcmComponent(VideoDecoderHost* inner) : m_inner(inner) { }
    VideoDecoderHost* inner() const { return m_inner; }

    bool describeFormats(FormatLists* lists, CapabilityRecord* capabilities) override
    {
        // The host goes first because it fills both lists; the audio part is then replaced, so the
        // order matters. The video formats and capabilities stay as the host gave them.
        if (!m_inner->describeFormats(lists, capabilities))
            return false;
        lists->audioFormats = {0};
        lists->audioCount = 1;
        return true;
    }
    bool configure(const MediaFormat& description, MediaFormat* output) override
    {
        // Any other kind returns false before the host is called, leaving the host and the output
        // untouched.
        return (description.outputKind == 0 || description.outputKind == kNoAudio) && m_inner->configure(description, output);
    }
    bool submit(MediaSample* sample, bool flag) override { return m_inner->submit(sample, flag); }
    void queryStatistics(ComponentStatistics* statistics) override { m_inner->queryStatistics(statistics); }
    void endOfStream() override { m_inner->endOfStream(); }
    bool outputFormat(const MediaFormat& description, MediaFormat* output) override { return m_inner->outputFormat(description, output); }
    bool setOptions(uint32_t value) override { return m_inner->setOptions(value); }
    void resetOutput(int32_t time) override { m_inner->resetOutput(time); }
    bool takeFrame(int32_t time, DecodedFrame* out, bool firstFrame) override { return m_inner->takeFrame(time, out, firstFrame); }
    void releaseFrame(DecodedFrame* frame) override { m_inner->releaseFrame(frame); }
    bool pullSamples(PcmRequest* request) override { return m_inner->pullSamples(request); }
    void holdOutput() override { m_inner->holdOutput(); }
    bool releaseHeldOutput() override { return m_inner->releaseHeldOutput(); }
    void pictureSize(int32_t* width, int32_t* height) override { m_inner->pictureSize(width, height); }
    bool describeDecoder(std::string* out) override { return m_inner->describeDecoder(out); }

private:
    ~RawPcmComponent() override { m_inner->release(); }

    VideoDecoderHost* m_inner;
};

}
