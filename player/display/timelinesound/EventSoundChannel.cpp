/*
 * Sets up a sound channel from a tag's sound-info record or, without one, from an offset and loop
 * count; a record wins when both are given. The envelope is copied, so the record need not outlive
 * the constructor.
 */
#include "player/display/timelinesound/EventSoundChannel.h"

#include "media/sound/SoundDef.h"
#include "player/loading/parser/ColorRecords.h"

#include <algorithm>
#include <climits>

namespace coreplayer {

namespace {

constexpr double kFramesPerSecond44 = 44100;

} // namespace

EventSoundChannel::EventSoundChannel(media::SoundChannelHost* host, int32_t context, const media::SoundDef& sound,
    const void* thread, const EventSoundStart& how)
    : CSoundChannel(host, context)
{
    ownerTag = securityContext;
    def = const_cast<media::SoundDef*>(&sound);
    completionDef = &sound;
    ownerThread = thread;
    if (how.info) {
        syncFlags = how.info->flags;
        // Capped before the cast, since an unsigned point above INT_MAX would turn negative.
        inPoint = int32_t(std::min<uint32_t>(how.info->inPoint, INT_MAX));
        // No out point: to the end.
        outPoint = how.info->outPoint ? int32_t(std::min<uint32_t>(how.info->outPoint, INT_MAX)) : INT_MAX;
        loops = std::max<int32_t>(how.info->loopCount, 1);
        setEnvelope(*how.info);
    } else {
        // Seconds become 44.1 kHz frames: 1.5 gives 66150.
        if (how.offsetSeconds > 0)
            inPoint = int32_t(std::min(how.offsetSeconds * kFramesPerSecond44, double(INT_MAX)));
        if (how.loops > 0)
            loops = how.loops;
    }
    if (how.owner) {
        m_owner = how.owner;
        // A plain pointer; m_owner keeps the listener alive behind it.
        positionListener = m_owner.get();
    }
}

void EventSoundChannel::setEnvelope(const SoundInfo& info)
{
    const int count = std::min<int>(info.envelopeCount, SoundInfo::kMaxEnvelopePoints);
    if (count == 0)
        return;
    m_points.resize(size_t(count));
    for (int i = 0; i < count; ++i)
        m_points[size_t(i)] = {int32_t(info.envelope[i].position), info.envelope[i].leftLevel, info.envelope[i].rightLevel};
    // Points into m_points, which must not be resized while the envelope is in use.
    m_envelope = {uint32_t(count), m_points.data()};
    envelope = &m_envelope;
}

} // namespace coreplayer
