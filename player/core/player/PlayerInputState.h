#pragma once
// The player's pointer state that its views read and write: whether input
// is taken at all, the pressed buttons, the last mouse point, stage
// panning, the forced cursor, mouse lock and the touch input choice.

#include "player/core/player/CursorImage.h"

#include <cstdint>
#include <map>
#include <string>

namespace coreplayer {

class DisplayList;

struct PlayerInputState {
    // Press state of the last mouse point.
    static constexpr int kPressed = 1;
    static constexpr int kReleased = 0;
    static constexpr int kOutsideStage = -1;

    bool inputSuspended = false;
    bool mouseInputEnabled = true;
    bool modal = false;
    bool mouseButtonDown = false;
    bool mouseIsDown = false;
    int32_t lastMouseX = 0;
    int32_t lastMouseY = 0;
    DisplayList* lastMouseList = nullptr;
    int lastPressState = kReleased;
    bool panning = false;
    int32_t panAnchorX = 0;
    int32_t panAnchorY = 0;
    bool softKeyboardByClick = false;
    // The Mouse class's cursor: 0 auto, 1 arrow, 2 button, 3 hand, 4 ibeam,
    // 5 the registered cursor named by customCursor.
    int forcedCursor = 0;
    std::map<std::string, RegisteredCursor> registeredCursors;
    std::string customCursor;
    // The player's time (ms) customCursor was chosen: its frame 0.
    int64_t customCursorSince = 0;
    // The last tracked object's cursor answer (compared, never followed);
    // cleared when a useHandCursor is set.
    const void* handCursorObject = nullptr;
    int handCursorKind = 0;
    // While above 0 the mouse cannot be locked.
    int32_t mouseLockBlocks = 0;
    bool mapTouchToMouse = false;

    void forgetHandCursor()
    {
        handCursorObject = nullptr;
        handCursorKind = 0;
    }
};

} // namespace coreplayer
