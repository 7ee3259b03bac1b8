/*
 * Parses path text line by line and feeds the commands to a builder that adds edges to a single
 * fill group of a new shape. The first bad line ends the reading with an error and no shape.
 * Otherwise the last subpath is closed before the fills are swept, so the sweep sees closed
 * outlines.
 */
#include "render/gpu/tess/TessPathText.h"

#include <charconv>
#include <vector>

namespace render {

namespace {

// The path's edges go to one group, bounding fill 1 on one side only.
class PathBuilder {
public:
    PathBuilder(TessellatedShape& shape, FillGroup* group) : m_shape(shape), m_group(group) {}

    void moveTo(int32_t x, int32_t y)
    {
        close();
        m_current = m_start = {x, y};
        m_open = true;
    }
    void lineTo(int32_t x, int32_t y)
    {
        open();
        if (TessPoint{x, y} == m_current)
            return;
        add(TessEdge::line(m_current.x, m_current.y, x, y));
        m_current = {x, y};
    }
    void curveTo(int32_t cx, int32_t cy, int32_t x, int32_t y)
    {
        open();
        const TessPoint control{cx, cy};
        if (control == m_current || control == TessPoint{x, y}) {
            lineTo(x, y);
            return;
        }
        add(TessEdge::curve(m_current.x, m_current.y, cx, cy, x, y));
        m_current = {x, y};
    }
    void close()
    {
        // The closing line goes through lineTo() and counts as a segment: M 0 0, L 10 0, L 10 10,
        // Z gives 3. Drawing on after a close continues from the subpath's start.
        if (m_open && !(m_current == m_start))
            lineTo(m_start.x, m_start.y);
        m_current = m_start;
    }
    int32_t segments() const { return m_segments; }

private:
    void open()
    {
        // Drawing before any move starts the subpath at the current point, at first (0, 0).
        if (!m_open) {
            m_start = m_current;
            m_open = true;
        }
    }
    void add(const TessEdge& edge)
    {
        ++m_segments;
        m_shape.addEdge(edge, nullptr, m_group, true);
    }

    TessellatedShape& m_shape;
    FillGroup* m_group;
    TessPoint m_current, m_start;
    bool m_open = false;
    int32_t m_segments = 0;
};

// A command byte as a message shows it: itself, or \xNN.
std::string printable(char c)
{
    if (c >= 0x21 && c <= 0x7e)
        return std::string(1, c);
    // The cast to uint8_t keeps a negative char from indexing outside the digits; the byte 0xC3
    // prints as \xc3.
    static const char kHex[] = "0123456789abcdef";
    return std::string("\\x") + kHex[(uint8_t(c) >> 4) & 15] + kHex[uint8_t(c) & 15];
}

bool readNumbers(std::string_view rest, int32_t* out, size_t count)
{
    size_t found = 0;
    const char* p = rest.data();
    const char* end = rest.data() + rest.size();
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == ','))
            ++p;
        if (p == end)
            break;
        if (found == count)
            return false;
        int32_t value = 0;
        // Parsing stops at the first character that cannot continue the number, so "10-5" reads as
        // 10 and -5, while "1.5" fails at the point. A leading plus or a value beyond 32 bits is
        // refused too.
        const auto [next, ec] = std::from_chars(p, end, value);
        if (ec != std::errc() || next == p)
            return false;
        out[found++] = value;
        p = next;
    }
    // Too few numbers fail here, too many above; a count of 0 accepts separators only. On failure
    // 'out' may be partly written.
    return found == count;
}

} // namespace

TessPathResult readTessPath(std::string_view text, bool evenOdd)
{
    TessPathResult result;
    auto shape = std::make_unique<TessellatedShape>();
    PathBuilder path(*shape, shape->findFillGroup(1, evenOdd));
    int32_t lineNumber = 0;
    while (!text.empty()) {
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        // Counted before blank and comment lines are skipped, so that messages give the line's
        // number in the text, from 1.
        ++lineNumber;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        const char command = line.front();
        const std::string_view rest = line.substr(1);
        int32_t n[4] = {};
        // 5 marks an unknown command, as the real counts are 0, 2 and 4.
        const size_t wanted = command == 'M' || command == 'L' ? 2 : command == 'Q' ? 4 : command == 'Z' ? 0 : 5;
        if (wanted == 5) {
            result.error = "line " + std::to_string(lineNumber) + ": unknown command '" + printable(command)
                + "' (M, L, Q or Z)";
            return result;
        }
        if (!readNumbers(rest, n, wanted)) {
            result.error = "line " + std::to_string(lineNumber) + ": '" + printable(command) + "' takes "
                + std::to_string(wanted) + " integers";
            return result;
        }
        switch (command) {
        case 'M': path.moveTo(n[0], n[1]); break;
        case 'L': path.lineTo(n[0], n[1]); break;
        case 'Q': path.curveTo(n[0], n[1], n[2], n[3]); break;
        default: path.close(); break;
        }
    }
    path.close();
    shape->sweepFills();
    // Read after the final close, which may have added a segment. Text without commands gives an
    // empty shape, 0 segments and no error.
    result.segments = path.segments();
    result.shape = std::move(shape);
    return result;
}

} // namespace render
