#pragma once
// The advances hb-shape gives a text in an installed font: the oracle of
// line widths and glyph places.

#include "tests/support/ChildProcess.h"

#include <cstdio>
#include <string>
#include <vector>

namespace coreplayer::test {

// The x advances hb-shape gives the text (kerning on) in font units.
inline std::vector<int> hbAdvances(const std::string& font, const std::string& text)
{
    const std::string command = "hb-shape --no-glyph-names '" + font + "' '" + text + "'";
    std::vector<int> advances;
    FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    if (!pipe)
        return advances;
    std::string out;
    char chunk[256];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
        out.append(chunk, n);
    qx::test::closeToolOutput(pipe);
    // [gid=cluster+advance|...]; glyphs with offsets have "@x,y" before the "+".
    for (size_t at = out.find('+'); at != std::string::npos; at = out.find('+', at + 1))
        advances.push_back(std::stoi(out.substr(at + 1)));
    return advances;
}

} // namespace coreplayer::test
