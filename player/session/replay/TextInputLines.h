#pragma once
// The native text-input words of an input file, which only the application
// shell replays (its overlay editors and its soft keyboard):
//   <time-ms> focus <x> <y>      a tap at view point (x, y) that focuses the
//                                editor or field there (elsewhere: none)
//   <time-ms> text <words...>    UTF-8 text typed into the focused editor
//                                (words joined by single spaces)
//   <time-ms> key return|backspace   the soft keyboard's Return or delete key

#include "player/session/replay/InputScript.h"

#include <string>

namespace coreplayer {

struct TextInputAction {
    enum class Word { Focus, Text, Return, Backspace };
    Word word = Word::Focus;
    double x = 0, y = 0;
    std::string text;       // UTF-8
    std::u16string units;   // the same as UTF-16
};

const InputWords& textInputWords();

// The action of a line textInputWords() checked.
TextInputAction textInputAction(const InputLine& line);

// Typed UTF-8 as UTF-16; false (nothing in 'out') for empty or ill-formed text.
bool typedUnits(const std::string& utf8, std::u16string& out);

} // namespace coreplayer
