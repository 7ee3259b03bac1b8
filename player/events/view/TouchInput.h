#pragma once
// What the platform shell hands a View for a finger sample and for a
// recognised gesture, in view pixels. The View hands the player its
// records in view twips (TouchEventData, GestureData).

#include "player/core/input/PointerInputHandler.h"

#include <cstdint>

namespace coreplayer {

struct TouchSample {
    // Phase bits; only the low six count.
    static constexpr uint8_t kBegin = 1;
    static constexpr uint8_t kMove = 2;
    static constexpr uint8_t kEnd = 4;
    static constexpr uint8_t kPhaseMask = 0x3f;

    int32_t id = 0;
    float x = 0;   // view pixels
    float y = 0;
    uint8_t stage = 0;
    uint8_t buttonsDown = 0;
    bool primary = false;
    // Coalesced samples: x, y, pressure triples; not owned.
    const float* samples = nullptr;
    uint32_t samplesLength = 0;
};

struct GestureRecord {
    // Phase bits: 1 begin, 2 update, 4 end, 8 all (a gesture in one step).
    static constexpr uint32_t kBegin = 1;
    static constexpr uint32_t kUpdate = 2;
    static constexpr uint32_t kEnd = 4;
    static constexpr uint32_t kAll = 8;

    const char* name = "";   // "gestureZoom", "gesturePan", ...
    uint32_t phase = 0;
    float x = 0;   // view pixels
    float y = 0;
    float offsetX = 0;
    float offsetY = 0;
    float scaleX = 1;
    float scaleY = 1;
    float rotation = 0;
    float tapX = 0;   // press-and-tap: the tap's point
    float tapY = 0;
    // Set by the shell: the phase is neither update nor all.
    bool boundary = false;
};

// The name a gesture event gives a record's phase: "begin", "update",
// "end" or "all" by its lowest bit; null without one.
inline const char* gesturePhaseName(uint32_t phase)
{
    if (phase & GestureRecord::kBegin)
        return "begin";
    if (phase & GestureRecord::kUpdate)
        return "update";
    if (phase & GestureRecord::kEnd)
        return "end";
    if (phase & GestureRecord::kAll)
        return "all";
    return nullptr;
}

// The player's touch phases (TouchEventData) of a sample's phase bits, and
// back.
inline uint32_t playerTouchPhases(uint8_t stage)
{
    uint32_t phases = 0;
    if (stage & TouchSample::kBegin)
        phases |= TouchEventData::kBegin;
    if (stage & TouchSample::kMove)
        phases |= TouchEventData::kMove;
    if (stage & TouchSample::kEnd)
        phases |= TouchEventData::kEnd;
    return phases;
}

inline uint8_t viewTouchPhases(uint32_t phases)
{
    uint8_t stage = 0;
    if (phases & TouchEventData::kBegin)
        stage |= TouchSample::kBegin;
    if (phases & TouchEventData::kMove)
        stage |= TouchSample::kMove;
    if (phases & TouchEventData::kEnd)
        stage |= TouchSample::kEnd;
    return stage;
}

} // namespace coreplayer
