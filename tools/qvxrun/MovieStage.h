#pragma once
// The stage of a movie run that takes pointer and key input: the player's
// pointer input and a View over the run's display list with a given client
// (the headless recording client, or an SDL window). The player reaches the
// run's VM core while the stage lasts. Input handed to the View runs inside
// the player's entry guard, as the platform shell's does.

#include "player/events/pointer/PointerInput.h"
#include "player/events/view/View.h"
#include "tools/qvxrun/InputReplay.h"

#include <memory>

namespace coreplayer {

class DisplayList;
class LinuxPlayer;
class PlayerOxmCore;
class ViewClient;
struct InputLine;

class MovieStage {
public:
    MovieStage(LinuxPlayer& player, DisplayList& list, PlayerOxmCore& core, std::unique_ptr<ViewClient> client);
    ~MovieStage();
    MovieStage(const MovieStage&) = delete;
    MovieStage& operator=(const MovieStage&) = delete;

    View& view() { return m_view; }
    // Brings the display list's drawn bounds up to date for hit tests.
    void prepareHitTests();
    // One line of an input file.
    void replay(const InputLine& line);

private:
    LinuxPlayer& m_player;
    DisplayList& m_list;
    PointerInput m_pointer;
    View m_view;
    InputReplay m_replay;
};

} // namespace coreplayer
