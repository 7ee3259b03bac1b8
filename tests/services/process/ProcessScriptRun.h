/*
 * Builds the program text that the process tests load, by splicing method declarations, bodies and
 * traits into kProgram. The three pieces must agree on the method names, which tests then use to
 * call the functions.
 */
#pragma once
// The file program of FileScriptRun.h with three more functions:
// processClass() is the class NativeProcess, makeProcess() and makeInfo()
// construct a process and a start-up description.

#include "tests/storage/files/script/FileScriptRun.h"

#include <string>

namespace coreplayer::test {

inline const std::string kProcessMethods = R"(.method processClass
.method makeProcess
.method makeInfo
)";
inline const std::string kProcessBodies = R"(.body processClass max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.desktop"), "NativeProcess")
    returnvalue
.body makeProcess max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.desktop"), "NativeProcess")
    constructprop qname(package("zolvo.desktop"), "NativeProcess"), 0
    returnvalue
.body makeInfo max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.desktop"), "NativeProcessStartupInfo")
    constructprop qname(package("zolvo.desktop"), "NativeProcessStartupInfo"), 0
    returnvalue
)";
inline const std::string kProcessTraits = R"(    .trait method "processClass" processClass
    .trait method "makeProcess" makeProcess
    .trait method "makeInfo" makeInfo
)";

inline std::string processProgram()
{
    std::string program = kProgram;
    // Both markers must occur in kProgram: if find gives npos, insert throws std::out_of_range.
    // The second search runs on the already lengthened text, so its position is right.
    program.insert(program.find(".method init"), kProcessMethods);
    program.insert(program.find(".body init"), kProcessBodies);
    // The trait lines have no header of their own, so they continue whatever block kProgram ends
    // with.
    return program + kProcessTraits;
}

} // namespace coreplayer::test
