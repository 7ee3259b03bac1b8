#pragma once
// The window words of a `qvxrun --input` file:
//   <time-ms> resize <width> <height>
// gives the view's client a new size in device pixels (1 to 16384 each),
// after which the window is laid out again as a platform resize does (a
// headless window's screen, which frames are drawn into, takes the size);
//   <time-ms> window blur|focus|minimize|restore
// the window loses or regains the input focus (the player is deactivated
// or activated), is minimised (the player is throttled) or restored.

#include "player/session/replay/InputScript.h"

#include <cstdint>

namespace coreplayer {

class CorePlayer;

enum class WindowChange { Resize, FocusOut, FocusIn, Minimize, Restore };

struct WindowEvent {
    WindowChange change = WindowChange::Resize;
    int32_t width = 0;    // of a resize
    int32_t height = 0;
};

const InputWords& windowWords();

// The event of a line windowWords() checked.
WindowEvent windowEvent(const InputLine& line);

// What a focus or minimise change of the player's window does to the
// player: "deactivate" and "activate" to its listeners, throttling and the
// resumption after it. A resize does nothing here.
void applyWindowChange(CorePlayer& player, WindowChange change);

} // namespace coreplayer
