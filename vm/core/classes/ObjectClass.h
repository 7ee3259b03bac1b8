#pragma once
// The class object of Object. Made, it becomes its Toplevel's Object class
// and gets a plain instance of its own type as prototype; once the Class
// class exists its delegate becomes Class's prototype. Object(x) and
// new Object(x) answer x itself unless it is missing, null or undefined,
// when they make a new plain object. Its static natives serve the
// compiled Object.prototype methods (ObjectNatives).

#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class ObjectClass final : public ClassClosure {
public:
    static ObjectClass* create(DispatchTable* cvtable);
    explicit ObjectClass(DispatchTable* cvtable);
    // The second step, once 'classClass' (Class) exists.
    void initClassDelegate(ClassClosure* classClass);

    Atom construct(int32_t argc, Atom* argv) override;
    Atom call(int32_t argc, Atom* argv) override;

    // ---- Static natives. ----
    bool _hasOwnProperty(Atom o, String* name);
    bool _propertyIsEnumerable(Atom o, String* name);
    void _setPropertyIsEnumerable(Atom o, String* name, bool enumerable);
    // Whether V is on the prototype chain of O.
    bool _isPrototypeOf(Atom V, Atom O);
    String* _toString(Atom o);
};

} // namespace qorex
