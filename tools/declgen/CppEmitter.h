#pragma once
// The C++ files generated for one block, in namespace
// qorex::scriptblocks::<block>:
// - the ids header: class, method and slot constants per class, the counts,
//   and the declarations of the descriptor and the package-name list;
// - the block source: the TVX bytes, the block's EmbeddedBlockDescriptor
//   (the runtime's CompiledBlockDescriptor) and the sorted, null-terminated
//   package-name list.

#include <string>

namespace qorex::declgen {

struct GeneratedBlock;

// The generated files' names: "<Block>BlockIds.h" and "<Block>Block.cpp".
std::string idsHeaderName(const std::string& blockName);
std::string blockSourceName(const std::string& blockName);

std::string emitIdsHeader(const GeneratedBlock& block);
// 'headerInclude' is how the source includes the ids header.
std::string emitBlockSource(const GeneratedBlock& block, const std::string& headerInclude);

// A C++ identifier for a script name: other characters become '_', and
// C++ keywords get a trailing '_'.
std::string cppIdentifier(const std::string& name);

} // namespace qorex::declgen
