/*
 * Holds the stage's player and makes one on demand. Drawing and loading both go through
 * obtainPlayer(), which keeps a new player only once the run loop and the binder have been applied
 * inside its entry. m_owned separates a player made here, which is deleted here, from a given one,
 * which is merely forgotten.
 */
#include "shell/view/CTStagePlayer.h"

#include "player/core/globals/CTGlobals.h"
#include "player/core/platform/CTPlayer.h"
#include "player/entry/PlayerEntryGuard.h"

namespace shell {

CTStagePlayer::CTStagePlayer(platform::RunLoop& loop, GlobalsSource globals, Binder bind)
    : m_loop(loop), m_globals(std::move(globals)), m_bind(std::move(bind))
{
}

CTStagePlayer::~CTStagePlayer() { destroyOwned(); }

void CTStagePlayer::destroyOwned()
{
    // The members are cleared before the delete, so code that runs during the player's destruction
    // finds none here.
    coreplayer::CTPlayer* player = m_player;
    const bool owned = m_owned;
    m_player = nullptr;
    m_owned = false;
    // A player that shut itself down is gone already.
    if (owned && coreplayer::CorePlayer::isRegistered(player))
        delete player;
}

void CTStagePlayer::setPlayer(coreplayer::CTPlayer* player)
{
    // Without this check, passing in the player the view made would delete it and then store the
    // dead pointer.
    if (player == m_player)
        return;
    destroyOwned();
    m_player = player;
}

coreplayer::CTPlayer* CTStagePlayer::obtainPlayer()
{
    if (m_player)
        return m_player;
    coreplayer::CTGlobals* globals = m_globals ? m_globals() : nullptr;
    if (!globals)
        return nullptr;
    // Null when the heap refuses entry or aborts while the player is made.
    auto* made = dynamic_cast<coreplayer::CTPlayer*>(globals->createPlayer(nullptr, nullptr));
    if (!made)
        return nullptr;
    const coreplayer::EntryResult bound = coreplayer::PlayerEntryGuard::enter(*made, [&] {
        made->setRunLoop(&m_loop);
        if (m_bind)
            m_bind(*made);
    });
    if (bound != coreplayer::EntryResult::Ran) {
        // Not bound: gone, and the next tick makes another.
        if (coreplayer::CorePlayer::isRegistered(made))
            delete made;
        return nullptr;
    }
    // Stored only after binding succeeds; player() still returns null while the binder runs.
    m_player = made;
    m_owned = true;
    return m_player;
}

bool CTStagePlayer::displayTimerDraw()
{
    coreplayer::CTPlayer* player = obtainPlayer();
    if (!player)
        return false;
    const bool alive = player->runLoop() ? player->playNowIfPlaying() : player->tick();
    // The pointer is dropped without destroyOwned(), since there is nothing left to delete.
    if (!alive) {
        // The step shut the player down and deleted it.
        m_player = nullptr;
        m_owned = false;
    }
    return alive;
}

bool CTStagePlayer::loadMovieWithURLString(const std::string& url)
{
    coreplayer::CTPlayer* player = obtainPlayer();
    return player && player->loadMovieFromURL(url);
}

void CTStagePlayer::unloadMovie()
{
    if (!m_player)
        return;
    // Stopping comes first, while the player still exists. A given player is stopped too, but not
    // deleted.
    m_player->stopForUnload();
    if (m_owned)
        destroyOwned();
    m_player = nullptr;
}

} // namespace shell
