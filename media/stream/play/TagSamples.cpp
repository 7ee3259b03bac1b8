/*
 * Sorts tags for the decoders: the class of a sample and the length of the header ahead of its
 * coded data both follow from the tag's track and codec.
 */
#include "media/stream/play/TagSamples.h"

#include "media/stream/tags/KmxTagPayload.h"

namespace media::stream {

namespace {

constexpr int kFrameDisposable = 3;
constexpr int kSoundFormatPlatform = 13;

}

MediaSample* sampleOfTag(const KmxTag& tag)
{
    uint32_t sampleClass = MediaSample::kOtherClass;
    uint32_t headerBytes = 1;
    // The track is tested first because codecId holds a video codec or a sound format depending on
    // it.
    if (isVideoTag(tag)) {
        const int type = frameType(tag);
        sampleClass = type == kFrameKey ? MediaSample::kKeyframe
                    : type == kFrameInter ? MediaSample::kInterFrame
                    : type == kFrameDisposable ? MediaSample::kDisposableFrame : MediaSample::kOtherClass;
        if (tag.codecId() == kCodecAvc) {
            headerBytes = 5;
            // A sequence header counts as configuration whatever its frame type says.
            if (isAvcSequenceHeader(tag))
                sampleClass = MediaSample::kConfiguration;
        }
    } else if (tag.codecId() == kSoundFormatAac || tag.codecId() == kSoundFormatPlatform) {
        headerBytes = 2;
        if (isAacSequenceHeader(tag))
            sampleClass = MediaSample::kConfiguration;
    }
    // The sample gets a clone, so the tag can stay queued if the decoder refuses the sample.
    return MediaSample::fromTag(tag.clone(), sampleClass, headerBytes);
}

TagConfiguration configurationOf(const KmxTag& tag)
{
    if (isAvcSequenceHeader(tag))
        return TagConfiguration::kAvc;
    if (isAacSequenceHeader(tag))
        return TagConfiguration::kAac;
    return TagConfiguration::kNone;
}

}
