#pragma once
// The player's per-frame network callbacks: each entry's run() once per
// frame step, with the list's lock released while an entry runs so that a
// callback may add or remove entries meanwhile. Removing an entry another
// thread is running waits (polling, lock released) until that run ends;
// the thread running an entry may remove it without waiting.

#include <mutex>
#include <thread>
#include <vector>

namespace coreplayer {

class NetworkCallback {
public:
    virtual ~NetworkCallback() = default;
    // True when the callback did work this frame.
    virtual bool run() = 0;
    virtual void broadcast1() { }
    virtual void broadcast2() { }
};

class NetworkCallbackList {
public:
    void add(NetworkCallback* entry);
    // Every occurrence goes.
    void remove(NetworkCallback* entry);
    // Runs every entry once; the OR of their results.
    bool runAll();
    void notifyAll1();
    void notifyAll2();
    size_t size() const;

private:
    mutable std::recursive_mutex m_lock;
    std::vector<NetworkCallback*> m_entries;
    NetworkCallback* m_running = nullptr;
    std::thread::id m_runner;
};

} // namespace coreplayer
