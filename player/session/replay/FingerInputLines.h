#pragma once
// The finger words of an input file, for a stage view that tracks its own
// fingers (it numbers them, picks the mouse finger and recognises the
// gestures itself):
//   <time-ms> touch-begin <finger> <x> <y>
//   <time-ms> touch-move <finger> <x> <y>
//   <time-ms> touch-end <finger> <x> <y>
//   <time-ms> touch-cancel <finger> <x> <y>
// <finger> is the file's own name of a finger (0 to 2^31-1); points are
// view points. Lines of one time are one event: fingers beginning at the
// same millisecond begin together.

#include "player/session/replay/InputScript.h"

#include <cstdint>

namespace coreplayer {

struct FingerAction {
    enum class Kind { Begin, Move, End, Cancel } kind = Kind::Begin;
    int32_t finger = 0;
    double x = 0;
    double y = 0;
};

const InputWords& fingerWords();

// The action of a line fingerWords() checked.
FingerAction fingerAction(const InputLine& line);

} // namespace coreplayer
