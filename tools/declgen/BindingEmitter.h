#pragma once
// The C++ side of a block: one header per class (typed prototypes of the
// compiled bodies to write, typed slot accessors, constants) and the
// bindings sources (native thunks, the native method and class tables, and
// the compiled-method table whose entries are the generated thunks of the
// bodies): the tables in one source, the thunks in one per declaration file.
//
// A class's natives and factories are bound when its [native] metadata
// names the C++ header of its native classes (header="..."); its compiled
// bodies when it says bodies="bound". A compiled package function's body
// binds when it carries [bodies("bound")]: a static of <Block>ScriptBodies
// (header <Block>ScriptBodies.h, emitted with the class headers) whose
// receiver is the calling script's global object. Unbound natives get no table entry
// (the block then loads only where the core allows unbound natives);
// a compiled method without a body must be marked [unreachable("why")]
// (checkCompiledBodies; the command refuses the block otherwise) and
// raises Error 1001 if it is called after all. The bindings also hold each
// class's install table (its prototype functions by name, from the
// declarations), run by the generated class initializer after the optional
// classInit body or by the class's [installer] static, and the bodies of
// [forward] prototype functions and the generated bodies of members
// described by their metadata. Natives are bound
// through static_cast to their exact member-function type and bodies are
// declared in a struct, so a C++ signature that drifts from its
// declaration does not compile.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/declgen/BlockGenerator.h"

namespace qorex::declgen {

// (file name relative to the output folder, content) of every class header
// and of the package-level bodies' header.
std::vector<std::pair<std::string, std::string>> emitClassHeaders(const GeneratedBlock& block, const std::string& includePrefix);
// (file name relative to the output folder, content) of the bindings
// sources: the block's tables first (bindingsSourceName), then one source
// of thunks per declaration file (bindingShardName), in the order given, so
// that a change to one file's declarations recompiles its own thunks only.
std::vector<std::pair<std::string, std::string>> emitBindingsSources(const GeneratedBlock& block, const std::vector<std::string>& declFiles,
                                                                    const std::string& includePrefix);
// "bindings/<stem>Bindings.cpp" for declaration file ".../<stem>.decl".
std::string bindingShardName(const std::string& declFile);
// Why two of the block's declaration files would share a bindings source, if they would.
std::optional<std::string> checkShardNames(const std::vector<std::string>& declFiles);
// The first compiled method that gets no body although it is not marked
// [unreachable("why")], or one so marked whose body is bound.
std::optional<DeclError> checkCompiledBodies(const BlockModel& model);
// The first generated body ([slot], [super]/[store], [clone], [format])
// whose names or types do not fit its class.
std::optional<DeclError> checkGeneratedBodies(const BlockModel& model);
// The first class below a base (in the block) with slots that has slots of
// its own after a native instance class, or a native instance class other
// than its base's: the VM lays a native class's slots out after its native
// object, and takes a native object of its own to hold the base's slots,
// where the base's slots already are.
std::optional<DeclError> checkNativeLayouts(const BlockModel& model);
// The first [installer] without a bound body, native without a binding, or
// two installed functions stored under one name of one object.
std::optional<DeclError> checkInstalls(const BlockModel& model);
std::string bindingsSourceName(const std::string& blockName);

// The instance slots whose accessors read and write in place through a
// process-wide word (CompiledSlotWord): the int, uint, Boolean and Number
// slots of every class, in class order; entry k uses slotWords[k].
struct SlotWordRow {
    uint32_t classId;
    uint32_t slotIndex;     // among the instance's slots, the bases' first
    std::string kind;       // the SlotStorage it is read in
    std::string name;       // the slot's name
};
std::vector<SlotWordRow> slotWordRows(const BlockModel& model);

} // namespace qorex::declgen
