/*
 * Builds the header lines of a request and collects those of a response. Both sides rest on
 * splitHeaderLines and a name comparison that ignores case. The reader takes one raw line at a
 * time and publishes a block only when its empty line arrives with a final status; its "Name:
 * value" form is what headerValue later searches.
 */
#include "platform/urlloading/HttpMessageText.h"

#include "platform/urlloading/HttpIdentity.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace platform {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(),
            [](char x, char y) { return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y)); });
}

// Keeps fields in the order they were first set. Setting A to 1, B to 2 and a to 3 gives "A: 3",
// "B: 2": the first spelling and place stay, the value changes.
class HeaderSet {
public:
    void set(std::string_view name, std::string_view value)
    {
        for (auto& [have, old] : m_fields) {
            if (sameName(have, name)) {
                old = value;
                return;
            }
        }
        m_fields.emplace_back(name, value);
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (const auto& [name, value] : m_fields)
            out.push_back(name + ": " + value);
        return out;
    }

private:
    std::vector<std::pair<std::string, std::string>> m_fields;
};

} // namespace

// Accepts tab and the bytes 0x20 to 0x7e, so line ends are refused. Empty text passes.
bool isHeaderText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        const uint8_t byte = uint8_t(c);
        return byte < 0x7f && (byte >= 0x20 || byte == '\t');
    });
}

std::vector<std::string> splitHeaderLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    for (;;) {
        const size_t end = text.find_first_of("\r\n", at);
        lines.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos)
            break;
        at = end + 1;
        // A CR LF pair is one line end, but two LFs enclose an empty line: "a\n\nb" gives "a", "",
        // "b". The result has at least one entry, even for empty text.
        if (text[end] == '\r' && at < text.size() && text[at] == '\n')
            ++at;
    }
    return lines;
}

bool buildRequestHeaders(std::string_view headerText, uint32_t bodyLength, std::vector<std::string>& lines,
    std::string_view userAgent)
{
    if (!isHeaderText(userAgent))
        return false;
    HeaderSet headers;
    headers.set("Connection", "Close");
    headers.set("User-Agent", userAgent);
    headers.set(kPlayerVersionName, kPlayerVersionValue);
    headers.set("Accept-Types", "text/*");
    const std::vector<std::string> given = splitHeaderLines(headerText);
    for (size_t i = 0; i < given.size(); ++i) {
        const std::string& line = given[i];
        if (!isHeaderText(line))
            return false;
        if (i == 0) {
            if (!line.empty())
                headers.set("Content-Type", line);
            continue;
        }
        const size_t colon = line.find(':');
        // A line without a name is skipped and does not fail the request.
        if (colon == std::string::npos || colon == 0)
            continue;
        size_t value = colon + 1;
        if (value < line.size() && line[value] == ' ')
            ++value;
        headers.set(std::string_view(line).substr(0, colon), std::string_view(line).substr(value));
    }
    // Set last, so the real length wins over one in the given text. The caller's lines are
    // replaced only after everything was accepted.
    headers.set("Content-Length", std::to_string(bodyLength));
    lines = headers.lines();
    return true;
}

void ResponseHeaderReader::line(std::string_view raw)
{
    while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n'))
        raw.remove_suffix(1);
    // A line with a line end or a zero byte inside would break the
    // "Name: value" lines apart: it is dropped.
    if (m_done || raw.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return;
    // A status line starts a new block and drops what was collected before. From "HTTP/1.1 204 No
    // Content" the digits after the first space give 204; the bound of 1000 keeps a long run of
    // digits from overflowing.
    if (raw.substr(0, 5) == "HTTP/") {
        m_block.clear();
        const size_t space = raw.find(' ');
        int32_t status = 0;
        for (size_t at = space == std::string_view::npos ? raw.size() : space + 1;
             at < raw.size() && std::isdigit(uint8_t(raw[at])) && status < 1000; ++at)
            status = status * 10 + (raw[at] - '0');
        m_blockStatus = status;
        return;
    }
    if (raw.empty()) {
        // An interim 1xx block is read past: the next block follows.
        if (m_blockStatus >= 200) {
            m_status = m_blockStatus;
            m_headers = m_block;
            m_done = true;
        }
        return;
    }
    const size_t colon = raw.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return;
    size_t value = colon + 1;
    while (value < raw.size() && (raw[value] == ' ' || raw[value] == '\t'))
        ++value;
    // Blanks after the colon are reduced to one space, the separator headerValue relies on.
    m_block.append(raw.substr(0, colon)).append(": ").append(raw.substr(value)).append("\r\n");
}

std::string headerValue(std::string_view headers, std::string_view name)
{
    // The first match wins. A missing header and an empty value both give an empty string.
    for (const std::string& line : splitHeaderLines(headers)) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos && sameName(std::string_view(line).substr(0, colon), name))
            return line.substr(colon + 2);
    }
    return std::string();
}

} // namespace platform
