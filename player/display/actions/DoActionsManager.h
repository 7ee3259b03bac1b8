#pragma once
// The manager that runs queued legacy actions for a debugger: its state as
// the action runner tests it, and the requests the debugger agent makes.
// This player has no interpreter, so the manager here is never active: it
// runs nothing, executes nothing and has nothing pending. The debugger's
// manager (with its action thread) derives from it and answers for itself.

namespace coreplayer {

class DoActionsManager {
public:
    virtual ~DoActionsManager() = default;

    // Whether it can run actions at all, and whether it is running them now.
    virtual bool isActive() const { return false; }
    virtual bool isExecuting() const { return false; }
    // Inside a run, and whether the calling thread is its action thread.
    virtual bool insideRun() const { return false; }
    virtual bool onActionThread() const { return false; }
    // Running on its own execution context (the zero-count table is not
    // reaped when a context ends there).
    virtual bool onOwnExecutionContext() const { return false; }
    // The debugger asked it to suspend.
    virtual bool suspendRequested() const { return false; }

    // Runs the player's queued lists ('flag' as the runner was given).
    virtual void runActions(int flag) { }
    // Serves pending requests; non-zero when the runner must return at once.
    virtual int processPending(int flag) { return 0; }
    // Lets a stopped run go on (by one step when 'step').
    virtual void continueSuspended(bool step) { }
};

} // namespace coreplayer
