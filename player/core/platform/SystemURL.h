#pragma once
// The URL the system is asked to open for a navigation the player does not
// load itself. Content above version 14 has its text tried as it is; older
// content, and text that does not read as a URL, has it percent-escaped
// first.

#include <optional>
#include <string>
#include <string_view>

namespace coreplayer {

// Whether 'text' reads as a URL: at least one character, each a letter, a
// digit or one of -._~:/?#[]@!$&'()*+,;=, a '%' only before two
// hexadecimal digits, and at most one '#'.
bool isURLText(std::string_view text);

// 'text' with every byte a URL cannot hold anywhere (controls, the blank,
// '"', '<', '>', '\', '^', '`', '{', '|', '}', DEL and every byte above it)
// as "%XX" in upper-case hexadecimal; '%' and '#' stay as they are.
std::string percentEscaped(std::string_view text);

// The URL opened for 'text' (UTF-8) by content of 'contentVersion'; none
// for ill-formed UTF-8, or when not even the escaped text reads as a URL.
std::optional<std::string> systemURL(std::string_view text, int contentVersion);

} // namespace coreplayer
