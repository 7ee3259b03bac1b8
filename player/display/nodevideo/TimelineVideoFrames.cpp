/*
 * Brings a timeline video node to the frame its ratio asks for. showTimelineVideoFrame finds or
 * makes the node's decoder, picks a frame to start from and decodes forward into the node through
 * an SObjectVideoNode. The node keeps the decoder and the last shown frame number between calls.
 */
#include "player/display/nodevideo/TimelineVideoFrames.h"

#include "player/display/list/SObject.h"
#include "player/display/nodevideo/SObjectVideoNode.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/video/decoder/VideoKeyFrame.h"
#include "player/video/sources/ScreenVideoSource.h"
#include "player/video/sources/SorensonVideoSource.h"

namespace coreplayer {

namespace {

constexpr uint16_t kNoFrame = 0xffff;

VideoDecoderBase* makeSource(CorePlayer& player, int32_t codec)
{
    switch (codec) {
    case SorensonVideoSource::kCodecId: return new SorensonVideoSource(player);
    case ScreenVideoSource::kCodecVersion1:
    case ScreenVideoSource::kCodecVersion2: return new ScreenVideoSource(player, codec);
    default: return nullptr;
    }
}

// Whether decoding can start at the frame: the key-frame test for the codecs
// it tells apart by their bytes, else what the source itself says (the
// screen codecs mark key frames in their own headers).
bool decodesAlone(const VideoDecoderBase& source, const DataSpan& frame)
{
    const int32_t codec = source.codecId();
    if (codec == kCodecIdSorenson || codec == kCodecIdVp6)
        return isVideoKeyFrame(source, frame.data, size_t(frame.length));
    return source.timelineKeyFrame(frame.data, size_t(frame.length));
}

} // namespace

void showTimelineVideoFrame(SObject& node)
{
    auto* character = dynamic_cast<MovieCharacter*>(node.character());
    const VideoDefinition* video = character ? character->videoDefinitionIfAny() : nullptr;
    const uint16_t wanted = node.aux().ratio;
    const uint16_t shown = node.aux().videoFrame;
    // An empty wanted frame leaves both the picture and the shown number as they were.
    if (!video || wanted >= video->frameCount || wanted == shown || video->frames[wanted].empty() || !node.player())
        return;
    auto* source = static_cast<VideoDecoderBase*>(node.aux().timelineVideo);
    if (!source) {
        source = makeSource(*node.player(), video->codec);
        if (!source)
            return;
        node.setTimelineVideo(source);
        // Gives up the creating reference; the node's own reference keeps the source alive for the
        // decoding below.
        source->release();
    }
    auto frameAt = [&](int32_t i) { return video->frames[size_t(i)]; };
    int32_t start = wanted;
    // Going from 7 to 8 decodes only frame 8. Going from 7 to 12 with a key frame at 10 decodes
    // 10, 11 and 12. The search stops at frame 0 even if that is no key frame.
    if (shown == kNoFrame || wanted != shown + 1) {
        while (start > 0 && (frameAt(start).empty() || !decodesAlone(*source, frameAt(start))))
            --start;
    }
    SObjectVideoNode target(node);
    for (int32_t i = start; i <= wanted; ++i) {
        const DataSpan frame = frameAt(i);
        // The last argument is true for frames that are only passed through on the way to the
        // wanted one.
        if (!frame.empty())
            source->decodeTimelineFrame(target, frame.data, size_t(frame.length), i != wanted);
    }
    node.setVideoFrame(wanted);
}

} // namespace coreplayer
