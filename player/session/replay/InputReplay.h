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
#include <vector>

namespace coreplayer {

class CorePlayer;
class DisplayList;
class PlayerSession;
class View;
struct InputLine;
struct FingerAction;
struct PointerAction;

class InputReplay {
public:
    // Into the session's player, display list and the given View of it.
    InputReplay(PlayerSession& session, View& view);

    // One line the reader checked.
    void replay(const InputLine& line);

private:
    void pointer(const PointerAction& action);
    void finger(const FingerAction& action);

    CorePlayer& m_player;
    DisplayList& m_list;
    View& m_view;
    ShellInput m_shell;
    std::vector<int32_t> m_fingersDown;   // the first is the primary one
    // A resize line's headless window takes its new size, and so does the
    // session's screen, before the stage is laid out again.
    PlayerSession& m_session;
};

} // namespace coreplayer
