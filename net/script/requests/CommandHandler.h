#pragma once
// The native dispatcher of numbered commands of a bridged object
// (OxmBridgeObject) whose class's work is native code of this player: the
// commands the compiled methods send through the private natives invoke and
// invokeWithArgsArray arrive here when the object has no legacy peer.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {
class Toplevel;
}

namespace coreplayer {

class CommandHandler {
public:
    virtual ~CommandHandler() = default;
    // 'args' lie where the collector sees them (the machine stack or its
    // temporary stack).
    // Answers undefined for a command without an answer; may raise.
    virtual qorex::Atom runCommand(qorex::Toplevel* top, uint32_t command, const qorex::Atom* args, uint32_t count) = 0;
};

} // namespace coreplayer
