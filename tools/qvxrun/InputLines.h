#pragma once
// The lines of a `qvxrun --input` file: UTF-8 text, one event per line,
// "<time-ms> <word> <args...>"; blank lines and lines starting with "#" are
// skipped and times do not decrease. The words are those of the input kinds
// (KeyInputLines.h); any other word, a bad time or bad arguments is an error
// naming the line.

#include "tools/qvxrun/KeyInputLines.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {

struct InputEvent {
    int32_t line = 0;
    int64_t timeMs = 0;
    KeyInputEvent key;
};

// False with "line N: ..." in 'error'.
bool readInputLines(std::string_view text, std::vector<InputEvent>& out, std::string& error);

} // namespace coreplayer
