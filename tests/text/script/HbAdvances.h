#pragma once
// What hb-shape gives a text in an installed font: the oracle of line
// widths and glyph places.

#include "tests/support/ChildProcess.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace coreplayer::test {

// One glyph of hb-shape's output, in visual order, in font units.
struct HbGlyph {
    int gid = 0;
    int cluster = 0;
    int dx = 0;
    int dy = 0;  // y grows upward
    int advance = 0;
};

// hb-shape's glyphs of the text, with extra options (features, script,
// direction) before the font.
inline std::vector<HbGlyph> hbGlyphs(const std::string& font, const std::string& text, const std::string& options = "")
{
    const std::string command = "hb-shape --no-glyph-names " + options + " '" + font + "' '" + text + "'";
    std::vector<HbGlyph> glyphs;
    FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    if (!pipe)
        return glyphs;
    std::string out;
    char chunk[256];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
        out.append(chunk, n);
    qx::test::closeToolOutput(pipe);
    // [gid=cluster@dx,dy+advance|...]; "@dx,dy" only where an offset is not zero.
    for (size_t at = out.find_first_of("[|"); at != std::string::npos && at + 1 < out.size();
         at = out.find('|', at + 1)) {
        const char* p = out.c_str() + at + 1;
        char* next = nullptr;
        HbGlyph g;
        g.gid = int(std::strtol(p, &next, 10));
        if (*next != '=')
            break;
        g.cluster = int(std::strtol(next + 1, &next, 10));
        if (*next == '@') {
            g.dx = int(std::strtol(next + 1, &next, 10));
            g.dy = int(std::strtol(next + 1, &next, 10));
        }
        if (*next != '+')
            break;
        g.advance = int(std::strtol(next + 1, &next, 10));
        glyphs.push_back(g);
    }
    return glyphs;
}

// The x advances hb-shape gives the text (kerning on) in font units.
inline std::vector<int> hbAdvances(const std::string& font, const std::string& text)
{
    std::vector<int> advances;
    for (const HbGlyph& g : hbGlyphs(font, text))
        advances.push_back(g.advance);
    return advances;
}

} // namespace coreplayer::test
