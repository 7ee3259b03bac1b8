/*
 * Checks the input-method words of an input file and decodes them into ImeInputEvent values. A
 * table gives each word its kind and the shape of its arguments; parse handles the three words
 * with a grammar of their own in a switch and checks the others against the table. The accepted
 * event carries only data, and carrying it out is left to the replay code.
 */
#include "player/session/replay/ImeInputLines.h"

#include <array>
#include <limits>
#include <string_view>

namespace coreplayer {

namespace {

struct Word {
    std::string_view name;
    ImeInputEvent::Kind kind;
    int indexes;    // index arguments after the text
    bool text;
};

// The size has to match the number of rows. A larger one would leave a row with an empty name,
// which find would return for an empty word.
constexpr std::array<Word, 12> kWords = {{
    {"ime-platform", ImeInputEvent::Kind::Platform, 0, false},
    {"ime-clauses", ImeInputEvent::Kind::Clauses, 0, false},
    {"ime-type", ImeInputEvent::Kind::Type, 0, true},
    {"ime-update", ImeInputEvent::Kind::Update, 2, true},
    {"ime-confirm", ImeInputEvent::Kind::Confirm, 0, true},
    {"ime-bounds", ImeInputEvent::Kind::Bounds, 2, false},
    {"ime-composition", ImeInputEvent::Kind::Composition, 0, false},
    {"ime-vertical", ImeInputEvent::Kind::Vertical, 0, false},
    {"ime-selection", ImeInputEvent::Kind::Selection, 0, false},
    {"ime-select", ImeInputEvent::Kind::Select, 2, false},
    {"ime-text", ImeInputEvent::Kind::Text, 2, false},
    {"ime-wants", ImeInputEvent::Kind::Wants, 0, false},
}};

const Word* find(std::string_view name)
{
    for (const Word& w : kWords)
        if (w.name == name)
            return &w;
    return nullptr;
}

// Accepts -1 as well as the non-negative values, and writes out only on success. The upper bound
// makes the cast to int32_t exact.
bool index(const std::string& text, int32_t& out)
{
    int64_t value = 0;
    if (!inputargs::integer(text, -1, std::numeric_limits<int32_t>::max(), value))
        return false;
    out = int32_t(value);
    return true;
}

// "<start>-<end>" and optional ":" flags from "sc".
bool clause(const std::string& text, CompositionClause& out)
{
    const size_t dash = text.find('-');
    const size_t colon = text.find(':');
    // The dash is required, and a colon before it is refused because the length computed for the
    // end text would otherwise wrap around.
    if (dash == std::string::npos || (colon != std::string::npos && colon < dash))
        return false;
    int64_t start = 0, end = 0;
    // For "3-7:sc" the dash is at 1 and the colon at 3, so the end text is the 3 - 1 - 1 = 1
    // character "7". Without a colon it runs to the end of the argument.
    const std::string endText = text.substr(dash + 1, colon == std::string::npos ? std::string::npos : colon - dash - 1);
    const int64_t most = std::numeric_limits<uint32_t>::max();
    if (!inputargs::integer(text.substr(0, dash), 0, most, start) || !inputargs::integer(endText, 0, most, end))
        return false;
    out.start = uint32_t(start);
    out.end = uint32_t(end);
    if (colon == std::string::npos)
        return true;
    // A colon must be followed by at least one flag, so "3-7:" is refused.
    const std::string flags = text.substr(colon + 1);
    if (flags.empty())
        return false;
    // The flags may come in either order, but a repeated one is refused because its field is
    // already set: "cs" passes and "ss" does not. This relies on out arriving with both fields
    // false.
    for (char f : flags) {
        if (f == 's' && !out.selected)
            out.selected = true;
        else if (f == 'c' && !out.converted)
            out.converted = true;
        else
            return false;
    }
    return true;
}

bool parse(const InputLine& line, ImeInputEvent& out, std::string& error)
{
    const Word* w = find(line.word);
    if (!w)
        return false;
    out.kind = w->kind;
    const auto& args = line.args;
    switch (w->kind) {
    case ImeInputEvent::Kind::Platform:
        if (args.size() != 1 || (args[0] != "on" && args[0] != "off" && args[0] != "commits")) {
            error = "takes on, off or commits";
            return false;
        }
        // The two fields are never both true: "on" sets flag, "commits" sets commits and "off"
        // clears both.
        out.flag = args[0] == "on";
        out.commits = args[0] == "commits";
        return true;
    case ImeInputEvent::Kind::Clauses:
        // Clauses are appended, so out must arrive with an empty list. With no arguments the loop
        // does not run and the list stays empty, which is a valid line.
        for (const std::string& a : args) {
            CompositionClause c;
            if (!clause(a, c)) {
                error = "bad clause '" + a + "' (<start>-<end>[:sc])";
                return false;
            }
            out.clauses.push_back(c);
        }
        return true;
    case ImeInputEvent::Kind::Confirm:
        if (args.empty() || args.size() > 2 || (args.size() == 2 && args[1] != "preserve")) {
            error = "takes a text and optionally preserve";
            return false;
        }
        out.text = args[0];
        out.flag = args.size() == 2;
        return true;
    default:
        break;
    }
    // For the words left after the switch, the table gives the exact argument count: ime-update
    // has a text and two indexes, so 3; ime-select has 2; ime-wants has 0.
    const size_t wanted = size_t(w->indexes) + (w->text ? 1 : 0);
    if (args.size() != wanted) {
        error = wanted == 0 ? "takes no arguments"
                : w->text && w->indexes ? "takes a text, a start and an end index"
                : w->text ? "takes a text" : "takes a start and an end index";
        return false;
    }
    // The text comes first when there is one, so next is 1 for ime-update and 0 for ime-bounds
    // when the indexes are read.
    size_t next = 0;
    if (w->text)
        out.text = args[next++];
    if (w->indexes && !(index(args[next], out.start) && index(args[next + 1], out.end))) {
        error = "indexes are whole numbers from -1";
        return false;
    }
    return true;
}

bool isImeWord(std::string_view word) { return find(word) != nullptr; }

// Made on first use: the family table of InputScript.cpp takes its address
// during static initialisation.
const ParsedInputWords<ImeInputEvent>& words()
{
    static const ParsedInputWords<ImeInputEvent> family(isImeWord, parse);
    return family;
}

} // namespace

const InputWords& imeWords() { return words(); }

ImeInputEvent imeInput(const InputLine& line) { return words().event(line); }

} // namespace coreplayer
