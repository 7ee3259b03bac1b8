#pragma once
// Turns the parsed declarations of one block into its BlockModel: resolves
// type names (the block's own classes and those of the blocks it uses), gives
// every name its namespace, numbers classes and methods, works out native
// names from the [native] metadata, and checks what a reader of the block or
// the native tables would refuse.
//
// Method ids: for each class in declaration order its instance initializer,
// its class initializer, then its methods and accessors in declaration order
// (a getter and a setter are two methods); then the package-level functions
// in declaration order; the block's script initializer is the last method.

#include <optional>
#include <string>

#include "tools/declgen/BlockModel.h"
#include "tools/declgen/DeclError.h"

namespace qorex::declgen {

// 'used' holds the declarations of blocks this one refers to; only their
// class names are taken.
[[nodiscard]] std::optional<DeclError> resolveBlock(const std::string& blockName, const DeclUnit& unit,
                                                    const DeclUnit& used, BlockModel& model);

} // namespace qorex::declgen
