#pragma once
// What a BuiltinRuntime loads for the builtin library: the generated block
// with its native tables, and the XML support its Toplevel installs.

#include "scriptblocks/builtin/BuiltinBlockIds.h"
#include "vm/builtins/xml/XMLToplevelSupport.h"
#include "vm/exec/loading/BuiltinRuntime.h"

namespace qorex {

inline BuiltinBlockTables builtinLibraryTables()
{
    namespace builtin = scriptblocks::builtin;
    return {&builtin::descriptor, builtin::nativeMethods, builtin::nativeClasses, builtin::kMethodCount,
            builtin::kClassCount, &XMLToplevelSupport::create};
}

} // namespace qorex
