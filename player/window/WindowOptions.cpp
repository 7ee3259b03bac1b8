/*
 * Turns script strings into window option codes and back, and works out new window bounds when one
 * coordinate or dimension changes. A setter looks its string up in a table and writes the field
 * only on a match, so a refused string leaves the record as it was. The way back uses a switch
 * where codes share or lack a name, and a table index for render modes. The bounds functions take
 * their record by value and return the changed copy, so nothing is stored here.
 */
#include "player/window/WindowOptions.h"

namespace coreplayer {

namespace {

struct Named {
    const char* name;
    int32_t code;
};

constexpr Named kTypes[] = {{"normal", 0}, {"lightweight", 1}, {"utility", 2}, {"modal", 3}};
constexpr Named kChromes[] = {{"none", 3}, {"standard", 0}, {"alternate", 1}, {"utility", 2}};
// The row order matters in this table alone: renderModeName indexes it by code, so row n must hold
// code n. The other two tables are only searched.
constexpr Named kRenderModes[] = {{"auto", 0}, {"cpu", 1}, {"gpu", 2}, {"direct", 3}};

template<size_t N> std::optional<int32_t> codeOf(const Named (&table)[N], std::string_view value)
{
    for (const Named& entry : table)
        if (value == entry.name)
            return entry.code;
    return std::nullopt;
}

// Edges move in 64 bits and wrap as the platform's int edges do.
int32_t edge(int64_t value) { return int32_t(uint32_t(uint64_t(value))); }

} // namespace

bool WindowOptions::setType(std::string_view value)
{
    std::optional<int32_t> code = codeOf(kTypes, value);
    if (code)
        type = *code;
    return code.has_value();
}

bool WindowOptions::setSystemChrome(std::string_view value)
{
    std::optional<int32_t> code = codeOf(kChromes, value);
    if (code)
        systemChrome = *code;
    return code.has_value();
}

bool WindowOptions::setRenderMode(std::string_view value)
{
    std::optional<int32_t> code = codeOf(kRenderModes, value);
    if (code)
        renderMode = uint32_t(*code);
    return code.has_value();
}

const char* WindowOptions::typeName() const
{
    switch (type) {
    case 0: return "normal";
    case 1:
    case 3: return "lightweight";
    case 2: return "utility";
    default: return nullptr;
    }
}

const char* WindowOptions::systemChromeName() const
{
    switch (systemChrome) {
    case 1: return "alternate";
    case 2: return "utility";
    case 3: return "none";
    default: return "standard";
    }
}

const char* WindowOptions::renderModeName() const
{
    // The field is unsigned, so the single comparison covers the whole range the table can be
    // indexed with.
    return renderMode < 4 ? kRenderModes[renderMode].name : nullptr;
}

WindowBounds withX(WindowBounds b, int32_t x)
{
    // The right edge is worked out while b.left still holds the old edge. From 10 to 110, a move
    // to 30 gives 110 - 10 + 30 = 130, which keeps the width of 100.
    b.right = edge(int64_t(b.right) - b.left + x);
    b.left = x;
    return b;
}

WindowBounds withY(WindowBounds b, int32_t y)
{
    b.bottom = edge(int64_t(b.bottom) - b.top + y);
    b.top = y;
    return b;
}

WindowBounds withWidth(WindowBounds b, int32_t width)
{
    // A negative width is not refused here: left 10 with width -4 gives right 6.
    b.right = edge(int64_t(b.left) + width);
    return b;
}

WindowBounds withHeight(WindowBounds b, int32_t height)
{
    b.bottom = edge(int64_t(b.top) + height);
    return b;
}

} // namespace coreplayer
