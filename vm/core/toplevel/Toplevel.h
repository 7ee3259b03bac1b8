#pragma once
// The global environment of one domain: the builtin class objects of the
// domain (by class id, made on first request), the nine classes that
// register themselves directly, property access on any atom by binding,
// the prototypes of primitives and the error entry points, each of which
// raises a new error object of its class through ErrorClass::throwError.

#include "gc/collector/GCObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class BuiltinClassSource;
class BuiltinClassTable;
class BytecodeEnv;
class ClassClosure;
class DispatchTable;
class DomainEnv;
class Multiname;
class OxmCore;
class OxmObject;
class String;
class Traits;

class Toplevel : public KKgc::GCTraceableObject {
public:
    // 'source' makes the builtin classes on request and outlives the Toplevel.
    static Toplevel* create(BytecodeEnv* bytecodeEnv, BuiltinClassSource* source);
    ~Toplevel() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    BytecodeEnv* bytecodeEnv() const { return m_bytecodeEnv; }
    OxmCore* core() const;
    KKgc::GC* gc() const;
    BuiltinClassTable* builtinClasses() const { return m_builtinClasses; }
    // An error object is being made and raised.
    bool isRaisingError() const { return m_raisingError; }
    ClassClosure* getBuiltinClass(BuiltinClassId id);

    // The classes that register themselves when they are made.
    ClassClosure* objectClass() const { return m_objectClass; }
    ClassClosure* functionClass() const { return m_functionClass; }
    void setObjectClass(ClassClosure* c);
    void setFunctionClass(ClassClosure* c);

    // ---- Types and prototypes of atoms. ----
    // TypeError 1009 for null, 1010 for undefined.
    OxmObject* toPrototype(Atom value);
    Traits* toTraits(Atom value);


    // ---- Errors by class (ToplevelErrors.cpp); every one raises. ----
    [[noreturn]] void throwErrorOfClass(BuiltinClassId errorClass, int32_t id, String* a1 = nullptr,
                                        String* a2 = nullptr, String* a3 = nullptr);
    [[noreturn]] void throwError(int32_t id, String* a1 = nullptr);
    [[noreturn]] void throwRangeError(int32_t id, String* a1 = nullptr, String* a2 = nullptr, String* a3 = nullptr);
    [[noreturn]] void throwReferenceError(int32_t id, const Multiname& name, const Traits* type = nullptr);
    [[noreturn]] void throwTypeError(int32_t id, String* a1 = nullptr, String* a2 = nullptr);
    [[noreturn]] void throwTypeErrorWithName(int32_t id, const char* name);
    [[noreturn]] void throwNullArgumentError(const char* parameter);
    // The formatted message goes to OxmCore::reportVerifyFailure first.
    [[noreturn]] void throwVerifyError(int32_t id, String* a1 = nullptr, String* a2 = nullptr, String* a3 = nullptr);
    [[noreturn]] void throwArgumentError(int32_t id, String* a1 = nullptr, String* a2 = nullptr);
    [[noreturn]] void throwIOError(int32_t id);
    [[noreturn]] void throwMemoryError(int32_t id);
    [[noreturn]] void throwIllegalOperationError(int32_t id);
    [[noreturn]] void throwEOFError(int32_t id);

    // ---- Virtual operations the player fills in. ----
    virtual bool sandboxPermits() { return true; }
    virtual DomainEnv* currentDomainEnv();

protected:
    Toplevel() = default;

private:
    BytecodeEnv* m_bytecodeEnv = nullptr;
    BuiltinClassTable* m_builtinClasses = nullptr;
    ClassClosure* m_objectClass = nullptr;     // counted
    ClassClosure* m_functionClass = nullptr;   // counted
    bool m_raisingError = false;
};

} // namespace qorex
