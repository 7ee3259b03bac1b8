#pragma once
// The class object: the value a class name denotes at run time. Its
// dispatch table is the class table, whose instance table describes the
// instances. It holds the prototype every new instance delegates to and
// the procedure that makes a bare instance; constructing makes one and runs
// the instance initializer on it; calling converts one argument to the
// instance type.
//
// Until the first instance is made the instance table's creation field is
// firstInstanceProc, which gives a class without prototype the Object
// class's prototype and then installs the class's own procedure.

#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/traits/TraitsLayout.h"

namespace qorex {

class ClassClosure;
// A class type's class-object factory (the native class tables'); script
// classes have none and use ClassClosure::defaultClassFactory.
using ClassFactory = ClassClosure* (*)(DispatchTable* cvtable);

class ClassClosure : public OxmObject {
public:
    // Chooses the procedure from the instance table's creation field.
    explicit ClassClosure(DispatchTable* cvtable);
    // An explicit procedure; a class table without instance table installs nothing.
    ClassClosure(DispatchTable* cvtable, CreateInstanceProc createInstance);
    ~ClassClosure() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // The class object of a script class: a new plain Object (from
    // 'objectClass', or none) becomes its prototype.
    static ClassClosure* defaultClassFactory(DispatchTable* cvtable, ClassClosure* baseClass, ClassClosure* objectClass);
    // The class object of the class type of 'cvtable', made by every path
    // that makes one (newclass, the library class maker, the runtime's Object
    // and Class): the type's native factory, else defaultClassFactory.
    static ClassClosure* create(DispatchTable* cvtable, ClassClosure* baseClass, ClassClosure* objectClass);

    DispatchTable* ivtable() const { return vtable()->ivtable(); }
    OxmObject* prototype() const { return m_prototype; }
    // A null prototype puts firstInstanceProc back.
    void setPrototype(OxmObject* prototype);
    Atom get_prototype();
    // Objects are stored, null and undefined clear; TypeError 1049 otherwise.
    void set_prototype(Atom value);
    CreateInstanceProc createInstanceProc() const { return m_createInstanceProc; }
    void createVanillaPrototype(ClassClosure* objectClass);
    // The class as the prototype's non-enumerable "constructor".
    void initPrototypeConstructor();

    Atom construct(int32_t argc, Atom* argv) override;
    Atom constructWith(CreateInstanceProc createInstance, int32_t argc, Atom* argv);
    // Whether the class makes plain instances (defaultCreateInstance) that
    // can share their table's keys (OxmObject::canShareKeys).
    bool makesKeySharingInstances() const;
    // construct(0) for such a class, the instance's table sharing 'keys'
    // (OxmObject::createSharingKeys) until its initializer or a later
    // change gives it a table of its own.
    OxmObject* constructSharingKeys(AtomHashtableBlock* keys, uint32_t distinct);
    // ArgumentError 2012 when the result is not an object.
    Atom constructNoArgs();
    // ArgumentError 1112 unless argc is 1; then coerceAtom(argv[1]).
    Atom call(int32_t argc, Atom* argv) override;
    Atom coerceAtom(Atom value);
    bool isType(Atom value) const;
    Atom asType(Atom value) const;
    String* toString() override;
    void debugFormat(ValuePrinter& printer) const override;
    uint64_t bytesUsed() const override;
    ClassClosure* asClassClosure() override { return this; }

    // ---- Creation procedures (CreateInstanceProcs.cpp). ----
    static OxmObject* defaultCreateInstance(ClassClosure* cls);
    static OxmObject* newInstanceObject(ClassClosure* cls);
    static OxmObject* firstInstanceProc(ClassClosure* cls);
    // ArgumentError 2012 naming the class type.
    static OxmObject* cannotInstantiate(ClassClosure* cls);
    // TypeError 1107: classes whose instances only native code makes.
    static OxmObject* corruptCreateInstance(ClassClosure* cls);
    static CreateInstanceProc chooseCreateInstanceProc(DispatchTable* ivtable, CreateInstanceProc proposed);
    // A run-time class's procedure: its base class's (the innermost scope value), else the default one.
    static CreateInstanceProc inheritedCreateInstanceProc(DispatchTable* cvtable, ClassClosure* baseClass);

private:
    OxmObject* m_prototype = nullptr;   // counted
    CreateInstanceProc m_createInstanceProc = nullptr;
};

// The native part of every class object.
constexpr uint32_t kClassClosureBytes = 6 * traits_layout::kWordBytes;

} // namespace qorex
