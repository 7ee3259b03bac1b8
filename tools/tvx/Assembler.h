#pragma once
// The TVX assembler: a text form of a whole block (docs/tvx-assembler.md)
// turned into a block description on the writer. Pool operands are written as
// literals and interned; branch targets are labels; methods, classes and
// metadata are named by symbols that may be used before they are defined.

#include <string>
#include <string_view>

#include "tools/tvx/TvxBlock.h"

namespace qorex::tvx {

struct AssemblyResult {
    Block block;
    // "line N: what is wrong", empty on success.
    std::string error;
    bool ok() const { return error.empty(); }
};

AssemblyResult assemble(std::string_view source);

} // namespace qorex::tvx
