#pragma once
// The frame sources a video texture finds behind its player's script
// objects: for a Camera, the feed kept with the camera instance behind it,
// which draws the camera's frames into the texture's hidden node and tells
// the texture of them ("renderState" once per attachment, then
// "textureReady" for every frame); a texture of a 3D context also gets
// each picture through its core's frame input. A NetStream's pictures come
// through a feed the texture owns (StreamTextureFeed.h).
//
// Main thread only.

#include "media/capture/script/camera/CameraInstance.h"
#include "player/video/script/VideoFeeds.h"

namespace coreplayer {

// Owned by its camera instance.
class CameraVideoFeed final : public VideoFeed, public CameraFrameObserver {
public:
    explicit CameraVideoFeed(CameraInstance& instance) : VideoFeed(Kind::Camera), m_instance(instance) { }

    void attachTo(SObject* node, bool replace) override;
    void detach() override;
    void frameDrawn(SObject* node) override;

private:
    CameraInstance& m_instance;
    SObject* m_node = nullptr;
    // The texture has not been told its render state since the attachment.
    bool m_statePending = false;
};

// Holds nothing: every camera feed lives with its instance, and a stream's
// feed with the texture that shows the stream.
class PlayerVideoFeeds final : public VideoFeedDirectory {
public:
    VideoFeed* streamCoreOf(qorex::OxmObject*) override { return nullptr; }
    // A StreamTextureFeed on the playing stream of a NetStream's core; null
    // for any other object and for a NetStream without a core.
    std::unique_ptr<VideoFeed> makeStreamFeed(qorex::OxmObject* netStream) override;
    // The feed of the camera instance behind a Camera object (made on first
    // use); null for any other object and for a Camera without an instance.
    VideoFeed* cameraOf(qorex::OxmObject* camera) override;
};

} // namespace coreplayer
