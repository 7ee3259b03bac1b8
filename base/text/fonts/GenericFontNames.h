#pragma once
// The generic device-font names content may ask for ("_sans", "_serif",
// "_typewriter" and the Japanese ones, in Shift-JIS or UTF-8) and the
// platform names they stand for (aliases in the project's fontconfig file).
// Plain data, shared by the classic text field's device fonts and the text
// engine's font lookups.

#include <string>

namespace base {

// The platform name of a generic name (ASCII case ignored); any other name
// unchanged.
std::string mapGenericFontName(const std::string& name);
// As mapGenericFontName, but "_sans" is "Arial" (the text engine's form).
std::string mapGenericFontNameForEngine(const std::string& name);

} // namespace base
