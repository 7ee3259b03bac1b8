#pragma once
// The stream's pending notifications posted once per player frame: what the
// producers, the feeder and the engine marked in the tag queue (on any
// thread, under its lock) reaches the script here, on the player thread, at
// most once per 100 ms and in a fixed order: Pause.Notify, Unpause.Notify,
// Seek.Notify, Step.Notify, Play.Start, Play.Stop, the two buffer notices
// in the order they were raised, Buffer.Flush. Posting runs outside the
// queue's lock, so handlers may call back into the stream.

#include <cstdint>

namespace media::stream {

class KmxTagQueue;
class StreamStatusTarget;
struct StreamPlayState;

// Nothing is posted in zero-buffer state. 'now' is the player time.
void postPending(KmxTagQueue& queue, StreamPlayState& state, uint32_t now, StreamStatusTarget& target);

}
