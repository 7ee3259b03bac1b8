// The channels of a player's sound mixer, apart from the session's other
// headers (the mixer's envelope records and the loader's share a name).

#include "media/sound/mixer/SoundMix.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/platform/CTPlayer.h"
#include "media/sound/script/SoundNatives.h"
#include "tools/labprobe/SceneRun.h"

namespace lab::probe {

int mixerChannels(coreplayer::CTPlayer* player)
{
    media::SoundMix* mix = player ? player->globals().soundMixIfMade() : nullptr;
    return mix ? mix->linkedChannels() : 0;
}

std::vector<SceneSession::PlayingSound> mixerSounds(coreplayer::CTPlayer* player)
{
    std::vector<SceneSession::PlayingSound> out;
    media::SoundMix* mix = player ? player->globals().soundMixIfMade() : nullptr;
    if (mix)
        mix->forEachChannel([&](const media::CSoundChannel& channel) {
            out.push_back({channel.def ? channel.def->data : nullptr, channel.transform ? channel.transform->volume : 100});
        });
    return out;
}

const void* SceneSession::soundData(qorex::OxmObject* sound)
{
    auto* native = dynamic_cast<coreplayer::SoundObject*>(sound);
    return native ? native->def().data : nullptr;
}

} // namespace lab::probe
