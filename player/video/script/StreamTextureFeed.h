#pragma once
// What a video texture shows of the NetStream attached to it: each picture
// the playing stream hands over goes, as its planes, to the texture's core
// (the 3D context's frame input, where the back end's plane converts it on
// the GPU) with the colour conversion of the stream's matrix and range;
// the texture hears "renderState" (software decoding, the picture's colour
// space) with the first picture of each attachment and "textureReady" for
// every picture that reached the core. While attached it is also the
// stream's platform surface (TexturePlatformLink), so that a URL of the
// platform player's plays into the texture.
//
// Owned by its texture, which made it for one stream. Once detached (or
// told that the stream went) it never reaches the stream again; a stream
// that goes first calls streamGone. Main thread only.

#include "media/stream/play/PlayingStream.h"
#include "player/video/script/VideoFeeds.h"

#include <memory>

namespace media::stream {
class NetStreamCore;
}

namespace coreplayer {

class TexturePlatformLink;

class StreamTextureFeed final : public VideoFeed, public media::stream::StreamDisplay {
public:
    explicit StreamTextureFeed(media::stream::NetStreamCore& core);
    ~StreamTextureFeed() override;
    // The platform surface while attached (null otherwise).
    TexturePlatformLink* platformLink() const { return m_link.get(); }

    // The stream shows its pictures here from now on; the node is not used
    // (the pictures go to the texture's core, not into its hidden node).
    void attachTo(SObject* node, bool replace) override;
    void detach() override;
    bool attached() const { return m_attached; }

    bool hasDecoder() const override { return m_attached; }
    int32_t frameWidth() const override { return m_attached ? m_stream->videoWidth() : 0; }
    int32_t frameHeight() const override { return m_attached ? m_stream->videoHeight() : 0; }

    bool showFrame(const media::stream::DecodedFrame& frame) override;
    void streamGone() override;

private:
    media::stream::NetStreamCore* m_core;
    media::stream::PlayingStream* m_stream;
    std::shared_ptr<TexturePlatformLink> m_link;
    bool m_attached = false;
    // The texture has not been told its render state since the attachment.
    bool m_statePending = false;
};

// The colour-space index a texture's "renderState" names for a picture of
// the stream's matrix code and range (BT.601 for codes the conversion does
// not name).
uint32_t streamColourSpaceIndex(int32_t matrixCode, bool fullRange);

} // namespace coreplayer
