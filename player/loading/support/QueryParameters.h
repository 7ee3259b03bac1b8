#pragma once
// The query part of a URL (after the first '?', up to a '#') decoded as
// URL-encoded variables: pairs split on '&' and the first '=', '+' as a
// space, %XX as the byte it names (a malformed escape stays as written).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace coreplayer {

using QueryParameterList = std::vector<std::pair<std::string, std::string>>;

QueryParameterList decodeQueryParameters(std::string_view url);
// The same decoding of a whole text of variables ("a=1&b=2").
QueryParameterList decodeURLVariables(std::string_view text);

} // namespace coreplayer
