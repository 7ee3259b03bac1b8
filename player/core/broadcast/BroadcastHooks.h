#pragma once
// What the player asks of its script side when it broadcasts: the owner of
// its VM core installs them (CorePlayer::setBroadcastHooks). Each runs
// inside an entry of the player, on its thread.

namespace coreplayer {

class BroadcastHooks {
public:
    virtual ~BroadcastHooks() = default;
    // The enter-frame broadcast of every display list of the player.
    virtual void enterFrame() = 0;
    // "activate" (true) or "deactivate" to the player's listeners.
    virtual void activate(bool active) = 0;
    // A ThrottleEvent with 'state' ("throttle", "pause", "resume").
    virtual void throttle(const char* state, double targetFrameRate) = 0;
};

} // namespace coreplayer
