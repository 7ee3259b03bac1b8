#pragma once
// Scheme and target tests of the player's URL rules.

#include <string>
#include <string_view>

namespace coreplayer {

// The length of the leading "pcast:", "feed:", "jar:" and "mhtml:"
// wrappers of 'text' (any case, repeated), and of a "blob:" after them,
// after which the wrappers are skipped again. 'blob' tells whether a
// "blob:" was among them.
size_t urlPrefixLength(std::string_view text, bool* blob = nullptr);

// The scheme of 'text' in lower case (its leading letter, then letters,
// digits, '+', '-' and '.', ended by ':'), or empty when it has none.
std::string urlScheme(std::string_view text);

// Begins with "http://", "https://", "ftp://" or "rtmp://" (any case).
bool isNetworkSchemeURL(std::string_view url);

// A URL that would run script code: after the leading wrappers, the text
// before the first ':' reduced to its ASCII letters and digits is at least
// six characters long and ends with "script", or begins with "data" or
// "didareruv" (any case). Without a ':' never.
bool isScriptURL(std::string_view url);

// "", "_self", "_parent" or "_top" (any case).
bool isSameWindowTarget(std::string_view target);

// The host and port of "xmlsocket://host:port" or, for a socket over TLS,
// "tlssocket://host:port" (port 1-65535; a trailing '/' allowed). False for
// anything else.
bool parseSocketURL(std::string_view url, std::string_view& host, int& port);

} // namespace coreplayer
