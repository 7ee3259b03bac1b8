#pragma once
// An assembled block declaring a sealed class of plain Object, for the tests
// that load it below the library:
//
//   public class Point {
//       public var x:Number; public var label:String; public var next:*;
//       [Transient] public var cache:int;
//       public function get size():int; public function set sink(v:String):void;
//       public function moved(dx:Number, dy:Number = 0):Point;
//   }
//   function make():Point   // x = 1.5, label = "p", next = null, cache = 7

#include "tests/vm/support/PlainInitializers.h"

#include <string>

namespace qorex::test {

inline const std::string kSealedPointBlock = std::string(R"(
.method cinit
.method iinit
.method size
  .returns "int"
.method sink
  .param "String"
  .returns "void"
.method moved
  .param "Number"
  .param "Number" = double(0)
  .returns "Point"
.method make
  .returns "Point"
.method init

.metadata transient "Transient"

.class Point
    .name "Point"
    .super "Object"
    .flags sealed
    .iinit iinit
    .cinit cinit
    .trait slot "x" type="Number"
    .trait slot "label" type="String"
    .trait slot "next"
    .trait slot "cache" type="int" meta=transient
    .trait getter "size" size
    .trait setter "sink" sink
    .trait method "moved" moved

)") + kPlainClassInitializers + R"(.body size max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    pushbyte 2
    returnvalue
.body sink max_stack=1 local_count=2 init_scope_depth=3 max_scope_depth=4
    returnvoid
.body moved max_stack=1 local_count=3 init_scope_depth=3 max_scope_depth=4
    getlocal0
    returnvalue
.body make max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=2
    getlocal0
    pushscope
    findpropstrict "Point"
    constructprop "Point", 0
    setlocal1
    getlocal1
    pushdouble 1.5
    setproperty "x"
    getlocal1
    pushstring "p"
    setproperty "label"
    getlocal1
    pushnull
    setproperty "next"
    getlocal1
    pushbyte 7
    setproperty "cache"
    getlocal1
    returnvalue
)" + objectClassScriptInit("Point") + R"(
.script init
    .trait method "make" make
    .trait class "Point" Point
)";

} // namespace qorex::test
