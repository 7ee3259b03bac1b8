#pragma once
// Initializer bodies of test blocks in assembly text, spliced in where a
// block's bodies stand.

#include <string>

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

// The script initializer of a block defining one class of plain Object,
// 'name': the class made and stored on the global object; the script's
// trait lines follow its ".script init".
inline std::string objectClassScriptInit(const std::string& name)
{
    return ".body init max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=3\n"
           "    getlocal0\n"
           "    pushscope\n"
           "    getscopeobject 0\n"
           "    getlex \"Object\"\n"
           "    pushscope\n"
           "    getlex \"Object\"\n"
           "    newclass " + name + "\n"
           "    popscope\n"
           "    initproperty \"" + name + "\"\n"
           "    returnvoid\n";
}

} // namespace qorex::test
