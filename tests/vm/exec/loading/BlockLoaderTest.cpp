// Blocks loaded into a domain environment over the mini builtin block: one
// script environment per script, the entry script's returned and runnable,
// its definitions found through the domain; bad blocks raise VerifyError.

#include "tests/vm/core/toplevel/MiniToplevel.h"
#include "tests/vm/support/CountingInitializer.h"
#include "tests/vm/support/DefinitionBlock.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/compiledblocks/CompiledBlockDescriptor.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/tvx/BytecodeParser.h"
#include "vm/core/tvx/TvxFormat.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/loading/BlockLoader.h"

namespace qorex::test {
namespace {

// Loads blocks into one domain environment made over the small Toplevel. Two words of m_rooted are
// used here: word 2 holds that environment, and word 3 the script environment a test is working
// with.
class BlockLoaderTest : public MiniToplevelTest {
protected:
    void SetUp() override
    {
        // The small Toplevel is built under greedy collection here.
        m_collectWhileStarting = true;
        MiniToplevelTest::SetUp();
        m_toplevel->getBuiltinClass(BuiltinClassId::Object);
        m_domainEnv = DomainEnv::create(core(), m_domain->domain(), nullptr);
        // Kept in a rooted word because a test here collects with kSkipStackScan, where a pointer
        // held in a local variable keeps nothing alive.
        m_rooted[2] = m_domainEnv;
    }
    // Writes the block out as bytes and sends them through the whole loading path, so parse errors
    // surface here as well. Answers the environment of the entry script, which the caller has to
    // root before it collects.
    ScriptEnv* load(const tvx::Block& block)
    {
        std::vector<uint8_t> bytes = tvx::writeBlock(block);
        return m_loader.handleActionBlock(bytes, m_toplevel, m_domainEnv, nullptr, 0);
    }
    // Interned, so that asking twice for one uri gives a namespace that matches the one the loaded
    // block's names use.
    Namespace* package(const char* uri)
    {
        return core()->namespaces().internNamespace(
            core()->namespaces().newNamespace(core()->strings().internStringLatin1(uri), NamespaceKind::Public, 0));
    }
    String* str(const char* text) { return core()->strings().internStringLatin1(text); }
    // The environment recorded in its block's slot for its initializer.
    static MethodEnv* recordedEnv(ScriptEnv* env)
    {
        // The slot is indexed by method id, so the result equals env only if loading recorded that
        // environment for its own initializer.
        return env->scope()->pool()->methodEnv(uint32_t(env->method()->methodId()));
    }

    DomainEnv* m_domainEnv = nullptr;
    DomainManager m_manager { core() };
    BlockLoader m_loader { core(), m_manager };
};

TEST_P(BlockLoaderTest, ClassOfALoadedBlockIsFoundThroughTheDomainAndItsScriptRunsOnce)
{
    // The counter is static and outlives a test, so it starts from 0 again for each mode the test
    // runs in.
    CountingInitializer::runs = 0;
    // The mini block's Object is registered for the builtin API versions
    // only, so the loaded class names no base.
    tvx::Block block = makeDefinitionBlock("pkg", "Widget").block;
    block.instances[0].superName = 0;
    ScriptEnv* env = load(block);
    m_rooted[3] = env;
    PoolObject* pool = env->scope()->pool()->pool();
    ASSERT_EQ(env->method(), pool->getScriptTraits(0)->initializer());
    EXPECT_EQ(recordedEnv(env), env);
    EXPECT_EQ(env->scope()->pool()->domainEnv(), m_domainEnv);
    DispatchTable* table = env->scope()->vtable();
    EXPECT_EQ(table->init(), env);
    // The script's dispatch table extends the instance table of Object, even though the class in
    // the block names no base.
    EXPECT_EQ(table->base(), m_toplevel->objectClass()->ivtable());

    Multiname widget(package("pkg"), str("Widget"), true);
    EXPECT_EQ(m_manager.findScriptEnvByMultiname(m_domainEnv, widget), env);
    Traits* found = m_manager.findTraitsInDomain(m_domain->domain(), str("Widget"), package("pkg"), LookupCache::No);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(utf8Of(found->name()), "Widget");
    EXPECT_EQ(found->pool(), pool);

    // Installed after loading and before the first initGlobal, so that the one run of the
    // initializer is counted. The collection that follows leaves the environment reachable through
    // the rooted words.
    CountingInitializer::installOn(env->method());
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    OxmObject* global = env->initGlobal();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->traits(), pool->getScriptTraits(0));
    // A second call answers the same global object without running the initializer again, which is
    // why the count below stays at 1.
    EXPECT_EQ(env->initGlobal(), global);
    EXPECT_EQ(CountingInitializer::runs, 1);
}

// Three scripts each define one slot in the same package, so looking up a slot's name must lead to
// the environment of the script that declares it.
TEST_P(BlockLoaderTest, EveryScriptGetsAnEnvironmentAndTheLastIsTheEntry)
{
    tvx::Block b;
    tvx::PoolBuilder names(b.pool);
    b.methods.resize(3);
    const char* slots[] = {"first", "second", "entry"};
    for (uint32_t m = 0; m < 3; ++m) {
        tvx::Trait slot;
        slot.name = names.internPackageQName("pkg", slots[m]);
        // Script m takes method m as its initializer and declares slots[m], so a single index ties
        // name, script, method and body together below.
        b.scripts.push_back({m, {slot}});
        b.bodies.push_back({m, 1, 1, 0, 1, {}, {}, {}});
    }
    ScriptEnv* entry = load(b);
    m_rooted[3] = entry;
    PoolObject* pool = entry->scope()->pool()->pool();
    // Index 2 is the last of the three scripts, and its environment is the one that loading
    // returns.
    EXPECT_EQ(entry->method(), pool->getScriptTraits(2)->initializer());
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(slots[i]);
        ScriptEnv* env = m_manager.findScriptEnvByMultiname(m_domainEnv, Multiname(package("pkg"), str(slots[i]), true));
        ASSERT_NE(env, nullptr);
        EXPECT_EQ(env->method(), pool->getScriptTraits(i)->initializer());
        EXPECT_EQ(recordedEnv(env), env);
    }
}

TEST_P(BlockLoaderTest, BadBlocksRaiseVerifyErrorThroughHandleActionBlock)
{
    // A default block has no script at all, hence no entry script to return.
    expectScriptError(core(), [&] { load(tvx::Block {}); }, BuiltinClassId::VerifyError, 1047);

    // Half of a valid block ends in the middle of its data. The bytes go to the loader directly,
    // because load takes a block and would write it out whole.
    std::vector<uint8_t> truncated = tvx::writeBlock(makeDefinitionBlock("pkg", "Cut").block);
    truncated.resize(truncated.size() / 2);
    expectScriptError(core(), [&] { m_loader.handleActionBlock(truncated, m_toplevel, m_domainEnv, nullptr, 0); },
                      BuiltinClassId::VerifyError, 1107);
}

// Its address is what the test compares; the test itself makes no call to it.
void compiledActivationInit() { }

// Each case gives method 0 a scope entry and flags, then prepares the pool and looks at the
// initializer of its activation traits. One is made only when the method needs an activation and
// the entry names a method of the block: with two methods, 1 is valid, while -1 and 7 leave the
// initializer null.
TEST_P(BlockLoaderTest, CompiledActivationScopeBecomesTheActivationInitializer)
{
    // Method 0 is the script initializer (its body declares one activation
    // slot); method 1 is the compiled function a scope entry may name.
    struct Case {
        const char* name;
        uint8_t flags;
        CompiledMethodScope entry;
        bool made;
    };
    const Case cases[] = {
        {"entry for an initializer needing an activation", NEED_ACTIVATION, {1, 0}, true},
        {"empty entry", NEED_ACTIVATION, {-1, 0}, false},
        {"initializer without an activation", 0, {1, 0}, false},
        {"entry naming no method of the block", NEED_ACTIVATION, {7, 0}, false},
    };
    // Indexed by method id: the script initializer has no compiled code, and index 1 is the
    // function that the entry {1, 0} names. Static, because descriptors kept across cases point to
    // it.
    static const CompiledMethod methods[2] = {nullptr, &compiledActivationInit};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tvx::Block b;
        tvx::PoolBuilder names(b.pool);
        b.methods.resize(2);
        b.methods[0].flags = c.flags;
        tvx::Trait local;
        local.name = names.internPackageQName("", "local");
        b.scripts.push_back({0, {}});
        b.bodies.push_back({0, 1, 1, 0, 1, {0x47}, {}, {local}});
        std::vector<uint8_t> bytes = tvx::writeBlock(b);

        // Descriptors outlive the pools made from them.
        static std::vector<std::unique_ptr<CompiledBlockDescriptor>> descriptors;
        // The descriptors hold plain pointers to these arrays, so the arrays have to last as long.
        // Growing the vector moves the owning pointers but not the arrays.
        static std::vector<std::unique_ptr<CompiledMethodScope[]>> scopes;
        scopes.push_back(std::make_unique<CompiledMethodScope[]>(2));
        // Entries go by method id, so this is the one for the script initializer.
        scopes.back()[0] = c.entry;
        descriptors.push_back(std::make_unique<CompiledBlockDescriptor>());
        CompiledBlockDescriptor* d = descriptors.back().get();
        d->methodTable = methods;
        d->methodCount = 2;
        d->methodScopes = scopes.back().get();
        NativeInitializer natives(core(), nullptr, d, 0, 0);
        PoolObject* pool = BytecodeParser::parse(core(), bytes.data(), bytes.size(), m_toplevel, m_domain->domain(),
                                                 &natives, 0);
        // Starts from a parsed pool instead of handleActionBlock, because the pool had to be
        // parsed with the natives that carry this case's descriptor.
        ScriptEnv* env = m_loader.prepareActionPool(m_toplevel, BytecodeEnv::create(pool, nullptr, m_domainEnv));
        m_rooted[3] = env;

        MethodInfo* script = pool->getMethodInfo(0);
        EXPECT_EQ(env->method(), script) << "the script keeps its own initializer";
        Traits* activation = script->activationTraits();
        // Activation traits are expected in every case, even with flags of 0; the cases differ
        // only in whether those traits get an initializer.
        ASSERT_NE(activation, nullptr);
        MethodInfo* init = activation->initializer();
        if (!c.made) {
            EXPECT_EQ(init, nullptr);
            continue;
        }
        ASSERT_NE(init, nullptr);
        EXPECT_TRUE(init->isCompiled());
        // The flag belongs to method 0 alone: the initializer is method 1, whose flags were left
        // unset.
        EXPECT_FALSE(init->needActivation());
        EXPECT_EQ(init->methodId(), 1);
        // The compiled function is bound to the activation traits, not to the script's traits.
        EXPECT_EQ(init->declaringTraits(), activation);
        EXPECT_EQ(init->implementation(), reinterpret_cast<uintptr_t>(&compiledActivationInit));
        EXPECT_TRUE(pool->getScriptTraits(0)->isResolved());
        // Preparing again keeps the initializer made first.
        core()->prepareInitMethod(m_toplevel, script);
        EXPECT_EQ(activation->initializer(), init);
    }
}

QX_CORE_TEST_MODES(BlockLoaderTest);

} // namespace
} // namespace qorex::test
