#include "player/vm/realm/ScriptMovie.h"

#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/toplevel/PlayerToplevel.h"

namespace coreplayer {

ScriptMovie::~ScriptMovie()
{
    if (PlayerToplevel* t = toplevel())
        t->detachMovie(this);
    // Peeked: a movie may go while the collector finalizes, after it cleared
    // the references of contexts that died.
    m_codeContexts.forEach([](void* context) { static_cast<PlayerCodeContext*>(context)->forgetMovie(); }, true);
}

} // namespace coreplayer
