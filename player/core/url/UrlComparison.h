#pragma once
// URL texts as the security checks compare them: climbing ".." segments in
// any of their escaped forms, and one canonical form per URL.

#include <string>
#include <string_view>

namespace coreplayer {

// The text with "%2e" (any case) written '.' and "%2f" written '/'.
std::string unescapeDotsAndSlashes(std::string_view text);

// Whether the text climbs with "..". Segments end at '/', '\', "%2f" and
// "%5c"; a dot is '.', "%2e", "%u002e" or "%c0%ae" (any case). In URL mode
// any ".." segment answers true and a '?' ends the walk; as a path, a ".."
// answers true only where it would climb above the start (fewer than two
// named segments before it).
bool hasParentTraversal(std::string_view text, bool urlMode);

// The URL without its query and fragment, its scheme part ("file:////",
// "file:///", "file://", else everything through "://") in lower case, '\'
// written '/' (except in a drive path or a "\\" share), and every run of
// separators (escaped ones decoded) written as its first. False for a null URL.
bool canonicalizeURLForComparison(const char* url, std::string& out);

} // namespace coreplayer
