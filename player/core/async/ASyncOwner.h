#pragma once
// What an asynchronous object belongs to: the one that runs its messages on
// the main thread (a player). The registry keys its objects by owner, posts
// their results to it, drops an ending owner's messages and waits on its
// clock; it needs nothing else of the owner.

#include <cstdint>

namespace coreplayer {

class CorePlayer;
class NetworkASyncMessageImpl;

class ASyncOwner {
public:
    // Queues the message to run on the main thread. Any thread.
    virtual void postAsyncMessage(NetworkASyncMessageImpl* message) = 0;
    // Drops the queued messages whose objects are gone or cancelled.
    virtual void pruneAsyncMessages() = 0;
    // The owner is closing or has been told to shut down: its URL loads are
    // told of an error when the registry is purged.
    virtual bool asyncOwnerEnding() const = 0;
    // The owner's clock, in ms.
    virtual int64_t asyncClockMs() const = 0;
    // The owner as the player it is, for the objects that work on it.
    virtual CorePlayer* asyncPlayer() = 0;

protected:
    ~ASyncOwner() = default;
};

} // namespace coreplayer
