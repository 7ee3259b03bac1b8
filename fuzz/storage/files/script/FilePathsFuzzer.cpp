// Arbitrary bytes as the text script code gives File: as a URL, split into
// its parts and put back together unchanged; as a path, normalised (always
// absolute, with no empty, "." or ".." part) and resolved below itself with
// the text's own parts as extra parts (a restricted result never leaves
// the base); and the relative path between the two, which resolves back.

#include "storage/files/script/FilePaths.h"

#include <cstdlib>
#include <string>

namespace {

using namespace coreplayer::files;

void checkNormal(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        abort();
    if (path == "/")
        return;
    for (const std::string& part : splitPath(path.substr(1)))
        if (part.empty() || part == "." || part == "..")
            abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    UriParts parts;
    if (splitUri(text, parts)) {
        std::string joined;
        if (!parts.scheme.empty())
            joined += parts.scheme + ":";
        if (parts.authority)
            joined += "//" + *parts.authority;
        joined += parts.path;
        if (parts.query)
            joined += "?" + *parts.query;
        if (parts.fragment)
            joined += "#" + *parts.fragment;
        if (joined != text && joined + "\n" != text)
            abort();
    }

    const std::string base = normalizePath(text);
    checkNormal(base);
    const std::vector<std::string> extra = splitPath(text);
    const std::string free = normalizePath(base, &extra, false);
    const std::string clamped = normalizePath(base, &extra, true);
    checkNormal(free);
    checkNormal(clamped);
    if (!pathHasPrefix(clamped, base))
        abort();
    // A restricted result lies inside its base (the root splits into two
    // empty parts, so nothing counts as inside it).
    if (base != "/") {
        std::optional<std::string> relative = relativePath(base, clamped, false);
        if (!relative)
            abort();
        const std::vector<std::string> back = splitPath(*relative);
        if (normalizePath(base, &back, false) != clamped)
            abort();
    }
    if (prefixOfUnits(text, utf16Length(text)) != text)
        abort();
    return 0;
}
