#pragma once
// A Toplevel over the small builtin block of MiniToplevel with the value
// types' codes assigned, an execution manager, and a block of one class,
// Probe, whose methods are bytecode, native or compiled as a test needs.

#include "tests/vm/core/toplevel/MiniToplevel.h"
#include "vm/core/compiledblocks/CompiledBlockDescriptor.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/traits/Binding.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/exec/execmgr/BytecodeSupport.h"
#include "vm/exec/execmgr/ExecutionManager.h"

#include <functional>
#include <string>
#include <vector>

namespace qorex::test {

// Verifies by a rule the test sets and interprets by returning a value
// made from the arguments; records every call.
class RecordingBytecode final : public BytecodeSupport {
public:
    void verifyMethod(MethodInfo*, MethodSignature*, Toplevel* toplevel, BytecodeEnv*, VerifyAllQueue* queue) override
    {
        ++verifications;
        if (failVerification)
            toplevel->throwVerifyError(1025);
        // As the verify-all writer reports a newclass instruction.
        if (queue && typeToQueue)
            queue->queueType(typeToQueue);
    }
    Atom interpret(MethodEnv*, int32_t argc, Atom* argv) override
    {
        arguments.assign(argv + 1, argv + 1 + argc);
        ++interpretations;
        return result;
    }
    int verifications = 0;
    int interpretations = 0;
    bool failVerification = false;
    Atom result = kUndefinedAtom;
    Traits* typeToQueue = nullptr;   // rooted by the test's pool
    std::vector<Atom> arguments;   // integer, boolean and null atoms only: nothing collected
};

class ExecTest : public MiniToplevelTest {
protected:
    static constexpr int32_t kBuiltinApiVersion = 54;
    struct MethodSpec {
        std::string name;
        std::vector<const char*> params;   // "" = untyped
        const char* returnType = "";
        uint8_t flags = 0;
        void (*native)() = nullptr;        // a native thunk
        void (*compiled)() = nullptr;      // a compiled entry
    };

    void SetUp() override
    {
        MiniToplevelTest::SetUp();
        const std::pair<BuiltinClassId, BuiltinType> codes[] = {
            {BuiltinClassId::Object, BuiltinType::Object}, {BuiltinClassId::Boolean, BuiltinType::Boolean},
            {BuiltinClassId::Number, BuiltinType::Number}, {BuiltinClassId::Int, BuiltinType::Int},
            {BuiltinClassId::Uint, BuiltinType::UInt}, {BuiltinClassId::String, BuiltinType::String}};
        for (auto [id, code] : codes) {
            Traits* t = instanceTraitsOf(id);
            t->setBuiltinType(code);
            core()->setBuiltinType(int32_t(code), t);
        }
        m_manager = ExecutionManager::install(core());
        m_manager->setBytecodeSupport(&m_bytecode);
    }
    void TearDown() override
    {
        m_manager.reset();
        MiniToplevelTest::TearDown();
    }

    // Parses a block with class Probe holding 'methods' and makes its instance table.
    void makeProbe(const std::vector<MethodSpec>& methods)
    {
        TypeBlockBuilder b;
        auto& p = b.pool();
        auto type = [&](const char* name) { return *name ? p.internPackageQName("", name) : 0u; };
        std::vector<tvx::Trait> traits;
        std::vector<NativeMethodEntry> natives;
        m_compiled.clear();
        for (const MethodSpec& spec : methods) {
            std::vector<uint32_t> params;
            for (const char* t : spec.params)
                params.push_back(type(t));
            uint32_t id = spec.native ? b.bodilessMethod() : b.method(type(spec.returnType), params, spec.flags);
            tvx::MethodInfo& info = b.block().methods[id];
            info.returnType = type(spec.returnType);
            info.paramTypes = params;
            info.flags = uint8_t(spec.flags | (spec.native ? NATIVE_METHOD : 0));
            info.name = p.internString(spec.name);
            if (spec.native)
                natives.push_back({nullptr, 0, spec.native, int32_t(id)});
            if (m_compiled.size() <= id)
                m_compiled.resize(id + 1);
            m_compiled[id] = spec.compiled;
            traits.push_back(TypeBlockBuilder::trait(p.internPackageQName("", spec.name), TraitKind::Method, id));
        }
        uint32_t object = p.internPackageQName("", "Object");
        b.addClass({p.internPackageQName("", "Probe"), object, kInstanceSealed, {}, traits});
        const tvx::Block& block = b.finish();
        m_compiled.resize(block.methods.size());
        natives.push_back({});
        m_descriptor.methodTable = m_compiled.data();
        m_descriptor.methodCount = uint32_t(m_compiled.size());
        NativeInitializer init(core(), nullptr, &m_descriptor, uint32_t(block.methods.size()), 0);
        init.fillInMethods(natives.data());
        // The mini builtin block's names are registered for the builtin API versions only.
        std::vector<uint8_t> bytes = tvx::writeBlock(block);
        PoolObject* pool = BytecodeParser::parse(core(), bytes.data(), bytes.size(), nullptr, m_domain->domain(), &init,
                                                 kBuiltinApiVersion);
        m_rooted[4] = pool;
        Traits* itraits = pool->getClassTraits(0)->instanceTraits();
        DispatchTable* base = m_toplevel->getBuiltinClass(BuiltinClassId::Object)->ivtable();
        m_table = DispatchTable::create(gc(), itraits, base, m_toplevel);
        m_rooted[2] = m_table;
        BytecodeEnv* env = BytecodeEnv::create(pool, nullptr, nullptr);
        m_rooted[5] = env;
        ScopeChain* scope = ScopeChain::create(gc(), m_table, env, ScopeTypeChain::create(gc(), itraits, nullptr, nullptr, 0),
                                               nullptr, nullptr);
        resolveDispatchTable(m_table, scope);
        m_rooted[2] = m_table;
        m_probe = OxmObject::create(gc(), m_table, nullptr);
        m_rooted[3] = m_probe;
    }

    MethodEnv* probeMethod(const char* name)
    {
        Traits* t = m_table->traits();
        Namespace* ns = nullptr;
        Binding b = t->getTraitsBindings()->findBindingByName(core()->strings().internConstantString(name), &ns);
        EXPECT_EQ(bindingKind(b), BindingKind::Method) << name;
        return m_table->methodEnv(bindingIndex(b));
    }
    // Calls through the boxed path with the receiver first.
    Atom call(const char* name, std::vector<Atom> args)
    {
        args.insert(args.begin(), m_probe->atom());
        return probeMethod(name)->invoke(int32_t(args.size() - 1), args.data());
    }

    std::unique_ptr<ExecutionManager> m_manager;
    RecordingBytecode m_bytecode;
    CompiledBlockDescriptor m_descriptor;
    std::vector<CompiledMethod> m_compiled;
    DispatchTable* m_table = nullptr;
    OxmObject* m_probe = nullptr;
};

} // namespace qorex::test
