/*
 * Gives a worker thread its own player and keeps it running until the isolate ends. run prepares
 * the loop, creates the player on the given collector, sets it up and then blocks in the loop. A
 * stop from another thread or from the isolate's idle wait makes the loop return, after which the
 * same thread dismantles player and loop in reverse order.
 */
#include "player/core/platform/CTPlayerIsolate.h"

#include "player/core/globals/CTGlobals.h"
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

namespace {

// Ending the isolate ends its loop.
class LoopWaker final : public qorex::IdleWaker {
public:
    explicit LoopWaker(CTRunLoopThread& loop) : m_loop(loop) { }
    void wakeForInterrupt() override { m_loop.stop(); }

private:
    CTRunLoopThread& m_loop;
};

} // namespace

void CTPlayerIsolate::run(qorex::Isolate& isolate, KKgc::GC* gc)
{
    // Linux keeps 15 characters of a thread's name.
    std::string name = threadName(isolate.id()).substr(0, 15);
    pthread_setname_np(pthread_self(), name.c_str());
    m_isolate = &isolate;

    // The loop is there before the player, and outlives it.
    platform::RunLoop* loop = m_runLoop.prepareLoop();
    auto* player = dynamic_cast<CTPlayer*>(m_globals.createPlayer(gc, nullptr));
    if (player) {
        player->setRunLoop(loop);
        // A play step that shut the player down has deleted it.
        std::weak_ptr<void> alive = player->aliveToken();
        setUpWorkerPlayer(*player);
        LoopWaker waker(m_runLoop);
        // A refused wait calls stop before any loop is recorded, so only the flag is kept; the
        // loop's run then returns true at its entry check without a turn, and teardown still
        // follows.
        if (!isolate.waitState().beginIdleWait(&waker))
            m_runLoop.stop();
        m_ranToStop.store(m_runLoop.run(), std::memory_order_release);
        isolate.waitState().endIdleWait();
        m_runLoop.setTarget(nullptr);
        // The pointer may dangle by now, so the token is asked before the player is touched.
        if (!alive.expired()) {
            tearDownWorkerPlayer(*player);
            delete player;
        }
    }
    m_runLoop.releaseLoop();
    m_isolate = nullptr;
}

void CTPlayerIsolate::tearDownWorkerPlayer(CTPlayer&) { }

void CTPlayerIsolate::setUpWorkerPlayer(CTPlayer& player)
{
    m_runLoop.setTarget(&player);
    if (std::unique_ptr<PlatformObjectFactory> companion = createWorkerCompanion()) {
        player.setPlatformObjectFactory(std::move(companion));
        if (DisplayList* list = player.displayTree().rootList)
            player.platformObjectFactory()->attachWindowOptions(*list);
    }
    if (!m_movieURL.empty())
        player.loadMovieFromURL(m_movieURL);
}

} // namespace coreplayer
