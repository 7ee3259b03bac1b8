#pragma once
// The generator's pipeline for one block: parse its declaration files (and
// those of the blocks it uses), resolve, emit the TVX block, write it, digest
// it. The C++ emitters take the result.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tools/declgen/BlockModel.h"
#include "tools/declgen/CalledNames.h"
#include "tools/declgen/DeclError.h"
#include "tools/tvx/TvxBlock.h"
#include "tools/tvx/TvxWriter.h"

namespace qorex::declgen {

struct DeclSource {
    std::string file;     // the name used in messages
    std::string text;
};

struct GeneratedBlock {
    BlockModel model;
    tvx::Block block;
    std::vector<uint8_t> bytes;
    tvx::CompiledBlockId digest {};
    CalledNames called;
};

// A declaration problem, or a block the writer's validator refuses (reported
// at the first declaration file).
using GenerateResult = std::variant<GeneratedBlock, DeclError>;

[[nodiscard]] GenerateResult generateBlock(const std::string& name, const std::vector<DeclSource>& sources,
                                           const std::vector<DeclSource>& used);

// Reads the named files; a file that cannot be read is a DeclError at line 0.
[[nodiscard]] std::variant<std::vector<DeclSource>, DeclError> readSources(const std::vector<std::string>& paths);

} // namespace qorex::declgen
