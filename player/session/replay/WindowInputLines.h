#pragma once
// The window words of a `qvxrun --input` file:
//   <time-ms> resize <width> <height>
// gives the view's client a new size in device pixels (1 to 16384 each),
// after which the window is laid out again as a platform resize does.

#include "player/session/replay/InputScript.h"

#include <cstdint>

namespace coreplayer {

struct WindowResize {
    int32_t width = 0;
    int32_t height = 0;
};

const InputWords& windowWords();

// The size of a line windowWords() checked.
WindowResize windowResize(const InputLine& line);

} // namespace coreplayer
