#include "platform/files/FileURL.h"

#include "base/text/strings/CStringUtils.h"

namespace platform {

namespace {

bool isAlphaNumeric(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string escape(std::string_view text, std::string_view keep)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        // Unsigned, so that bytes from 0x80 up do not become negative indexes into kDigits. 0xC3
        // gives "%C3": high half 12, low half 3.
        auto byte = static_cast<unsigned char>(c);
        if (isAlphaNumeric(byte) || keep.find(c) != std::string_view::npos) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kDigits[byte >> 4]);
            out.push_back(kDigits[byte & 15]);
        }
    }
    return out;
}

// A URL scheme: a letter, then letters, digits, "+", "-" or ".".
bool isScheme(std::string_view text)
{
    if (text.empty() || !((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z')))
        return false;
    for (char c : text) {
        if (!isAlphaNumeric(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

} // namespace

std::string pathToURL(std::string_view absolutePath)
{
    return "file://" + escape(absolutePath, "-._~/!'()*");
}

std::string pathToFileURL(std::string_view absolutePath)
{
    std::string url = "file://" + escape(absolutePath, "-._~/");
    if (url.size() > 8 && url.back() == '/' && url != "file://localhost/")
        url.pop_back();
    return url;
}

std::string percentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        int high, low;
        // Both digits must lie inside the text, so a "%4" at the end stays as it is. Decoded bytes
        // are not scanned again: "%2541" gives "%41".
        if (text[at] == '%' && at + 2 < text.size() && (high = base::hexDigitValue(text[at + 1])) >= 0
            && (low = base::hexDigitValue(text[at + 2])) >= 0) {
            out.push_back(char(high * 16 + low));
            at += 2;
        } else {
            out.push_back(text[at]);
        }
    }
    return out;
}

URLPathStatus fileURLToPath(std::string_view url, bool strict, std::string& path)
{
    // Cleared before 'url' is read, so 'url' must not be a view of 'path'. On any status but Ok
    // the path stays empty.
    path.clear();
    if (url.empty())
        return URLPathStatus::Empty;
    std::string text = url.find('%') == std::string_view::npos ? std::string(url) : percentDecode(url);
    if (text.find('\0') != std::string::npos)
        return URLPathStatus::DecodedNul;
    std::string_view rest(text);
    size_t marker = rest.find("://");
    if (marker != std::string_view::npos && isScheme(rest.substr(0, marker))) {
        rest.remove_prefix(marker + 3);
        size_t slash = rest.find('/');
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    if (strict) {
        size_t fragment = rest.find('#');
        if (fragment != std::string_view::npos)
            rest = rest.substr(0, fragment);
    }
    if (rest.size() > 1 && rest.back() == '/')
        rest.remove_suffix(1);
    if (rest.empty())
        return URLPathStatus::Empty;
    path.assign(rest);
    return URLPathStatus::Ok;
}

} // namespace platform
