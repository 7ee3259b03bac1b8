#pragma once
// The native side of a script object whose compiled methods send numbered
// commands (SharedObject today; NetConnection, NetStream and NetGroup use
// the same pair of natives): the private natives invoke(command, ...args)
// and invokeWithArgsArray(command, args) hand the command and its
// arguments to the object's handler and answer its result.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {
class OxmObject;
class Toplevel;
}

namespace coreplayer {

class CommandHandler {
public:
    virtual ~CommandHandler() = default;
    // 'args' lie where the collector sees them (its temporary stack).
    // Answers undefined for a command without an answer; may raise.
    virtual qorex::Atom runCommand(qorex::Toplevel* top, uint32_t command, const qorex::Atom* args, uint32_t count) = 0;
};

// The body of both natives: the elements of the array 'args' (null: none) passed to
// 'handler'; undefined without a handler.
qorex::Atom invokeCommand(CommandHandler* handler, qorex::Toplevel* top, uint32_t command, qorex::OxmObject* args);

} // namespace coreplayer
