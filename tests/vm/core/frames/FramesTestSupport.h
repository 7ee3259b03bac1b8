#pragma once
// A core whose embedding operations record what reaches them, and the
// running-code model of a test: environments and methods as small records
// (methods on the collector, as method descriptors are) behind CoreHooks.

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/RecordingDebugger.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/oxmcore/CoreHooks.h"
#include "vm/core/strings/String.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace qorex::test {

class RecordingCore final : public OxmCore {
public:
    using OxmCore::OxmCore;

    Debugger* createDebugger(int32_t) override { return newRecordingDebugger(this); }
    RecordingDebugger* recorder() const { return static_cast<RecordingDebugger*>(debugger()); }
    void setStackLimitFromPlatform() override { ++firstFrameCalls; }
    void catchHook(int32_t catchAction) override { catchActions.push_back(catchAction); }
    int32_t interrupt(Toplevel* toplevel, InterruptReason reason) override
    {
        events.push_back("interrupt " + std::to_string(int32_t(reason)));
        return int32_t(reason);
    }

    int firstFrameCalls = 0;
    std::vector<int32_t> catchActions;
    std::vector<std::string> events;
};

// A method: a collected record, so traces that hold it trace a real object.
struct TestMethod {
    String* name;
    String* debugSource;
    uint32_t flags;
    bool catches;   // an entry of it catches every exception
};

struct TestEnv {
    TestMethod* method;
    bool builtinPool = false;
    int32_t apiVersion = 0;
    Namespace* scopeDxns = nullptr;
    Toplevel* toplevel = nullptr;
    CodeContext* codeContext = nullptr;
};

struct TestCodeContext {
    int32_t apiVersion;
    CompatibilityRecord compatibility;
};

inline MethodEnv* asEnv(TestEnv* env) { return reinterpret_cast<MethodEnv*>(env); }
inline MethodInfo* asMethod(TestMethod* method) { return reinterpret_cast<MethodInfo*>(method); }
inline CodeContext* asContext(TestCodeContext* context) { return reinterpret_cast<CodeContext*>(context); }

class TestCodeModel final : public CoreHooks {
public:
    static const TestEnv& env(const MethodEnv* e) { return *reinterpret_cast<const TestEnv*>(e); }
    static const TestMethod& method(const MethodInfo* m) { return *reinterpret_cast<const TestMethod*>(m); }

    MethodInfo* methodOf(const MethodEnv* e) const override { return asMethod(env(e).method); }
    bool isBuiltinPool(const MethodEnv* e) const override { return env(e).builtinPool; }
    int32_t poolApiVersion(const MethodEnv* e) const override { return env(e).apiVersion; }
    CodeContext* codeContextOf(const MethodEnv* e) const override { return env(e).codeContext; }
    Namespace* scopeDefaultXmlNamespace(const MethodEnv* e) const override { return env(e).scopeDxns; }
    Toplevel* toplevelOf(const MethodEnv* e) const override { return env(e).toplevel; }
    int32_t apiVersionOf(const CodeContext* c) const override
    {
        return reinterpret_cast<const TestCodeContext*>(c)->apiVersion;
    }
    CompatibilityRecord compatibilityOf(const CodeContext* c) const override
    {
        return reinterpret_cast<const TestCodeContext*>(c)->compatibility;
    }
    uint32_t methodFlags(const MethodInfo* m) const override { return method(m).flags; }
    String* methodName(const MethodInfo* m) const override { return method(m).name; }
    String* debugSourceName(const MethodInfo* m) const override { return method(m).debugSource; }
    bool entryCatches(const CallStackEntry& entry, Exception*) const override
    {
        return method(entry.method()).catches && entry.codePositionValue() != 0;
    }
    bool isType(Atom value, const Traits*) const override { return isStringAtom(value); }
    String* typeName(const Traits*) const override { return nullptr; }
    String* objectTypeName(Atom) const override { return nullptr; }
    String* xmlToXMLString(Atom) const override { return nullptr; }
    bool errorStackTrace(Atom, StackTrace**) const override { return false; }
};

class FramesTest : public ::testing::TestWithParam<uint32_t> {
protected:
    void SetUp() override { m_core->setHooks(&m_model); }
    void TearDown() override
    {
        m_core.reset();
        m_collector.reset();
    }
    KKgc::GC* gc() { return m_collector->get(); }
    RecordingCore* core() { return m_core.get(); }

    TestMethod* newMethod(const char* name, uint32_t flags = 0, bool catches = false)
    {
        void* memory = gc()->alloc(sizeof(TestMethod), KKgc::GC::kZero | KKgc::GC::kContainsPointers);
        auto* method = new (memory) TestMethod { nullptr, nullptr, flags, catches };
        KKgc::GC::writeBarrierRC(gc(), method, &method->name, core()->strings().internStringLatin1(name));
        return method;
    }

    std::unique_ptr<KKgc::test::TestCollector> m_collector
        = std::make_unique<KKgc::test::TestCollector>(coreTestConfig(GetParam()));
    std::unique_ptr<RecordingCore> m_core = std::make_unique<RecordingCore>(m_collector->get());
    TestCodeModel m_model;
};

} // namespace qorex::test
