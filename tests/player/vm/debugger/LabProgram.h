#pragma once
// The assembled program the debugger agent's tests and its fuzzer stop in.
// The getters "spin" and "stubborn" end only by a time-out, and so may the
// loop of "sum" once the tool moves its counter back: the fuzzer, whose
// core has no watchdog, names none of them.

#include "tests/player/vm/AssemblyPieces.h"

#include <string>

namespace coreplayer::test {

// lab.as:
//   class Holder { var when:Date; var level:Number = 1.5; private var secret:int = 42;
//                  get answer():int { return 7 } get spin() { for (;;) {} }
//                  get stubborn() { try { for (;;) {} } catch (e) { for (;;) {} } } }
//   10 function sum(a:int, b:Number) { var total = 0, i = 0;
//   11    do { total += b;
//   12    } while (++i < 3);
//   13    return total }
//   20 function visit(h:Holder) {
//   21    h.level = 1.5;
//   22    h.level = 2.5;
//   23    helper();
//   24 }
//   30 function helper() {
//   31 }
//   40 function fail() { throw "boom" }
//      function make():Holder { return new Holder }
inline const std::string kLabProgram = std::string(R"(
.method cinit
.method iinit
.method answer
  .returns "int"
.method spin
.method stubborn
.method sum
  .param "int"
  .param "Number"
  .paramname "a"
  .paramname "b"
.method visit
  .param "Holder"
  .paramname "h"
.method helper
.method fail
.method make
  .returns "Holder"
.method init

.class Holder
    .name "Holder"
    .super "Object"
    .iinit iinit
    .cinit cinit
    .trait slot "when" type="Date"
    .trait slot "level" type="Number" value=double(1.5)
    .trait slot qname(private("Holder"), "secret") type="int" value=int(42)
    .trait getter "answer" answer
    .trait getter "spin" spin
    .trait getter "stubborn" stubborn

)") + qorex::test::kPlainClassInitializers + R"(.body answer max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    pushbyte 7
    returnvalue
.body spin max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    jump c0
l0:
    label
c0:
    jump l0
.body stubborn max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
)" + endlessTry(0) + R"(    pop
l1:
    label
    jump l1
    .exception t0 h0 h0

.body sum max_stack=3 local_count=5 init_scope_depth=0 max_scope_depth=1
    debugfile "lab.as"
    debugline 10
    debug 1, "total", 2, 0
    debug 1, "i", 3, 0
    getlocal0
    pushscope
    pushbyte 0
    setlocal3
    pushbyte 0
    setlocal 4
loop:
    label
    debugline 11
    getlocal3
    getlocal2
    add
    setlocal3
    debugline 12
    inclocal_i 4
    getlocal 4
    pushbyte 3
    iflt loop
    debugline 13
    getlocal3
    returnvalue

.body visit max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    debugfile "lab.as"
    debugline 20
    getlocal0
    pushscope
    debugline 21
    getlocal1
    pushdouble 1.5
    setproperty "level"
    debugline 22
    getlocal1
    pushdouble 2.5
    setproperty "level"
    debugline 23
    getlocal0
    callpropvoid "helper", 0
    debugline 24
    returnvoid

.body helper max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    debugfile "lab.as"
    debugline 30
    debugline 31
    returnvoid

.body fail max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    debugfile "lab.as"
    debugline 40
    pushstring "boom"
    throw

.body make max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict "Holder"
    constructprop "Holder", 0
    returnvalue

)" + qorex::test::objectClassScriptInit("Holder") + R"(
.script init
    .trait method "sum" sum
    .trait method "visit" visit
    .trait method "helper" helper
    .trait method "fail" fail
    .trait method "make" make
    .trait class "Holder" Holder
)";


} // namespace coreplayer::test
