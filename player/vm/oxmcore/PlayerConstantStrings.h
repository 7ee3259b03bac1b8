#pragma once
// The texts of the player core's 555 constant strings, by index: event
// types and enumeration names that natives and event code take by index.
// Every index is part of the player's interface.

namespace coreplayer {

// kConstantStringCount (PlayerOxmCore) texts, Latin-1, static.
const char* const* playerConstantStringTexts();

} // namespace coreplayer
