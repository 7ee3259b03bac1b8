/*
 * Recognises the resize line and turns its two arguments into a window size; check and
 * windowResize share one parser, so a line that passes the check reads back as the same numbers.
 */
#include "tools/qvxrun/WindowInputLines.h"

#include <string>

namespace coreplayer {

namespace {

constexpr int64_t kMaxSide = 16384;

bool parseResize(const InputLine& line, WindowResize& out, std::string& error)
{
    // Read at 64 bits and held to 1..kMaxSide, so the casts to int32_t below lose nothing.
    int64_t width = 0, height = 0;
    if (line.args.size() != 2 || !inputargs::integer(line.args[0], 1, kMaxSide, width) ||
        !inputargs::integer(line.args[1], 1, kMaxSide, height)) {
        error = "resize takes a width and a height from 1 to " + std::to_string(kMaxSide);
        return false;
    }
    out = {int32_t(width), int32_t(height)};
    return true;
}

class WindowWords : public InputWords {
public:
    bool has(std::string_view word) const override { return word == "resize"; }
    bool check(const InputLine& line, std::string& error) const override
    {
        WindowResize ignored;
        return parseResize(line, ignored, error);
    }
};

} // namespace

const InputWords& windowWords()
{
    static const WindowWords words;
    return words;
}

WindowResize windowResize(const InputLine& line)
{
    WindowResize size;
    // The parser writes its result only on success, so a malformed line yields a default
    // WindowResize.
    std::string ignored;
    (void)parseResize(line, size, ignored);
    return size;
}

} // namespace coreplayer
