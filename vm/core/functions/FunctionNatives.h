#pragma once
// The native classes of Function and MethodClosure together, for the
// generated bindings: class objects, functions and method closures.

#include "vm/core/functions/FunctionClass.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/functions/MethodClosure.h"
