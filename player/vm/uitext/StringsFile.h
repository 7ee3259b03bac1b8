#pragma once
// The runtime resources' text files: decoding by byte-order mark, and the
// strings-file format of localized tables.
//
// A strings file is a list of entries  "key" = "value";  with /* ... */ and
// // comments and white space between tokens. Inside quotes a backslash
// escapes the next unit (\n, \t, \r, \0 and \uXXXX name theirs; any other
// unit stands for itself). A later entry of the same key wins. Anything
// else (a missing "=" or ";", an unterminated string or comment) fails the
// whole file.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace coreplayer::uitext {

// UTF-16 with the mark FF FE or FE FF, UTF-8 after the mark EF BB BF or
// without a mark. Ill-formed UTF-8 becomes U+FFFD; an odd trailing byte of
// UTF-16 is dropped.
std::u16string decodeText(std::string_view bytes);

using StringTable = std::map<std::u16string, std::u16string>;

// The entries of a strings file, or nullopt when it does not parse.
std::optional<StringTable> parseStringsFile(std::u16string_view text);

} // namespace coreplayer::uitext
