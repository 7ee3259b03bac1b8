#pragma once
// Resolving URL references by the player's rules, and the ".." segments of
// policy-file URLs.

#include <string>
#include <string_view>

namespace coreplayer {

// 'reference' resolved against 'base' (null: none). A reference that starts
// with two separators takes the scheme of a base that is not a file URL;
// one with a scheme, or that starts with two backslashes, stands as it is.
// With 'baseHasRoot' a reference replaces the last segment of the base's
// path (before its query), each leading "../" taking one more (never above
// the path); a reference starting with '/' replaces the whole path.
// Without a root the two are joined with a '/'.
std::string resolveRelativeURL(const std::string* base, std::string_view reference, bool baseHasRoot);

// 'url' with each ".." segment (a dot written '.' or "%2e") removing the
// segment before it, up to the query. False when the URL has no "://", has
// more than 98 separators, or a ".." would remove the host.
bool resolveDotDotSegments(std::string_view url, std::string& out);

} // namespace coreplayer
