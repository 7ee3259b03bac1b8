/*
 * Splits, joins and compares file paths and URIs as plain text, and counts UTF-8 in UTF-16 units.
 * Most path work starts at splitPath, whose empty parts stand for leading, doubled and trailing
 * slashes; normalizePath drops them and resolves the dots, while relativePath keeps them for its
 * comparison. The functions share no state and do not look at the file system, so links are not
 * followed and a path need not exist. Prefix tests work on the text as given, so paths should be
 * normalized before they are compared.
 */
#include "storage/files/script/FilePaths.h"

#include <strings.h>

namespace coreplayer::files {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    // The size is tested first, so strncasecmp does not read beyond the view, which need not end
    // in a zero.
    return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// Folds one part into the stack of folders. The floor is the number of entries ".." may not
// remove; at the floor a ".." is dropped without an error.
void applyPart(std::vector<std::string>& stack, const std::string& part, size_t floor)
{
    if (part.empty() || part == ".")
        return;
    if (part == "..") {
        if (stack.size() > floor)
            stack.pop_back();
        return;
    }
    stack.push_back(part);
}

// UTF-16 units of the sequence a lead byte starts: a four-byte sequence
// is a surrogate pair; continuation bytes count nothing.
uint32_t unitsOfLead(unsigned char byte)
{
    // Bytes of the form 10xxxxxx continue a character already counted. "é" is C3 A9 and counts 1 +
    // 0; a four-byte emoji counts 2 + 0 + 0 + 0.
    if ((byte & 0xC0) == 0x80)
        return 0;
    return byte >= 0xF0 ? 2 : 1;
}

} // namespace

uint32_t utf16Length(std::string_view text)
{
    uint32_t units = 0;
    for (char c : text)
        units += unitsOfLead(static_cast<unsigned char>(c));
    return units;
}

std::string prefixOfUnits(std::string_view text, uint32_t units)
{
    uint32_t counted = 0;
    size_t at = 0;
    for (; at < text.size(); ++at) {
        const uint32_t n = unitsOfLead(static_cast<unsigned char>(text[at]));
        // A character that does not fit whole is left out, so a surrogate pair is not cut: "a" and
        // an emoji limited to 2 units give "a", since 1 + 2 exceeds 2. Continuation bytes count 0
        // and pass this test, so the last character taken keeps all its bytes.
        if (n && counted + n > units)
            break;
        counted += n;
    }
    return std::string(text.substr(0, at));
}

std::vector<std::string> splitPath(std::string_view path)
{
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        size_t slash = path.find('/', at);
        if (slash == std::string_view::npos) {
            // The rest after the last slash is added even when empty: "/a//b/" gives "", "a", "",
            // "b", "".
            parts.emplace_back(path.substr(at));
            return parts;
        }
        parts.emplace_back(path.substr(at, slash - at));
        at = slash + 1;
    }
}

std::string applicationDataFolder(const std::string& supportFolder, std::string_view applicationId, std::string_view publisherId)
{
    std::string path = supportFolder;
    // The publisher id counts only beside an application id: "/s", "app" and "pub" give
    // "/s/app.pub", and without "app" the result is "/s".
    if (!applicationId.empty()) {
        path += "/";
        path += applicationId;
        if (!publisherId.empty()) {
            path += ".";
            path += publisherId;
        }
    }
    return path;
}

std::string applicationLocalStoreFolder(const std::string& supportFolder, std::string_view applicationId, std::string_view publisherId)
{
    return applicationDataFolder(supportFolder, applicationId, publisherId) + "/" + kLocalStoreFolder;
}

std::string normalizePath(std::string_view path, const std::vector<std::string>* extra, bool restrict)
{
    std::vector<std::string> stack;
    for (const std::string& part : splitPath(path))
        applyPart(stack, part, 0);
    // Measured after the base path is resolved and before the extra parts are applied. With "/a/b"
    // and the extras "..", "..", "c", a restricted call gives "/a/b/c" and an unrestricted one
    // "/c".
    const size_t limit = restrict ? stack.size() : 0;
    if (extra)
        for (const std::string& part : *extra)
            applyPart(stack, part, limit);
    std::string out;
    for (const std::string& part : stack)
        out += "/" + part;
    return out.empty() ? std::string("/") : out;
}

bool pathIsRelative(std::string_view path) { return path.empty() || path[0] != '/'; }

bool pathHasPrefix(std::string_view path, std::string_view prefix)
{
    if (path == prefix)
        return true;
    if (path.size() <= prefix.size() || path.substr(0, prefix.size()) != prefix)
        return false;
    // The match must end at a folder boundary: "/app/x" lies in "/app", but "/apple" does not. The
    // path is longer than the prefix here, so the index is in range.
    return (!prefix.empty() && prefix.back() == '/') || path[prefix.size()] == '/';
}

std::string nameOfPath(std::string_view path)
{
    size_t cut = path.find_last_of("/:");
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(cut + 1));
}

bool pathIsURL(std::string_view text)
{
    for (std::string_view scheme : { "file:", "app:", "app-storage:" })
        if (startsWithNoCase(text, scheme))
            return true;
    return false;
}

bool hasLocalhostPrefix(std::string_view url) { return startsWithNoCase(url, "file://localhost/"); }

bool splitUri(std::string_view text, UriParts& out)
{
    out = UriParts {};
    // (([^:/?#]+):)?
    size_t end = text.find_first_of(":/?#");
    // A colon at the very start is no scheme, and a "/", "?" or "#" before the colon also rules
    // one out. "app:/x?q=1#top" gives scheme "app", path "/x", query "q=1" and fragment "top".
    if (end != std::string_view::npos && end > 0 && text[end] == ':') {
        out.scheme = std::string(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    // (//([^/?#]*))?
    if (text.substr(0, 2) == "//") {
        text.remove_prefix(2);
        end = std::min(text.find_first_of("/?#"), text.size());
        out.authority = std::string(text.substr(0, end));
        text.remove_prefix(end);
    }
    // ([^?#]*)
    end = std::min(text.find_first_of("?#"), text.size());
    out.path = std::string(text.substr(0, end));
    text.remove_prefix(end);
    // (\?([^#]*))?
    if (!text.empty() && text[0] == '?') {
        end = std::min(text.find('#'), text.size());
        out.query = std::string(text.substr(1, end - 1));
        text.remove_prefix(end);
    }
    // (#(.*))?$ : "." stops at a line break; "$" may stand before a last one.
    if (!text.empty() && text[0] == '#') {
        std::string_view fragment = text.substr(1);
        size_t newline = fragment.find('\n');
        // One line break at the very end is allowed and left out of the fragment. On failure the
        // parts found so far stay in the output.
        if (newline != std::string_view::npos && newline + 1 != fragment.size())
            return false;
        out.fragment = std::string(fragment.substr(0, newline));
    }
    return true;
}

std::optional<std::string> relativePath(std::string_view from, std::string_view to, bool useDotDot)
{
    auto partsOf = [](std::string_view path) {
        std::vector<std::string> parts = splitPath(path);
        // Empty text splits into one empty part, which would match the empty part before the first
        // slash of an absolute path. It has to count as no parts.
        if (parts.size() == 1 && parts[0].empty())
            parts.clear();
        return parts;
    };
    const std::vector<std::string> mine = partsOf(from), theirs = partsOf(to);
    if (!useDotDot && theirs.size() < mine.size())
        return std::nullopt;
    size_t same = 0;
    while (same < mine.size() && same < theirs.size() && mine[same] == theirs[same])
        ++same;
    if (useDotDot) {
        // The first part of an absolute path is empty, so two agreeing parts mean the same "/mnt"
        // but different volumes. From "/mnt/x/a", "/mnt/y/b" gives none, while "/mnt/x/b" agrees
        // in three parts and gives "../b".
        if (same <= 2 && mine.size() >= 2 && mine[0].empty() && (mine[1] == "mnt" || mine[1] == "Volumes"))
            return std::nullopt;
    } else if (same != mine.size()) {
        return std::nullopt;
    }
    // One ".." climbs out of each part not shared, then the rest of the target follows: from
    // "/a/b" to "/a/c" two parts agree, leaving "..", "c".
    std::vector<std::string> joined(mine.size() - same, "..");
    joined.insert(joined.end(), theirs.begin() + std::ptrdiff_t(same), theirs.end());
    std::string out;
    for (size_t i = 0; i < joined.size(); ++i)
        out += (i ? "/" : "") + joined[i];
    return out;
}

} // namespace coreplayer::files
