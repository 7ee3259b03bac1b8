#pragma once
// A core with a recording debugger attached, the test's code model behind
// DebuggerCodeModel, and a call stack of method entries pushed and popped
// as calls and returns of running code do.

#include "tests/vm/core/frames/FramesTestSupport.h"
#include "tests/vm/support/RecordingDebugger.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/debugger/DebuggerCodeModel.h"
#include "vm/core/debugger/SourceFile.h"
#include "vm/core/debugger/TvxFile.h"
#include "vm/core/printer/OutputStream.h"
#include "vm/core/printer/ValuePrinter.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qorex::test {

// Registers are plain atoms; an entry's register block is an Atom array.
class TestDebuggerModel final : public DebuggerCodeModel {
public:
    struct MethodShape {
        PoolObject* debugPool = nullptr;
        bool reportsEntry = true;
        int32_t parameters = 0;
        int32_t registers = 1;
        bool argumentsInFirstLocal = false;
    };

    PoolObject* debugPoolOf(const MethodInfo* m) const override { return shape(m).debugPool; }
    bool reportsEntry(const MethodInfo* m) const override { return shape(m).reportsEntry; }
    int32_t parameterCount(const MethodInfo* m) const override { return shape(m).parameters; }
    int32_t registerCount(const MethodInfo* m) const override { return shape(m).registers; }
    bool keepsArgumentsInFirstLocal(const MethodInfo* m) const override { return shape(m).argumentsInFirstLocal; }
    Atom readRegister(const CallStackEntry& entry, int32_t index) const override
    {
        return static_cast<const Atom*>(entry.registers())[index];
    }
    void writeRegister(const CallStackEntry& entry, int32_t index, Atom value) const override
    {
        static_cast<Atom*>(entry.registers())[index] = value;
    }
    // The listener "function" is a string atom; calling it records the
    // arguments, and throws when 'listenerThrows'.
    void callFunction(Atom function, Atom receiver, const Atom* args, int32_t argc) const override
    {
        std::string call;
        for (int32_t i = 0; i < argc; ++i) {
            StringBuffer text(core);
            text.writeAtom(args[i]);
            call += (i ? "|" : "") + std::string(text.c_str(), size_t(text.length()));
        }
        listenerCalls.push_back(call);
        receivers.push_back(receiver == function);
        if (listenerThrows)
            core->errors().throwAtom(function);
    }

    const MethodShape& shape(const MethodInfo* m) const
    {
        static const MethodShape kPlain;
        auto it = shapes.find(m);
        return it == shapes.end() ? kPlain : it->second;
    }

    OxmCore* core = nullptr;
    std::map<const MethodInfo*, MethodShape> shapes;
    mutable std::vector<std::string> listenerCalls;
    mutable std::vector<bool> receivers;
    bool listenerThrows = false;
};

class CapturedConsole final : public OutputStream {
public:
    void writeText(const char* text) override { this->text += text; }
    void writeRun(const char* bytes, int32_t length) override { text.append(bytes, size_t(length)); }
    std::string text;
};

class DebuggerTest : public FramesTest {
protected:
    void SetUp() override
    {
        FramesTest::SetUp();
        core()->attachDebugger(0);
        m_model.core = core();
        debugger()->setCodeModel(&m_model);
        core()->setConsoleStream(&m_console);
    }
    void TearDown() override
    {
        unwindAll();
        gc()->freeRootMemory(m_pins);
        FramesTest::TearDown();
    }
    // Keeps a collected object the fixture holds alive (root memory).
    template<class T>
    T* pin(T* object)
    {
        m_pins[m_pinCount++] = object;
        return object;
    }
    TestMethod* newPinnedMethod(const char* name) { return pin(newMethod(name)); }
    RecordingDebugger* debugger() { return core()->recorder(); }

    // A call: a method entry one deeper, at line 0 of its method.
    CallStackEntry& call(TestMethod* method = nullptr, Atom* registers = nullptr)
    {
        if (!method)
            method = m_plain ? m_plain : (m_plain = newPinnedMethod("f"));
        m_envs.push_back(std::make_unique<TestEnv>(TestEnv { method }));
        m_stack.push_back(std::make_unique<CallStackEntry>());
        m_stack.back()->enterMethod(core(), asEnv(m_envs.back().get()), asMethod(method), registers);
        return *m_stack.back();
    }
    void unwindAll()
    {
        while (!m_stack.empty())
            m_stack.pop_back();
    }
    // Calls until the stack is 'depth' entries deep.
    void callTo(int32_t depth)
    {
        while (debugger()->currentDepth() < depth)
            call();
    }
    // A return: the entry pops; a caller with a positive line takes -1 and
    // reports that line again, so stepping resumes in it.
    void ret()
    {
        m_stack.pop_back();
        CallStackEntry* caller = core()->callStackTop();
        if (caller && caller->line() > 0) {
            int32_t line = caller->line();
            caller->setSourcePosition(caller->sourceFile(), -1);
            debugger()->debugLine(line);
        }
    }
    // A pool stand-in: a collected block, as the debugger's pool table keeps pools alive.
    PoolObject* newPool() { return pin(static_cast<PoolObject*>(gc()->alloc(16, KKgc::GC::kZero))); }

    static constexpr int kMaxPins = 64;
    void** m_pins = static_cast<void**>(gc()->allocRootMemory(kMaxPins * sizeof(void*)));
    int m_pinCount = 0;
    TestDebuggerModel m_model;
    CapturedConsole m_console;
    TestMethod* m_plain = nullptr;
    std::vector<std::unique_ptr<TestEnv>> m_envs;
    std::vector<std::unique_ptr<CallStackEntry>> m_stack;
};

} // namespace qorex::test
