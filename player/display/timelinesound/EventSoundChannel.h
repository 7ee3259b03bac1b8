#pragma once
// An event sound's channel: a sound character's definition played with a
// tag's sound-info record, or with a legacy Sound's offset and loop count.
// The channel owns the envelope it plays under and holds the record it
// reports its position and end to.

#include "media/sound/SoundEnvelope.h"
#include "media/sound/mixer/CSoundChannel.h"
#include "media/sound/mixer/SoundChannelLinks.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace coreplayer {

struct SoundInfo;

// How a sound starts: a tag's sound-info record, or the legacy Sound's
// offset (seconds) and loop count.
struct EventSoundStart {
    const SoundInfo* info = nullptr;
    double offsetSeconds = 0;
    int32_t loops = 0;
    // Told the channel's position and its end (a legacy Sound's).
    std::shared_ptr<media::SoundPositionListener> owner;
};

class EventSoundChannel final : public media::CSoundChannel {
public:
    // 'def' and the owner thread (a timeline, compared only) as given; the
    // record's or the Sound's points, loops and envelope from 'how'.
    EventSoundChannel(media::SoundChannelHost* host, int32_t securityContext, const media::SoundDef& def,
        const void* ownerThread, const EventSoundStart& how);

private:
    void setEnvelope(const SoundInfo& info);

    std::vector<media::SoundEnvelopePoint> m_points;
    media::SoundEnvelope m_envelope;
    std::shared_ptr<media::SoundPositionListener> m_owner;
};

} // namespace coreplayer
