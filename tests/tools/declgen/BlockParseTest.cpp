// Generated blocks read back by the VM's block parser: the builtin block
// first, then a small block that uses it. What the parser makes of them
// (types, names, bases, flags, method kinds and bindings) is what the
// declarations say.

#include "scriptblocks/builtin/BuiltinBlockIds.h"
#include "tests/tools/declgen/DeclgenTestSupport.h"
#include "tests/vm/core/tvx/ParserTestSupport.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

#include <deque>

namespace qorex::test {
namespace {

namespace builtin = scriptblocks::builtin;
using declgen::GeneratedBlock;
using declgen::MethodImpl;

// The fixture generates a block from declaration text and feeds it to the VM's parser, with this
// empty function as the entry of each native method and of each compiled method in the test
// blocks, so bindings can be checked without running any script. parseBuiltin() uses the embedded
// descriptor and parseWithCompiledMethods() fills one in the fixture; both end in
// parseGenerated(). A test with a block of its own parses the builtin block first, because its
// declarations refer to classes such as Object and String.
void noop() {}

// Takes core() and parseBytes() from ParserTest. What the descriptors point to is held in members,
// not locals, so it stays valid while a test body uses the pool.
class GeneratedBlockParse : public ParserTest {
protected:
    static GeneratedBlock generated(const std::string& name, const std::vector<declgen::DeclSource>& sources,
                                    const std::vector<declgen::DeclSource>& used)
    {
        // 'used' holds declarations that the block refers to but does not contain; it is empty for
        // the builtin block.
        declgen::GenerateResult result = declgen::generateBlock(name, sources, used);
        EXPECT_TRUE(std::holds_alternative<GeneratedBlock>(result));
        // If the generator returned an error, the check above records it and std::get throws, so a
        // caller never goes on with a missing block.
        return std::get<GeneratedBlock>(std::move(result));
    }

    // Parses 'g' with a native entry for each native method, and the
    // descriptor's compiled functions.
    PoolObject* parseGenerated(const GeneratedBlock& g, const CompiledBlockDescriptor* descriptor)
    {
        std::vector<NativeMethodEntry> entries;
        for (const declgen::MethodModel& m : g.model.methods)
            if (m.impl == MethodImpl::Native)
                entries.push_back({noop, 0, nullptr, int32_t(m.id)});
        // fillInMethods() is given no count, so this empty row marks the end of the table.
        entries.push_back({});
        // A test can hold two of these at once, one for the builtin block and one for its own.
        // Each is a separate heap object, so adding the second does not move the first.
        auto& natives = m_natives.emplace_back(std::make_unique<NativeInitializer>(
            core(), nullptr, descriptor, uint32_t(g.model.methods.size()), uint32_t(g.model.classes.size())));
        // The natives are filled in before the parse, which is handed this object to bind native
        // methods from.
        natives->fillInMethods(entries.data());
        // The bytes come from the descriptor, while 'g' gives only the method ids and the counts,
        // so the two must describe the same block.
        return parseBytes(std::vector<uint8_t>(descriptor->block, descriptor->block + descriptor->blockLength),
                          natives.get());
    }

    // The embedded builtin block, with its own descriptor.
    PoolObject* parseBuiltin()
    {
        GeneratedBlock g = generated("builtin", declgen::test::builtinSources(), {});
        // The model is freshly generated but the parsed bytes are the embedded ones. This check
        // ties them together, so that ids from the model fit the parsed pool.
        EXPECT_TRUE(std::equal(g.bytes.begin(), g.bytes.end(), builtin::descriptor.block));
        return parseGenerated(g, &builtin::descriptor);
    }

    // A test block with a compiled function for each compiled method.
    PoolObject* parseWithCompiledMethods(const GeneratedBlock& g)
    {
        // The table has one place per method in model order, so native and abstract methods put a
        // null in theirs. The loop appends to m_compiled, so this function is meant for one call
        // per test.
        for (const declgen::MethodModel& m : g.model.methods)
            m_compiled.push_back(m.impl == MethodImpl::Compiled ? noop : nullptr);
        m_bytes = g.bytes;
        // The descriptor only points at the two vectors. They are filled before their addresses
        // are taken and must not grow afterwards.
        m_descriptor.block = m_bytes.data();
        m_descriptor.blockLength = uint32_t(m_bytes.size());
        m_descriptor.methodTable = m_compiled.data();
        m_descriptor.methodCount = uint32_t(m_compiled.size());
        return parseGenerated(g, &m_descriptor);
    }

    // Outlive the collector, as the runtime image's descriptors do.
    CompiledBlockDescriptor m_descriptor;
    std::vector<uint8_t> m_bytes;
    std::vector<CompiledMethod> m_compiled;
    // Declared last and so destroyed first, while the descriptor and the tables still exist.
    std::deque<std::unique_ptr<NativeInitializer>> m_natives;
};

TEST_P(GeneratedBlockParse, BuiltinBlock)
{
    GeneratedBlock g = generated("builtin", declgen::test::builtinSources(), {});
    PoolObject* pool = parseBuiltin();
    ASSERT_NE(pool, nullptr);
    EXPECT_TRUE(pool->hasNatives());
    EXPECT_EQ(pool->descriptor(), &builtin::descriptor);
    EXPECT_EQ(pool->classCount(), builtin::kClassCount);
    EXPECT_EQ(pool->methodCount(), builtin::kMethodCount);
    EXPECT_EQ(pool->scriptCount(), 1u);
    for (uint32_t id = 0; id < builtin::kClassCount; ++id) {
        // A class id leads to the class side, which holds the statics and the class initializer.
        // The instance side, with the constructor, is reached through instanceTraits().
        Traits* cls = pool->getClassTraits(id);
        ASSERT_NE(cls, nullptr);
        Traits* inst = cls->instanceTraits();
        ASSERT_NE(inst, nullptr);
        const declgen::ClassModel& c = g.model.classes[id];
        // Names are checked against the VM's own list and the other properties against the model,
        // so a class declared out of id order fails here.
        EXPECT_EQ(utf8Of(inst->name()), builtinClassName(BuiltinClassId(id)));
        EXPECT_EQ(utf8Of(inst->ns()->uri()), c.name.uri) << c.name.name;
        EXPECT_EQ(inst->isInterface(), c.isInterface) << c.name.name;
        EXPECT_EQ(inst->isDynamic(), c.isDynamic) << c.name.name;
        EXPECT_EQ(inst->initializer(), pool->getMethodInfo(c.instanceInit));
        EXPECT_EQ(cls->initializer(), pool->getMethodInfo(c.classInit));
    }
    EXPECT_EQ(pool->getClassTraits(int32_t(BuiltinClassId::Object))->instanceTraits()->base(), nullptr);
    // This compares addresses: the base has to be the very traits object of IOError, not an equal
    // one.
    EXPECT_EQ(pool->getClassTraits(int32_t(BuiltinClassId::EOFError))->instanceTraits()->base(),
              pool->getClassTraits(int32_t(BuiltinClassId::IOError))->instanceTraits());
    for (const declgen::MethodModel& m : g.model.methods) {
        MethodInfo* info = pool->getMethodInfo(m.id);
        EXPECT_EQ(info->isNative(), m.impl == MethodImpl::Native) << m.debugName;
        // Compiled methods are bound to their generated entries, so none keeps its empty body.
        EXPECT_EQ(info->isCompiled(), m.impl == MethodImpl::Compiled) << m.debugName;
        EXPECT_EQ(info->bodyPosition(), nullptr) << m.debugName;
    }
}

// The class and method numbers used here follow from the order of the declarations in
// kShapesDeclarations, so inserting one there can shift them.
TEST_P(GeneratedBlockParse, SmallBlockUsingTheBuiltinBlock)
{
    ASSERT_NE(parseBuiltin(), nullptr);
    GeneratedBlock g = generated("test", {{"test.decl", declgen::test::kShapesDeclarations}}, declgen::test::builtinSources());
    PoolObject* pool = parseWithCompiledMethods(g);
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->classCount(), 3u);
    Traits* iface = pool->getClassTraits(0)->instanceTraits();
    Traits* shape = pool->getClassTraits(1)->instanceTraits();
    Traits* circle = pool->getClassTraits(2)->instanceTraits();
    EXPECT_TRUE(iface->isInterface());
    EXPECT_EQ(utf8Of(shape->name()), "Shape");
    EXPECT_EQ(utf8Of(shape->ns()->uri()), "demo.shapes");
    // The protected namespace is named after the package and the class, joined by a colon.
    EXPECT_EQ(utf8Of(shape->protectedNamespace()->uri()), "demo.shapes:Shape");
    EXPECT_EQ(utf8Of(shape->base()->name()), "Object");
    EXPECT_FALSE(shape->isDynamic());
    EXPECT_EQ(circle->base(), shape);
    EXPECT_TRUE(circle->isFinal());
    EXPECT_TRUE(circle->isDynamic());

    // Native, compiled and abstract methods, bound to the types that declare them.
    MethodInfo* area = pool->getMethodInfo(5);
    EXPECT_TRUE(area->isNative());
    EXPECT_FALSE(area->isCompiled());
    EXPECT_EQ(area->declaringTraits(), shape);
    MethodInfo* describe = pool->getMethodInfo(7);
    EXPECT_TRUE(describe->isCompiled());
    // The address shows that the entry was taken from the table built by
    // parseWithCompiledMethods().
    EXPECT_EQ(describe->implementation(), uintptr_t(&noop));
    MethodInfo* scale = pool->getMethodInfo(8);
    EXPECT_FALSE(scale->isNative());
    // An abstract method has neither a native entry nor a body.
    EXPECT_EQ(scale->bodyPosition(), nullptr);
    EXPECT_TRUE(pool->getMethodInfo(9)->flags() & MethodInfo::kGetter);
    EXPECT_TRUE(pool->getMethodInfo(10)->flags() & MethodInfo::kSetter);
    EXPECT_TRUE(pool->getMethodInfo(15)->flags() & MethodInfo::kOverride);
    EXPECT_EQ(pool->getMethodInfo(15)->declaringTraits(), circle);
    // Method 6 belongs to the class side of Shape, whereas area above belongs to the instance
    // side.
    EXPECT_EQ(pool->getMethodInfo(6)->declaringTraits(), pool->getClassTraits(1));
    EXPECT_EQ(pool->getMethodInfo(12)->declaringTraits(), nullptr);   // a prototype function
    EXPECT_EQ(pool->getMethodInfo(2)->declaringTraits(), iface);
}

// A subclass's slots follow its base's, in declaration order. The native
// function makes it a library block, as the shapes block is.
TEST_P(GeneratedBlockParse, SubclassSlotsFollowTheBaseSlots)
{
    ASSERT_NE(parseBuiltin(), nullptr);
    GeneratedBlock g = generated("test", {{"test.decl", R"(package demo {
    public class B { public var a:int; public var b:String; }
    public class C extends B { public var c:Number; public const d:int; }
    public class D extends C { public var e:Boolean; }
    [native("DemoScript::make")] native public function make():D;
})"}}, declgen::test::builtinSources());
    PoolObject* pool = parseWithCompiledMethods(g);
    ASSERT_NE(pool, nullptr);
    Traits* d = pool->getClassTraits(2)->instanceTraits();
    TraitsBindings* bindings = d->getTraitsBindings();
    // The count includes inherited slots: a and b from B, c and d from C, and e from D.
    EXPECT_EQ(bindings->slotCount(), 5u);
    const char* names[] = {"a", "b", "c", "d", "e"};
    for (uint32_t i = 0; i < 5; ++i) {
        Namespace* ns = nullptr;
        Binding b = bindings->findBindingByName(core()->strings().internConstantString(names[i]), &ns);
        // The constant d has to be a slot as well, like the variables around it.
        EXPECT_TRUE(isSlotBinding(b)) << names[i];
        // The position in names is the expected slot index, so c, the first slot that C adds, must
        // be 2.
        EXPECT_EQ(bindingIndex(b), i) << names[i];
    }
}

// A name marked with an API level is seen by code of that level's version
// index or later and hidden from older code. The parser gives a library
// block's unmarked public names the largest version.
TEST_P(GeneratedBlockParse, VersionedNamesAreSeenFromTheirVersionOn)
{
    ASSERT_NE(parseBuiltin(), nullptr);
    GeneratedBlock g = generated("test", {{"test.decl", R"(package demo {
    public final class K {
        public static const PLAIN:int = 1;
        [apiLevel("698")] public static const LATER:int = 2;
        [apiLevel("660")] public static const FIRST:int = 3;
        [apiLevel("714")] public static const LAST:int = 4;
        [apiLevel("702")] public function f():void;
    }
    [native("DemoScript::make")] native public function make():K;
})"}}, declgen::test::builtinSources());
    PoolObject* pool = parseWithCompiledMethods(g);
    ASSERT_NE(pool, nullptr);
    // For the marked names the index is the API level less 660: 698 gives 38, 702 gives 42, 714
    // gives 54 and 660 gives 0. PLAIN has no mark and gets 54, the largest.
    const struct {
        const char* name;
        bool classSide;
        int32_t firstIndex;   // the first version index that sees it
    } names[] = { { "PLAIN", true, 54 }, { "LATER", true, 38 }, { "FIRST", true, 0 }, { "LAST", true, 54 },
                  { "f", false, 42 } };
    for (const auto& n : names) {
        // The constants are static and so found on the class side; f is an instance method.
        Traits* traits = n.classSide ? pool->getClassTraits(0) : pool->getClassTraits(0)->instanceTraits();
        String* name = core()->strings().internConstantString(n.name);
        // Tries the index just before the change, the change itself and the last one. LATER must
        // be hidden at 37 and seen at 38 and 54.
        for (int32_t index : { n.firstIndex - 1, n.firstIndex, 54 }) {
            // FIRST starts at 0, so there is no earlier index to try.
            if (index < 0)
                continue;
            // The version of the calling code is carried by the public namespace that the lookup
            // is made with.
            Binding b = traits->getTraitsBindings()->findBinding(name, core()->namespaces().getPublicNamespace(index));
            EXPECT_EQ(b != kNoBinding, index >= n.firstIndex) << n.name << " at version index " << index;
        }
    }
}

// Tests written with TEST_P run only for the parameters of an instantiation, which this line
// supplies.
QX_CORE_TEST_MODES(GeneratedBlockParse);

} // namespace
} // namespace qorex::test
