// The real builtin block loaded into a core: builtin types, the first
// Toplevel's hand-built Object and Class, and every other class made on
// request through the class table.

#include "tests/vm/support/BuiltinCore.h"

#include "scriptblocks/builtin/classes/Error.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/String.h"
#include "vm/core/classtable/BuiltinClassTable.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/tvx/BytecodeParser.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/traits/Traits.h"

#include <cmath>
#include <vector>

namespace qorex::test {
namespace {

// Built under every collection mode's own work, greedy too.
class BuiltinRuntimeTest : public BuiltinCoreTest {
protected:
    BuiltinRuntimeTest() { m_collectWhileStarting = true; }
};

// The classes implementing interfaces (ids 50, 54, 55, 56) find the
// interface names bound to their public methods.
TEST_P(BuiltinRuntimeTest, EveryBuiltinClassIsMadeOnceOnRequest)
{
    PoolObject* pool = m_runtime->pool();
    for (int32_t id = 0; id < kBuiltinClassCount; ++id) {
        ClassClosure* cls = builtinClass(BuiltinClassId(id));
        ASSERT_NE(cls, nullptr) << id;
        EXPECT_EQ(cls->vtable()->traits(), pool->getClassTraits(uint32_t(id))) << id;
        EXPECT_EQ(cls->ivtable()->traits(), pool->getClassTraits(uint32_t(id))->instanceTraits()) << id;
        EXPECT_EQ(builtinClass(BuiltinClassId(id)), cls) << id;
    }
    // A filled slot keeps its first class object.
    toplevel()->builtinClasses()->setClass(BuiltinClassId::TypeError, builtinClass(BuiltinClassId::Error));
    EXPECT_NE(builtinClass(BuiltinClassId::TypeError), builtinClass(BuiltinClassId::Error));
}

// Script code reading a class name on the library's global object makes
// the class then, as native code asking the table does.
TEST_P(BuiltinRuntimeTest, ReadingAClassNameMakesTheClass)
{
    Atom global = m_runtime->global()->atom();
    for (auto [id, name] : {std::pair{BuiltinClassId::Math, "Math"}, {BuiltinClassId::RegExp, "RegExp"},
                            {BuiltinClassId::Date, "Date"}}) {
        ASSERT_EQ(toplevel()->builtinClasses()->madeClass(id), nullptr) << name;
        Atom read = get(global, name);
        ClassClosure* made = toplevel()->builtinClasses()->madeClass(id);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(read, made->atom()) << name;
        EXPECT_EQ(get(global, name), read) << name;
    }
    // A class made by native code first is what the name then reads.
    ClassClosure* array = builtinClass(BuiltinClassId::Array);
    EXPECT_EQ(get(global, "Array"), array->atom());
}

// Start-up makes Object, Class, Function and Error; the primitives' and the
// vectors' classes wait for their first use, and a value of a primitive
// type reaches its class's prototype functions through the class made then.
TEST_P(BuiltinRuntimeTest, PrimitiveAndVectorClassesAreMadeOnFirstUse)
{
    BuiltinClassTable* table = toplevel()->builtinClasses();
    for (BuiltinClassId id : {BuiltinClassId::MethodClosure, BuiltinClassId::Namespace, BuiltinClassId::Boolean,
                              BuiltinClassId::Number, BuiltinClassId::Int, BuiltinClassId::Uint, BuiltinClassId::String,
                              BuiltinClassId::Array, BuiltinClassId::Vector, BuiltinClassId::VectorObject,
                              BuiltinClassId::VectorInt, BuiltinClassId::VectorUint, BuiltinClassId::VectorDouble})
        EXPECT_EQ(table->madeClass(id), nullptr) << int(id);
    for (BuiltinClassId id : {BuiltinClassId::Object, BuiltinClassId::Class, BuiltinClassId::Function, BuiltinClassId::Error})
        EXPECT_NE(table->madeClass(id), nullptr) << int(id);

    struct Case {
        const char* name;
        BuiltinClassId id;
        Atom value;
    };
    const Case cases[] = {
        {"String", BuiltinClassId::String, core()->strings().internConstantString("abc")->toAtom()},
        {"Number", BuiltinClassId::Number, core()->doubleToAtom(2.5)},
        {"Boolean", BuiltinClassId::Boolean, kTrueAtom},
    };
    for (const Case& c : cases) {
        DispatchTable* vtable = toplevel()->vtableOf(c.value);
        ClassClosure* made = table->madeClass(c.id);
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_EQ(vtable, made->ivtable()) << c.name;
        EXPECT_NE(get(c.value, "toString"), kUndefinedAtom) << c.name;
        EXPECT_EQ(builtinClass(c.id), made) << c.name;
    }
}

// The trait names of the library's classes wait for the class's types: a
// name only Number, int and uint declare is no string of the core after
// start-up, and is one once a number has read it.
TEST_P(BuiltinRuntimeTest, AClassesMemberNamesWaitForTheClass)
{
    const char* name = "toExponential";
    EXPECT_EQ(core()->strings().findInternedStringUTF8(name, -1), nullptr);
    Atom method = get(core()->doubleToAtom(2.5), name);
    EXPECT_NE(method, kUndefinedAtom);
    EXPECT_NE(core()->strings().findInternedStringUTF8(name, -1), nullptr);
}

// The library is a compiled block: its pool reads the image's constant
// bytes, where a copy would take as many fresh heap pages at every start.
TEST_P(BuiltinRuntimeTest, TheLibrarysPoolReadsTheImagesBytesInPlace)
{
    const CompiledBlockDescriptor* descriptor = builtinLibraryTables().descriptor;
    EXPECT_EQ(m_runtime->pool()->blockStart(), descriptor->block);
    EXPECT_EQ(m_runtime->pool()->blockEnd(), descriptor->block + descriptor->blockLength);
}

TEST_P(BuiltinRuntimeTest, SubclassTablesExtendTheirBaseClassTables)
{
    const std::pair<BuiltinClassId, BuiltinClassId> pairs[] = {
        {BuiltinClassId::TypeError, BuiltinClassId::Error},
        {BuiltinClassId::EOFError, BuiltinClassId::IOError},
        {BuiltinClassId::Array, BuiltinClassId::Object},
    };
    for (auto [sub, base] : pairs)
        EXPECT_EQ(builtinClass(sub)->ivtable()->base(), builtinClass(base)->ivtable()) << int(sub);
}

TEST_P(BuiltinRuntimeTest, DelegatesOfTheFirstToplevel)
{
    ClassClosure* object = toplevel()->objectClass();
    ClassClosure* cls = builtinClass(BuiltinClassId::Class);
    ASSERT_EQ(object, builtinClass(BuiltinClassId::Object));
    EXPECT_EQ(object->delegate(), cls->prototype());
    EXPECT_EQ(cls->prototype()->delegate(), object->prototype());
    EXPECT_EQ(cls->delegate(), cls->prototype());
    ASSERT_NE(m_runtime->global(), nullptr);
    EXPECT_EQ(m_runtime->global()->delegate(), object->prototype());
    EXPECT_EQ(m_runtime->global()->vtable()->traits(), m_runtime->pool()->getScriptTraits(0));
    // Class objects made later delegate to Class's prototype too.
    EXPECT_EQ(builtinClass(BuiltinClassId::Math)->delegate(), cls->prototype());
}

TEST_P(BuiltinRuntimeTest, BuiltinTypesHaveTheirCodes)
{
    const std::pair<BuiltinClassId, BuiltinType> codes[] = {
        {BuiltinClassId::Object, BuiltinType::Object},   {BuiltinClassId::Class, BuiltinType::Class},
        {BuiltinClassId::Int, BuiltinType::Int},         {BuiltinClassId::Uint, BuiltinType::UInt},
        {BuiltinClassId::Number, BuiltinType::Number},   {BuiltinClassId::String, BuiltinType::String},
        {BuiltinClassId::Array, BuiltinType::Array},     {BuiltinClassId::VectorDouble, BuiltinType::VectorDouble},
        {BuiltinClassId::Error, BuiltinType::Error},     {BuiltinClassId::XMLList, BuiltinType::XMLList},
        {BuiltinClassId::TypeError, BuiltinType::None},  {BuiltinClassId::ByteArray, BuiltinType::None},
    };
    PoolObject* pool = m_runtime->pool();
    for (auto [id, code] : codes) {
        Traits* t = pool->getClassTraits(uint32_t(id))->instanceTraits();
        EXPECT_EQ(t->builtinType(), code) << int(id);
        if (code != BuiltinType::None) {
            EXPECT_EQ(builtinTraits(core(), code), t) << int(id);
        }
    }
    for (BuiltinType code : {BuiltinType::Null, BuiltinType::Void}) {
        Traits* t = builtinTraits(core(), code);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->isFinal());
        EXPECT_EQ(t->base(), nullptr);
    }
}

TEST_P(BuiltinRuntimeTest, ConstructsThroughTheClassObjects)
{
    for (BuiltinClassId id : {BuiltinClassId::Object, BuiltinClassId::Array, BuiltinClassId::TypeError}) {
        ClassClosure* cls = builtinClass(id);
        Atom argv[1] = {cls->atom()};
        Atom made = cls->construct(0, argv);
        ASSERT_TRUE(isObjectAtom(made)) << int(id);
        EXPECT_TRUE(cls->isType(made)) << int(id);
        EXPECT_EQ(atomPointer<OxmObject>(made)->delegate(), cls->prototype()) << int(id);
    }
}

// new Array(...): one number is the length (a uint, else RangeError 1005), anything else the elements.
TEST_P(BuiltinRuntimeTest, ArrayConstructorTakesALengthOrElements)
{
    ClassClosure* array = builtinClass(BuiltinClassId::Array);
    auto construct = [&](std::initializer_list<Atom> args) {
        std::vector<Atom> argv {array->atom()};
        argv.insert(argv.end(), args.begin(), args.end());
        Atom made = array->construct(int32_t(args.size()), argv.data());
        return static_cast<ArrayObject*>(atomPointer<OxmObject>(made));
    };
    ArrayObject* sized = construct({makeIntegerAtom(3)});
    EXPECT_EQ(sized->getLength(), 3u);
    EXPECT_EQ(sized->getUintProperty(0), kUndefinedAtom);
    ArrayObject* listed = construct({makeIntegerAtom(1), makeIntegerAtom(2)});
    ASSERT_EQ(listed->getLength(), 2u);
    EXPECT_EQ(listed->getUintProperty(1), makeIntegerAtom(2));
    ArrayObject* one = construct({core()->strings().internConstantString("x")->toAtom()});
    ASSERT_EQ(one->getLength(), 1u);
    for (double bad : {-1.0, 1.5, std::nan("")})
        expectScriptError(core(), [&] { construct({core()->doubleToAtom(bad)}); }, BuiltinClassId::RangeError, 1005);
}

// An Error subclass's constructor runs Error's, which keeps the message and the id.
TEST_P(BuiltinRuntimeTest, ErrorSubclassesKeepMessageAndId)
{
    Multiname message(core()->namespaces().getPublicNamespace(kMaxApiVersion), core()->strings().internConstantString("message"));
    for (BuiltinClassId id : {BuiltinClassId::TypeError, BuiltinClassId::EOFError}) {
        ClassClosure* cls = builtinClass(id);
        Atom argv[3] = {cls->atom(), core()->strings().internConstantString("bad")->toAtom(), makeIntegerAtom(1034)};
        Atom made = cls->construct(2, argv);
        ASSERT_TRUE(builtinClass(BuiltinClassId::Error)->isType(made)) << int(id);
        EXPECT_EQ(utf8Of(core()->atomToString(toplevel()->getProperty(made, message, atomPointer<OxmObject>(made)->vtable()))), "bad") << int(id);
        EXPECT_EQ(scriptblocks::builtin::ErrorSlots::get__errorID(atomPointer<OxmObject>(made)), 1034) << int(id);
    }
}

// The four class and instance chains of Object and Class nest the global
// object and the class objects outside them; the owner's type is the last,
// typing-only entry.
TEST_P(BuiltinRuntimeTest, ObjectAndClassScopesHoldTheGlobalAndTheClassesOutsideThem)
{
    ClassClosure* object = toplevel()->objectClass();
    ClassClosure* cls = builtinClass(BuiltinClassId::Class);
    Traits* script = m_runtime->pool()->getScriptTraits(m_runtime->pool()->scriptCount() - 1);
    Atom global = m_runtime->global()->atom();
    struct Case {
        const char* name;
        DispatchTable* table;
        std::vector<Atom> scopes;
        std::vector<Traits*> types;
    };
    const Case cases[] = {
        {"Object class", object->vtable(), {global}, {script, object->vtable()->traits()}},
        {"Object instance", object->ivtable(), {global, object->atom()},
         {script, object->vtable()->traits(), object->ivtable()->traits()}},
        {"Class class", cls->vtable(), {global, object->atom()},
         {script, object->vtable()->traits(), cls->vtable()->traits()}},
        {"Class instance", cls->ivtable(), {global, object->atom(), cls->atom()},
         {script, object->vtable()->traits(), cls->vtable()->traits(), cls->ivtable()->traits()}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.table->init(), nullptr) << c.name;
        ScopeChain* scope = c.table->init()->scope();
        ASSERT_EQ(scope->size(), int32_t(c.scopes.size())) << c.name;
        for (int32_t i = 0; i < scope->size(); ++i)
            EXPECT_EQ(scope->getScope(i), c.scopes[size_t(i)]) << c.name << " scope " << i;
        ASSERT_EQ(scope->types()->fullSize(), int32_t(c.types.size())) << c.name;
        for (int32_t i = 0; i < scope->types()->fullSize(); ++i)
            EXPECT_EQ(scope->types()->typeAt(i), c.types[size_t(i)]) << c.name << " type " << i;
        EXPECT_EQ(scope->defaultXmlNamespace(), core()->namespaces().getPublicNamespace(0)) << c.name;
    }
}

QX_CORE_TEST_MODES(BuiltinRuntimeTest);

// The first Toplevel under each verification mode: what ran, what the
// verify-all pass saw, and which classes were made without a request.
class BuiltinStartUpTest : public BuiltinCoreTest {
protected:
    BuiltinStartUpTest()
    {
        m_startInSetUp = false;
        m_collectWhileStarting = true;
    }

    bool verifiedByPass(MethodInfo* m) { return m->flags() & ExecutionManager::kVerifiedByVerifyAll; }
    void startAndCheck(const struct StartUpCase& c);
};

struct StartUpCase {
    const char* name;
    bool verifyAll, verifyOnly;
    bool scriptsRun, errorMade, verifiedByPass;
};
constexpr StartUpCase kPlain {"plain", false, false, true, true, false};
constexpr StartUpCase kVerifyAll {"verifyAll", true, false, true, false, true};
constexpr StartUpCase kVerifyOnly {"verifyOnly", false, true, false, false, false};
constexpr StartUpCase kBoth {"verifyAll and verifyOnly", true, true, true, false, true};

void BuiltinStartUpTest::startAndCheck(const StartUpCase& c)
{
    core()->configuration().verifyAll = c.verifyAll;
    core()->configuration().verifyOnly = c.verifyOnly;
    startRuntime();
    ScriptEnv* entry = m_runtime->entryScript();
    EXPECT_EQ(entry->initialized(), c.scriptsRun) << c.name;
    EXPECT_EQ(toplevel()->builtinClasses()->madeClass(BuiltinClassId::Error) != nullptr, c.errorMade) << c.name;
    // Under verify-all the entry script runs after the pass has verified it.
    EXPECT_EQ(verifiedByPass(entry->method()), c.verifiedByPass) << c.name;
    ASSERT_NE(m_runtime->global(), nullptr) << c.name;
    EXPECT_EQ(m_runtime->global()->delegate(), toplevel()->objectClass()->prototype()) << c.name;
}

TEST_P(BuiltinStartUpTest, WithoutVerificationModesInitializersRunAndErrorIsMade) { startAndCheck(kPlain); }
TEST_P(BuiltinStartUpTest, VerifyAllRunsInitializersAfterThePass) { startAndCheck(kVerifyAll); }
TEST_P(BuiltinStartUpTest, VerifyOnlyRunsNoScriptCode) { startAndCheck(kVerifyOnly); }
TEST_P(BuiltinStartUpTest, VerifyAllWithVerifyOnlyRunsOnlyUndefinedEntries) { startAndCheck(kBoth); }

QX_CORE_TEST_MODES(BuiltinStartUpTest);

// The runtime's load of the builtin block leaves the naming checks of its
// types to their resolution; parsed like a block from outside, with every
// check, it raises nothing.
using BuiltinBlockTest = ParserTest;

TEST_P(BuiltinBlockTest, ParsesWithEveryNamingCheck)
{
    const BuiltinBlockTables& tables = builtinLibraryTables();
    NativeInitializer natives(core(), nullptr, tables.descriptor, tables.methodCount, tables.classCount);
    natives.fillInMethods(tables.methods);
    natives.fillInClasses(tables.classes);
    ASSERT_FALSE(natives.namingChecksDeferred());
    const CompiledBlockDescriptor* block = tables.descriptor;
    try {
        PoolObject* pool = BytecodeParser::parse(core(), block->block, block->blockLength, nullptr, m_domain->domain(),
                                                 &natives, kMaxApiVersion);
        EXPECT_GE(pool->classCount(), uint32_t(kBuiltinClassCount));
    } catch (const ScriptException&) {
        Exception* e = core()->errors().pendingException();
        ADD_FAILURE() << "raised " << builtinClassName(BuiltinClassId(e->errorClassId())) << " #" << e->errorId() << " "
                      << utf8Of(e->errorArgument(0));
    }
}

QX_CORE_TEST_MODES(BuiltinBlockTest);

} // namespace
} // namespace qorex::test
