#pragma once
// A record of the core's call stack, on the native stack of what it names:
// a pseudo-entry for a native position (a sampler label), or a running
// method. Linked entries form a chain from the innermost ('caller' links)
// with depths counting from 1 at the bottom; an unlinked entry has depth 0
// and no core. An entry pops itself when destroyed. Pushes and pops are
// sampler check points: the due samples see the stack of the moment.

#include <cstdint>

namespace qorex {

class MethodEnv;
class MethodInfo;
class OxmCore;
class String;

class CallStackEntry {
public:
    // An unlinked entry, to be filled by enterMethod or initUnlinked.
    CallStackEntry() = default;
    // A pseudo-entry named 'label', pushed on the core's call stack; a null
    // label leaves it unlinked.
    CallStackEntry(OxmCore* core, String* label);
    ~CallStackEntry() { pop(); }
    CallStackEntry(const CallStackEntry&) = delete;
    CallStackEntry& operator=(const CallStackEntry&) = delete;

    // Fills a method entry and pushes it.
    void enterMethod(OxmCore* core, MethodEnv* env, MethodInfo* method, void* registers = nullptr,
                     const uint8_t* registerTypes = nullptr);
    // Names a method without linking (while the method is verified).
    void initUnlinked(MethodInfo* method);
    // Unlinks a linked entry (its caller becomes the top); otherwise nothing.
    void pop();

    bool isLinked() const { return m_core != nullptr; }
    bool isPseudoEntry() const { return m_nativePosition[0] != 0 || m_nativePosition[1] != 0; }
    OxmCore* core() const { return m_core; }
    MethodEnv* env() const { return m_env; }
    MethodInfo* method() const { return m_method; }
    CallStackEntry* caller() const { return m_caller; }
    String* label() const { return m_label; }
    int32_t depth() const { return m_depth; }
    int32_t line() const { return m_line; }
    String* sourceFile() const { return m_sourceFile; }
    void* registers() const { return m_registers; }
    const uint8_t* registerTypes() const { return m_registerTypes; }
    // The running code keeps its position in a variable the entry points to.
    const int32_t* codePosition() const { return m_codePosition; }
    int32_t codePositionValue() const { return m_codePosition ? *m_codePosition : 0; }

    void setCodePosition(const int32_t* position) { m_codePosition = position; }
    void setSourcePosition(String* file, int32_t line)
    {
        m_sourceFile = file;
        m_line = line;
    }
    // A pseudo-entry's native position (both 0 for method entries).
    void setNativePosition(uintptr_t first, uintptr_t second)
    {
        m_nativePosition[0] = first;
        m_nativePosition[1] = second;
    }
    uintptr_t nativePosition(int index) const { return m_nativePosition[index & 1]; }

private:
    void push(OxmCore* core);

    uintptr_t m_nativePosition[2] = { 0, 0 };
    OxmCore* m_core = nullptr;
    MethodEnv* m_env = nullptr;
    MethodInfo* m_method = nullptr;
    CallStackEntry* m_caller = nullptr;
    String* m_label = nullptr;
    const int32_t* m_codePosition = nullptr;
    String* m_sourceFile = nullptr;
    void* m_registers = nullptr;
    const uint8_t* m_registerTypes = nullptr;
    int32_t m_line = 0;
    int32_t m_depth = 0;
};

} // namespace qorex
