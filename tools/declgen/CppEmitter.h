#pragma once
// The C++ files generated for one block, in namespace
// qorex::scriptblocks::<block>:
// - the ids header: the counts, the class names by id, the package-level
//   ids and the declarations of the descriptor, the tables and the
//   package-name list;
// - one ids header per class (ids/<Class>Ids.h): its class id, method and
//   slot ids and the pool indexes of its names, so that a file naming one
//   class's ids depends on that class alone;
// - the block source: the TVX bytes, the block's EmbeddedBlockDescriptor
//   (the runtime's CompiledBlockDescriptor) and the sorted, null-terminated
//   package-name list.

#include <string>
#include <utility>
#include <vector>

namespace qorex::declgen {

struct GeneratedBlock;

// The generated files' names: "<Block>BlockIds.h" and "<Block>Block.cpp".
std::string idsHeaderName(const std::string& blockName);
std::string blockSourceName(const std::string& blockName);

std::string emitIdsHeader(const GeneratedBlock& block);
// "ids/<Class>Ids.h", and every class's header of that name with its contents.
std::string classIdsHeaderName(const std::string& className);
std::vector<std::pair<std::string, std::string>> emitClassIdsHeaders(const GeneratedBlock& block);
// 'headerInclude' is how the source includes the ids header.
std::string emitBlockSource(const GeneratedBlock& block, const std::string& headerInclude);

// A C++ identifier for a script name: other characters become '_', and
// C++ keywords get a trailing '_'.
std::string cppIdentifier(const std::string& name);

} // namespace qorex::declgen
