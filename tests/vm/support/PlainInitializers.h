#pragma once
// Initializer bodies of test blocks in assembly text, spliced in where a
// block's bodies stand.

namespace qorex::test {

// The script initializer of a block whose script defines only methods and
// slots: the global object on its scope, nothing else; the script's trait
// lines follow.
inline constexpr const char* kPlainScriptInit = R"(.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    returnvoid
.script init
)";

// The initializers 'cinit' (empty) and 'iinit' (the base constructor and
// nothing else) of a class made on the global object's scope.
inline constexpr const char* kPlainClassInitializers = R"(.body cinit max_stack=1 local_count=1 init_scope_depth=2 max_scope_depth=3
    returnvoid
.body iinit max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    getlocal0
    constructsuper 0
    returnvoid
)";

} // namespace qorex::test
