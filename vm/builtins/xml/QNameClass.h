#pragma once
// The class object of QName: calling it with one QName answers that QName,
// anything else constructs; constructing follows the argument count (one:
// a name value; two: a namespace value and a name).

#include "vm/builtins/xml/QNameObject.h"   // the instances: the generated factories name both
#include "vm/core/classes/ClassClosure.h"

namespace qorex {

class Multiname;
class QNameObject;
class Toplevel;

class QNameClass final : public ClassClosure {
public:
    // 'objectClass' makes the plain prototype.
    static QNameClass* create(DispatchTable* cvtable, ClassClosure* objectClass);
    explicit QNameClass(DispatchTable* cvtable);
    // The generated class factory's form.
    QNameClass(DispatchTable* cvtable, CreateInstanceProc createInstance);

    // The toplevel's QName class.
    static QNameClass* of(Toplevel* toplevel);
    // A new QName holding 'name', for callers that answer names as values
    // (the attribute form of a property name among them).
    QNameObject* newQName(const Multiname& name);

    Atom call(int32_t argc, Atom* argv) override;
    Atom construct(int32_t argc, Atom* argv) override;
};

} // namespace qorex
