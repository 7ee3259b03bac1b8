/*
 * Keeps a view open on the session for its own lifetime and recalculates the display list before
 * each line is replayed.
 */
#include "player/session/replay/MovieStage.h"

#include "player/display/list/DisplayList.h"
#include "player/events/view/View.h"
#include "player/events/view/ViewClient.h"
#include "player/session/PlayerSession.h"

namespace coreplayer {

// The view has to be open before the replay is built on it, which the members' declaration order
// ensures.
MovieStage::MovieStage(PlayerSession& session, std::unique_ptr<ViewClient> client)
    : m_session(session)
    , m_view(session.openView(std::move(client)))
    , m_replay(session, m_view)
{
}

MovieStage::~MovieStage() { m_session.closeView(); }

void MovieStage::prepareHitTests() { m_session.displayList().calcRender(); }

void MovieStage::replay(const InputLine& line)
{
    prepareHitTests();
    m_replay.replay(line);
}

} // namespace coreplayer
