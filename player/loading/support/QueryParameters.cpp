#include "player/loading/support/QueryParameters.h"

#include "base/text/strings/CStringUtils.h"

namespace coreplayer {

namespace {

std::string unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && base::hexDigitValue(text[i + 1]) >= 0
                   && base::hexDigitValue(text[i + 2]) >= 0) {
            out += char(base::hexDigitValue(text[i + 1]) * 16 + base::hexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}

QueryParameterList decodeURLVariables(std::string_view text)
{
    QueryParameterList out;
    while (!text.empty()) {
        const size_t amp = text.find('&');
        std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty())
            continue;
        const size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            out.emplace_back(unescape(pair), std::string());
        else
            out.emplace_back(unescape(pair.substr(0, eq)), unescape(pair.substr(eq + 1)));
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
