/*
 * Parses DefineSound and StartSound bodies met by the stream pump, storing definitions and handing
 * delayed channels to the mixer. Each started tag's position is remembered in m_byPump until
 * startedByPump takes it out.
 */
#include "player/display/timelinesound/StreamEventSounds.h"

#include "media/sound/mixer/SoundMix.h"
#include "player/display/timelinesound/EventSoundChannel.h"
#include "player/display/timelinesound/EventSoundDefinitions.h"
#include "player/loading/parser/ColorRecords.h"
#include "player/loading/parser/StreamParser.h"

namespace coreplayer {

void StreamEventSounds::defineSound(const uint8_t* body, int32_t length)
{
    if (!body || length < 2)
        return;
    // Low byte first: 0x05 0x01 gives id 261.
    const uint16_t id = uint16_t(body[0] | body[1] << 8);
    m_definitions.define(m_owner.movie, id, body + 2, length - 2);
}

void StreamEventSounds::startSound(media::SoundMix& mix, int32_t tagStart, const uint8_t* body, int32_t length, int32_t delay,
                                   const media::SoundXform* xform)
{
    if (!body || length < 3)
        return;
    StreamParser parser;
    parser.attach(body, 0, length);
    const uint16_t id = parser.getWord();
    SoundInfo info;
    parser.readSoundInfo(&info);
    // A cut-off tag or unknown id returns before m_byPump is touched, so startedByPump will answer
    // false for it.
    const media::SoundDef* def = parser.underrun() ? nullptr : m_definitions.find(m_owner.movie, id);
    if (!def)
        return;
    EventSoundStart how;
    how.info = &info;
    auto* channel = new EventSoundChannel(m_owner.host, m_owner.securityContext, *def, m_owner.thread, how);
    channel->startDelay = delay;
    // The envelope runs on the sound's own time: a delay of 500 starts it at -500.
    channel->envelopePosition = -delay;
    if (xform)
        channel->setTransform(*xform);
    // The pump's even when the mixer refuses it: the frame loop would have
    // been refused too.
    m_byPump.insert(tagStart);
    mix.addChannelInPull(channel, m_owner.contentVersion);
    // Gives up the creator's reference, whether or not the mixer took the channel.
    channel->release();
}

} // namespace coreplayer
