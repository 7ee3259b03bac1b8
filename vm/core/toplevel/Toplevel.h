#pragma once
// The global environment of one domain: the builtin class objects of the
// domain (by class id, made on first request), the nine classes that
// register themselves directly, property access on any atom by binding,
// the prototypes of primitives and the error entry points, each of which
// raises a new error object of its class through ErrorClass::throwError.

#include "gc/collector/GCObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/traits/Binding.h"

#include <cstdint>

namespace KKgc { class GC; }

namespace qorex {

class ByteStreamHost;
class BuiltinClassSource;
class BuiltinClassTable;
class BytecodeEnv;
class ClassClosure;
class DispatchTable;
class DomainEnv;
class HeapHashtable;
class Multiname;
class Namespace;
class OxmCore;
class OxmObject;
class String;
class Traits;
class XmlSupport;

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

    // A new Array (class 9) holding 'count' values.
    OxmObject* newArray(const Atom* values, uint32_t count);

    // ---- Types and prototypes of atoms. ----
    // TypeError 1009 for null, 1010 for undefined.
    OxmObject* toPrototype(Atom value);
    Traits* toTraits(Atom value);
    // An object's own table; for a string, namespace, boolean or number the
    // instance table of String, Namespace, Boolean or Number. TypeError 1009
    // for null, 1010 for undefined.
    DispatchTable* vtableOf(Atom value);
    // The public namespace of the newest API version: the one
    // getPublicProperty and setPublicProperty name.
    Namespace* newestPublicNamespace() const;
    // The instance type of a class object: TypeError 1010 for undefined,
    // 1009 for null and other non-objects, 1041 for an object that is no class.
    Traits* toClassITraits(Atom value);
    // TypeError 1082 when the running code has no default XML namespace.
    Namespace* defaultXmlNamespaceOrThrow();

    // ---- Property access on atoms by binding (ToplevelProperties.cpp). ----
    // See findBinding (BindingAccess.h): TypeError 1008 when ambiguous.
    Binding getBindingChecked(Traits* type, const Multiname& name, Traits** declarer = nullptr);
    // 'vtable' is the receiver's table (vtableOf).
    Atom getProperty(Atom receiver, const Multiname& name, DispatchTable* vtable);
    void setProperty(Atom receiver, const Multiname& name, Atom value, DispatchTable* vtable);
    void setPropertyWithBinding(Atom receiver, const Multiname& name, Atom value, DispatchTable* vtable, Binding b);
    bool hasProperty(Atom receiver, const Multiname& name, DispatchTable* vtable);
    // The same with 'name' in the public namespace (of every API version).
    Atom getPublicProperty(Atom receiver, String* name);
    void setPublicProperty(Atom receiver, String* name, Atom value);

    // ---- Operators. ----
    // TypeError 1040 unless 'ctor' is a class or function object; null
    // values answer false, undefined raises TypeError 1010.
    bool instanceOf(Atom value, Atom ctor);
    // kTrueAtom or kFalseAtom.
    Atom inOperator(Atom name, Atom object);

    // ---- E4X names (XmlSupport). ----
    void setXmlSupport(XmlSupport* support) { m_xmlSupport = support; }
    XmlSupport* xmlSupport() const { return m_xmlSupport; }
    // TypeError 1010 for null, undefined, booleans and numbers; a QName
    // already marked as attribute is answered itself.
    Atom toAttributeName(Atom value);
    // TypeError 1010 for null and undefined. A QName gives its name (its
    // local name "*": any name); any other value's string ("@" first: an
    // attribute name of the rest; "*": any name) in the public namespace.
    void toXMLName(Atom value, Multiname& out);
    // A multiname of code in E4X form: a qualified name keeps its namespace;
    // other namespaces (or sets) gain the default XML namespace unless one of
    // them has its URI and kind; "*" is any name, "@x" the attribute x.
    void resolveXMLName(const Multiname& in, Multiname& out);

    // ---- Errors by class (vm/core/errorobjects/ToplevelErrors.cpp: defined
    // with the error classes that make the objects); every one raises. ----
    // TypeError 1010 for undefined, else 1009.
    [[noreturn]] void throwNullOrUndefined(Atom value);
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

    // ---- Global functions (ToplevelGlobals.cpp); a null string reads "null". ----
    // URIError 1052 naming the function for invalid input.
    String* decodeURI(String* uri);
    String* decodeURIComponent(String* uri);
    String* encodeURI(String* uri);
    String* encodeURIComponent(String* uri);
    String* escape(String* text);
    String* unescape(String* text);
    static bool isNaN(double value);
    static bool isFinite(double value);
    // Radix 0: automatic (10, or 16 after "0x").
    double parseInt(String* text, int32_t radix);
    // NaN when no number starts the text.
    double parseFloat(String* text);
    bool isXMLName(Atom value);
    // Whether a numbered fix is active for the running code.
    bool bugzilla(int32_t n);

    // ---- Class aliases (vm/core/domain/ToplevelAliases.cpp: defined with the
    // domain environments that key the registrations). ----
    // TypeError 2007 for a null class or name, ArgumentError 2085 for a name
    // that interns to the empty string.
    void registerClassAlias(String* aliasName, ClassClosure* cls);
    // The same name checks; ReferenceError 1014 when nothing is registered.
    ClassClosure* getClassByAlias(String* aliasName);
    // The class registered for the running code's domain environments (only
    // the innermost when 'exact'), else, unless exact, for this Toplevel;
    // undefined when none.
    Atom lookupAlias(String* name, bool exact);
    // The registered class, else the Object class.
    ClassClosure* classForAlias(String* name);
    // The alias of an instance type, else the empty string.
    String* getAliasFromTraits(Traits* type);

    // ---- Script wrappers of native objects, held weakly. ----
    // Keeps a wrapper already recorded for 'native'.
    void registerNativeWrapper(const void* native, OxmObject* wrapper);
    OxmObject* findNativeWrapper(const void* native);

    // ---- What the embedding answers. ----
    // Whether workers are supported, and with them Mutex and Condition.
    bool workersSupported() const { return m_workersSupported; }
    void setWorkersSupported(bool supported) { m_workersSupported = supported; }

    // ---- Virtual operations the player fills in. ----
    // The Worker, WorkerDomain and MessageChannel class objects: the
    // builtin library's (null for a builtin pool without them), or those
    // an embedding's library declares in their place.
    virtual ClassClosure* workerClass();
    virtual ClassClosure* workerDomainClass();
    virtual ClassClosure* messageChannelClass();
    virtual bool sandboxPermits() { return true; }
    // The symbol bound to the object's class; the VM answers the object.
    virtual Atom findClassSymbol(Atom object) { return object; }
    // What this toplevel's byte arrays call out to (null: the VM's own).
    virtual ByteStreamHost* byteStreamHost() { return nullptr; }
    // The domain environment of its bytecode environment.
    virtual DomainEnv* currentDomainEnv();
    // A class slot of a library's global object read before its class was
    // made: the class, made now and stored there (null when the slot holds
    // none). The VM's answers the builtin library's classes.
    virtual ClassClosure* fillClassSlot(OxmObject* global, uint32_t index);

protected:
    Toplevel() = default;
    // What create does for a Toplevel made by a subclass, once allocated.
    void initialize(BytecodeEnv* bytecodeEnv, BuiltinClassSource* source);


private:
    enum class UriFunction { Decode, DecodeComponent, Encode, EncodeComponent };
    String* uriFunction(String* input, UriFunction which);
    void makeAliasTables();
    String* checkedAliasName(String* aliasName);
    HeapHashtable* registrationsOf(String* name, bool make);

    BytecodeEnv* m_bytecodeEnv = nullptr;
    BuiltinClassTable* m_builtinClasses = nullptr;
    ClassClosure* m_objectClass = nullptr;     // counted
    ClassClosure* m_functionClass = nullptr;   // counted
    HeapHashtable* m_aliasesByType = nullptr;
    HeapHashtable* m_aliases = nullptr;
    HeapHashtable* m_nativeWrappers = nullptr;
    XmlSupport* m_xmlSupport = nullptr;   // not collected; outlives the Toplevel
    bool m_raisingError = false;
    bool m_workersSupported = true;
};

} // namespace qorex
