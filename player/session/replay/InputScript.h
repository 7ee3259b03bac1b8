#pragma once
// The input file of `qvxrun --input`: UTF-8 text, one event a line,
// "<time-ms> <word> <args...>", fields separated by spaces or tabs. Blank
// lines and lines starting with '#' are skipped; times are whole
// milliseconds from the start of the run and never decrease. Each word
// belongs to one family (the pointer's, PointerWords.h, the keys',
// KeyInputLines.h, the window's, WindowInputLines.h, the input
// method's, ImeInputLines.h, the fingers', FingerInputLines.h, the application's, AppInputLines.h, the sensors', SensorInputLines.h, the text input's, TextInputLines.h, or the camera roll's, CameraRollInputLines.h), which checks the arguments when the file is read, so a
// bad line stops the run before any event is replayed.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace coreplayer {

struct InputLine {
    int32_t number = 0;   // from 1
    int64_t timeMs = 0;
    std::string word;
    std::vector<std::string> args;
};

// One family of input words.
class InputWords {
public:
    virtual ~InputWords() = default;
    virtual bool has(std::string_view word) const = 0;
    // Checks the arguments of a line of one of its words; false with what
    // is wrong in 'error'.
    virtual bool check(const InputLine& line, std::string& error) const = 0;
};

// A family whose lines are each read into one Event by 'parse' (false with
// what is wrong in 'error'): the check is a parse whose event is dropped.
template <typename Event>
class ParsedInputWords final : public InputWords {
public:
    using Has = bool (*)(std::string_view word);
    using Parse = bool (*)(const InputLine& line, Event& out, std::string& error);
    ParsedInputWords(Has has, Parse parse) : m_has(has), m_parse(parse) { }

    bool has(std::string_view word) const override { return m_has(word); }
    bool check(const InputLine& line, std::string& error) const override
    {
        Event ignored;
        return m_parse(line, ignored, error);
    }
    // The event of a line check() accepted.
    Event event(const InputLine& line) const
    {
        Event out;
        std::string ignored;
        (void)m_parse(line, out, ignored);
        return out;
    }

private:
    Has m_has;
    Parse m_parse;
};

// Reads the whole text; false with "line N: ..." in 'error' at the first
// bad line, and no lines.
bool readInputScript(std::string_view text, std::vector<InputLine>& lines, std::string& error);

// readInputScript into 'lines', as the parser a file reader hands the
// file's bytes to (the tools' parseInputFile): the file itself is read, and
// a folder, a missing or an unreadable file refused, by the caller.
std::function<bool(std::string_view text, std::string& error)> inputScriptReader(std::vector<InputLine>& lines);

namespace inputargs {
// A whole number in [low, high] ('base' 0 also takes 0x hexadecimal) and a
// finite number within ±limit; false on anything else.
bool integer(const std::string& text, int64_t low, int64_t high, int64_t& out, int base = 10);
bool number(const std::string& text, double limit, double& out);
} // namespace inputargs

} // namespace coreplayer
