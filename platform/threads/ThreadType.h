#pragma once
// The type numbers of the runtime's platform threads (identification only)
// and the priorities their owners ask for.

#include <cstdint>

namespace platform {

enum class ThreadType : int32_t {
    Untyped = 0,             // process monitors, stream workers, sockets
    ShaderJobManager = 97,
    Background = 98,         // render workers and the background work manager
    ActionRunner = 99,
    MicrophoneCapture = 108, // a microphone's capture loop
    DebuggerSocket = 110,    // the debugger connection's socket thread
    TcpReader = 112,
    ScriptTimeout = 118,     // the script time-out watchdog
    TextureDecode = 128,     // a 3D texture's compressed-container decode
    StreamDataFeeder = 129,  // a NetStream's feeder of its decoding path
    DecoderHostAudio = 130,  // a stream decoder host's audio loop
    DecoderHostVideo = 131,  // a stream decoder host's video loop
};

// Linux has no counterpart of the time-constraint policy: the priority is
// recorded, not applied.
enum class ThreadPriority : int32_t {
    Normal = 0,
    Low = 1,                 // treated like Normal
    TimeConstraint = 2,
};

} // namespace platform
