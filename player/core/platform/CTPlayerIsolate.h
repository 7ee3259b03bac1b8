#pragma once
// The player's side of one worker: the body its isolate's thread runs. It
// owns the worker's run loop (made with the body, so a stop may come
// before the thread starts), makes the worker's platform player on the
// thread's own collector with the loop as the player's run loop (its
// asynchronous service is posted there), sets it up and runs the loop
// until stop; then it tears the player down and ends it on the same
// thread, and only then lets the loop go.
//
// Asking the isolate to end (terminating it, shutting its aggregate down)
// stops the loop: the loop is the worker's idle wait.
//
// The thread is named "Worker <id>" (the isolate's id), so a debugger or a
// test can tell it from the main thread.

#include "player/core/platform/CTRunLoopThread.h"
#include "player/core/player/PlatformObjectFactory.h"
#include "vm/exec/workers/Isolate.h"

#include <atomic>
#include <memory>
#include <string>

namespace coreplayer {

class CTGlobals;
class CTPlayer;

class CTPlayerIsolate : public qorex::WorkerEntry {
public:
    // 'movieURL' is the worker's movie, loaded into the worker player's
    // level 0. The globals must outlive the worker.
    CTPlayerIsolate(CTGlobals& globals, std::string movieURL);
    ~CTPlayerIsolate() override;

    void run(qorex::Isolate& isolate, KKgc::GC* gc) override;
    // Any thread: ends the worker's loop, at once or when it begins.
    void stop() { m_runLoop.stop(); }

    // Called on the worker's thread once its player is made: the player
    // is ticked by this worker's run loop; it is given a fresh worker
    // companion (createWorkerCompanion, replacing and deleting the one it
    // held), which attaches a cleared window options record to the
    // player's main display list when the player has one; then the
    // worker's movie loads.
    virtual void setUpWorkerPlayer(CTPlayer& player);
    // Called on the worker's thread after the loop ended, before the
    // player is deleted (not when a play step shut it down).
    virtual void tearDownWorkerPlayer(CTPlayer& player);

    CTRunLoopThread& runLoopThread() { return m_runLoop; }
    // What run's loop answered (false before it returned, or when no
    // player or loop could be made).
    bool ranToStop() const { return m_ranToStop.load(std::memory_order_acquire); }

    static std::string threadName(int32_t isolateId) { return "Worker " + std::to_string(isolateId); }

protected:
    // The isolate whose thread runs the body (null outside run).
    qorex::Isolate* isolate() const { return m_isolate; }
    // The platform objects of the worker's player: its companion. Null
    // (the default) leaves the player's own as they are; the hosts that
    // play worker movies give the worker's kind (inert windows, cursors
    // and cameras).
    virtual std::unique_ptr<PlatformObjectFactory> createWorkerCompanion() { return nullptr; }

private:
    CTGlobals& m_globals;
    const std::string m_movieURL;
    CTRunLoopThread m_runLoop;
    qorex::Isolate* m_isolate = nullptr;   // the worker's thread
    std::atomic<bool> m_ranToStop { false };
};

} // namespace coreplayer
