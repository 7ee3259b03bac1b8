#pragma once
// Text helpers of the host classes' natives (UTF-8 copies of strings:
// utf8Text of net/script/requests/URLRequestOperations.h).

#include "net/script/requests/URLRequestOperations.h"

#include <string>

namespace qorex {
class OxmCore;
class String;
}

namespace coreplayer {

class CorePlayer;

qorex::String* stringOf(qorex::OxmCore* core, const std::string& text);
// The URL of the page that hosts the player, "<unknown>" when none is known.
std::string containerPageURL(CorePlayer& player);

} // namespace coreplayer
