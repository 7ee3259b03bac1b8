#pragma once
// Whether a movie embeds a font a text field can use by name and style:
// TextField.isFontCompatible.

#include <string>

namespace coreplayer {
class CorePlayer;
class ScriptPlayer;
}

namespace coreplayer::text {

// "bold" 1, "italic" 2, "boldItalic" 3, anything else (empty too) 0.
int32_t fontStyleByte(const std::u16string& style);
// False for an empty name; true when 'movie' (or its relatives) embeds a
// font of that name and style, from version 9 also in another style, that
// is not of the compact kind (those sit in their own table).
bool embedsCompatibleFont(const ScriptPlayer* movie, const std::string& utf8Name, int32_t style);
// The movie at the root of the player's display list; null without one.
ScriptPlayer* rootMovieOf(CorePlayer* player);

} // namespace coreplayer::text
