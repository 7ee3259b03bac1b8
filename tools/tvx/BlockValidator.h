#pragma once
// Checks a block description against the format rules a reader enforces while
// parsing: accepted version, pool indices in range, entry kinds, namespace-set
// members, type names, option counts, method, class and metadata indices,
// one body per method. Rules that need the VM's types (base classes,
// interfaces, binding) and the instructions of method bodies are not checked.

#include <cstdint>
#include <optional>
#include <string>

namespace qorex::tvx {

struct Block;

enum class BlockPart : uint8_t { Header, Pool, Method, Metadata, Instance, Class, Script, Body };

struct BlockProblem {
    BlockPart part = BlockPart::Header;
    uint32_t index = 0;        // entry of that part (methods, classes, ... from 0)
    std::string message;
};

// The first problem found, or none when the block can be read back.
[[nodiscard]] std::optional<BlockProblem> validateBlock(const Block& block);

} // namespace qorex::tvx
