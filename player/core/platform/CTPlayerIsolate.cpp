#include "player/core/platform/CTPlayerIsolate.h"

#include "player/core/CTGlobals.h"
#include "player/core/platform/CTPlayer.h"

#include <pthread.h>

namespace coreplayer {

CTPlayerIsolate::CTPlayerIsolate(CTGlobals& globals, std::string movieURL)
    : m_globals(globals)
    , m_movieURL(std::move(movieURL))
    , m_runLoop(globals.clock())
{
}

CTPlayerIsolate::~CTPlayerIsolate() = default;

void CTPlayerIsolate::run(qorex::Isolate& isolate, KKgc::GC* gc)
{
    // Linux keeps 15 characters of a thread's name.
    std::string name = threadName(isolate.id()).substr(0, 15);
    pthread_setname_np(pthread_self(), name.c_str());

    auto* player = dynamic_cast<CTPlayer*>(m_globals.createPlayer(gc, nullptr));
    if (!player)
        return;
    // A play step that shut the player down has deleted it.
    std::weak_ptr<void> alive = player->aliveToken();
    setUpWorkerPlayer(*player);
    m_ranToStop.store(m_runLoop.run(), std::memory_order_release);
    m_runLoop.setTarget(nullptr);
    if (!alive.expired())
        delete player;
}

void CTPlayerIsolate::setUpWorkerPlayer(CTPlayer& player)
{
    m_runLoop.setTarget(&player);
    if (!m_movieURL.empty())
        player.loadMovieFromURL(m_movieURL);
}

} // namespace coreplayer
