#pragma once
// The stage view's player. The window bridge gives the view the player it
// made (setPlayer); a view given none makes one on first use: the first
// display tick (or the first movie load) asks the process globals for a
// platform player, gives it the main run loop inside its entry and binds
// it to the view (the binder makes its view, window and client). When the
// globals are not there yet, refuse to make a player or the new player's
// entry is refused, the view stays without one and the next tick tries
// again; no caller ever hears an error.
//
// A display tick is one play step of the player: playNowIfPlaying when the
// player is served from a run loop, else its tick() (the step and the
// service of its asynchronous queue, which nothing else serves then). A
// step that shut the player down has deleted it: the view forgets it.
//
// A player the view made is the view's: unloadMovie and the destructor
// destroy it. A given player stays its giver's. Main thread only.

#include <functional>
#include <string>

namespace coreplayer {
class CTGlobals;
class CTPlayer;
}

namespace platform {
class RunLoop;
}

namespace shell {

class CTStagePlayer {
public:
    // The process globals, made once on first use where the program makes
    // them then; null: none yet.
    using GlobalsSource = std::function<coreplayer::CTGlobals*()>;
    // Inside the new player's entry, after it has the run loop.
    using Binder = std::function<void(coreplayer::CTPlayer&)>;

    CTStagePlayer(platform::RunLoop& loop, GlobalsSource globals, Binder bind);
    ~CTStagePlayer();
    CTStagePlayer(const CTStagePlayer&) = delete;
    CTStagePlayer& operator=(const CTStagePlayer&) = delete;

    // Plain access: the player given or made, or null. A given player
    // replaces one the view made (which is destroyed).
    void setPlayer(coreplayer::CTPlayer* player);
    coreplayer::CTPlayer* player() const { return m_player; }
    bool madePlayer() const { return m_owned; }

    // The player, made when there is none; null when none could be had.
    coreplayer::CTPlayer* obtainPlayer();
    // The display timer's tick: the player obtained, then one play step.
    // False when there was no player or the step shut it down.
    bool displayTimerDraw();
    // The player obtained, then the movie at 'url' loaded into it.
    bool loadMovieWithURLString(const std::string& url);
    // With a player: its play stops, and a player the view made is
    // destroyed; the view is without a player afterwards.
    void unloadMovie();

private:
    void destroyOwned();

    platform::RunLoop& m_loop;
    GlobalsSource m_globals;
    Binder m_bind;
    coreplayer::CTPlayer* m_player = nullptr;
    bool m_owned = false;
};

} // namespace shell
