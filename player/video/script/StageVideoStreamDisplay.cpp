/*
 * Hands the planes of each decoded picture to the owning StageVideo and, after the first one it
 * accepts, sends the render state. The constructor registers with the stream and the destructor
 * unregisters, unless streamGone has cleared m_stream first. No pixels are copied here: showFrame
 * passes plane pointers and strides.
 */
#include "player/video/script/StageVideoStreamDisplay.h"

#include "media/stream/decode/MediaFormat.h"
#include "media/stream/decode/PlanarVideoFrame.h"
#include "player/video/plane/SoftwareVideoFrame.h"
#include "player/video/script/StageVideoObject.h"

namespace coreplayer {

namespace {

// "renderState" statuses and the full-range step of the colour spaces.
constexpr int32_t kSoftware = 1, kAccelerated = 2;
constexpr int32_t kFullRangeStep = 16;

} // namespace

StageVideoStreamDisplay::StageVideoStreamDisplay(StageVideoObject& owner, media::stream::PlayingStream& stream)
    : m_owner(owner), m_stream(&stream)
{
    stream.attachDisplay(this);
}

StageVideoStreamDisplay::~StageVideoStreamDisplay()
{
    if (m_stream)
        m_stream->detachDisplay(this);
}

bool StageVideoStreamDisplay::showFrame(const media::stream::DecodedFrame& frame)
{
    media::stream::PlanarVideoFrame* picture = frame.planar;
    if (!picture || picture->planeSet() == 0 || picture->width() <= 0 || picture->height() <= 0)
        return false;
    YuvFrameData data;
    for (int i = 0; i < 3; ++i) {
        data.planes[i] = picture->plane(i);
        data.strides[i] = picture->stride(i);
    }
    if (picture->planeSet() == 2) {
        data.planes[3] = picture->plane(3);
        data.strides[3] = picture->stride(3);
        data.withAlpha = true;
    }
    // Codes 1 to 3 pass through and others become 0, so the index reported below is 0 to 3, or 16
    // to 19 at full range: code 3 at full range gives 3 + 16 = 19.
    const int32_t matrix = picture->colorType() >= 1 && picture->colorType() <= 3 ? picture->colorType() : 0;
    const bool fullRange = picture->rangeFlag() == 1;
    bool accelerated = false;
    // A refused picture returns with m_statePending still set, so the next accepted one reports
    // the state.
    if (!m_owner.showDecodedPicture(data, picture->width(), picture->height(), matrix, fullRange, accelerated))
        return false;
    if (m_statePending) {
        m_statePending = false;
        // Script code runs: nothing of this display is touched after.
        m_owner.dispatchRenderState(accelerated ? kAccelerated : kSoftware, matrix + (fullRange ? kFullRangeStep : 0), nullptr);
    }
    return true;
}

} // namespace coreplayer
