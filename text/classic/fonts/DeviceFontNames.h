#pragma once
// The names of device fonts: the generic names content may ask for and the
// platform names they stand for (the table is base's, shared with the text
// engine), and the name tried when none of a format's names gives a font.
// The platform names are aliases in the project's fontconfig file.

#include "base/text/fonts/GenericFontNames.h"

#include <cstdint>
#include <string>

namespace coreplayer::text {

using base::mapGenericFontName;
using base::mapGenericFontNameForEngine;

// The last name tried for a format: by the field's font language from
// version 6 (2 Japanese, 3 Korean, 4 and 5 simplified and traditional
// Chinese), by the format's Japanese-font flag below it.
std::string fallbackFontName(int32_t version, bool japaneseFont, int32_t language);
// The Japanese fallback's first try: the Mincho face when the last name
// asked for names one, else the monospaced Gothic.
std::string japaneseFallbackFirst(const std::string& lastName);

} // namespace coreplayer::text
