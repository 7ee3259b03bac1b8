/*
 * Finds the Stage's View and the running script's movie afresh on each call, so a changed display
 * list or caller is seen at once.
 */
#include "player/display/script/stage/StageView.h"

#include "player/display/list/DisplayList.h"
#include "player/display/script/stage/StageObject.h"
#include "player/events/view/View.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"

namespace coreplayer {

View* StageView::view() const
{
    DisplayList* list = m_stage.getDisplayList();
    return list ? dynamic_cast<View*>(list->view()) : nullptr;
}

bool StageView::callerPrivileged() const
{
    PlayerToplevel* top = m_stage.playerToplevel();
    PlayerCodeContext* running = top ? top->currentCodeContext() : nullptr;
    const ScriptMovie* movie = running ? running->movie() : nullptr;
    // The search is pinned to position 0, so "app:/main" matches and "x/app:" does not. No running
    // code means no privilege.
    return movie && movie->url().rfind("app:", 0) == 0;
}

} // namespace coreplayer
