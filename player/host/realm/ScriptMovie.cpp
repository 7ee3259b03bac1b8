#include "player/host/realm/ScriptMovie.h"

#include "player/host/toplevel/PlayerToplevel.h"

namespace coreplayer {

ScriptMovie::~ScriptMovie()
{
    if (PlayerToplevel* t = toplevel())
        t->detachMovie(this);
}

} // namespace coreplayer
