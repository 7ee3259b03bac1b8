#pragma once
// The names of device fonts: the generic names content may ask for ("_sans",
// "_serif", "_typewriter" and the Japanese ones, in Shift-JIS or UTF-8) and
// the platform names they stand for, and the name tried when none of a
// format's names gives a font. The platform names are aliases in the
// project's fontconfig file.

#include <cstdint>
#include <string>

namespace coreplayer::text {

// The platform name of a generic name (ASCII case ignored); any other name
// unchanged.
std::string mapGenericFontName(const std::string& name);
// As mapGenericFontName, but "_sans" is "Arial" (the text engine's form).
std::string mapGenericFontNameForEngine(const std::string& name);
// The last name tried for a format: by the field's font language from
// version 6 (2 Japanese, 3 Korean, 4 and 5 simplified and traditional
// Chinese), by the format's Japanese-font flag below it.
std::string fallbackFontName(int32_t version, bool japaneseFont, int32_t language);
// The Japanese fallback's first try: the Mincho face when the last name
// asked for names one, else the monospaced Gothic.
std::string japaneseFallbackFirst(const std::string& lastName);

} // namespace coreplayer::text
