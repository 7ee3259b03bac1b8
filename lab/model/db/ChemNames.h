#pragma once
// A chemical's formula as the shelf and the meter show it. The display name
// is a formula for every chemical that has one; the few without (the food
// colourings, litmus) have an English word there, which shows instead as
// the chemical's name in the interface language.

#include "vm/exec/script/Script.h"

#include <string_view>

namespace qorex {
class OxmObject;
class String;
} // namespace qorex

namespace lab {

// True unless the text has two lower-case letters in a row, which no
// element symbol has (so "NaClO" and "CH3COOH" are formulas, "Blue" is not).
bool isFormula(std::string_view text);

// The chemical's display name when it is a formula or the interface
// language is English; otherwise its name in the interface language, or
// the display name when that name is empty.
qorex::String* shownFormula(qorex::script::Env env, qorex::OxmObject* chem);

} // namespace lab
