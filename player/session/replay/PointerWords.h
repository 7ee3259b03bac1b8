#pragma once
// The pointer events of an input file, in the player's own codes; points
// are view pixels.
//   mouse <code> <x> <y>           code 1 move, 11 relative move, 3 left
//                                  press, 4 left release, 10 platform double
//                                  click (through the view, the player
//                                  counting clicks); 2 and 5 refresh, 6/7
//                                  right and 8/9 middle down and up (straight
//                                  to the player: no view sends them)
//   touch <phases> <id> <x> <y> [primary|secondary]
//                                  phases: 0x02 begin, 0x01 move, 0x04 end
//   gesture <type> <phase> <x> <y> type: gestureZoom, gesturePan, ...;
//                                  phase: 1 begin, 2 update, 4 end, 8 all

#include "player/session/replay/InputScript.h"

#include <cstdint>

namespace coreplayer {

struct PointerAction {
    enum class Kind { Mouse, Touch, Gesture } kind = Kind::Mouse;
    int32_t code = 0;       // mouse code; touch phases; gesture phase
    int32_t id = 0;         // touch point
    bool primary = true;
    const char* gesture = nullptr;   // one of the gesture type names
    double x = 0;
    double y = 0;
};

const InputWords& pointerWords();

// The action of a line pointerWords() checked.
PointerAction pointerAction(const InputLine& line);

} // namespace coreplayer
