#pragma once
// The class object of Array. Its static natives serve the compiled
// Array.prototype methods: each takes the receiver as an atom and forwards
// to the generic natives, making new Arrays of this class.

#include "vm/core/arrays/ArrayObject.h"   // the instances: the generated factory names both
#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class FunctionObject;
struct ArrayMaker;

class ArrayClass final : public ClassClosure {
public:
    using ClassClosure::ClassClosure;

    // ---- Static natives. ----
    Atom _pop(Atom o);
    Atom _reverse(Atom o);
    ArrayObject* _concat(Atom o, ArrayObject* args);
    Atom _shift(Atom o);
    ArrayObject* _slice(Atom o, double A, double B);
    uint32_t _unshift(Atom o, ArrayObject* args);
    ArrayObject* _splice(Atom o, ArrayObject* args);
    Atom _sort(Atom o, ArrayObject* args);
    Atom _sortOn(Atom o, Atom names, Atom options);
    int32_t _indexOf(Atom o, Atom searchElement, int32_t fromIndex);
    int32_t _lastIndexOf(Atom o, Atom searchElement, int32_t fromIndex);
    // 'callback' is null or a function.
    bool _every(Atom o, FunctionObject* callback, Atom thisObject);
    ArrayObject* _filter(Atom o, FunctionObject* callback, Atom thisObject);
    void _forEach(Atom o, FunctionObject* callback, Atom thisObject);
    ArrayObject* _map(Atom o, FunctionObject* callback, Atom thisObject);
    bool _some(Atom o, FunctionObject* callback, Atom thisObject);

private:
    ArrayMaker maker();
};

} // namespace qorex
