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
//   members v                 v's own members in slot order, each as print shows it
//   on v.name                 v's member 'name' becomes a function that prints
//                             "heard v.name" and its arguments when called
//   wait v.name [MS]          runs the player's loop until v.name (made by on)
//                             has been heard once more than the waits before
//                             took, at most MS ms (default 10000); the player only
//   pump MS                   runs the player's loop for MS ms; the player only
//   display                   prints "display" and the stage's display list
//                             (DisplayListDump.h); the player only
//   pointer X Y               moves the mouse to stage pixel (X, Y), as the
//                             player's pointer input hears it; the player only
//
// An argument is a number, a double-quoted string (\" \\ \n \t escapes),
// true, false, undefined, null or a variable (until set, the global
// object's member of that name); "_global" names the global object and,
// until set, "_root" the root clip of the host's movie (undefined without
// one). '#' starts a comment line.

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace KKgc {
class GC;
}

namespace legacy {
class NativeClassTable;
class ScriptHeap;
class ScriptObject;
}

namespace legacyprobe {

// Where a script's lines run: a heap with its global objects, and the way
// calls reach the natives.
class ProbeHost {
public:
    virtual ~ProbeHost() = default;
    virtual legacy::ScriptHeap& heap() = 0;
    // The global object the script's names are looked up in.
    virtual legacy::ScriptObject* global() = 0;
    // Calls the method 'name' of 'object' as code of the script's movie;
    // 'result' stays undefined when nothing was called.
    virtual void callMethod(legacy::ScriptObject* object, std::string_view name,
        std::span<const legacy::ScriptAtom> args, legacy::ScriptAtom& result) = 0;
    // `new` of the global class 'name': the new object, or undefined when
    // there is no such class or its constructor refused.
    virtual legacy::ScriptAtom construct(std::string_view name, std::span<const legacy::ScriptAtom> args) = 0;
    // One turn of the player's loop (its tick: sockets, timers, time-outs);
    // false when the host has no loop.
    virtual bool pump() { return false; }
    // The root clip of the movie the script runs in; undefined without one.
    virtual legacy::ScriptAtom root() { return legacy::ScriptAtom(); }
    // The stage's display list as text; false when the host has no stage.
    virtual bool displayList(std::string&) { return false; }
    // The mouse moved to stage pixel (x, y); false when the host has no
    // pointer input.
    virtual bool movePointer(double, double) { return false; }
};

struct ProbeOptions {
    int32_t contentVersion = 10;
    bool caseSensitive = false;
    // The player's use-code-page setting.
    bool useCodePage = false;
    // The collector the heap lives on (entered by the calling thread);
    // null: a heap that keeps everything until the script ends.
    KKgc::GC* collector = nullptr;
    // Binds the classes of a layer above the built-in ones (the player's)
    // to the direct run's class table before its globals are made; the
    // handlers outlive the run.
    std::function<void(legacy::NativeClassTable&)> bindClasses;
    // A movie in the text form of the movie writer, which the player run
    // loads and shows one frame of before the script runs in it; empty: the
    // session's own empty movie.
    std::string movieText;
    // The player run's sound goes to this WAV file (the file sink, on the
    // player's clock); empty: to no output.
    std::string audio;
    // The player run's microphone captures this WAV file, paced by the
    // player's clock; empty: the microphone source stays as selected.
    std::string microphone;
    // The player run ends by drawing the stage (after the script's lines,
    // as the next frame's paint does) and gives the picture as PNG bytes.
    bool picture = false;
    // The player run gives the stage's display list as it is once the
    // script has run (DisplayListDump.h).
    bool displayList = false;
};

struct ProbeResult {
    // What the print lines printed, each ended by '\n'.
    std::string output;
    // Empty when every line ran; else "line N: reason" of the first that
    // could not be read (the lines before it ran).
    std::string error;
    // With ProbeOptions::picture: the stage's PNG (empty when the run
    // failed before it).
    std::vector<uint8_t> png;
    // With ProbeOptions::displayList: the dump.
    std::string displayList;
};

// Runs 'script' on a new heap with the built-in classes and their names,
// the natives called straight.
ProbeResult runProbeScript(std::string_view script, const ProbeOptions& options);
// Runs 'script' on 'host'.
ProbeResult runProbeScript(std::string_view script, ProbeHost& host);

} // namespace legacyprobe
