#pragma once
// The header text of a request with custom headers: the content type line,
// then one "\r\n" name ": " value line per accepted header. Names and values
// are checked byte by byte (a name with '-' in place of each '_'; it is
// sent as given); without a filter, reserved names (and names beginning
// "Sec-") are refused. A repeated name (any case) keeps its first
// position and takes the last value; distinct names come out in the reverse
// order of their first appearance.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace coreplayer {

inline constexpr const char* kDefaultRequestContentType = "application/x-www-form-urlencoded";

struct CustomHeaderText {
    std::string text;
    bool contentTypeGiven = false;
    // With 'strict', the value or name that was refused (the caller raises
    // ArgumentError 2096 naming it); empty when nothing was.
    std::string refused;
};

// 'filter' answers true for a name it refuses; when given it alone decides.
// Without 'strict' refused pairs and a bad content type are dropped silently.
CustomHeaderText buildCustomRequestHeaders(const std::string* contentType,
    const std::vector<std::pair<std::string, std::string>>& pairs, bool strict,
    const std::function<bool(const std::string& name)>& filter = nullptr);

// Only Accept, Accept-Language, Content-Language and Content-Type headers,
// and a Content-Type (line or header) that is one of the three form types.
bool hasOnlySimpleHeaders(const std::string* contentType, const std::vector<std::pair<std::string, std::string>>& pairs);

} // namespace coreplayer
