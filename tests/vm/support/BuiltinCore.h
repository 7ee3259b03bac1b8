#pragma once
// A test fixture over the real builtin block: the generated block with its
// generated tables loaded into the test's core (natives not bound yet are
// allowed), the first Toplevel, environment hooks and an execution manager.

#include "gc/collector/GCCollectionHold.h"
#include "tests/vm/core/tvx/ParserTestSupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/builtins/xml/XMLEnvironmentHooks.h"
#include "vm/builtins/decls/BuiltinLibraryTables.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/exec/helpers/ExecHelpers.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/execmgr/ExecutionManager.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace qorex::test {

class BuiltinCoreTest : public ParserTest {
protected:
    void SetUp() override
    {
        if (m_startInSetUp)
            startRuntime();
    }
    // What SetUp does unless a fixture clears m_startInSetUp to configure the core first.
    void startRuntime()
    {
        core()->configuration().allowUnboundNatives = true;
        m_hooks.setCore(core());
        core()->setHooks(&m_hooks);
        m_manager = ExecutionManager::install(core());
        // Every greedy test would redo the same collections while the
        // runtime is built; m_collectWhileStarting keeps them.
        std::optional<KKgc::GCCollectionHold> hold;
        if (gc()->isGreedy() && !m_collectWhileStarting)
            hold.emplace(gc());
        m_runtime = std::make_unique<BuiltinRuntime>(core(), m_domain->domain(), builtinLibraryTables());
        m_hooks.setDefaultToplevel(toplevel());
    }
    void TearDown() override
    {
        m_runtime.reset();
        m_manager.reset();
        core()->setHooks(nullptr);
        ParserTest::TearDown();
    }

    Toplevel* toplevel() const { return m_runtime->toplevel(); }
    ClassClosure* builtinClass(BuiltinClassId id) const { return toplevel()->getBuiltinClass(id); }

    // Calls through the VM's paths: `new C(args)` and `receiver.ns::name(args)`
    // (the public namespace when 'ns' is null), bound by name as script code is.
    // The arguments are copied to the stack, which the collector scans.
    static constexpr size_t kMaxArguments = 8;
    Atom construct(ClassClosure* cls, std::initializer_list<Atom> args)
    {
        EXPECT_LE(args.size(), kMaxArguments);
        Atom argv[kMaxArguments + 1] = {cls->atom()};
        std::copy_n(args.begin(), std::min(args.size(), kMaxArguments), argv + 1);
        return cls->construct(int32_t(args.size()), argv);
    }
    Atom construct(BuiltinClassId id, std::initializer_list<Atom> args) { return construct(builtinClass(id), args); }
    Atom call(Atom receiver, const char* name, std::initializer_list<Atom> args = {}, Namespace* ns = nullptr)
    {
        EXPECT_LE(args.size(), kMaxArguments) << name;
        Atom argv[kMaxArguments + 1] = {receiver};
        std::copy_n(args.begin(), std::min(args.size(), kMaxArguments), argv + 1);
        Multiname mn(ns ? ns : core()->namespaces().getPublicNamespace(kMaxApiVersion), core()->strings().internConstantString(name));
        return callPropertyByBinding(atomPointer<OxmObject>(receiver), mn, int32_t(args.size()), argv);
    }
    Atom get(Atom receiver, const char* name, Namespace* ns = nullptr)
    {
        Multiname mn(ns ? ns : core()->namespaces().getPublicNamespace(kMaxApiVersion), core()->strings().internConstantString(name));
        return toplevel()->getProperty(receiver, mn, toplevel()->vtableOf(receiver));
    }
    void set(Atom receiver, const char* name, Atom value)
    {
        Multiname mn(core()->namespaces().getPublicNamespace(kMaxApiVersion), core()->strings().internConstantString(name));
        toplevel()->setProperty(receiver, mn, value, toplevel()->vtableOf(receiver));
    }

    // The receiver's property 'name' (declared in whichever namespace), read as compiled code does.
    Atom getNamed(Atom receiver, const char* name)
    {
        DispatchTable* vtable = toplevel()->vtableOf(receiver);
        Multiname mn = declaredName(vtable, name);
        return toplevel()->getProperty(receiver, mn, vtable);
    }
    Multiname declaredName(DispatchTable* vtable, const char* name)
    {
        String* n = core()->strings().internConstantString(name);
        Namespace* ns = nullptr;
        vtable->traits()->getTraitsBindings()->findBindingByName(n, &ns);
        EXPECT_NE(ns, nullptr) << name;
        return Multiname(ns, n);
    }

    // Calls the receiver's method 'name' (declared in whichever namespace)
    // through its binding, as compiled code does. The arguments are copied
    // to the stack, which the collector scans.
    Atom callMethod(Atom receiver, const char* name, std::span<const Atom> args)
    {
        EXPECT_LE(args.size(), kMaxArguments) << name;
        Atom argv[kMaxArguments + 1] = {receiver};
        std::copy_n(args.begin(), std::min(args.size(), kMaxArguments), argv + 1);
        DispatchTable* vtable = toplevel()->vtableOf(receiver);
        Multiname mn = declaredName(vtable, name);
        return ExecHelpers::callPropertyByBinding(toplevel(), receiver, mn, int32_t(args.size()), argv, vtable,
                                                  ExecHelpers::getBinding(toplevel(), vtable->traits(), mn));
    }
    Atom callMethod(Atom receiver, const char* name, std::initializer_list<Atom> args)
    {
        return callMethod(receiver, name, std::span<const Atom>(args.begin(), args.size()));
    }
    // `function.call(self, args)`: the function value called with receiver 'self'.
    Atom callWithReceiver(Atom function, Atom self, std::span<const Atom> args)
    {
        EXPECT_LE(args.size(), kMaxArguments);
        Atom argv[kMaxArguments + 1] = {self};
        size_t argc = std::min(args.size(), kMaxArguments);
        std::copy_n(args.begin(), argc, argv + 1);
        return atomPointer<OxmObject>(function)->call(int32_t(argc), argv);
    }
    Atom callWithReceiver(Atom function, Atom self, std::initializer_list<Atom> args = {})
    {
        return callWithReceiver(function, self, std::span<const Atom>(args.begin(), args.size()));
    }
    Atom callStatic(BuiltinClassId id, const char* name, std::initializer_list<Atom> args)
    {
        return callMethod(builtinClass(id)->atom(), name, args);
    }
    // Test literals are UTF-8.
    Atom str(const char* text) { return core()->strings().internStringUTF8(text)->toAtom(); }
    Atom num(double d) { return core()->doubleToAtom(d); }

    bool m_startInSetUp = true;
    bool m_collectWhileStarting = false;
    XMLEnvironmentHooks m_hooks;
    std::unique_ptr<ExecutionManager> m_manager;
    std::unique_ptr<BuiltinRuntime> m_runtime;
};

} // namespace qorex::test
