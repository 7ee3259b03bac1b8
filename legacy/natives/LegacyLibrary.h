#pragma once
// The name bindings of the built-in classes (LegacyLibrary.txt, compiled
// in): constructors made by TVconstructor, plain objects, and name lists
// bound through the name-list binding native (class 4) itself.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace legacy {

class NativeClassTable;
class ScriptHeap;

// The text of LegacyLibrary.txt.
std::string_view legacyLibraryText();

struct LibraryError {
    size_t line;
    std::string message;
};

// Applies 'text' (the library's format) to the heap's `_global`; the lines
// it could not apply (a bad line, a path that names no object).
std::vector<LibraryError> applyLegacyLibrary(ScriptHeap& heap, NativeClassTable& table, std::string_view text);

} // namespace legacy
