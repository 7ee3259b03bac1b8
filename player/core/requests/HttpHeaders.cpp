/*
 * Splits a header text into trimmed name and value pairs once, in the constructor, and answers
 * lookups by a linear search through them. Repeated names are all kept in their order, so the
 * first one wins.
 */
#include "player/core/requests/HttpHeaders.h"

#include "player/core/url/UrlText.h"

namespace coreplayer {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

HttpHeaders::HttpHeaders(std::string_view text)
{
    while (!text.empty()) {
        // Either character ends a line, so "\r\n" produces an extra empty line, which is dropped
        // for having no colon.
        size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Only the first colon separates: "Host: a:80" gives the value "a:80".
        size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view name = trimmed(line.substr(0, colon));
        if (!name.empty())
            m_headers.emplace_back(std::string(name), std::string(trimmed(line.substr(colon + 1))));
    }
}

bool HttpHeaders::getValue(std::string_view name, std::string& value) const
{
    for (const auto& [key, text] : m_headers) {
        if (equalsNoCase(key, name)) {
            value = text;
            return true;
        }
    }
    // 'value' keeps its old content when no header matches.
    return false;
}

} // namespace coreplayer
