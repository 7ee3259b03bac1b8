#pragma once
// The queued-actions phase of a tick for TV3 display objects, installed on
// the VM core (PlayerOxmCore::setQueuedActionsPhase) while it lives:
//
// 1. construction: the clips the display list placed and queued on the
//    player's init queue (an entry without action data for a TV3 clip), the
//    nodes the node hooks hold (placed while their parent's object was being
//    constructed) and those queued here get their script objects in
//    display-tree order (parents before children, siblings in list order),
//    each announced by "added" and, on the stage, "addedToStage"; a named
//    node becomes that property of its parent's script object;
// 2. the frameConstructed broadcast of the root list;
// 3. the frame queue, in tree order: each node's frame script for its
//    timeline's current frame, then the goto the script asked for, then
//    the constructions that queued meanwhile;
// 4. the exitFrame broadcast;
// 5. each movie root constructed in step 1 or 3 that no Loader loaded:
//    its LoaderInfo sends "init" (a Loader's content tells the Loader).
//
// A phase asked for while one runs (a goto of a movie of version 10 or
// later) takes only what queued since.

#include "gc/containers/GCList.h"
#include "gc/roots/GCRoot.h"
#include "player/vm/oxmcore/QueuedActionsPhase.h"

#include <optional>

namespace coreplayer {

class CorePlayer;
class PlayerOxmCore;
class SObject;

class QueuedActions final : public QueuedActionsPhase {
public:
    QueuedActions(PlayerOxmCore& core, CorePlayer& player);
    ~QueuedActions() override;
    QueuedActions(const QueuedActions&) = delete;
    QueuedActions& operator=(const QueuedActions&) = delete;

    void queueFrameConstructed(SObject* node) override;
    bool hasFrameWork(SObject* node) override;
    void executeQueuedActions() override;
    // Appends a node whose script object is to be made in the next phase.
    void queueForConstruction(SObject* node);
    // After a node's object was made for the timeline: "added" (bubbling)
    // and, when the node is on the stage, its subtree's listeners handed to
    // the list and "addedToStage" on the object. False when a listener
    // aborted the content.
    static bool announceConstructed(SObject* node);
    // A movie root whose object was made outside the phase (a runner's
    // document object): its LoaderInfo's "init" goes out at the end of the
    // next phase.
    void rootConstructed(SObject* node);

    // What waits: for tests and tools.
    uint32_t constructionsWaiting() const { return m_lists.construction->length(); }
    uint32_t framesWaiting() const { return m_lists.frames->length(); }

private:
    // Moves the init queue's TV3 clip entries to the construction list.
    void takeInitQueue();
    // Constructs every node of the construction list, in tree order.
    void constructWaiting();
    // Empties 'list' into 'out' (rooted) in display-tree order.
    static void inTreeOrder(KKgc::GCList<SObject>& list, KKgc::GCList<SObject>& out);
    void constructNode(SObject* node);

    PlayerOxmCore& m_core;
    CorePlayer& m_player;
    struct Lists {
        std::optional<KKgc::GCList<SObject>> construction;
        std::optional<KKgc::GCList<SObject>> frames;
        // Movie roots constructed in this phase.
        std::optional<KKgc::GCList<SObject>> roots;
    } m_lists;
    KKgc::GCRoot m_root;
};

} // namespace coreplayer
