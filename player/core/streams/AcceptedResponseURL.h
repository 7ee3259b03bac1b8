#pragma once
// The URL a finished response counts as, for every load of the player: the
// request's own query stands for the response's (effectiveResponseURL), and
// a URL with a ".." segment is refused, the debugger told of it.

#include <optional>
#include <string>
#include <string_view>

namespace coreplayer {

class StreamHost;

// None for a refused URL; 'contextURL' is the requesting context's URL the
// debugger's message names.
std::optional<std::string> acceptedResponseURL(StreamHost& host, std::string_view responseURL, std::string_view requestURL,
                                               std::string_view contextURL);

} // namespace coreplayer
