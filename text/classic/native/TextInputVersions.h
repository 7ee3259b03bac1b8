#pragma once
// The content versions at which the platform text inputs change their
// rules, as named predicates of the running content's version.

#include <cstdint>

namespace textinput {

// A RadazEdad starts visible; maxChars refuses deletions that stay too long;
// leaving the stage empties softKeyboardRect when a deactivate is due.
constexpr bool radazEdadVisibleByDefault(int32_t version) { return version >= 14; }
constexpr bool maxCharsLimitsDeletions(int32_t version) { return version >= 14; }
// Keyboard hides always report; a single-line editor takes select-all.
constexpr bool keyboardHideAlwaysReports(int32_t version) { return version >= 15; }
// A classic field's keyboard hide is always handled (events, panning).
constexpr bool classicKeyboardHideAlwaysHandled(int32_t version) { return version >= 16; }

} // namespace textinput
