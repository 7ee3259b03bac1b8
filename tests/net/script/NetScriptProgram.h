/*
 * Builds the assembly text of a small movie program that the request tests load and call by name.
 * The text declares the methods first, then gives their bodies, and ends with the traits that
 * expose each one under its own name. Bodies that differ only in a name or an argument count come
 * from shared builders, and the rest are written out. A test reaches a function through its trait,
 * so a new one needs a declaration, a body and a trait.
 */
#pragma once
// Movie code for the request tests: making requests and headers, reading
// and setting properties (of requests and of URLRequestDefaults) by name,
// calling a method with none to three arguments, constructing a class with
// none or one argument, and the package functions
// navigateToURL and sendToURL, all run as code of the test movie.

#include "tests/player/vm/AssemblyPieces.h"

#include <string>

namespace coreplayer::test {

// The pieces are joined in order, and the traits must follow kPlainScriptInit directly because
// they continue the text it ends with. In the bodies written out here, local 0 is the receiver and
// the parameters start at local 1, so `navigate` with two parameters has local_count=3. The call
// functions take the object and the method name before the arguments, hence two parameters for
// call0 and six for call4. navigate and send end in returnvoid, so a call without an error yields
// undefined.
inline const std::string kNetScriptProgram = std::string(R"(
.method make
    .param *
.method header
    .param *
    .param *
.method get
    .param *
    .param *
.method put
    .param *
    .param *
    .param *
.method defaults
.method call0
    .param *
    .param *
.method new0
    .param *
.method new1
    .param *
    .param *
.method call1
    .param *
    .param *
    .param *
.method call2
    .param *
    .param *
    .param *
    .param *
.method call3
    .param *
    .param *
    .param *
    .param *
    .param *
.method call4
    .param *
    .param *
    .param *
    .param *
    .param *
    .param *
.method navigate
    .param *
    .param *
.method send
    .param *
.method init
.body make max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "URLRequest")
    getlocal1
    constructprop qname(package("zolvo.net"), "URLRequest"), 1
    returnvalue
)" + constructTwoBody("header", "zolvo.net", "URLRequestHeader") + lateGetBody() + lateSetBody("put") + R"(.body defaults max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.net"), "URLRequestDefaults")
    returnvalue
)") + lateCallBody(0) + R"(.body new0 max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    construct 0
    returnvalue
.body new1 max_stack=3 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    getlocal2
    construct 1
    returnvalue
)" + lateCallBody(1) + lateCallBody(2) + lateCallBody(3) + lateCallBody(4) + R"(.body navigate max_stack=4 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "navigateToURL")
    getlocal1
    getlocal2
    callpropvoid qname(package("zolvo.net"), "navigateToURL"), 2
    returnvoid
.body send max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "sendToURL")
    getlocal1
    callpropvoid qname(package("zolvo.net"), "sendToURL"), 1
    returnvoid
)" + kPlainScriptInit + R"(    .trait method "make" make
    .trait method "header" header
    .trait method "get" get
    .trait method "put" put
    .trait method "defaults" defaults
    .trait method "call0" call0
    .trait method "new0" new0
    .trait method "new1" new1
    .trait method "call1" call1
    .trait method "call2" call2
    .trait method "call3" call3
    .trait method "call4" call4
    .trait method "navigate" navigate
    .trait method "send" send
)";

} // namespace coreplayer::test
