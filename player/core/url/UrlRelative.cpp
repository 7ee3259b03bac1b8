/*
 * Resolves a relative reference against a base URL and, separately, removes ".." segments from a
 * complete URL. resolveRelativeURL works on a copy of the base, cutting it back to the right point
 * and appending the rest of the reference; it handles "../" only at the start of the reference.
 * resolveDotDotSegments splits the whole path and rebuilds it.
 */
#include "player/core/url/UrlRelative.h"

#include "player/core/url/UrlText.h"

#include <algorithm>
#include <vector>

namespace coreplayer {

namespace {

bool isSchemeCharacter(char c)
{
    return isAsciiAlnum(c) || c == '+' || c == '-' || c == '.';
}

// The scheme of 'base' with its ':', or empty.
std::string_view schemeWithColon(std::string_view base)
{
    size_t n = 0;
    while (n < base.size() && isSchemeCharacter(base[n]))
        ++n;
    return n > 0 && n < base.size() && base[n] == ':' ? base.substr(0, n + 1) : std::string_view();
}

// ':' comes before any '/' and '?'.
bool hasScheme(std::string_view reference)
{
    size_t colon = reference.find(':');
    // Without a '/' or '?' the second search gives npos, which is larger than any position, so
    // "mailto:x" has a scheme while "a/b:c" has none.
    return colon != std::string_view::npos && colon < reference.find_first_of("/?");
}

// The last segment of 'copy' removed, keeping its '/', never before 'pathStart'.
void removeLastSegment(std::string& copy, size_t pathStart, bool skipTrailingSlash)
{
    size_t end = copy.size();
    if (skipTrailingSlash && end > pathStart && copy[end - 1] == '/')
        --end;
    // An empty copy is tested first, since end - 1 would wrap around.
    size_t slash = end ? copy.rfind('/', end - 1) : std::string::npos;
    if (slash == std::string::npos || slash + 1 < pathStart)
        copy.resize(pathStart);
    else
        copy.resize(slash + 1);
}

bool isDotDot(std::string_view segment)
{
    // Plain and escaped dots may be mixed: ".%2E" is a "..". An empty segment has no dots and is
    // not one.
    int dots = 0;
    while (!segment.empty()) {
        if (segment[0] == '.') {
            segment.remove_prefix(1);
        } else if (startsWithNoCase(segment, "%2e")) {
            segment.remove_prefix(3);
        } else {
            return false;
        }
        ++dots;
    }
    return dots == 2;
}

} // namespace

// With 'baseHasRoot' the base's last segment is replaced and leading "../" climb. Without it no
// segment is removed, and a "../" stays in the result as written.
std::string resolveRelativeURL(const std::string* base, std::string_view reference, bool baseHasRoot)
{
    std::string ref(reference);
    bool twoSeparators = ref.size() >= 2 && isPathSeparator(ref[0]) && isPathSeparator(ref[1]);
    if (twoSeparators && base && !startsWithNoCase(*base, "file:"))
        ref.insert(0, schemeWithColon(*base));
    if (ref.starts_with("\\\\") || hasScheme(ref))
        return ref;
    std::string copy = base ? *base : std::string();
    size_t pathStart = 0;
    bool authority = false;
    // A base with a scheme and no authority ("app:/dir/a.qvx"): its path
    // begins after the scheme, and "../" never climbs above the '/' that
    // follows it, so the scheme and the root stay.
    size_t floor = 0;
    if (const size_t scheme = schemeWithColon(copy).size(); scheme > 0 && copy.compare(scheme, 2, "//") != 0) {
        pathStart = scheme;
        floor = scheme + (copy.compare(scheme, 1, "/") == 0 ? 1 : 0);
    }
    if (size_t slashes = copy.find("//"); slashes != std::string::npos) {
        authority = true;
        size_t slash = copy.find('/', slashes + 2);
        if (slash == std::string::npos) {
            copy.push_back('/');
            pathStart = copy.size();
        } else {
            pathStart = slash + 1;
        }
    }
    std::string_view rest = ref;
    if (rest.starts_with('/')) {
        copy.resize(pathStart);
        // With an authority the copy already ends in '/', so the reference's own is dropped.
        // "app:" ends before its slash, so there the reference's '/' is kept.
        if (authority)
            rest.remove_prefix(1);
        if (baseHasRoot)
            return copy + std::string(rest);
    } else {
        // The query goes first, otherwise a '/' inside it would be taken for the end of a segment.
        if (size_t query = copy.find('?'); query != std::string::npos && query >= pathStart)
            copy.resize(query);
        if (baseHasRoot) {
            floor = std::max(floor, pathStart);
            removeLastSegment(copy, floor, false);
            while (rest.starts_with("../")) {
                rest.remove_prefix(3);
                removeLastSegment(copy, floor, true);
            }
            return copy + std::string(rest);
        }
    }
    if (!copy.empty() && !rest.empty() && copy.back() != '/' && rest.back() != '/')
        copy.push_back('/');
    return copy + std::string(rest);
}

// 'out' is written only on success. The kept segments are views into 'url', so 'out' must not be
// the string that 'url' views.
bool resolveDotDotSegments(std::string_view url, std::string& out)
{
    size_t marker = url.find("://");
    if (marker == std::string_view::npos)
        return false;
    std::string_view rest = url.substr(marker + 3);
    size_t queryAt = std::min(rest.find('?'), rest.size());
    std::string_view query = rest.substr(queryAt);
    std::string_view path = rest.substr(0, queryAt);
    std::vector<std::string_view> kept;
    int separators = 0;
    for (size_t start = 0;;) {
        size_t slash = path.find('/', start);
        size_t length = slash == std::string_view::npos ? std::string_view::npos : slash - start;
        std::string_view segment = path.substr(start, length);
        if (isDotDot(segment)) {
            if (kept.size() <= 1)
                return false;   // it would remove the host
            kept.pop_back();
        } else {
            kept.push_back(segment);
        }
        if (slash == std::string_view::npos)
            break;
        // 98 separators after "://" are accepted; the 99th refuses the URL.
        if (++separators > 98)
            return false;
        start = slash + 1;
    }
    out.assign(url.substr(0, marker + 3));
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i)
            out.push_back('/');
        out.append(kept[i]);
    }
    // The query was set aside before the split, so a ".." inside it survives unchanged.
    out.append(query);
    return true;
}

} // namespace coreplayer
