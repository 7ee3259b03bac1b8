/*
 * Turns URL-encoded text into name and value pairs in their written order, duplicates included.
 * decodeQueryParameters cuts the query out of the URL and hands it to decodeURLVariables, which
 * consumes it pair by pair.
 */
#include "player/loading/support/QueryParameters.h"

#include "base/text/strings/PercentEscapes.h"

namespace coreplayer {

QueryParameterList decodeURLVariables(std::string_view text)
{
    QueryParameterList out;
    while (!text.empty()) {
        const size_t amp = text.find('&');
        std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty())
            continue;
        // Splitting comes before unescaping, so an escaped %26 or %3D stays inside its name or
        // value. "a=b=c" gives a and "b=c"; "a" alone gives a with an empty value.
        const size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            out.emplace_back(base::percentUnescapeBytes(pair), std::string());
        else
            out.emplace_back(base::percentUnescapeBytes(pair.substr(0, eq)), base::percentUnescapeBytes(pair.substr(eq + 1)));
    }
    return out;
}

QueryParameterList decodeQueryParameters(std::string_view url)
{
    const size_t question = url.find('?');
    if (question == std::string_view::npos)
        return {};
    std::string_view query = url.substr(question + 1);
    return decodeURLVariables(query.substr(0, query.find('#')));
}

} // namespace coreplayer
