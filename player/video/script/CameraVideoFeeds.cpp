#include "player/video/script/CameraVideoFeeds.h"

#include "media/capture/script/camera/CameraNatives.h"
#include "media/stream/core/NetStreamCore.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "player/display/list/SObject.h"
#include "player/video/script/StreamTextureFeed.h"
#include "player/video/script/TextureVideo3DObject.h"
#include "render/bitmaps/core/SBitmapCore.h"

#include <memory>

namespace coreplayer {

namespace {

// The colour-space index of the camera's frames in a texture's table: RGB.
constexpr uint32_t kRgbColourSpace = 8;
// The texture's render state: drawn by software.
constexpr int32_t kSoftwareState = 1;

// The picture drawn into the texture's node, handed to the 3D context's
// video texture (upright 32-bit rows); false when it has no frame input.
bool deliverToCore(render::VideoTextureCore3D& core, SObject* node)
{
    render::VideoFrameSink* input = core.frameInput();
    render::SBitmapCore* bitmap = node->aux().bitmapCore;
    if (!input || !bitmap || bitmap->width() <= 0 || bitmap->height() <= 0)
        return false;
    bitmap->lockBits(false);
    input->lock(0);
    bool delivered = input->resize(bitmap->width(), bitmap->height());
    if (delivered) {
        input->useRgba();
        delivered = input->deliverRgb(bitmap->getBits(), bitmap->rowBytes(), false);
    }
    input->unlock();
    bitmap->unlockBits();
    return delivered;
}

} // namespace

void CameraVideoFeed::attachTo(SObject* node, bool)
{
    if (!node)
        return;
    m_node = node;
    m_statePending = true;
    m_instance.attachDisplay(node);
    m_instance.watchDisplay(node);
}

void CameraVideoFeed::detach()
{
    SObject* node = m_node;
    m_node = nullptr;
    m_statePending = false;
    if (node)
        m_instance.detachDisplay(node);
}

// The texture that set itself as owner clears the mark before it goes, so
// while the mark is set it is alive.
void CameraVideoFeed::frameDrawn(SObject* node)
{
    auto* texture = const_cast<TextureVideo3DObject*>(textureOwner());
    if (!texture || node != m_node || texture->videoNode() != node)
        return;
    if (m_statePending) {
        m_statePending = false;
        texture->renderStateChanged(kSoftwareState, kRgbColourSpace, nullptr);
    }
    if (render::VideoTextureCore3D* core = texture->videoCore())
        deliverToCore(*core, node);
    if (PlatformVideoTexture* platform = texture->gpuTexture()) {
        platform->setHasVideo(true);
        platform->setReady(true);
        texture->textureReady();
    }
}

VideoFeed* PlayerVideoFeeds::cameraOf(qorex::OxmObject* object)
{
    auto* camera = dynamic_cast<CameraObject*>(object);
    CameraInstance* instance = camera ? camera->instance() : nullptr;
    if (!instance)
        return nullptr;
    if (!instance->frameObserver())
        instance->setFrameObserver(std::make_unique<CameraVideoFeed>(*instance));
    return static_cast<CameraVideoFeed*>(instance->frameObserver());
}

std::unique_ptr<VideoFeed> PlayerVideoFeeds::makeStreamFeed(qorex::OxmObject* object)
{
    auto* netStream = dynamic_cast<NetStreamObject*>(object);
    media::stream::NetStreamCore* core = netStream ? netStream->streamCore() : nullptr;
    if (!core)
        return nullptr;
    return std::make_unique<StreamTextureFeed>(*core);
}

} // namespace coreplayer
