/*
 * Checks shared-object names and turns names and paths into text that suits the file system. A
 * name is validated before it is sanitised, and the finished path then has its high bytes escaped
 * before its long segments are split, because escaping makes segments longer. The functions keep
 * no state, and files are found again by their results, so the same input must go on giving the
 * same output.
 */
#include "storage/shared/SharedObjectNames.h"

#include <cstdio>
#include <string_view>

namespace storage {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Length of a leading "[...]" IPv6 literal not followed by ":" (a port); 0 when none.
size_t leadingIPv6Literal(std::string_view name)
{
    if (name.empty() || name[0] != '[')
        return 0;
    // "[::1]" gives 5; "[abc]" has no ":" inside and gives 0, as does "[::1]:80", whose port colon
    // then makes the name invalid.
    const size_t close = name.find(']');
    if (close == std::string_view::npos || name.substr(1, close - 1).find(':') == std::string_view::npos)
        return 0;
    if (close + 1 < name.size() && name[close + 1] == ':')
        return 0;
    return close + 1;
}

constexpr std::string_view kRejected = "~&\\;:\"',<>? #";

} // namespace

bool isValidSharedObjectName(std::string_view name)
{
    if (name.empty())
        return false;
    const size_t start = leadingIPv6Literal(name);
    for (size_t i = start; i < name.size(); ++i) {
        // Without the unsigned cast, bytes of 128 or more could be negative and be taken for
        // control characters.
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 32 || kRejected.find(char(c)) != std::string_view::npos)
            return false;
        if (c == '/' && i + 1 < name.size() && name[i + 1] == '/')
            return false;
        const bool segmentStart = i == start || name[i - 1] == '/';
        if (c == '.' && segmentStart && name.substr(i, 3) == "../")
            return false;
    }
    return true;
}

std::string sanitiseSharedObjectName(std::string_view name)
{
    std::string text(name);
    const size_t literal = leadingIPv6Literal(text);
    for (size_t i = 0; i < literal; ++i)
        if (text[i] == ':')
            text[i] = '_';
    // Both prefixes are dropped in any order and number: "/./a/b" becomes "a/b" and is returned as
    // "#a/b".
    size_t start = 0;
    for (;;) {
        if (text.compare(start, 2, "./") == 0)
            start += 2;
        else if (start < text.size() && text[start] == '/')
            start += 1;
        else
            break;
    }
    std::string rest = text.substr(start);
    return rest.find('/') != std::string::npos ? "#" + rest : rest;
}

void appendPathSegment(std::string& path, std::string_view segment)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    // A third leading "/" would stay, and an empty segment still leaves the "/" added above.
    for (int i = 0; i < 2 && !segment.empty() && segment.front() == '/'; ++i)
        segment.remove_prefix(1);
    path += segment;
}

std::string escapeHighBytes(std::string_view path)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 128) {
            out += ch;
        } else {
            // The byte C3 becomes "C#3".
            out += kHex[c >> 4];
            out += '#';
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string splitLongPathSegments(std::string_view path)
{
    constexpr size_t kKept = 31;
    constexpr size_t kPiece = 30;
    std::string out;
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view segment = path.substr(begin, end - begin);
        if (segment.size() > kKept) {
            // Pieces are counted from the end: the last keeps 31 characters,
            // each earlier one 30 plus "#"; the first takes what is left.
            const size_t head = segment.size() - kKept;
            // An even division takes a full piece, since a first piece of 0 characters would put
            // out a lone "#/". For 70 characters head is 39, so the pieces hold 9, 30 and 31; for
            // 61 they hold 30 and 31.
            const size_t first = head % kPiece == 0 ? kPiece : head % kPiece;
            size_t at = 0;
            for (size_t take = first; at < head; take = kPiece) {
                out.append(segment.substr(at, take));
                out += "#/";
                at += take;
            }
            out.append(segment.substr(at));
        } else {
            out.append(segment);
        }
        // A path ending in "/" gets one more round with an empty segment, which keeps that last
        // "/".
        if (end == path.size())
            break;
        out += '/';
        begin = end + 1;
    }
    return out;
}

std::string hashLongSharedObjectName(std::string_view path)
{
    uint32_t h5 = 0;
    uint32_t h6 = 0;
    for (char ch : path) {
        const auto b = static_cast<uint8_t>(lowerAscii(ch));
        // Two rotations, by 5 and by 6 bits, with the byte added after each: "ab" and "AB" both
        // give "##00000C82000018A2".
        h5 = ((h5 << 5) | (h5 >> 27)) + b;
        h6 = ((h6 << 6) | (h6 >> 26)) + b;
    }
    // Two "#", sixteen digits and the terminating zero.
    char text[19];
    std::snprintf(text, sizeof text, "##%08X%08X", h5, h6);
    return text;
}

} // namespace storage
