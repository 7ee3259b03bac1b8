// Printable names, signatures and compiled entries of methods.

#include "tests/vm/core/traits/TypeTestSupport.h"
#include "vm/core/coreservices/CoreCaches.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/MethodSignature.h"
#include "vm/core/oxmcore/VerboseFlags.h"
#include "gc/barriers/GCWeakRef.h"
#include "gc/collector/GC.h"
#include "vm/core/boundedcache/BoundedCache.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/traits/BuiltinType.h"

namespace qorex::test {
namespace {

using TB = TypeBlockBuilder;

class MethodInfoTest : public TypeTest {
protected:
    // The one method of a block whose only body has the given init scope
    // depth (max scope depth 1): above 1 its frame is negative.
    MethodInfo* soleMethod(int32_t initScopeDepth)
    {
        TypeBlockBuilder b;
        b.block().methods.push_back({});
        // The third number from the end of the counts is the local count, followed by the initial
        // and the maximum scope depth. With an initial depth of 2 and a maximum of 1 the scope
        // part is 1 - 2 = -1.
        b.block().bodies.push_back({0, 1, 1, uint32_t(initScopeDepth), 1, {0x47}, {}, {}});
        return parse(b.finish())->getMethodInfo(0);
    }
};

TEST_P(MethodInfoTest, PrintableNames)
{
    TypeBlockBuilder b;
    auto& p = b.pool();
    uint32_t foo = p.internPackageQName("a.b", "foo");
    uint32_t fooMethod = b.method(), fooGetter = b.method();
    // The same name "foo" is an instance method and a getter on the class itself, so the two
    // printed names differ only in what the type and the kind of member add: "$" marks the class
    // side and "get " the getter.
    b.addClass({p.internPackageQName("a.b", "C"), p.internPackageQName("", "Object"), kInstanceSealed, {},
                {TB::trait(foo, TraitKind::Method, fooMethod)}},
               {TB::trait(foo, TraitKind::Getter, fooGetter)});
    PoolObject* pool = parse(b.finish());
    Traits* classType = pool->getClassTraits(0);
    MethodInfo* scriptInit = pool->getScriptTraits(0)->initializer();
    struct Case {
        MethodInfo* method;
        const char* name;
    };
    const Case cases[] = {
        {pool->getMethodInfo(fooMethod), "a.b::C/a.b::foo"},
        {pool->getMethodInfo(fooGetter), "a.b::C$/get a.b::foo"},
        {classType->initializer(), "a.b::C$cinit"},
        {classType->instanceTraits()->initializer(), "a.b::C"},
        {scriptInit, "global$init"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8Of(c.method->getMethodName()), c.name);

    // With the setting off, the names that were printed above give way to the method's number,
    // such as "MethodInfo-0" for id 0. Asking the same methods again shows that the setting takes
    // effect after names have been read.
    core()->configuration().keepMethodNames = false;
    for (const Case& c : cases)
        EXPECT_EQ(utf8Of(c.method->getMethodName()), "MethodInfo-" + std::to_string(c.method->methodId()));
}

TEST_P(MethodInfoTest, SignatureTypesDefaultsAndFrame)
{
    TypeBlockBuilder b;
    auto& p = b.pool();
    uint32_t intType = p.internPackageQName("", "int"), numberType = p.internPackageQName("", "Number");
    tvx::MethodInfo info;
    info.returnType = numberType;
    // The third parameter has type index 0, no declared type, which is why paramType(3) is null
    // below.
    info.paramTypes = {intType, numberType, 0};
    // A single default belongs to the last parameter. Defaults are counted on their own, so it is
    // defaultValue(0) and not defaultValue(3).
    info.options = {{p.internInt(7), ConstantKind::Int}};
    b.block().methods.push_back(info);
    b.block().bodies.push_back({0, 3, 4, 1, 3, {0x47}, {}, {}});
    b.addClass({p.internPackageQName("", "C"), p.internPackageQName("", "Object")});
    PoolObject* pool = parse(b.finish());
    MethodInfo* m = pool->getMethodInfo(0);
    EXPECT_FALSE(m->isResolved());
    // Parsing leaves the signature unresolved. The types and frame sizes checked below are there
    // only after this call.
    m->resolveSignature(PoolChecks::Raise);
    EXPECT_TRUE(m->isResolved());
    MethodSignature* s = m->getSignature();
    EXPECT_EQ(s->returnType()->builtinType(), BuiltinType::Number);
    EXPECT_EQ(s->paramCount(), 3);
    EXPECT_EQ(s->optionalCount(), 1);
    // Declared parameters count from 1, because position 0 is the receiver.
    EXPECT_EQ(s->paramType(1)->builtinType(), BuiltinType::Int);
    EXPECT_EQ(s->paramType(3), nullptr);
    EXPECT_EQ(s->paramType(0)->builtinType(), BuiltinType::Object);   // not bound to a type
    EXPECT_EQ(s->defaultValue(0), makeIntegerAtom(7));
    // The receiver, the int and the untyped parameter take one pointer-sized word each, and the
    // Number takes 8 bytes. With 8-byte pointers that is 3 * 8 + 8 = 32.
    EXPECT_EQ(s->argumentSize(), int32_t(3 * sizeof(void*) + 8));
    EXPECT_EQ(s->maxStack(), 3);
    EXPECT_EQ(s->localCount(), 4);
    // The body gives a maximum scope depth of 3 and starts at depth 1, so the method itself needs
    // 3 - 1 = 2 scopes.
    EXPECT_EQ(s->maxScope(), 2);
    EXPECT_EQ(s->frameSize(), 10);
    EXPECT_NE(s->codeStart(), nullptr);
}

// Resolves the method's call signature and answers only the collector's
// weak reference to it, so that no stack word of the caller keeps it alive.
[[gnu::noinline]] KKgc::GCWeakRef* resolveForCall(KKgc::GC* gc, MethodInfo* m)
{
    // The raw pointer stays within this function's frame, which is gone before the caller starts a
    // collection.
    MethodSignature* first = m->callSignature();
    EXPECT_TRUE(m->isResolved());
    EXPECT_EQ(m->getSignature(), first);
    return gc->getWeakRef(first);
}

TEST_P(MethodInfoTest, TheCallSignatureIsResolvedOnceAndOutlivesCollections)
{
    MethodInfo* m = soleMethod(0);
    EXPECT_FALSE(m->isResolved());
    KKgc::GCWeakRef* weak = resolveForCall(gc(), m);
    // With the cache emptied, the signature can survive only through the method's own reference.
    core()->caches().signatureCache()->clear();   // only the method holds it now
    gc()->collect();
    gc()->collect();
    ASSERT_NE(weak->peek(), nullptr);
    // The answer has to be the same object as before the collections, so the signature was kept
    // and not resolved a second time.
    EXPECT_EQ(m->callSignature(), weak->peek());
    EXPECT_EQ(m->getSignature(), weak->peek());
}

TEST_P(MethodInfoTest, AFailedCallSignatureIsNotKeptAndRaisesAgain)
{
    MethodInfo* m = soleMethod(2);
    // The second round shows that a failure leaves nothing behind: the method stays unresolved,
    // and the next call runs the checks again and raises the same error.
    for (int attempt = 0; attempt < 2; ++attempt)
        expectScriptError(core(), [&] { m->callSignature(); }, BuiltinClassId::VerifyError, 1107);
    EXPECT_FALSE(m->isResolved());
}

TEST_P(MethodInfoTest, ScopeDepthsThatGiveANegativeFrameAre1107)
{
    MethodInfo* m = soleMethod(2);
    // Goes through resolveSignature directly, where the test above reaches the same check through
    // callSignature.
    expectScriptError(core(), [&] { m->resolveSignature(PoolChecks::Raise); }, BuiltinClassId::VerifyError, 1107);
    EXPECT_FALSE(m->isResolved());
}

TEST_P(MethodInfoTest, BindingTwiceAnswersFalseAndAMethodAskedToBindCannotBecomeAFunction)
{
    TypeBlockBuilder b;
    b.addClass({b.pool().internPackageQName("", "C"), b.pool().internPackageQName("", "Object")});
    PoolObject* pool = parse(b.finish());
    Traits* c = instance(pool, 0);
    MethodInfo* init = c->initializer();
    // Parsing has already bound the initializer to C. A second binding answers false and leaves
    // the declaring type as it was.
    EXPECT_FALSE(init->bindToType(pool->getClassTraits(0)));
    EXPECT_EQ(init->declaringTraits(), c);
    EXPECT_EQ(console(), "");
    // The refusal is written to the console only while this flag is set. The first attempt printed
    // nothing, so the text below comes from the second alone.
    core()->setVerboseFlags(VerboseFlag::kParse);
    EXPECT_FALSE(init->bindToType(pool->getClassTraits(0)));
    core()->setVerboseFlags(0);
    EXPECT_EQ(console(), "WARNING: method C() was already bound to C\n");
    expectScriptError(core(), [&] { init->makePrototypeFunction(); }, BuiltinClassId::VerifyError, 1107);
}

// Gives the table a non-null entry. The test looks at how methods are classified and does not call
// it.
void compiledBody() { }

// Outlives every pool made from it, as the runtime image's descriptors do.
const CompiledMethod kCompiledTable[] = {compiledBody, compiledBody, compiledBody, nullptr, nullptr};
// One mark for each entry of the method table; only method 0 is marked, which the flag checks at
// the end rely on.
const int32_t kMethodMarks[] = {1, 0, 0, 0, 0};
CompiledBlockDescriptor g_descriptor;

TEST_P(MethodInfoTest, ACompiledMethodReturningNumberGetsTheNumberEntry)
{
    TypeBlockBuilder b;
    auto& p = b.pool();
    b.method(p.internPackageQName("", "Number"));
    b.method(p.internPackageQName("", "int"));
    b.method(p.internPackageQName("other", "Number"));
    b.method();
    // The descriptor has to be filled before the block is parsed, since the methods take their
    // compiled entries and marks from it then.
    g_descriptor.methodTable = kCompiledTable;
    g_descriptor.methodCount = 5;
    g_descriptor.methodMarks = kMethodMarks;
    NativeInitializer natives(core(), nullptr, &g_descriptor, 0, 0);
    PoolObject* pool = parseBytes(tvx::writeBlock(b.finish()), &natives);
    // The number entry depends on the full return type: Number without a package gets it, int does
    // not, and neither does the Number of package "other". Method 3 has a null slot in the table
    // and so has no compiled entry at all.
    const CompiledEntry expected[] = {CompiledEntry::NumberResult, CompiledEntry::General, CompiledEntry::General,
                                      CompiledEntry::None};
    for (uint32_t id = 0; id < 4; ++id) {
        MethodInfo* m = pool->getMethodInfo(id);
        EXPECT_EQ(m->compiledEntry(), expected[id]) << id;
        EXPECT_EQ(m->isCompiled(), id < 3) << id;
    }
    EXPECT_TRUE(pool->getMethodInfo(0)->flagsByte() & MethodInfo::kMarked);
    EXPECT_FALSE(pool->getMethodInfo(1)->flagsByte() & MethodInfo::kMarked);
}

QX_CORE_TEST_MODES(MethodInfoTest);

} // namespace
} // namespace qorex::test
