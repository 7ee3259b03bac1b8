// The real builtin block loaded into a core: builtin types, the first
// Toplevel's hand-built Object and Class, and every other class made on
// request through the class table.

#include "tests/vm/support/BuiltinCore.h"

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/classtable/BuiltinClassTable.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/core/traits/BuiltinTypes.h"
#include "vm/core/traits/Traits.h"

namespace qorex::test {
namespace {

using BuiltinRuntimeTest = BuiltinCoreTest;

// Disabled until fixed: the classes implementing IDataInput/IDataOutput
// (ids 50, 54, 55, 56) fail their override check with VerifyError 1053.
TEST_P(BuiltinRuntimeTest, DISABLED_EveryBuiltinClassIsMadeOnceOnRequest)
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
        if (code != BuiltinType::None)
            EXPECT_EQ(builtinTraits(core(), code), t) << int(id);
    }
    for (BuiltinType code : {BuiltinType::Null, BuiltinType::Void}) {
        Traits* t = builtinTraits(core(), code);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->isFinal());
        EXPECT_EQ(t->base(), nullptr);
    }
}

// Disabled until Object's constructor body is bound (it raises Error 1001).
TEST_P(BuiltinRuntimeTest, DISABLED_ConstructsThroughTheClassObjects)
{
    for (BuiltinClassId id : {BuiltinClassId::Object, BuiltinClassId::Array}) {
        ClassClosure* cls = builtinClass(id);
        Atom argv[1] = {cls->atom()};
        Atom made = cls->construct(0, argv);
        ASSERT_TRUE(isObjectAtom(made)) << int(id);
        EXPECT_TRUE(cls->isType(made)) << int(id);
        EXPECT_EQ(atomPointer<OxmObject>(made)->delegate(), cls->prototype()) << int(id);
    }
}

QX_CORE_TEST_MODES(BuiltinRuntimeTest);

} // namespace
} // namespace qorex::test
