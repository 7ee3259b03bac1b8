#pragma once
// The stage of a movie run that takes pointer and key input: the session's
// View over a given client (the headless recording client, or an SDL
// window) and the replay of input lines into it. Input handed to the View
// runs inside the player's entry guard, as the platform shell's does.

#include "player/session/replay/InputReplay.h"

#include <memory>

namespace coreplayer {

class PlayerSession;
class View;
class ViewClient;
struct InputLine;

class MovieStage {
public:
    // Made and destroyed inside an entry of the session's player.
    MovieStage(PlayerSession& session, std::unique_ptr<ViewClient> client);
    ~MovieStage();
    MovieStage(const MovieStage&) = delete;
    MovieStage& operator=(const MovieStage&) = delete;

    View& view() { return m_view; }
    // Brings the display list's drawn bounds up to date for hit tests.
    void prepareHitTests();
    // One line of an input file.
    void replay(const InputLine& line);

private:
    PlayerSession& m_session;
    View& m_view;
    InputReplay m_replay;
};

} // namespace coreplayer
