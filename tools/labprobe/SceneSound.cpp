// The channels of a player's sound mixer, apart from the session's other
// headers (the mixer's envelope records and the loader's share a name).

#include "media/sound/mixer/SoundMix.h"
#include "player/core/CTGlobals.h"
#include "player/core/platform/CTPlayer.h"

namespace lab::probe {

int mixerChannels(coreplayer::CTPlayer* player)
{
    coreplayer::SoundMix* mix = player ? player->globals().soundMixIfMade() : nullptr;
    return mix ? mix->linkedChannels() : 0;
}

} // namespace lab::probe
