// NetStream's soundTransform: the compiled accessors that take a
// SoundTransform sit with the sound classes and read or set the stream
// core's transform (five whole percentages).

#include "media/sound/script/SoundXform.h"
#include "media/stream/core/NetStreamCore.h"
#include "net/script/connections/NetConnectionNatives.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/classes/NetStream.h"

namespace qorex::scriptblocks::player {

// A new SoundTransform of the core's values; Error 2154 for an invalid stream.
OxmObject* NetStreamBodies::get_soundTransform(script::Env env, NetStreamObject* self)
{
    media::stream::NetStreamCore* core = self->validCore();
    return coreplayer::newScriptSoundTransform(static_cast<coreplayer::PlayerToplevel*>(env.toplevel()),
        core ? core->soundTransform() : media::SoundXform {});
}

// Null changes nothing; else Error 2154 for an invalid stream, then each
// value times 100, truncated.
void NetStreamBodies::set_soundTransform(script::Env, NetStreamObject* self, OxmObject* transform)
{
    if (!transform)
        return;
    media::stream::NetStreamCore* core = self->validCore();
    if (!core)
        return;
    media::SoundXform xform;
    coreplayer::soundXformFromTransform(xform, transform);
    core->setSoundTransform(xform);
}

} // namespace qorex::scriptblocks::player
