#pragma once
// Conversions between absolute paths and "file://" URLs. Names on Linux are
// bytes: they are escaped byte by byte (UTF-8 for text) and decoded back to
// the same bytes, with no Unicode normalisation on either side.
//
// pathToURL escapes every byte but letters, digits, "-._~/!'()*"; so the
// reserved ";?:@&=+$,#" are always escaped ("/a b/c#d" gives
// "file:///a%20b/c%23d"). pathToFileURL escapes every byte but letters,
// digits and "-._~/", and drops a final "/" unless the URL is the root's.
//
// fileURLToPath decodes the escapes once, then takes the path part: the
// scheme and the authority ("scheme://host") are dropped and a final "/"
// goes (except for "/"). A text with no "scheme://" is a path already. The
// strict form also ends the path at a "#" (the fragment). A decoded NUL
// would cut the path short at the system call, so it is refused.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

std::string pathToURL(std::string_view absolutePath);
std::string pathToFileURL(std::string_view absolutePath);

enum class URLPathStatus : uint8_t { Ok, Empty, DecodedNul };

URLPathStatus fileURLToPath(std::string_view url, bool strict, std::string& path);

// "%XY" escapes as bytes; a "%" not followed by two hex digits stays.
std::string percentDecode(std::string_view text);

} // namespace platform
