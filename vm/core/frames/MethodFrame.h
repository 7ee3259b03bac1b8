#pragma once
// An entry of the core's method-frame chain, on the native stack of running
// code: which method environment or code context is innermost, and the
// default XML namespace a frame set for itself.
//
// The tagged word: bit 0 set, a CodeContext (the word without its two low
// bits); otherwise the running MethodEnv. Bit 1 says 'dxns' holds the
// frame's own default XML namespace. A word below 4 is an empty entry.

#include "vm/core/frames/RunningCode.h"

#include <cstdint>

namespace qorex {

class CodeContext;
class MethodEnv;
class Namespace;
class OxmCore;

struct MethodFrame {
    static constexpr uintptr_t kCodeContextBit = 1;
    static constexpr uintptr_t kOwnDxnsBit = 2;
    static constexpr uintptr_t kTagBits = 3;

    MethodFrame() : dxns(nullptr) { }
    // Linked as the innermost frame of 'running' for 'env' (enter): 'dxns'
    // is left unset, as nothing reads it until the frame sets its own.
    struct Linked { };
    // The frame's owner unlinks it (MethodFrameScope); GCC cannot follow that
    // when 'running' comes straight from a parameter's field.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
    MethodFrame(Linked, RunningCode& running, MethodEnv* env)
        : next(running.methodFrame), envWord(reinterpret_cast<uintptr_t>(env))
    {
        running.methodFrame = this;
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

    MethodFrame* next = nullptr;
    uintptr_t envWord = 0;
    Namespace* dxns;

    bool isEmpty() const { return envWord < 4; }
    bool isCodeContext() const { return !isEmpty() && (envWord & kCodeContextBit); }
    bool isMethodEnv() const { return !isEmpty() && !(envWord & kCodeContextBit); }
    bool hasOwnDxns() const { return envWord & kOwnDxnsBit; }
    MethodEnv* env() const { return isMethodEnv() ? reinterpret_cast<MethodEnv*>(envWord & ~kTagBits) : nullptr; }
    CodeContext* codeContext() const
    {
        return isCodeContext() ? reinterpret_cast<CodeContext*>(envWord & ~kTagBits) : nullptr;
    }

    // Method entry and exit of running code: links the frame as the core's
    // innermost one, and puts 'next' back. Frames leave in reverse order.
    void enter(OxmCore* core, MethodEnv* env);
    void enter(OxmCore* core, CodeContext* context);
    void exit(OxmCore* core);
    void enter(RunningCode& running, MethodEnv* env)
    {
        next = running.methodFrame;
        envWord = reinterpret_cast<uintptr_t>(env);
        running.methodFrame = this;
    }
    void exit(RunningCode& running) { running.methodFrame = next; }
};

} // namespace qorex

namespace qorex {

// A method frame linked for the lifetime of the guard: the frame of a
// compiled method's or a native's activation. Unlinks itself when the
// activation ends, by return or by a throw passing through.
class MethodFrameScope {
public:
    MethodFrameScope(OxmCore* core, MethodEnv* env);
    // Native code that runs as code of 'context' (a movie's), with no
    // method of its own.
    MethodFrameScope(OxmCore* core, CodeContext* context);
    MethodFrameScope(RunningCode& running, MethodEnv* env) : m_running(&running), m_frame(MethodFrame::Linked {}, running, env) { }
    ~MethodFrameScope() { m_frame.exit(*m_running); }
    MethodFrameScope(const MethodFrameScope&) = delete;
    MethodFrameScope& operator=(const MethodFrameScope&) = delete;
    MethodFrame& frame() { return m_frame; }

private:
    RunningCode* m_running;
    MethodFrame m_frame;
};

} // namespace qorex
