#include "player/session/replay/WindowInputLines.h"

#include <string>

namespace coreplayer {

namespace {

constexpr int64_t kMaxSide = 16384;

bool parseResize(const InputLine& line, WindowResize& out, std::string& error)
{
    int64_t width = 0, height = 0;
    if (line.args.size() != 2 || !inputargs::integer(line.args[0], 1, kMaxSide, width) ||
        !inputargs::integer(line.args[1], 1, kMaxSide, height)) {
        error = "resize takes a width and a height from 1 to " + std::to_string(kMaxSide);
        return false;
    }
    out = {int32_t(width), int32_t(height)};
    return true;
}

bool isWindowWord(std::string_view word) { return word == "resize"; }

// Made on first use: the family table of InputScript.cpp takes its address
// during static initialisation.
const ParsedInputWords<WindowResize>& words()
{
    static const ParsedInputWords<WindowResize> family(isWindowWord, parseResize);
    return family;
}

} // namespace

const InputWords& windowWords() { return words(); }

WindowResize windowResize(const InputLine& line) { return words().event(line); }

} // namespace coreplayer
