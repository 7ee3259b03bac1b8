#pragma once
// The application words of an input file, which only the application shell
// replays (the platform's lifecycle callbacks, headless):
//   <time-ms> app resign|active|background|foreground|quit|network
// resign and active: the application resigns or becomes active (focus lost
// and gained); background and foreground: it is minimised and restored;
// quit: the platform ends the application; network: the device's network
// detector reports a change.

#include "player/session/replay/InputScript.h"

namespace coreplayer {

enum class AppEvent { Resign, Active, Background, Foreground, Quit, Network };

const InputWords& appWords();

// The event of a line appWords() checked.
AppEvent appEvent(const InputLine& line);

} // namespace coreplayer
