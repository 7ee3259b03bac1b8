#pragma once
// The name of a font character the text engine's faces stand behind (a
// DefineFont4 definition, or a font character made over an engine face):
// the definition's own name, "Builtin-Notdef" when it carries none. The
// Font class, the static-text run information and the line dump read it.

#include "player/display/runner/MovieCharacter.h"

#include <string>

namespace coreplayer {

inline constexpr char kBuiltinNotdefFontName[] = "Builtin-Notdef";

inline std::string engineFontName(const SCharacter& character)
{
    const auto* definition = dynamic_cast<const MovieCharacter*>(&character);
    const FontDefinition* font = definition ? definition->fontDefinitionIfAny() : nullptr;
    return font && font->defineFont4 && !font->font4Name.empty() ? font->font4Name : kBuiltinNotdefFontName;
}

} // namespace coreplayer
