#pragma once
// Turning native paths into URLs and back, and the small rewrites applied to
// a URL before it is compared or handed to the URL loader.

#include <optional>
#include <string>
#include <string_view>

namespace platform {
class CTFileManager;
}

namespace coreplayer {

class UrlResolution;

// 'text' as a URL. A text that starts with a URL scheme the player loads
// stays as it is; a text without ':' that does not start with '\' gets
// "file://" in front ("/var/x" gives "file:///var/x"); anything else becomes
// "file:///" and an escaped copy in which ':' is written '/' ("HD:Users:me"
// gives "file:///HD/Users/me"), letters, digits, '.', bytes of 0x80 and
// above (and with 'keepQueryCharacters' '&', '=' and '?') stay, and every
// other byte is written "%XX". A "\\server" name is escaped from its second
// backslash, except a bracketed IPv6 server name, which stays as written.
std::string pathOrURLToURL(std::string_view text, bool utf8, bool keepQueryCharacters);

// The native path a URL names: for a "file://" URL the text from the first
// '/' after the host ("%XX" decoded with 'unescape'); for any other URL the
// file manager's conversion. 'lowerCase' writes the result in ASCII lower
// case. A trailing '/' is removed. False (and 'out' empty) when there is none.
bool URLToNativePath(const platform::CTFileManager& files, std::string_view url, std::string& out, bool lowerCase,
    bool unescape);

// The URL without leading and trailing tab, LF, CR and space, inner spaces
// written "%20"; none for an empty URL.
std::optional<std::string> trimURLAndEscapeSpaces(const UrlResolution& url);

// An http URL written with ":80" or an https one written with ":443" as
// scheme, "://", host and path; any other URL unchanged.
std::string stripDefaultPort(const UrlResolution& url);

// A byte of 0x80 or above before the first '?'.
bool hasNonASCIIBeforeQuery(std::string_view text);

} // namespace coreplayer
