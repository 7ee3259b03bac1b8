/*
 * Ties a View, pointer input and input replay to one run's player and display list; the destructor
 * takes back the view and core pointers the constructor handed out.
 */
#include "tools/qvxrun/MovieStage.h"

#include "player/core/platform/LinuxPlayer.h"
#include "player/display/list/DisplayList.h"
#include "player/events/view/ViewClient.h"

namespace coreplayer {

MovieStage::MovieStage(LinuxPlayer& player, DisplayList& list, PlayerOxmCore& core, std::unique_ptr<ViewClient> client)
    : m_player(player)
    , m_list(list)
    , m_pointer(player)
    , m_view(&player, &list)
    , m_replay(player, list, m_view)
{
    m_view.setViewClient(std::move(client));
    list.setView(&m_view);
    player.setOxmCore(&core);
}

MovieStage::~MovieStage()
{
    m_list.setView(nullptr);
    m_player.setOxmCore(nullptr);
}

void MovieStage::prepareHitTests() { m_list.calcRender(); }

void MovieStage::replay(const InputLine& line)
{
    // Bounds may have changed since the last line, so they are recalculated before each.
    prepareHitTests();
    m_replay.replay(line);
}

} // namespace coreplayer
