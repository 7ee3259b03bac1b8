#pragma once
// The guard around every entry from the platform into player code:
//  1. a player that must shut down runs its shutdown instead (only at the
//     outermost entry: a nested entry is refused and the shutdown waits for
//     the next outer one, so no caller is left running on a deleted player);
//  2. refuse entry when there is no heap or it is aborting;
//  3. enter a heap frame (an out-of-memory abort ends the work and unwinds
//     to here);
//  4. enter the player's collector, make its VM core current (it may have
//     none) and open the player entry scope;
//  5. run the work;
//  6. leave the scope, the collector and the heap frame in reverse order.

#include "gc/heap/GCAutoEnter.h"
#include "gc/heap/HeapEnterFrame.h"
#include "player/entry/PlayerScopes.h"

#include <utility>

namespace KKgc { class GCBase; }

namespace coreplayer {

enum class EntryResult {
    Ran,       // the callback ran to its end
    Refused,   // no heap, the heap is aborting, or a nested entry of a player that must shut down
    Aborted,   // an out-of-memory abort ended the callback
    ShutDown,  // the player was shut down (and deleted) instead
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

    // A player entry. 'Player' provides mustShutdown(), shutdown() (which
    // deletes it), entryDepth() with enterEntry()/leaveEntry(), collector()
    // and oxmCore(). After ShutDown the player no longer exists.
    template<typename Player, typename Callback>
    static EntryResult enter(Player& player, Callback&& callback)
    {
        if (player.mustShutdown()) {
            if (player.entryDepth() != 0)
                return EntryResult::Refused;
            player.shutdown();
            return EntryResult::ShutDown;
        }
        return run(player.collector(), [&] {
            DepthScope<Player> depth(player);
            PlayerOxmCoreEnterScope core(player.oxmCore());
            PlayerEntryScope scope(&player);
            std::forward<Callback>(callback)();
        });
    }

private:
    template<typename Player>
    struct DepthScope {
        explicit DepthScope(Player& p) : player(p) { player.enterEntry(); }
        ~DepthScope() { player.leaveEntry(); }
        Player& player;
    };
};

} // namespace coreplayer
