/*
 * Turns the focus, text and key lines of an input file into TextInputAction values.
 * isTextInputWord selects the lines, parseTextInput checks them, and one shared family object
 * serves both textInputWords(), for checking, and textInputAction(), for fetching the result.
 * Typed text is kept both as UTF-8 and as the UTF-16 units that typedUnits makes from it.
 */
#include "player/session/replay/TextInputLines.h"

#include "base/text/unicode/UnicodeConversion.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace coreplayer {

namespace {

// The whole word must be a number: for "12px" strtod stops at the 'p', short of the end, so it is
// refused. strtod also reads "nan" and "inf", which isfinite rejects, and "1e7" fails the size
// limit.
bool coordinate(const std::string& text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && std::isfinite(out) && std::fabs(out) <= 1e6;
}

bool parseTextInput(const InputLine& line, TextInputAction& out, std::string& error)
{
    using Word = TextInputAction::Word;
    if (line.word == "focus") {
        out.word = Word::Focus;
        if (line.args.size() == 2 && coordinate(line.args[0], out.x) && coordinate(line.args[1], out.y))
            return true;
        error = "focus takes two coordinates";
        return false;
    }
    if (line.word == "text") {
        out.word = Word::Text;
        // Cleared first because the loop appends and uses emptiness to tell whether a separating
        // space is due.
        out.text.clear();
        for (const std::string& w : line.args)
            out.text += (out.text.empty() ? "" : " ") + w;
        if (out.text.empty()) {
            error = "text takes a text";
            return false;
        }
        if (!typedUnits(out.text, out.units)) {
            error = "bad UTF-8 text";
            return false;
        }
        return true;
    }
    if (line.args.size() == 1 && (line.args[0] == "return" || line.args[0] == "backspace")) {
        out.word = line.args[0] == "return" ? Word::Return : Word::Backspace;
        return true;
    }
    error = "key takes return or backspace";
    return false;
}

bool isTextInputWord(std::string_view word) { return word == "focus" || word == "text" || word == "key"; }

// Made on first use: the family table of InputScript.cpp takes its address
// during static initialisation.
const ParsedInputWords<TextInputAction>& words()
{
    static const ParsedInputWords<TextInputAction> family(isTextInputWord, parseTextInput);
    return family;
}

} // namespace

const InputWords& textInputWords() { return words(); }

bool typedUnits(const std::string& utf8, std::u16string& out)
{
    out.clear();
    // The first call only measures, the second converts. For "é", two bytes, 'needed' is 1, the
    // buffer gets two units and only the one written is copied out. A count of 0 means failure,
    // which is also how empty text is refused.
    const size_t needed = base::utf8ToUTF16Buffer(utf8.data(), utf8.size(), nullptr, 0);
    std::vector<uint16_t> units(needed + 1);
    const size_t written = needed ? base::utf8ToUTF16Buffer(utf8.data(), utf8.size(), units.data(), units.size()) : 0;
    if (needed == 0 || written != needed)
        return false;
    out.assign(units.begin(), units.begin() + ptrdiff_t(written));
    return true;
}

TextInputAction textInputAction(const InputLine& line) { return words().event(line); }

} // namespace coreplayer
