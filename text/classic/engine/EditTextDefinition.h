#pragma once
// The edit-text definition record of a movie (the character's data after
// its id and bounds), little-endian: flags; font id and height, or a font
// class name and height; colour; maximum length; layout; variable name;
// initial text. A record that ends early gives 0 (empty) for every value
// that is missing.

#include <cstdint>
#include <string>

namespace coreplayer::text {

struct EditTextDefinition {
    uint16_t flags = 0;
    uint16_t fontId = 0;
    bool hasFontClass = false;
    std::string fontClass;
    uint16_t height = 0;
    uint32_t colour = 0xff000000;   // 0xAARRGGBB; opaque black without one
    uint16_t maxChars = 0;
    uint8_t align = 0;
    uint16_t leftMargin = 0, rightMargin = 0;
    int16_t indent = 0, leading = 0;
    std::string variableName;
    bool hasText = false;
    std::string initialText;

    // 'classNames': the movie runs script code, so a font class name may
    // stand in place of the font id.
    static EditTextDefinition read(const uint8_t* data, int32_t length, bool classNames);
};

} // namespace coreplayer::text
