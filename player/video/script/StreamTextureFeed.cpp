#include "player/video/script/StreamTextureFeed.h"

#include "media/stream/core/NetStreamCore.h"
#include "media/stream/decode/MediaFormat.h"
#include "media/stream/decode/PlanarVideoFrame.h"
#include "player/video/plane/DecodedFrameTarget.h"
#include "player/video/script/TexturePlatformLink.h"
#include "player/video/script/TextureVideo3DObject.h"
#include "render/bitmaps/core/VideoFrameSink.h"

namespace coreplayer {

namespace {

// The texture's render state: decoded by software.
constexpr int32_t kSoftwareState = 1;
// Colour-space indices: the first named matrix, and the step to its full-range twin.
constexpr uint32_t kFirstMatrixIndex = 2;
constexpr uint32_t kFullRangeStep = 16;

// The picture's planes handed to the core between lock and unlock, with
// the conversion the software path would convert them with; false when
// the core has no frame input or refuses the picture.
bool deliverToCore(render::VideoTextureCore3D& core, media::stream::PlanarVideoFrame& picture)
{
    render::VideoFrameSink* input = core.frameInput();
    if (!input)
        return false;
    const int32_t width = picture.width();
    const int32_t height = picture.height();
    render::YuvPlanes planes;
    planes.luma = picture.plane(0);
    planes.chromaU = picture.plane(1);
    planes.chromaV = picture.plane(2);
    planes.lumaStride = picture.stride(0);
    planes.chromaStride = picture.stride(1);
    if (picture.planeSet() == 2) {
        planes.alpha = picture.plane(3);
        planes.alphaStride = picture.stride(3);
    }
    const DecodedFrameColour colour = DecodedFrameColour::forMatrix(picture.colorType(), picture.rangeFlag() == 1);
    input->lock(0);
    core.setColourConversion(colour.matrix, colour.lumaOffset, picture.colorType());
    const bool delivered = input->resize(width, height) && input->deliverYuv(planes, 0, height);
    input->unlock();
    return delivered;
}

} // namespace

uint32_t streamColourSpaceIndex(int32_t matrixCode, bool fullRange)
{
    const uint32_t matrix = matrixCode >= 1 && matrixCode <= 3 ? uint32_t(matrixCode) : 0;
    return kFirstMatrixIndex + matrix + (fullRange ? kFullRangeStep : 0);
}

StreamTextureFeed::StreamTextureFeed(media::stream::NetStreamCore& core)
    : VideoFeed(Kind::Stream), m_core(&core), m_stream(&core.playing())
{
}

StreamTextureFeed::~StreamTextureFeed() { detach(); }

void StreamTextureFeed::attachTo(SObject*, bool)
{
    if (!m_stream || m_attached)
        return;
    m_attached = true;
    m_statePending = true;
    m_stream->attachDisplay(this);
    m_link = std::make_shared<TexturePlatformLink>(*this);
    m_core->setPlatformVideoSurface(m_link);
}

void StreamTextureFeed::detach()
{
    if (m_stream && m_attached)
        m_stream->detachDisplay(this);
    if (m_core && m_link && m_core->platformVideoSurface() == m_link)
        m_core->setPlatformVideoSurface({});
    // A feed once detached stays so: the stream may go unseen from now on.
    m_core = nullptr;
    m_stream = nullptr;
    m_link.reset();
    m_attached = false;
    m_statePending = false;
}

void StreamTextureFeed::streamGone()
{
    m_core = nullptr;
    m_stream = nullptr;
    m_link.reset();
    m_attached = false;
}

// The texture that set itself as owner clears the mark before it goes, so
// while the mark is set it is alive.
bool StreamTextureFeed::showFrame(const media::stream::DecodedFrame& frame)
{
    auto* texture = const_cast<TextureVideo3DObject*>(textureOwner());
    media::stream::PlanarVideoFrame* picture = frame.planar;
    if (!texture || !picture || picture->planeSet() == 0 || picture->width() <= 0 || picture->height() <= 0)
        return false;
    render::VideoTextureCore3D* core = texture->videoCore();
    if (!core || !deliverToCore(*core, *picture))
        return false;
    const bool tellState = m_statePending;
    m_statePending = false;
    const uint32_t colourSpace = streamColourSpaceIndex(picture->colorType(), picture->rangeFlag() == 1);
    if (PlatformVideoTexture* platform = texture->gpuTexture()) {
        platform->setHasVideo(true);
        platform->setReady(true);
    }
    // Script code runs from here on and may let this feed go (a listener
    // attaching another source): nothing of the feed is touched after.
    if (tellState)
        texture->renderStateChanged(kSoftwareState, colourSpace, nullptr);
    texture->textureReady();
    return true;
}

} // namespace coreplayer
