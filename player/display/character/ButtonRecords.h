#pragma once
// The records of a button definition, in both tag formats: which states
// show each one, the character it places, its depth (relative to the
// button's), matrix, colour transform and blend mode. Records of version-8
// movies and later may carry a filter list, which is skipped when the
// player can read one.

#include "render/raster/primitives/ColorTransform.h"
#include "render/raster/primitives/Matrix.h"
#include "player/loading/parser/StreamParser.h"

#include <cstdint>

namespace coreplayer {

namespace versions {
// Button records carry filter lists and blend modes.
inline bool buttonRecordsHaveEffects(int32_t movieVersion) { return movieVersion >= 8; }
} // namespace versions

class SCharacter;

struct ButtonRecord {
    // State bits of the flags byte.
    static constexpr uint8_t kUp = 0x1;
    static constexpr uint8_t kOver = 0x2;
    static constexpr uint8_t kDown = 0x4;
    static constexpr uint8_t kHitTest = 0x8;

    uint8_t flags = 0;
    uint16_t id = 0;
    int32_t relativeDepth = 0;
    render::MATRIX matrix;
    render::ColorTransform colorTransform;
    uint8_t blendMode = 1;   // normal
};

class ButtonRecordReader {
public:
    static constexpr uint16_t kSecondFormatTag = 34;
    enum class Result { Record, End, UnreadableFilters };

    // 'skipFilterList' may be null: a record with a filter list is then unreadable.
    ButtonRecordReader(const SCharacter& definition, int32_t movieVersion, bool (*skipFilterList)(StreamParser&));
    Result next(ButtonRecord& out);

private:
    const SCharacter& m_definition;
    bool m_second;
    bool m_effects;
    bool (*m_skipFilterList)(StreamParser&);
    StreamParser m_parser;
    bool m_done = false;
};

} // namespace coreplayer
