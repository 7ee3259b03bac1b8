#pragma once
// Reads one declaration file (docs/declarations.md) into a DeclUnit. Files
// of one block are parsed into the same unit, in order; their classes keep
// that order.

#include <optional>
#include <string>
#include <string_view>

#include "tools/declgen/DeclError.h"
#include "tools/declgen/DeclModel.h"

namespace qorex::declgen {

// 'file' is the name used in messages.
[[nodiscard]] std::optional<DeclError> parseDeclarations(const std::string& file, std::string_view text, DeclUnit& unit);

} // namespace qorex::declgen
