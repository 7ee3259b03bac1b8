#pragma once
// When a VM core's user last gave input: the wall clock in seconds (ms
// since 1970 / 1000) of the last pointer, touch, gesture or key input the
// view handed on, 0 before any. The view notes each one before it
// dispatches it; the application object counts idle seconds from it.

namespace coreplayer {

class CorePlayer;
class PlayerOxmCore;

void noteUserInput(const PlayerOxmCore& core);
// The same for the VM core of 'player' (nothing without one).
void noteUserInputOf(const CorePlayer& player);
double lastUserInputTime(const PlayerOxmCore& core);

} // namespace coreplayer
