#pragma once
// The first problem found in a block's declarations, reported as
// "file:line: message".

#include <string>

#include "tools/declgen/DeclModel.h"

namespace qorex::declgen {

struct DeclError {
    SourceLocation where;
    std::string message;
    std::string text() const { return where.file + ":" + std::to_string(where.line) + ": " + message; }
};

// Thrown inside the generator's stages and turned into a result at their
// public entry points.
struct DeclFailure {
    DeclError error;
};

[[noreturn]] inline void failAt(const SourceLocation& where, std::string message)
{
    throw DeclFailure {DeclError {where, std::move(message)}};
}

} // namespace qorex::declgen
