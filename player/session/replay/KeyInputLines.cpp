/*
 * Parses the three key words into key events, for the check at reading time and again at replay.
 * key-down and key-up give one key with its modifiers, type gives a list of character keys, and
 * both forms come through parseKeyInput(). The single ParsedInputWords object made by words()
 * serves both passes, so a line that passes the check yields the same event later.
 */
#include "player/session/replay/KeyInputLines.h"

#include "base/text/unicode/UnicodeConversion.h"

#include <charconv>

namespace coreplayer {

namespace {

struct NamedKey {
    std::string_view name;
    int32_t id;
};

constexpr NamedKey kNamedKeys[] = {
    {"left", ZolvoKey::kLeft}, {"right", ZolvoKey::kRight}, {"up", ZolvoKey::kUp}, {"down", ZolvoKey::kDown},
    {"home", ZolvoKey::kHome}, {"end", ZolvoKey::kEnd}, {"insert", ZolvoKey::kInsert}, {"delete", ZolvoKey::kDelete},
    {"clear", ZolvoKey::kClear}, {"backspace", ZolvoKey::kBackspace}, {"enter", ZolvoKey::kEnter},
    {"pageup", ZolvoKey::kPageUp}, {"pagedown", ZolvoKey::kPageDown}, {"tab", ZolvoKey::kTab},
    {"escape", ZolvoKey::kEscape}, {"pause", ZolvoKey::kPause}, {"capslock", ZolvoKey::kCapsLock},
    {"numlock", ZolvoKey::kNumLock}, {"scrolllock", ZolvoKey::kScrollLock}, {"space", ZolvoKey::kSpace},
    {"shift", ZolvoKey::kShift}, {"control", ZolvoKey::kControl}, {"alt", ZolvoKey::kAlt}, {"command", ZolvoKey::kCommand},
};

constexpr int32_t kMaxCharacter = 0x10ffff;

// Reads "shift,ctrl" as shift, then cuts through the comma and reads ctrl. An empty name, a
// leading comma or a trailing one is refused; a repeated name does no harm. On failure 'out' may
// be partly filled.
bool parseModifiers(std::string_view text, KeyModifiers& out)
{
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view name = text.substr(0, comma);
        if (name == "shift")
            out.shift = true;
        else if (name == "ctrl")
            out.control = true;
        else if (name == "alt")
            out.alt = true;
        else if (name == "cmd")
            out.command = true;
        else
            return false;
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        if (text.empty())
            return false;
    }
    return true;
}

// Tries the forms in turn: name, function key, keypad, code, single character. The key's second
// argument is true for names and function keys and false for characters.
bool parseKey(std::string_view text, KeyModifiers modifiers, ZolvoKey& out)
{
    for (const NamedKey& k : kNamedKeys)
        if (k.name == text) {
            out = ZolvoKey(k.id, true, modifiers);
            return true;
        }
    // At least two characters are required, so a lone "f" goes on to be the letter. For "f12" n is
    // 12 and the id is kF1 + 11, which relies on the function key ids being consecutive; "f16"
    // matches no form and is refused.
    if (text.size() >= 2 && text.size() <= 3 && text[0] == 'f') {
        int n = 0;
        auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), n);
        if (ec == std::errc() && end == text.data() + text.size() && n >= 1 && n <= 15) {
            out = ZolvoKey(ZolvoKey::kF1 + n - 1, true, modifiers);
            return true;
        }
    }
    if (text.size() == 4 && text.substr(0, 3) == "kp:") {
        // The cast keeps a byte above 0x7f from turning into a negative code.
        out = ZolvoKey(uint8_t(text[3]), false, modifiers, true);
        return true;
    }
    // The digits are hexadecimal without a prefix: "u+41" gives 65, while "u+0x41" stops at the x
    // and is refused.
    if (text.size() > 2 && (text.substr(0, 2) == "u+" || text.substr(0, 2) == "U+")) {
        int32_t code = 0;
        auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), code, 16);
        if (ec != std::errc() || end != text.data() + text.size() || code < 0 || code > kMaxCharacter)
            return false;
        out = ZolvoKey(code, false, modifiers);
        return true;
    }
    // Space is left out; it is written as "space" or "u+20".
    if (text.size() == 1 && text[0] > ' ' && text[0] < 127) {
        out = ZolvoKey(text[0], false, modifiers);
        return true;
    }
    return false;
}

bool isKeyWord(std::string_view word) { return word == "key-down" || word == "key-up" || word == "type"; }

bool parseTyped(const InputLine& line, KeyInputEvent& out, std::string& error)
{
    if (line.args.empty()) {
        error = "takes a text";
        return false;
    }
    std::string text;
    // The reader has already split the text at blanks, so a run of several spaces or a tab comes
    // back as one space.
    for (const std::string& word : line.args)
        text += (text.empty() ? "" : " ") + word;
    // The first call, without a buffer, asks for the length and the second converts. The text is
    // never empty here, so a length of 0 is taken as bad UTF-8.
    const size_t needed = base::utf8ToUTF16Buffer(text.data(), text.size(), nullptr, 0);
    std::vector<uint16_t> units(needed + 1);
    const size_t written = needed ? base::utf8ToUTF16Buffer(text.data(), text.size(), units.data(), units.size()) : 0;
    if (needed == 0 || written != needed) {
        error = "bad UTF-8 text";
        return false;
    }
    out.typed.clear();
    // A character beyond U+FFFF takes two UTF-16 units and so becomes two keys.
    for (size_t i = 0; i < written; ++i)
        out.typed.emplace_back(int32_t(units[i]), false);
    return true;
}

bool parseKeyInput(const InputLine& line, KeyInputEvent& out, std::string& error)
{
    // Goes first because a text may have any number of words, while the other two words take at
    // most two arguments.
    if (line.word == "type")
        return parseTyped(line, out, error);
    const std::vector<std::string>& args = line.args;
    if (args.empty() || args.size() > 2) {
        error = "takes a key and optional modifiers";
        return false;
    }
    KeyModifiers modifiers;
    if (args.size() == 2 && !parseModifiers(args[1], modifiers)) {
        error = "bad modifiers: " + args[1];
        return false;
    }
    if (!parseKey(args[0], modifiers, out.key)) {
        error = "bad key: " + args[0];
        return false;
    }
    out.down = line.word == "key-down";
    return true;
}

// Made on first use: the family table of InputScript.cpp takes its address
// during static initialisation.
const ParsedInputWords<KeyInputEvent>& words()
{
    static const ParsedInputWords<KeyInputEvent> family(isKeyWord, parseKeyInput);
    return family;
}

} // namespace

const InputWords& keyWords() { return words(); }

// Drops the parser's verdict, so an unchecked bad line would give a default or half-filled event
// instead of an error.
KeyInputEvent keyInput(const InputLine& line) { return words().event(line); }

} // namespace coreplayer
