#include "services/webview/DocumentTitle.h"

#include "player/core/url/UrlText.h"
#include "vm/core/unicode/UtfConversion.h"

#include <cstdint>

namespace coreplayer {

namespace {

constexpr uint32_t kReplacement = 0xfffd;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Whether 'text' at 'at' starts with 'tag' ("<title" or "</title") followed
// by a character that ends a tag name.
bool tagAt(std::string_view text, size_t at, std::string_view tag)
{
    if (text.size() - at < tag.size())
        return false;
    for (size_t i = 0; i < tag.size(); ++i)
        if (asciiLower(text[at + i]) != tag[i])
            return false;
    const size_t end = at + tag.size();
    return end == text.size() || text[end] == '>' || text[end] == '/' || isSpace(text[end]);
}

size_t findTag(std::string_view text, size_t from, std::string_view tag)
{
    for (size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1))
        if (tagAt(text, at, tag))
            return at;
    return std::string_view::npos;
}

struct NamedReference {
    std::string_view name;
    uint32_t code;
};

// The references a title meets in practice; others stay as written.
constexpr NamedReference kNamed[] = {
    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xa0},
    {"copy", 0xa9}, {"reg", 0xae}, {"trade", 0x2122}, {"hellip", 0x2026}, {"mdash", 0x2014},
    {"ndash", 0x2013}, {"laquo", 0xab}, {"raquo", 0xbb}, {"auml", 0xe4}, {"ouml", 0xf6},
    {"uuml", 0xfc}, {"Auml", 0xc4}, {"Ouml", 0xd6}, {"Uuml", 0xdc}, {"szlig", 0xdf}, {"eacute", 0xe9},
    {"egrave", 0xe8}, {"euro", 0x20ac},
};

bool isHex(char c) { return (c >= '0' && c <= '9') || (asciiLower(c) >= 'a' && asciiLower(c) <= 'f'); }
uint32_t hexValue(char c) { return c <= '9' ? uint32_t(c - '0') : uint32_t(asciiLower(c) - 'a' + 10); }

// Decodes the reference at text[at] == '&' into 'out'; answers the index
// after it, or 'at' when there is none there (the '&' is then literal).
size_t decodeReference(std::string_view text, size_t at, std::string& out)
{
    size_t i = at + 1;
    if (i < text.size() && text[i] == '#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        if (hex)
            ++i;
        const size_t digits = i;
        uint32_t code = 0;
        while (i < text.size() && (hex ? isHex(text[i]) : (text[i] >= '0' && text[i] <= '9'))) {
            const uint32_t digit = hex ? hexValue(text[i]) : uint32_t(text[i] - '0');
            code = code > 0x10ffff ? code : code * (hex ? 16 : 10) + digit;
            ++i;
        }
        if (i == digits)
            return at;
        if (i < text.size() && text[i] == ';')
            ++i;
        appendUtf8(out, code);
        return i;
    }
    for (const NamedReference& named : kNamed) {
        if (text.substr(i, named.name.size()) != named.name)
            continue;
        size_t end = i + named.name.size();
        if (end < text.size() && text[end] == ';')
            ++end;
        appendUtf8(out, named.code);
        return end;
    }
    return at;
}

// The length of the well-formed UTF-8 sequence at text[at], 0 when none.
size_t sequenceLength(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length;
    uint8_t low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0;
        if (lead == 0xed)
            high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        if (lead == 0xf4)
            high = 0x8f;
    } else
        return 0;
    if (text.size() - at < length)
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(at + k) < 0x80 || byte(at + k) > 0xbf)
            return 0;
    return length;
}

} // namespace

void appendUtf8(std::string& out, uint32_t code)
{
    if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        code = kReplacement;
    char bytes[6];
    out.append(bytes, size_t(qorex::encodeUtf8Char(code, bytes)));
}

std::string documentTitle(std::string_view document)
{
    const size_t open = findTag(document, 0, "<title");
    if (open == std::string_view::npos)
        return "";
    const size_t contentStart = document.find('>', open);
    if (contentStart == std::string_view::npos)
        return "";
    size_t contentEnd = findTag(document, contentStart + 1, "</title");
    if (contentEnd == std::string_view::npos)
        contentEnd = document.size();
    const std::string_view raw = document.substr(contentStart + 1, contentEnd - contentStart - 1);

    std::string decoded;
    for (size_t i = 0; i < raw.size();) {
        if (raw[i] == '&') {
            const size_t next = decodeReference(raw, i, decoded);
            if (next != i) {
                i = next;
                continue;
            }
        }
        const size_t length = raw[i] == '\0' ? 0 : sequenceLength(raw, i);
        if (length == 0) {
            appendUtf8(decoded, kReplacement);
            ++i;
            continue;
        }
        decoded.append(raw.substr(i, length));
        i += length;
    }

    std::string title;
    bool pendingSpace = false;
    for (char c : decoded) {
        if (isSpace(c)) {
            pendingSpace = !title.empty();
            continue;
        }
        if (pendingSpace)
            title += ' ';
        pendingSpace = false;
        title += c;
    }
    return title;
}

} // namespace coreplayer
