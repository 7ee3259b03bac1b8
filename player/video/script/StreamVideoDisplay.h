#pragma once
// What a Video shows of the NetStream attached to it: each picture the
// playing stream hands over is converted, with the decoder's own colour
// conversion (a screen-video bitmap is copied as it is), into the video
// node's 32-bit bitmap (sized to the picture by
// the frame source's display update, which also sends "renderState").
//
// Owned by its Video (a script object of either engine: one reference,
// released when the Video goes), which tells it where its node is (null
// once the node went). It detaches itself from the stream before it goes;
// a stream that goes first tells it (streamGone), so neither side reaches
// the other once it is gone. Main thread only.

#include "media/stream/play/PlayingStream.h"
#include "player/video/decoder/VideoDecoderBase.h"

#include <functional>

namespace coreplayer {

class SObject;

class StreamVideoDisplay final : public VideoDecoderBase, public media::stream::StreamDisplay {
public:
    using NodeOf = std::function<SObject*()>;
    StreamVideoDisplay(CorePlayer& player, NodeOf node);

    // Shows 'stream''s pictures from now on (leaving any other stream);
    // the stream it shows already changes nothing.
    void attach(media::stream::PlayingStream& stream);
    // The stream shown; null when none.
    media::stream::PlayingStream* stream() const { return m_stream; }
    void detach();
    bool attached() const { return m_stream != nullptr; }

    bool showFrame(const media::stream::DecodedFrame& frame) override;
    void streamGone() override { m_stream = nullptr; }
    // A Video converts whatever planar picture a decoder gives into its
    // bitmap, so its streams take the platform path: the platform's
    // decoder is the only one there is of H.264.
    bool hardwarePlane() const override { return true; }

protected:
    ~StreamVideoDisplay() override;

private:
    // The 32-bit picture 'picture' holds, width x height of it, into the
    // Video's bitmap.
    bool showBitmap(media::stream::FrameBitmap& picture, int32_t width, int32_t height);

    NodeOf m_node;
    media::stream::PlayingStream* m_stream = nullptr;
};

} // namespace coreplayer
