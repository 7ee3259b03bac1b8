#pragma once
// The class object of one class of a library block, made as the library
// script's newclass would: dispatch tables over the base class's, scopes of
// the library's global object and the class objects from Object down to the
// base, the class's native factory (or the plain one), the prototype chain
// following the class chain, then the class initializer. 'record' stores
// the class before its initializer runs, so that the initializer finds it.

#include "vm/core/atoms/Atom.h"

#include <cstdint>
#include <functional>

namespace qorex {

class BytecodeEnv;
class ClassClosure;
class Toplevel;
class Traits;

struct LibraryClassRequest {
    Toplevel* toplevel;
    BytecodeEnv* env;    // the library's, over its pool
    Atom global;         // the library's global object, undefined while none
    uint32_t id;         // class id in the pool
    // The class object of an instance type of any library (made on the way).
    std::function<ClassClosure*(Traits* itraits)> classOf;
    std::function<void(ClassClosure* made)> record;
};

ClassClosure* makeLibraryClass(const LibraryClassRequest& request);

} // namespace qorex
