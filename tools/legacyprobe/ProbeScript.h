#pragma once
// The call scripts of legacyprobe: each line one step on the legacy
// engine's built-in classes, run from C++ through the natives' call path
// (there is no interpreter):
//
//   v = new Name args...      constructs the global class Name
//   v = call v.name args...   calls the method 'name' of v's object
//   v = get v.name            reads the member 'name' of v's object
//   v = native C I            TVnative(C, I)
//   set v.name x              stores x as v's member 'name'
//   print v                   the value's type code and its text
//
// An argument is a number, a double-quoted string (\" \\ \n \t escapes),
// true, false, undefined, null or a variable (until set, the global
// object's member of that name); "_global" names the global object. '#' starts a comment line.

#include <cstdint>
#include <string>
#include <string_view>

namespace KKgc {
class GC;
}

namespace legacyprobe {

struct ProbeOptions {
    int32_t contentVersion = 10;
    bool caseSensitive = false;
    // The collector the heap lives on (entered by the calling thread);
    // null: a heap that keeps everything until the script ends.
    KKgc::GC* collector = nullptr;
};

struct ProbeResult {
    // What the print lines printed, each ended by '\n'.
    std::string output;
    // Empty when every line ran; else "line N: reason" of the first that
    // could not be read (the lines before it ran).
    std::string error;
};

// Runs 'script' on a new heap with the built-in classes and their names.
ProbeResult runProbeScript(std::string_view script, const ProbeOptions& options);

} // namespace legacyprobe
