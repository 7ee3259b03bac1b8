#pragma once
// The guard around every entry from the platform into player code: refuse
// entry when there is no heap or it is aborting, enter a heap frame, enter
// the player's collector, run, and leave in reverse order. An out-of-memory
// abort ends the callback and unwinds to here; the frame is left either way.
// (The player's shutdown check and its VM-core and player scopes join here
// when the player core exists.)

#include "gc/enter/GCAutoEnter.h"
#include "gc/enter/HeapEnterFrame.h"

#include <utility>

namespace KKgc { class GCBase; }

namespace coreplayer {

enum class EntryResult {
    Ran,       // the callback ran to its end
    Refused,   // no heap, or the heap is aborting
    Aborted,   // an out-of-memory abort ended the callback
};

class PlayerEntryGuard {
public:
    // 'gc' may be null (no collector to enter).
    template<typename Callback>
    static EntryResult run(KKgc::GCBase* gc, Callback&& callback)
    {
        KKgc::HeapEnterFrame frame;
        if (frame.isRefused())
            return EntryResult::Refused;
        bool completed = frame.run([&] {
            KKgc::GCAutoEnter enter(gc);
            std::forward<Callback>(callback)();
        });
        return completed ? EntryResult::Ran : EntryResult::Aborted;
    }
};

} // namespace coreplayer
