/*
 * Builds the script environment for JSON tests by hand. SetUp takes the base's core and toplevel,
 * makes a JSONClass and gives the primitive traits their type codes. It then assembles a bytecode
 * block in memory, parses it and turns its classes into closures. Tests pass UTF-8 text or atoms
 * to parse, stringify and roundTrip, which all go through m_json. The method frame entered in
 * SetUp stays entered until TearDown, so code run by a test finds a context with an API version.
 */
#pragma once
// A Toplevel over the mini builtin library, the JSON class object, C++
// functions as script functions, and an application block with a sealed
// class Point:
//   var x:int; var y:int; const id:String; [Transient] var cache:String;
//   get area():int (x * y); set secret(v:String) (write-only);
//   get label():String / set label(v) (read-write, answers "P");
// a sealed Tagged { var tag:String } in package "geo", and a dynamic Bag.

#include "tests/vm/core/toplevel/MiniToplevel.h"
#include "vm/builtins/json/JSONClass.h"
#include "vm/builtins/json/JSONValues.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreInterrupts.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/frames/MethodFrame.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/strings/String.h"

#include <string>
#include <vector>

namespace qorex::test {

// Slots 2 to 6 of m_rooted are taken by this fixture: the JSON class, the application pool and the
// three application classes. A test that needs a slot for its own objects has to keep off these.
class JSONTest : public MiniToplevelTest {
protected:
    // The values are indexes into m_appClasses, which is filled in the order of the addClass calls
    // in buildApplication. Changing one order without the other would make newPoint build an
    // instance of the wrong class.
    enum : uint32_t { kPoint, kTagged, kBag };

    // Code contexts are the test's Context records.
    class VersionHooks final : public EnvironmentHooks {
    public:
        // Reads the first four bytes of the context as the version, so it works only for contexts
        // laid out like Context below.
        int32_t apiVersionOf(const CodeContext* c) const override { return reinterpret_cast<const int32_t*>(c)[0]; }
    };

    void SetUp() override
    {
        MiniToplevelTest::SetUp();
        // The hooks need the core and toplevel made by the base, and they are installed before the
        // frame makes m_context current.
        m_versionHooks.setCore(core());
        m_versionHooks.setDefaultToplevel(m_toplevel);
        core()->setHooks(&m_versionHooks);
        m_context.apiVersion = apiVersionFor(core()->apiSeries(), kMaxApiVersion);
        m_frame.enter(core(), reinterpret_cast<CodeContext*>(&m_context));
        // The library's own JSON closure is used only for its vtable. The JSONClass created on
        // that vtable is the object the tests call.
        ClassClosure* plain = m_toplevel->getBuiltinClass(BuiltinClassId::JSON);
        m_json = JSONClass::create(gc(), plain->vtable());
        m_rooted[2] = m_json;
        const std::pair<BuiltinClassId, BuiltinType> primitives[] = {
            {BuiltinClassId::Int, BuiltinType::Int}, {BuiltinClassId::Uint, BuiltinType::UInt},
            {BuiltinClassId::Number, BuiltinType::Number}, {BuiltinClassId::Boolean, BuiltinType::Boolean},
            {BuiltinClassId::String, BuiltinType::String}};
        // Each code is recorded in both directions, on the traits and in the core's table. This
        // comes before buildApplication, which resolves signatures that name int and String.
        for (auto [id, code] : primitives) {
            Traits* t = instanceTraitsOf(id);
            t->setBuiltinType(code);
            core()->setBuiltinType(int32_t(code), t);
        }
        buildApplication();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the frame leaves the core before the base tears it down.
        m_frame.exit(core());
        MiniToplevelTest::TearDown();
    }

    // The JSON class object is a JSONClass.
    void addNativeClasses(std::vector<NativeClassEntry>& classes) override
    {
        // The entry carries the size of the C++ class because SetUp creates a JSONClass on this
        // class's vtable.
        classes.push_back(nativeClassEntry(BuiltinClassId::JSON, sizeof(JSONClass), 0));
    }

    // Lets the native stack grow by 512 KB from here: deep nesting meets
    // the stack check soon, so collection work on every allocation (which
    // scans the stack) stays affordable.
    void limitStack() { core()->interrupts().setStackLimit(uintptr_t(__builtin_frame_address(0)) - 512 * 1024); }

    // ---- Values. ----
    Atom str(const char* text) { return core()->strings().newStringUTF8(text)->toAtom(); }
    Atom num(double d) { return core()->doubleToAtom(d); }
    // A null atom gets a text of its own, so a test can tell it from the string "null".
    std::string text(Atom a) { return isNullAtom(a) ? "<null>" : utf8Of(core()->atomToString(a)); }
    OxmObject* newObject() { return ClassClosure::newInstanceObject(m_toplevel->getBuiltinClass(BuiltinClassId::Object)); }
    ArrayObject* newArray(std::initializer_list<Atom> values = {})
    {
        ArrayObject* a = newJSONArray(m_toplevel);
        for (Atom v : values)
            a->push(&v, 1);
        return a;
    }
    // For dynamic properties, keyed by the interned name. The declared members of Point and Tagged
    // go through setMember instead.
    void set(OxmObject* o, const char* name, Atom value) { o->setAtomProperty(core()->strings().internStringUTF8(name)->toAtom(), value); }
    Atom get(Atom o, const char* name)
    {
        return atomPointer<OxmObject>(o)->getAtomProperty(core()->strings().internStringUTF8(name)->toAtom());
    }

    // ---- JSON. ----
    Atom parse(const char* text) { return m_json->parse(core()->strings().newStringUTF8(text), nullptr); }
    // The text, or "<null>".
    std::string stringify(Atom value, Atom replacer = kNullObjectAtom, Atom space = kNullObjectAtom)
    {
        String* s = m_json->stringify(value, replacer, space);
        return s ? utf8Of(s) : "<null>";
    }
    std::string roundTrip(const char* text) { return stringify(parse(text)); }

    // ---- Functions with C++ bodies (argv[0] the receiver). ----
    FunctionObject* newFunction(BoxedInvoker invoker)
    {
        MethodInfo* m = MethodInfo::create(gc(), -1, m_pool, nullptr, 0, nullptr, nullptr);
        m->setInvokers(reinterpret_cast<MethodEntryWord>(invoker), nullptr);
        DispatchTable* vtable = m_toplevel->getBuiltinClass(BuiltinClassId::Function)->ivtable();
        // The type chain and the scope chain have to agree: one scope, with no traits declared for
        // it. The fresh object set below fills it before the function is made.
        Traits* one[1] = {nullptr};
        ScopeChain* scope = ScopeChain::create(gc(), vtable, m_env, ScopeTypeChain::create(gc(), nullptr, nullptr, one, 1),
                                               nullptr, nullptr);
        scope->setScope(0, newObject()->atom());
        return FunctionObject::create(m_toplevel, FunctionEnv::create(gc(), m, scope));
    }

    // ---- The application's classes. ----
    OxmObject* newInstance(uint32_t cls) { return ClassClosure::newInstanceObject(m_appClasses[cls]); }
    OxmObject* newPoint(int32_t x, int32_t y)
    {
        // Only x and y are assigned, so newPoint(3, 4) answers 12 for area while id and cache keep
        // what instance creation gives them.
        OxmObject* p = newInstance(kPoint);
        setMember(p, "x", makeIntegerAtom(x));
        setMember(p, "y", makeIntegerAtom(y));
        return p;
    }
    // Fixed members by binding; the application's names are of the newest API version.
    static Multiname memberName(OxmObject* o, const char* name)
    {
        // buildApplication declares all members in the empty package, those of geo.Tagged
        // included, so the public namespaces find them. Taking the core from the object keeps this
        // static, which lets the static body of area use it.
        return Multiname(o->core()->namespaces().publicNamespaceSet(), o->core()->strings().internStringLatin1(name));
    }
    static void setMember(OxmObject* o, const char* name, Atom value) { setPropertyByBinding(o, memberName(o, name), value); }
    static Atom getMember(OxmObject* o, const char* name) { return getPropertyByBinding(o, memberName(o, name)); }
    ClassClosure* appClass(uint32_t cls) { return m_appClasses[cls]; }

    JSONClass* m_json = nullptr;

private:
    static Atom area(MethodEnv*, int32_t, Atom* argv)
    {
        // Both members are read again on each call, so a changed x shows in the next result. They
        // have to hold integer atoms, as newPoint leaves them.
        auto* p = atomPointer<OxmObject>(argv[0]);
        return makeIntegerAtom(integerAtomValue(getMember(p, "x")) * integerAtomValue(getMember(p, "y")));
    }
    static Atom label(MethodEnv* env, int32_t, Atom*)
    {
        return env->core()->strings().internStringLatin1("P")->toAtom();
    }
    // Body of both setters and of the instance initializers. The argument is dropped, so label
    // still answers "P" after an assignment.
    static Atom nothing(MethodEnv*, int32_t, Atom*) { return kUndefinedAtom; }

    // Works in a fixed order: describe the classes, serialise and parse the block, give the
    // methods C++ bodies, then resolve signatures and build a closure for each class.
    void buildApplication()
    {
        using TB = TypeBlockBuilder;
        TypeBlockBuilder b;
        auto& p = b.pool();
        auto n = [&](const char* name) { return p.internPackageQName("", name); };
        // This is entry 0 of the block's metadata, the index that the transient helper puts on a
        // trait. An entry pushed before it would change what cache is marked with.
        b.block().metadata.push_back({p.internString("Transient"), {}});
        auto transient = [](tvx::Trait t) { t.metadata = {0}; return t; };
        // The method numbers are used twice: they tie the accessor traits to their signatures
        // here, and they find the parsed methods that receive C++ bodies below.
        uint32_t areaGetter = b.method(n("int"));
        uint32_t secretSetter = b.method(0, {n("String")});
        uint32_t labelGetter = b.method(n("String"));
        uint32_t labelSetter = b.method(0, {n("String")});
        b.addClass({n("Point"), n("Object"), kInstanceSealed, {},
                    {TB::trait(n("x"), TraitKind::Slot, n("int")), TB::trait(n("y"), TraitKind::Slot, n("int")),
                     TB::trait(n("id"), TraitKind::Const, n("String")),
                     transient(TB::trait(n("cache"), TraitKind::Slot, n("String"))),
                     TB::trait(n("area"), TraitKind::Getter, areaGetter),
                     TB::trait(n("secret"), TraitKind::Setter, secretSetter),
                     TB::trait(n("label"), TraitKind::Getter, labelGetter),
                     TB::trait(n("label"), TraitKind::Setter, labelSetter)}});
        b.addClass({p.internPackageQName("geo", "Tagged"), n("Object"), kInstanceSealed, {},
                    {TB::trait(n("tag"), TraitKind::Slot, n("String"))}});
        // Passing 0 where the other two pass kInstanceSealed is what lets a Bag take dynamic
        // properties.
        b.addClass({n("Bag"), n("Object"), 0});
        b.finish();
        std::vector<uint8_t> bytes = tvx::writeBlock(b.block());
        NativeInitializer plain(core(), nullptr, nullptr, 0, 0);
        m_app = BytecodeParser::parse(core(), bytes.data(), bytes.size(), nullptr, m_domain->domain(), &plain, kMaxApiVersion);
        // Stored before the loop below allocates dispatch tables, scopes and closures.
        m_rooted[3] = m_app;
        m_app->getMethodInfo(areaGetter)->setInvokers(reinterpret_cast<MethodEntryWord>(&area), nullptr);
        m_app->getMethodInfo(secretSetter)->setInvokers(reinterpret_cast<MethodEntryWord>(&nothing), nullptr);
        m_app->getMethodInfo(labelGetter)->setInvokers(reinterpret_cast<MethodEntryWord>(&label), nullptr);
        m_app->getMethodInfo(labelSetter)->setInvokers(reinterpret_cast<MethodEntryWord>(&nothing), nullptr);
        // Signatures are resolved before makeAppClass builds tables from the traits. Three classes
        // fill m_appClasses and slots 4 to 6 exactly, so a fourth needs a larger array and a free
        // slot.
        for (uint32_t i = 0; i < m_app->classCount(); ++i) {
            Traits* ctraits = m_app->getClassTraits(i);
            ctraits->instanceTraits()->resolveSignatures(PoolChecks::Raise);
            ctraits->instanceTraits()->initializer()->setInvokers(reinterpret_cast<MethodEntryWord>(&nothing), nullptr);
            m_appClasses[i] = makeAppClass(ctraits);
            m_rooted[4 + i] = m_appClasses[i];
        }
    }
    ClassClosure* makeAppClass(Traits* ctraits)
    {
        ClassClosure* objectClass = m_toplevel->getBuiltinClass(BuiltinClassId::Object);
        DispatchTable* cvtable = DispatchTable::create(gc(), ctraits, nullptr, m_toplevel);
        // The instance table extends that of Object, which matches the base named in each addClass
        // call. A class with another base would need that base's table and closure here.
        DispatchTable* ivtable = DispatchTable::create(gc(), ctraits->instanceTraits(), objectClass->ivtable(), m_toplevel);
        cvtable->setIvtable(ivtable);
        ScopeChain* scope = ScopeChain::create(gc(), cvtable, m_env, ScopeTypeChain::create(gc(), ctraits, nullptr, nullptr, 0),
                                               nullptr, nullptr);
        resolveDispatchTable(cvtable, scope);
        // The instance table gets its own copy of the scope chain, since the original is tied to
        // the class table.
        resolveDispatchTable(ivtable, ScopeChain::copyFor(gc(), scope, ivtable));
        return ClassClosure::defaultClassFactory(cvtable, objectClass, objectClass);
    }

    // Handed to the frame as a CodeContext*. The alignment keeps the low three address bits zero,
    // and apiVersion has to stay at offset 0, where VersionHooks reads it.
    struct alignas(8) Context {
        int32_t apiVersion;
    };
    VersionHooks m_versionHooks;
    Context m_context = {};
    MethodFrame m_frame = {};
    PoolObject* m_app = nullptr;
    ClassClosure* m_appClasses[3] = {};
};

} // namespace qorex::test
