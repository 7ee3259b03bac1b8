#pragma once
// Replays the lines of an input file into a player: pointer lines through
// a View over the headless recording client and the shell of a desktop
// (the player counts clicks), or straight to the player's pointer entry
// for the codes no view sends. A touch line puts the player in touch-point
// input mode, a gesture line in gesture mode, for its hand-over. Runs
// inside the player's entry guard, as a platform shell does.

#include "player/events/view/ShellInput.h"

namespace coreplayer {

class CorePlayer;
class DisplayList;
class View;
struct InputLine;
struct PointerAction;

class InputReplay {
public:
    InputReplay(CorePlayer& player, DisplayList& list, View& view);

    // One line the reader checked.
    void replay(const InputLine& line);

private:
    void pointer(const PointerAction& action);

    CorePlayer& m_player;
    DisplayList& m_list;
    View& m_view;
    ShellInput m_shell;
};

} // namespace coreplayer
