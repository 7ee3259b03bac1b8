#pragma once
// A debugger agent that records what reaches it, and a core that attaches
// one on construction.

#include "vm/core/debugger/Debugger.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/oxmcore/OxmCore.h"

#include <functional>
#include <vector>

namespace qorex::test {

class RecordingDebugger final : public Debugger {
public:
    using Debugger::Debugger;

    void stop() override
    {
        stopDepths.push_back(currentDepth());
        if (onStop)
            onStop(*this);
    }
    bool filterException(Exception*, bool willBeCaught) override
    {
        filterCalls.push_back(willBeCaught);
        return filterAnswer;
    }
    void enterMethodHook(MethodEnv* env) override { enteredEnvs.push_back(env); }
    bool shouldStopHere() override
    {
        ++queries;
        return queryAnswer;
    }

    std::vector<int32_t> stopDepths;   // current depth at each stop
    std::function<void(RecordingDebugger&)> onStop;
    bool filterAnswer = false;
    std::vector<bool> filterCalls;
    std::vector<MethodEnv*> enteredEnvs;
    bool queryAnswer = false;
    int queries = 0;
};

inline RecordingDebugger* newRecordingDebugger(OxmCore* core, TraceLevel level = TraceLevel::Off,
                                               const base::Clock& clock = base::Clock::system())
{
    return new (core->gc(), Debugger::allocFlags()) RecordingDebugger(core, level, clock);
}

class DebuggedCore final : public OxmCore {
public:
    explicit DebuggedCore(KKgc::GC* gc) : OxmCore(gc) { attachDebugger(0); }
    Debugger* createDebugger(int32_t) override { return newRecordingDebugger(this); }
    RecordingDebugger* recorder() const { return static_cast<RecordingDebugger*>(debugger()); }
};

} // namespace qorex::test
