#pragma once
// The script initializer of a test block whose script defines only methods
// and slots, in assembly text: the global object on its scope, nothing
// else. Blocks splice it in before their script's trait lines.

namespace qorex::test {

inline constexpr const char* kPlainScriptInit = R"(.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    returnvoid
.script init
)";

} // namespace qorex::test
