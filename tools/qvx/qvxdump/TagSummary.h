#pragma once
// One line of text for one tag, read with the player's stream parser; nested
// sprite tags are written below with more indentation.

#include <cstdint>
#include <string>

namespace coreplayer {
class StreamParser;
}

namespace qvxdump {

// The parser stands at the tag body, its end at the tag end.
void summariseTag(coreplayer::StreamParser& parser, int code, int32_t length, int32_t available, int depth, std::string& out);
const char* tagName(int code);

} // namespace qvxdump
