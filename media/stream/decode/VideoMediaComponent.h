#pragma once
// The base of the software video decoder components: the configured
// format, the output start time and the one pending frame that waits to be
// taken. Subclasses open their codec and decode one sample into a frame.
//
// Invariant: at most one decoded frame waits; while it does, submit refuses
// every sample, so no picture is overwritten before it is taken.

#include "media/stream/decode/MediaComponent.h"
#include "media/stream/decode/MediaFormat.h"

namespace media::stream {

class VideoMediaComponent : public MediaComponent {
public:
    explicit VideoMediaComponent(void* owner) : m_owner(owner) {}

    // Both media kinds 2; true.
    bool describeFormats(FormatLists* lists, CapabilityRecord* capabilities) override;
    // Refuses unless the input is video (media kind 2, output kind 2048);
    // stores it and opens the codec.
    bool configure(const MediaFormat& input, MediaFormat* output) override;
    // A video format change is consumed at once; refused while a frame
    // waits; otherwise decoded (a sample that cannot be decoded is consumed
    // and leaves no frame).
    bool submit(MediaSample* sample, bool flag) override;
    void endOfStream() override;
    bool setOptions(uint32_t word) override
    {
        m_optionsWord = word;
        return true;
    }
    // Gives a waiting frame back and shows only frames from 'startTime' on.
    // The component must be configured.
    void resetOutput(int32_t startTime) override;
    bool takeFrame(int32_t time, DecodedFrame* out, bool firstFrame = false) override;
    void releaseFrame(DecodedFrame* frame) override;

    const MediaFormat& format() const { return m_format; }
    int32_t outputStart() const { return m_outputStart; }
    bool frameReady() const { return m_frameReady; }
    void* owner() const { return m_owner; }

protected:
    ~VideoMediaComponent() override;

    // Decodes one compressed sample; fills 'frame' when a picture is to be
    // shown. False on failure.
    virtual bool decodePacket(MediaSample& sample, DecodedFrame& frame) = 0;
    // Checks the configured codec id and creates the codec.
    virtual bool openDecoder() = 0;

private:
    void* m_owner;
    MediaFormat m_format;
    int32_t m_outputStart = 0;
    uint32_t m_optionsWord = 0;
    DecodedFrame m_pending;
    bool m_frameReady = false;
};

}
