#pragma once
// A region of native code that regains control when a script exception
// passes: a guard on the native stack, linked as the core's innermost frame
// on construction, with the core's running-code state saved. A throw reaches
// the nearest C++ catch of ScriptException; the frame there calls
// beginCatch, which unlinks it and restores the state saved at entry (method
// frame, call-stack top, temporary-stack position). Frames a throw passes
// without a catch are unlinked by their destructors (endTry).
//
//     ExceptionFrame frame(core);
//     try {
//         ...
//     } catch (const ScriptException&) {
//         frame.beginCatch();
//         Exception* e = core->errors().pendingException();
//     }
//
// Frames close in reverse order of opening on the core's thread.

#include <cstdint>

namespace qorex {

class CallStackEntry;
class OxmCore;
struct MethodFrame;

class ExceptionFrame {
public:
    // States for CoreErrors::isCatchable.
    static constexpr int32_t kCatchesAll = 0;          // native code that catches every exception
    static constexpr int32_t kCatchesAllToo = 1;       // the same, for the embedding's second kind
    static constexpr int32_t kBoundary = 2;            // nothing beyond this frame catches
    static constexpr int32_t kScriptHandlers = 4;      // decided by the methods on the call stack

    explicit ExceptionFrame(OxmCore* core) { beginTry(core); }
    ~ExceptionFrame() { endTry(); }
    ExceptionFrame(const ExceptionFrame&) = delete;
    ExceptionFrame& operator=(const ExceptionFrame&) = delete;

    // Links the frame and saves the state (again, after beginCatch, when the
    // handler runs protected by the same frame). The first frame of an entry
    // into the core calls the core's first-frame hook. State: kScriptHandlers.
    void beginTry(OxmCore* core);
    void beginTry() { beginTry(m_core); }
    // In the catch clause: unlinks the frame, restores the saved call-stack
    // top, method frame and temporary-stack position, and calls the core's
    // catch hook with the state.
    void beginCatch();
    // Unlinks the frame, restores the saved method frame and temporary-stack
    // position (not the call stack: protected code has popped its entries).
    // Does nothing for a frame that is not linked.
    void endTry();

    int32_t catchAction() const { return m_catchAction; }
    void setCatchAction(int32_t action) { m_catchAction = action; }
    bool isLinked() const { return m_linked; }
    OxmCore* core() const { return m_core; }
    ExceptionFrame* previous() const { return m_previous; }

private:
    void unlink();
    void restoreMethodFrameAndStack();

    OxmCore* m_core = nullptr;
    ExceptionFrame* m_previous = nullptr;
    MethodFrame* m_savedMethodFrame = nullptr;
    void* m_savedStackTop = nullptr;
    CallStackEntry* m_savedCallStack = nullptr;
    int32_t m_catchAction = kScriptHandlers;
    bool m_linked = false;
};

} // namespace qorex
