#pragma once
// A NetStream's commands for the compiled methods that sit beside the
// classes they take: attachAudio with the Microphone class and attachCamera
// with the Camera class (media/capture/script), so the connections never
// include the devices' script classes.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {
class OxmObject;
namespace script { class Env; }
}

namespace qorex::scriptblocks::player {

// The slot reader of the NetStream class's constant that numbers a command.
using StreamCommandSlot = uint32_t (*)(OxmObject*);

// stream.invoke(<the command's number>, argument[, second]).
Atom invokeStreamCommand(script::Env env, OxmObject* stream, StreamCommandSlot command, Atom argument);
Atom invokeStreamCommand(script::Env env, OxmObject* stream, StreamCommandSlot command, Atom argument, Atom second);

} // namespace qorex::scriptblocks::player
