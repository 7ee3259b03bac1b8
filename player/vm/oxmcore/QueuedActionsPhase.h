#pragma once
// The queued-actions phase of a tick as the VM core offers it: nodes wait
// for the frame-constructed step (their frame scripts, then the gotos those
// asked for), and the phase runs the queued constructions, frame events and
// frame scripts. The display object classes carry it out; the core only
// forwards to the phase installed on it.

namespace coreplayer {

class SObject;

class QueuedActionsPhase {
public:
    virtual ~QueuedActionsPhase() = default;
    virtual void queueFrameConstructed(SObject* node) = 0;
    // The node's display object has a frame script for its current frame.
    virtual bool hasFrameWork(SObject* node) = 0;
    virtual void executeQueuedActions() = 0;
};

} // namespace coreplayer
