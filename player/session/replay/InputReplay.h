#pragma once
// Replays the lines of an input file into a player: pointer lines through
// a View over the headless recording client and the shell of a desktop
// (the player counts clicks), or straight to the player's pointer entry
// for the codes no view sends. Finger lines become touch samples alone
// (begin and move together at a begin, an end for a cancel; the first
// finger down of a sequence is the primary one): this player's view has
// no mouse emulation or gesture recognition of its own. A touch line puts the player in touch-point
// input mode, a gesture line in gesture mode, for its hand-over. Runs
// inside the player's entry guard, as a platform shell does.

#include "player/events/view/ShellInput.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace coreplayer {

class CorePlayer;
class DisplayList;
class View;
struct InputLine;
struct FingerAction;
struct PointerAction;

class InputReplay {
public:
    InputReplay(CorePlayer& player, DisplayList& list, View& view);

    // One line the reader checked.
    void replay(const InputLine& line);
    // What gives the screen the player draws into a new size in pixels,
    // called when a resize line reaches the headless window, before the
    // stage is laid out again; without it the screen keeps its size.
    void setScreenResize(std::function<void(int32_t width, int32_t height)> resize) { m_resizeScreen = std::move(resize); }

private:
    void pointer(const PointerAction& action);
    void finger(const FingerAction& action);

    CorePlayer& m_player;
    DisplayList& m_list;
    View& m_view;
    ShellInput m_shell;
    std::vector<int32_t> m_fingersDown;   // the first is the primary one
    std::function<void(int32_t width, int32_t height)> m_resizeScreen;
};

} // namespace coreplayer
