#pragma once
// --audio sdl|null|FILE.wav: where the run's sound goes. Without the option
// a headless run plays into the null sink and a window run into SDL.

#include <string>

namespace coreplayer {

// Checks the option's value ("" = not given); false with a message.
bool parseAudioOption(const char* value, std::string& out, std::string& error);
// Selects the back end for the run before its globals are made; a WAV
// file is made then (empty until a sound plays). False with "PATH: cannot
// write: reason" in 'error' when it cannot be.
bool selectAudioOutput(const std::string& option, bool window, std::string& error);

} // namespace coreplayer
