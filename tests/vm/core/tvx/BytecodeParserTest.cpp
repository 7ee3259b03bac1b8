// What a parsed block becomes: pools, methods, types, bodies, registrations.

#include "tests/vm/core/tvx/ParserTestSupport.h"
#include "tests/vm/core/tvx/RichBlock.h"
#include "tools/tvx/ApplicationShapedBlock.h"
#include "tools/tvx/ByteWriter.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

#include <algorithm>
#include <cmath>

namespace qorex::test {
namespace {

using Bytes = std::vector<uint8_t>;

// The helpers return interned objects, so the tests can compare names and namespaces by pointer
// with what the pool holds.
class BytecodeParserTest : public ParserTest {
protected:
    Namespace* package(const char* uri)
    {
        // newNamespace makes a fresh object; interning it gives the shared one for this URI and
        // kind, which is the one a pool's public namespace must equal.
        return core()->namespaces().internNamespace(core()->namespaces().newNamespace(core()->strings().internStringLatin1(uri), NamespaceKind::Public, 0));
    }
    String* str(const char* text) { return core()->strings().internStringLatin1(text); }

    // Outlives the collector (TearDown destroys it first), as a descriptor
    // of the runtime image outlives every pool made from it.
    CompiledBlockDescriptor m_descriptor;
    // Indexed by method. A null entry means that the method has no compiled code, so a test fills
    // in just the methods it wants compiled. The descriptor points at this table, so the table has
    // to live as long as the descriptor does.
    CompiledMethod m_methodTable[RichBlock::kMethodCount] = {};
};

TEST_P(BytecodeParserTest, ConstantPools)
{
    RichBlock r = makeRichBlock();
    parseObjectLibrary();
    PoolObject* pool = parse(r.block);
    const tvx::ConstantPool& p = r.block.pool;
    // Pool counts include entry 0, which the block doesn't store, hence the + 1. Methods,
    // metadata, classes and scripts have no such entry, and their counts match the block.
    EXPECT_EQ(pool->intCount(), p.ints.size() + 1);
    EXPECT_EQ(pool->getInt(1), -7);
    EXPECT_EQ(pool->getUInt(1), 4000000000u);
    EXPECT_EQ(pool->getDouble(1), 0.25);
    // Entry 0 has a fixed meaning in each pool: NaN for doubles here, the empty string for strings
    // below.
    EXPECT_TRUE(std::isnan(pool->getDouble(0)));
    EXPECT_EQ(pool->stringCount(), p.strings.size() + 1);
    EXPECT_EQ(pool->namespaceCount(), p.namespaces.size() + 1);
    EXPECT_EQ(pool->namespaceSetCount(), p.namespaceSets.size() + 1);
    EXPECT_EQ(pool->multinameCount(), p.multinames.size() + 1);
    EXPECT_EQ(pool->methodCount(), RichBlock::kMethodCount);
    EXPECT_EQ(pool->metadataCount(), 3u);
    EXPECT_EQ(pool->classCount(), 3u);
    EXPECT_EQ(pool->scriptCount(), 1u);

    // Strings are made on first use, once.
    EXPECT_FALSE(pool->isStringMade(r.stringText));
    // The checks around this call depend on its place: before it the string has not been made,
    // after it the same object comes back each time, and it is the interned one.
    String* text = pool->getString(r.stringText);
    EXPECT_TRUE(pool->isStringMade(r.stringText));
    EXPECT_EQ(text, str("text"));
    EXPECT_EQ(pool->getString(r.stringText), text);
    EXPECT_EQ(pool->getString(0), core()->strings().emptyString());

    // Namespaces: public ones interned, private ones each their own.
    EXPECT_EQ(pool->getNamespace(2), package("pkg"));
    // A private namespace has no shared object to compare with, so its kind and URI are checked
    // instead.
    Namespace* priv = pool->getNamespace(3);
    EXPECT_EQ(priv->kind(), NamespaceKind::Private);
    EXPECT_EQ(utf8Of(priv->uri()), "pkg:A");
    EXPECT_EQ(pool->getNamespace(4)->kind(), NamespaceKind::Protected);
    EXPECT_EQ(pool->getNamespace(5)->kind(), NamespaceKind::Internal);

    Multiname qname, applied;
    pool->parseMultiname(r.nameA, qname);
    EXPECT_EQ(qname.name(), str("A"));
    EXPECT_EQ(qname.singleNamespace(), package("pkg"));
    EXPECT_TRUE(qname.isQualified());
    pool->parseMultiname(r.typeName, applied);
    EXPECT_TRUE(applied.isTypeName());
    EXPECT_EQ(applied.name(), str("Vector"));
    // The type parameter is the index of another multiname in the same pool, not a resolved type.
    EXPECT_EQ(applied.typeParameter(), int32_t(r.intType));
}

// Vector.<Vector.<int>> and Vector.<Vector.<Vector.<int>>>: chains that meet are no cycle.
TEST_P(BytecodeParserTest, TypeNameChainsMayShareTails)
{
    tvx::Block b;
    tvx::PoolBuilder p(b.pool);
    uint32_t vector = p.internPackageQName("", "Vector");
    uint32_t inner = p.internMultiname({MultinameKind::TypeName, 0, 0, 0, vector, {p.internPackageQName("", "int")}});
    // Each step wraps the one before: inner is Vector.<int>, middle is Vector.<inner>, and the
    // names after it wrap middle. A cycle check that refused a name merely because it had been
    // visited before would reject this block.
    uint32_t middle = p.internMultiname({MultinameKind::TypeName, 0, 0, 0, vector, {inner}});
    p.internMultiname({MultinameKind::TypeName, 0, 0, 0, vector, {middle}});
    p.internMultiname({MultinameKind::TypeName, 0, 0, 0, vector, {middle}});
    PoolObject* pool = parse(b);
    Multiname outer;
    // The count includes entry 0, so count - 1 is the last multiname, the outermost Vector.
    pool->parseMultiname(pool->multinameCount() - 1, outer);
    EXPECT_EQ(outer.typeParameter(), int32_t(middle));
}

// A pool count of 0 and one of 1 both mean that no entries follow, since entry 0 is implied.
// Either way the pool reports one entry, while the method count, which has no implied entry, stays
// 0.
TEST_P(BytecodeParserTest, EmptyPoolsFromCountsZeroAndOne)
{
    for (uint32_t count : {0u, 1u}) {
        tvx::ByteWriter w;
        w.writeU16(16);
        w.writeU16(46);
        for (int i = 0; i < 7; ++i)
            w.writeU30(count);
        for (int i = 0; i < 5; ++i)
            w.writeU30(0);   // methods, metadata, classes, scripts, bodies
        PoolObject* pool = parseBytes(w.take());
        EXPECT_EQ(pool->intCount(), 1u) << count;
        EXPECT_EQ(pool->stringCount(), 1u) << count;
        EXPECT_EQ(pool->namespaceCount(), 1u) << count;
        EXPECT_EQ(pool->multinameCount(), 1u) << count;
        EXPECT_EQ(pool->methodCount(), 0u) << count;
    }
}

// Follows the parsed definitions from the pool to the types, from the methods to the types that
// declare them, and from the domain back to both.
TEST_P(BytecodeParserTest, TypesAndBindings)
{
    RichBlock r = makeRichBlock();
    parseObjectLibrary();
    PoolObject* pool = parse(r.block);
    // getClassTraits gives the type of the class object, whose name ends in "$"; the type of its
    // instances hangs off it.
    Traits* classI = pool->getClassTraits(RichBlock::kInterface);
    Traits* classA = pool->getClassTraits(RichBlock::kClassA);
    Traits* classB = pool->getClassTraits(RichBlock::kClassB);
    Traits* a = classA->instanceTraits();
    Traits* b = classB->instanceTraits();
    Traits* i = classI->instanceTraits();

    EXPECT_EQ(a->kind(), TraitsKind::Instance);
    EXPECT_EQ(i->kind(), TraitsKind::Interface);
    EXPECT_EQ(classA->kind(), TraitsKind::Class);
    EXPECT_EQ(a->name(), str("A"));
    EXPECT_EQ(a->ns(), package("pkg"));
    EXPECT_EQ(classA->name(), str("A$"));
    EXPECT_EQ(a->protectedNamespace(), pool->getNamespace(4));
    EXPECT_EQ(classA->protectedNamespace(), pool->getNamespace(4));
    EXPECT_EQ(b->base(), a);
    EXPECT_FALSE(a->isDynamic());   // sealed
    EXPECT_TRUE(b->isDynamic());
    EXPECT_TRUE(classA->isFinal());

    Traits* script = pool->getScriptTraits(0);
    EXPECT_EQ(script->kind(), TraitsKind::Script);
    EXPECT_EQ(script->name(), str("global"));

    // The flags are the ones that must be set. Others are ignored, so a row with 0 checks the
    // declaring type and that the method is bound.
    struct Bound {
        uint32_t method;
        Traits* declarer;
        uint32_t flags;
    };
    const Bound bound[] = {
        {RichBlock::kScriptInit, script, MethodInfo::kStaticInit},
        {RichBlock::kIinitA, a, 0},
        {RichBlock::kCinitA, classA, MethodInfo::kStaticInit},
        {RichBlock::kMethodI, i, 0},
        {RichBlock::kMethodA, a, MethodInfo::kNeedsDxns | MethodInfo::kHasExceptions},
        {RichBlock::kGetterB, b, MethodInfo::kGetter | MethodInfo::kFinal | MethodInfo::kOverride},
    };
    for (const Bound& e : bound) {
        MethodInfo* m = pool->getMethodInfo(e.method);
        EXPECT_EQ(m->declaringTraits(), e.declarer) << e.method;
        // Masks before comparing, so that a method may carry further flags without failing the
        // row.
        EXPECT_EQ(m->flags() & (e.flags | MethodInfo::kBound), e.flags | MethodInfo::kBound) << e.method;
    }
    EXPECT_EQ(a->initializer(), pool->getMethodInfo(RichBlock::kIinitA));
    EXPECT_EQ(classB->initializer(), pool->getMethodInfo(RichBlock::kCinitB));

    // Script-level definitions are in the domain; the class instance types in the pool too.
    Namespace* pkg = package("pkg");
    // The domain finds a definition in two ways: findTraits gives the instance type, findScript
    // the initializer of the script that defines the name.
    EXPECT_EQ(m_domain->domain()->findTraits(str("B"), pkg, LookupCache::No), b);
    EXPECT_EQ(m_domain->domain()->findScript(str("A"), pkg, LookupCache::No), pool->getMethodInfo(RichBlock::kScriptInit));
    EXPECT_EQ(pool->getNamedTraits(str("I"), pkg), i);
    // The script's class trait for B carries metadata "Doc".
    ASSERT_NE(b->metadataPosition(), nullptr);
    EXPECT_TRUE(pool->metadataListHasName(b->metadataPosition(), str("Doc")));
    EXPECT_FALSE(pool->metadataListHasName(b->metadataPosition(), str("NeedsDxns")));
}

// Uses one block with the different cases side by side: methods without a body, one with
// exceptions, and ones that need an activation.
TEST_P(BytecodeParserTest, BodiesAndActivations)
{
    RichBlock r = makeRichBlock();
    parseObjectLibrary();
    PoolObject* pool = parse(r.block);
    MethodInfo* interfaceMethod = pool->getMethodInfo(RichBlock::kMethodI);
    EXPECT_EQ(interfaceMethod->bodyPosition(), nullptr);
    // A method that may go without a body is not waiting for one; for A's method below the same
    // flag is false because its body has been read.
    EXPECT_FALSE(interfaceMethod->isBodyExpected());
    EXPECT_FALSE(pool->getMethodInfo(RichBlock::kIinitI)->isBodyExpected());
    MethodInfo* methodA = pool->getMethodInfo(RichBlock::kMethodA);
    ASSERT_NE(methodA->bodyPosition(), nullptr);
    // The position points past the method index, at the first of the body's size fields, so a
    // method without a body can be told by a null position.
    EXPECT_EQ(*methodA->bodyPosition(), 2);   // max_stack follows the method index
    EXPECT_FALSE(methodA->isBodyExpected());
    EXPECT_EQ(methodA->activationTraits(), nullptr);
    EXPECT_FALSE(pool->getMethodInfo(RichBlock::kIinitA)->flags() & MethodInfo::kHasExceptions);

    Traits* locals = pool->getMethodInfo(RichBlock::kGetterB)->activationTraits();
    ASSERT_NE(locals, nullptr);
    EXPECT_EQ(locals->kind(), TraitsKind::Activation);
    // The activation type takes the name of the method it belongs to, here the getter "value".
    EXPECT_EQ(utf8Of(locals->name()), "pkg::value");
    // NEED_ACTIVATION without traits still gets an (empty) activation type.
    ASSERT_NE(pool->getMethodInfo(RichBlock::kCinitB)->activationTraits(), nullptr);

    // Debug names: from the trait that bound the method, else the method's own name.
    EXPECT_EQ(utf8Of(pool->methodDebugName(RichBlock::kMethodA)), "pkg::run");
    // The script initializer is bound by no trait and has no name of its own, so there is no debug
    // name. An index equal to the method count also gives null rather than an error.
    EXPECT_EQ(pool->methodDebugName(RichBlock::kScriptInit), nullptr);
    EXPECT_EQ(pool->methodDebugName(RichBlock::kMethodCount), nullptr);
}

// Its address is all that counts: the tests put it in as an implementation and look for it again,
// without calling it.
void noop() { }

// One block with a native method, a compiled one and an interpreted one, to check that each ends
// up with the right kind of implementation and that the first two record no body position.
TEST_P(BytecodeParserTest, NativeAndCompiledMethods)
{
    RichBlock r = makeRichBlock();
    // Accepted because natives are passed to the parse below; in a plain block the same flag
    // raises error 1079.
    r.block.methods[RichBlock::kMethodA].flags |= NATIVE_METHOD;
    // A second body for a native method is neither checked nor recorded.
    r.block.bodies.push_back(r.block.bodies[RichBlock::kMethodA - 2]);
    // The extra body borrows the getter's traits, which lets the test see that a native method
    // still gets its activation type although the body itself is skipped.
    r.block.bodies.back().traits = r.block.bodies[RichBlock::kGetterB - 2].traits;
    // The body list is offset from the method indices, and the - 2 above relies on that; this
    // confirms that the right body was copied.
    ASSERT_EQ(r.block.bodies.back().method, RichBlock::kMethodA);

    // One entry is filled, so this initializer becomes compiled, while A's class initializer,
    // whose entry is null, keeps its bytecode.
    m_methodTable[RichBlock::kIinitA] = noop;
    CompiledBlockDescriptor& descriptor = m_descriptor;
    descriptor.methodTable = m_methodTable;
    descriptor.methodCount = RichBlock::kMethodCount;
    NativeInitializer natives(core(), nullptr, &descriptor, RichBlock::kMethodCount, 0);
    const NativeMethodEntry entries[] = {{noop, 7, nullptr, int32_t(RichBlock::kMethodA)}, {}};
    // Has to happen before the parse, which connects the block's native methods to these entries.
    natives.fillInMethods(entries);

    parseObjectLibrary();
    Bytes bytes = tvx::writeBlock(r.block);
    PoolObject* pool = parseBytes(bytes, &natives);
    EXPECT_TRUE(pool->hasNatives());
    EXPECT_EQ(pool->descriptor(), &descriptor);
    // The descriptor keeps track of the pools made from it, so the link is checked in both
    // directions.
    EXPECT_TRUE(descriptor.pools.contains(pool));
    // Bytes that are not the descriptor's own are the caller's: copied.
    EXPECT_NE(pool->blockStart(), bytes.data());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), pool->blockStart(), pool->blockEnd()));

    MethodInfo* native = pool->getMethodInfo(RichBlock::kMethodA);
    EXPECT_TRUE(native->isNative());
    EXPECT_EQ(native->implementation(), uintptr_t(&noop));
    EXPECT_EQ(native->bodyPosition(), nullptr);
    EXPECT_NE(native->activationTraits(), nullptr);
    MethodInfo* compiled = pool->getMethodInfo(RichBlock::kIinitA);
    EXPECT_TRUE(compiled->isCompiled());
    EXPECT_EQ(compiled->bodyPosition(), nullptr);
    EXPECT_TRUE(pool->getMethodInfo(RichBlock::kCinitA)->hasBytecode());
}

// A block can be given as a short reference that carries an identifier; the parser finds the
// registered descriptor with that identifier and reads the descriptor's block instead.
TEST_P(BytecodeParserTest, ReferenceForm)
{
    parseObjectLibrary();
    Bytes block = tvx::writeBlock(makeRichBlock().block);
    m_methodTable[RichBlock::kMethodA] = noop;
    CompiledBlockDescriptor& descriptor = m_descriptor;
    // Distinct bytes (A0, A1, A2 and so on), so an identifier copied in the wrong order or only in
    // part would not match.
    for (size_t i = 0; i < kCompiledBlockIdLength; ++i)
        descriptor.identifier[i] = uint8_t(0xA0 + i);
    descriptor.block = block.data();
    descriptor.blockLength = uint32_t(block.size());
    descriptor.methodTable = m_methodTable;
    descriptor.methodCount = RichBlock::kMethodCount;
    // Must be in place before the parse, which looks the identifier up among the registered
    // descriptors, and it lasts to the end of the test.
    ScopedCompiledBlock registered(&descriptor);

    tvx::CompiledBlockId id;
    std::copy(std::begin(descriptor.identifier), std::end(descriptor.identifier), id.begin());
    Bytes reference = tvx::writeReferenceForm(id);
    ASSERT_EQ(reference.size(), kTvxReferenceFormLength);
    // The null natives argument asks for the reference form: a complete plain block passed this
    // way is refused, as the last row below shows.
    PoolObject* pool = parseBytes(reference, nullptr);
    EXPECT_EQ(pool->descriptor(), &descriptor);
    EXPECT_TRUE(descriptor.pools.contains(pool));
    EXPECT_FALSE(pool->hasNatives());
    // The descriptor's bytes outlive its pools: read in place.
    EXPECT_EQ(pool->blockStart(), block.data());
    EXPECT_EQ(pool->blockEnd(), block.data() + block.size());
    EXPECT_TRUE(pool->getMethodInfo(RichBlock::kMethodA)->isCompiled());
    EXPECT_EQ(pool->classCount(), 3u);

    Bytes unknown = reference;
    // Changes one bit in the last byte of the identifier. The length and the form stay valid, so
    // the failed lookup is the reason for the refusal.
    unknown.at(kTvxReferenceFormLength - 1) ^= 1;
    Bytes longer = reference;
    longer.push_back(0);
    const struct {
        const char* what;
        const Bytes& bytes;
    } refused[] = {{"unknown identifier", unknown}, {"25 bytes", longer}, {"plain block", block}};
    for (const auto& c : refused)
        expectScriptError(core(), [&] { parseBytes(c.bytes, nullptr); }, BuiltinClassId::VerifyError, 1107) << c.what;
}

// Large: run in the incremental mode only.
class ApplicationBlockTest : public ParserTest { };

// Parses a block with the size and shape of a real application and compares the counts with the
// shape it was made from. Dropping one byte must then make it fail, which shows that the parser
// had used the block to its end.
TEST_P(ApplicationBlockTest, ParsesToItsLastByte)
{
    parseObjectLibrary();
    Bytes bytes = tvx::writeBlock(tvx::makeApplicationShapedBlock());
    PoolObject* pool = parseBytes(bytes);
    const tvx::BlockShape& shape = tvx::kApplicationBlockShape;
    // The pool counts include the implied entry 0; the counts of methods, classes and scripts do
    // not.
    EXPECT_EQ(pool->stringCount(), shape.strings + 1);
    EXPECT_EQ(pool->namespaceCount(), shape.namespaces + 1);
    EXPECT_EQ(pool->multinameCount(), shape.multinames + 1);
    EXPECT_EQ(pool->methodCount(), shape.methods);
    EXPECT_EQ(pool->classCount(), shape.classes);
    EXPECT_EQ(pool->scriptCount(), shape.scripts);
    // Counted through the methods, since a body is recorded as a position on its method; those
    // without one add 0.
    uint32_t bodies = 0;
    for (uint32_t m = 0; m < pool->methodCount(); ++m)
        bodies += pool->getMethodInfo(m)->bodyPosition() != nullptr;
    EXPECT_EQ(bodies, shape.bodies);
    bytes.pop_back();
    expectScriptError(core(), [&] { parseBytes(bytes); }, BuiltinClassId::VerifyError, 1107);
}

// Two classes named C in packages "one" and "two", and a multiname that allows either package, so
// that the name alone can't decide between them.
TEST_P(BytecodeParserTest, AmbiguousTypeName)
{
    tvx::Block b;
    tvx::PoolBuilder p(b.pool);
    uint32_t one = p.internNamespace(TvxNamespaceKind::Package, "one");
    uint32_t two = p.internNamespace(TvxNamespaceKind::Package, "two");
    uint32_t either = p.internMultiname({MultinameKind::Multiname, 0, p.internString("C"), p.internNamespaceSet({one, two}), 0, {}});
    b.methods.resize(4);
    for (uint32_t c = 0; c < 2; ++c) {
        tvx::InstanceInfo instance;
        instance.name = p.internQName(c ? two : one, "C");
        // Gives each class methods of its own: 0 and 1 for the first, 2 and 3 for the second.
        // Sharing an initializer between classes is an error of its own (1071).
        instance.iinit = 2 * c;
        b.instances.push_back(instance);
        b.classes.push_back({2 * c + 1, {}});
    }
    PoolObject* pool = parse(b);
    // The same lookup raises 1008 or returns null depending on the check mode. Index 0 means no
    // type and gives null even when errors are raised, while an index equal to the count is out of
    // range and raises 1032.
    expectScriptError(core(), [&] { pool->resolveTypeName(either, PoolChecks::Raise); }, BuiltinClassId::ReferenceError, 1008);
    EXPECT_EQ(pool->resolveTypeName(either, PoolChecks::Quiet), nullptr);
    EXPECT_EQ(pool->resolveTypeName(0, PoolChecks::Raise), nullptr);
    expectScriptError(core(), [&] { pool->resolveTypeName(pool->multinameCount(), PoolChecks::Raise); }, BuiltinClassId::VerifyError, 1032);
}

QX_CORE_TEST_MODES(BytecodeParserTest);
INSTANTIATE_TEST_SUITE_P(Incremental, ApplicationBlockTest, ::testing::Values(KKgc::GCConfig::kModeIncremental));

} // namespace
} // namespace qorex::test
