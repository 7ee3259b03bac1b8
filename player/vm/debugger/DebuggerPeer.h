#pragma once
// What the VM agent needs of the player's debugger, the transport side that
// talks to the tool (services/debugger/player's PlayerDebugger). All of it
// runs on the core's thread.

#include "legacy/formats/ByteBuffer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace coreplayer {

// One frame of the stop notice: the line in the high 16 bits and the module
// id in the low 16 of 'word'; -1 ids and lines for a frame without source.
struct StopFrame {
    uint32_t word = 0;
    int32_t moduleId = -1;
    int32_t line = -1;
    std::string method;
};

// Why the script stands stopped, as the tool reads it (message 40).
namespace BreakReason {
constexpr int32_t kNone = 0;
constexpr int32_t kBreakpoint = 1;
constexpr int32_t kWatch = 2;
constexpr int32_t kFault = 3;
constexpr int32_t kRequested = 4;
constexpr int32_t kStep = 5;
constexpr int32_t kOnLoad = 7;
} // namespace BreakReason

class DebuggerPeer {
public:
    virtual ~DebuggerPeer() = default;
    virtual bool isConnected() const = 0;
    // Movies registered with the debugger: a stop is announced only when there is one.
    virtual int32_t registeredMovieCount() = 0;
    // The stop message and the call stack: 'reason' is what the line check
    // saw (a reason the transport set itself, a halt or a fault, stays),
    // 'thisId' the exported id of frame 0's receiver (0: none), frames
    // innermost first.
    virtual void sendStopNotice(int32_t reason, uint32_t thisId, const std::vector<StopFrame>& frames) = 0;
    // Serves the tool's requests until it resumes the script; the agent's
    // request operations and stepping commands are called from here.
    virtual void runSuspendedLoop() = 0;
    // The exception event: the text, then the agent's bytes (none: empty).
    virtual void sendException(const std::string& text, const legacy::ByteBuffer& bytes) = 0;
    // Handles the queued messages and answers whether the tool asked to halt.
    virtual bool takeHaltRequest() = 0;
    // New modules (ids first .. first + count - 1); 'fullList' for the first
    // list sent.
    virtual void announceModules(int32_t first, int32_t count, bool fullList) = 0;
};

} // namespace coreplayer
