/*
 * Decides from the response headers alone whether loaded content must be refused. The joined
 * lookup lower-cases every value, so the checks can search for plain lower-case words, while
 * Content-Type is judged by its first header only. An empty header list refuses nothing.
 */
#include "player/loading/sniff/ResponseChecks.h"

#include "base/text/strings/CStringUtils.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace coreplayer {

namespace {

constexpr std::string_view kMovieContentType = "application/x-quintavel-zolvo";

}

// The pointer refers into headers, so it lasts only while that list stays unchanged.
const std::string* firstHeaderValue(const ResponseHeaderList& headers, const char* name)
{
    for (const auto& [key, value] : headers) {
        if (base::equalsNoCaseASCII(key, name))
            return &value;
    }
    return nullptr;
}

std::string joinedHeaderValues(const ResponseHeaderList& headers, const char* name)
{
    std::string out;
    bool first = true;
    for (const auto& [key, value] : headers) {
        if (!base::equalsNoCaseASCII(key, name))
            continue;
        if (!first)
            out += ", ";
        first = false;
        for (char c : value)
            out += char(std::tolower(uint8_t(c)));
    }
    return out;
}

bool isAttachmentDownload(const ResponseHeaderList& headers)
{
    return !headers.empty() && joinedHeaderValues(headers, "Content-Disposition").find("attachment") != std::string::npos;
}

bool checkMimeType(const ResponseHeaderList& headers)
{
    if (headers.empty() || joinedHeaderValues(headers, "X-Content-Type-Options").find("nosniff") == std::string::npos)
        return false;
    const std::string* type = firstHeaderValue(headers, "Content-Type");
    if (!type)
        return false;
    // Only the leading characters are compared, so a movie type followed by "; charset=utf-8"
    // still passes; a shorter value is refused before the comparison.
    return type->size() < kMovieContentType.size() || !base::equalsNoCaseASCII(std::string_view(*type).substr(0, kMovieContentType.size()), kMovieContentType);
}

} // namespace coreplayer
