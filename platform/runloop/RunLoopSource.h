#pragma once
// A source of events that the run loop asks once per turn. Sources without
// a descriptor to wait on (SDL's event queue) bound how long a turn may
// block, so their events wait at most that long.

namespace platform {

class RunLoopSource {
public:
    virtual ~RunLoopSource() = default;
    // The longest a turn may block before this source is asked again, in
    // milliseconds; negative: no bound.
    virtual int maxWaitMillis() const = 0;
    // Delivers what the source has; called on the loop's thread.
    virtual void dispatch() = 0;
};

} // namespace platform
