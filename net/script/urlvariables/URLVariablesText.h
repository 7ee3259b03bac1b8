#pragma once
// The text form of URLVariables: pairs "name=value" joined by "&", each
// side escaped byte by byte (escapeMultiByte). Decoding splits at every
// "&", cuts each piece at its first "=", turns "+" into a space and then
// undoes the percent escapes (unescapeMultiByte); a piece without "=" (the
// empty text too) ends the decoding, the pairs before it kept. Both follow
// the player's code-page rule: UTF-8 bytes by default.

#include "player/entry/text/MultiByteEscapes.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace coreplayer {

struct URLVariablesPairs {
    std::vector<std::pair<std::string, std::string>> pairs;
    // A piece had no "="; 'pairs' holds those before it.
    bool malformed = false;
};

URLVariablesPairs decodeURLVariablesText(std::string_view text, CodePageRule rule = {});
// "+" to a space, then the percent escapes.
std::string unescapeURLVariable(std::string_view text, CodePageRule rule = {});
// The escaped name, "=" and the escaped value.
std::string encodeURLVariable(std::string_view name, std::string_view value, CodePageRule rule = {});

} // namespace coreplayer
