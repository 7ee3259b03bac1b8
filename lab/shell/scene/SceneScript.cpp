/*
 * Turns the text of a vessel script into steps sorted by frame. parseScene cuts the text into
 * lines, splits each line into words and has step() check them and fill one SceneStep. Parsing
 * ends at the first bad line, whose number goes into the error text. The word views point into the
 * caller's text, but a finished step owns its strings, so the text may go once parsing returns.
 */
#include "lab/shell/scene/SceneScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace lab::scene {

namespace {

constexpr int kMaxFrame = 1000000;
constexpr size_t kMaxCode = 32;
// Counted without the '\n'; a '\r' before it still counts, since words() drops it later.
constexpr size_t kMaxLine = 4096;

// Splits at runs of spaces, tabs and '\r', so files with "\r\n" line ends read the same. A blank
// line gives an empty list, and the views are valid only as long as 'line' is.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole word must be used up: "5ml" stops at 'm' and fails. from_chars also reads "inf" and
// "nan", which the isfinite test turns away.
bool number(std::string_view text, double& out)
{
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && at == end && std::isfinite(out);
}

// "12.5" fails here because the integer ends at the '.', before the end of the word.
bool frame(std::string_view text, int& out)
{
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && at == end && out >= 0 && out <= kMaxFrame;
}

bool code(std::string_view text)
{
    if (text.empty() || text.size() > kMaxCode)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '(' || c == ')' || c == '+' || c == '-';
    });
}

struct Word {
    const char* name;
    SceneStep::Kind kind;
};
// Names match exactly, case included. A new step word needs its Kind, an entry here and a case in
// step() that checks its arguments.
constexpr Word kWords[] = {{"pour", SceneStep::Kind::Pour}, {"solo", SceneStep::Kind::Solo}, {"gas", SceneStep::Kind::Gas},
    {"tilt", SceneStep::Kind::Tilt}, {"burner", SceneStep::Kind::Burner}, {"lid", SceneStep::Kind::Lid},
    {"filter", SceneStep::Kind::Filter}, {"running", SceneStep::Kind::Running}, {"piece", SceneStep::Kind::Piece},
    {"shake", SceneStep::Kind::Shake}, {"light", SceneStep::Kind::Light}, {"watch", SceneStep::Kind::Watch},
    {"meter", SceneStep::Kind::Meter}, {"select", SceneStep::Kind::Select}, {"tap", SceneStep::Kind::Tap}};

// The step of one line's words; empty 'why' when it is one.
SceneStep step(const std::vector<std::string_view>& w, std::string& why)
{
    // Needs at least one word, as w[0] is read at once; parseScene skips blank lines first. When
    // 'why' is set the step may be half filled and is not to be used.
    SceneStep s;
    if (!frame(w[0], s.frame)) {
        why = "bad frame";
        return s;
    }
    if (w.size() < 2) {
        why = "no step";
        return s;
    }
    const Word* word = std::find_if(std::begin(kWords), std::end(kWords), [&](const Word& k) { return w[1] == k.name; });
    if (word == std::end(kWords)) {
        why = "unknown step";
        return s;
    }
    s.kind = word->kind;
    // Counts the words after the frame and the step word. "10 pour HCl 5" has four words, so args
    // is 2, value becomes 5 and extra keeps its default of 25. In the cases below the count is
    // tested first, which keeps the later w[...] reads inside the list.
    const size_t args = w.size() - 2;
    switch (s.kind) {
    case SceneStep::Kind::Pour:
    case SceneStep::Kind::Solo:
        if (args < 2 || args > 3 || !code(w[2]) || !number(w[3], s.value) || (args == 3 && !number(w[4], s.extra)))
            why = "expected CODE AMOUNT [TEMP]";
        else
            s.code = w[2];
        break;
    case SceneStep::Kind::Gas:
        if (args != 2 || !code(w[2]) || !number(w[3], s.value))
            why = "expected CODE MASS";
        else
            s.code = w[2];
        break;
    case SceneStep::Kind::Tilt:
        // Replaces the default of 25, which is a temperature, so that "12 tilt 30" gives a z
        // reading of 0.
        s.extra = 0;
        if (args < 1 || args > 2 || !number(w[2], s.value) || (args == 2 && !number(w[3], s.extra)))
            why = "expected DEGREES [Z]";
        break;
    case SceneStep::Kind::Burner:
        if (args != 1 || !number(w[2], s.value))
            why = "expected HEAT";
        break;
    case SceneStep::Kind::Piece:
        if (args < 4 || args > 5 || !code(w[2]) || !number(w[3], s.value) || !number(w[4], s.x) || !number(w[5], s.y)
            || (args == 5 && !number(w[6], s.extra)))
            why = "expected CODE MASS X Y [TEMP]";
        else
            s.code = w[2];
        break;
    case SceneStep::Kind::Shake:
        if (args != 1 || !number(w[2], s.value))
            why = "expected LEVEL";
        break;
    case SceneStep::Kind::Light:
        if (args != 0)
            why = "expected no arguments";
        break;
    case SceneStep::Kind::Lid:
    case SceneStep::Kind::Filter:
    case SceneStep::Kind::Running:
    case SceneStep::Kind::Watch:
        if (args != 1 || (w[2] != "on" && w[2] != "off"))
            why = "expected on or off";
        else
            s.on = w[2] == "on";
        break;
    case SceneStep::Kind::Meter:
        if (args != 1 || (w[2] != "in" && w[2] != "out"))
            why = "expected in or out";
        else
            s.on = w[2] == "in";
        break;
    case SceneStep::Kind::Select:
        if (args != 0)
            why = "expected nothing";
        break;
    case SceneStep::Kind::Tap:
        if (args != 2 || !number(w[2], s.x) || !number(w[3], s.y))
            why = "expected X Y";
        break;
    }
    return s;
}

} // namespace

// Relies on the steps being sorted by frame: with steps at 0 and 40 the result is 41.
int SceneScript::lastFrame() const { return steps.empty() ? 0 : steps.back().frame + 1; }

bool SceneScript::hasPieces() const
{
    return std::any_of(steps.begin(), steps.end(), [](const SceneStep& s) { return s.kind == SceneStep::Kind::Piece; });
}

bool parseScene(std::string_view text, SceneScript& out, std::string& error)
{
    // Steps from an earlier parse are dropped, but after a failure the steps read before the bad
    // line remain, unsorted.
    out.steps.clear();
    int number = 0;
    while (!text.empty()) {
        ++number;
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Without a further '\n' the rest of the text was the last line, and the empty view ends
        // the loop. A final '\n' adds no extra line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.size() > kMaxLine) {
            error = "line " + std::to_string(number) + ": too long";
            return false;
        }
        const std::vector<std::string_view> w = words(line);
        // Skipped lines have already been counted, so error numbers match the file.
        if (w.empty() || w[0].front() == '#')
            continue;
        std::string why;
        SceneStep s = step(w, why);
        if (!why.empty()) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        s.line = number;
        out.steps.push_back(std::move(s));
    }
    // The sort must be stable: steps of one frame keep their line order, which a plain sort could
    // change.
    std::stable_sort(out.steps.begin(), out.steps.end(), [](const SceneStep& a, const SceneStep& b) { return a.frame < b.frame; });
    return true;
}

} // namespace lab::scene
