#pragma once
// glprobe's "program" subcommand: the text of the renderer program of a
// key, both stages, as the renderer would link it.

#include <string>

namespace glprobe {

// 'key' is KIND:VARIANT in hexadecimal; 'fetch' is none, nv or ext. Empty
// with 'error' set when the key names no program.
std::string programText(const std::string& key, const std::string& fetch, std::string& error);

} // namespace glprobe
