#pragma once
// The H.263-style component (codec id 2): one decoder for the current
// picture size, replaced when a picture announces another size, its
// pictures copied into planar frames.
//
// The decoders' shared dequantisation table is held from construction to
// destruction, taken and given back under the codecs' table lock. While
// the collector's heap aborts for lack of memory, the codec's shared code
// tables are let go.

#include "media/stream/decode/SorensonTableListener.h"
#include "media/stream/decode/VideoMediaComponent.h"

#include <mutex>

namespace media::video {
struct SorensonVideoDecoder;
}

namespace media::stream {

class SorensonMediaComponent final : public VideoMediaComponent {
public:
    static constexpr int32_t kLargestSize = 32766;
    static constexpr int32_t kDefaultWidth = 320;
    static constexpr int32_t kDefaultHeight = 240;

    explicit SorensonMediaComponent(void* owner);

    bool describeDecoder(std::string* out) override;

    const video::SorensonVideoDecoder* decoder() const { return m_decoder; }
    int32_t decodedFrames() const { return m_decodedFrames; }

    // The lock around the codecs' shared tables.
    static std::mutex& tableLock();

protected:
    bool openDecoder() override;
    bool decodePacket(MediaSample& sample, DecodedFrame& frame) override;

private:
    ~SorensonMediaComponent() override;

    SorensonTableListener m_tableListener;
    video::SorensonVideoDecoder* m_decoder = nullptr;
    int32_t m_decodedFrames = 0;
    bool m_retrying = false;   // decoding again at a picture's own size
};

}
