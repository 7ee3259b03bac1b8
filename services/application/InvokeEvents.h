#pragma once
// The script objects of an invoke: a File for a native path, the argument
// Array of launch texts (a missing one is null; ill-formed UTF-8 becomes
// U+FFFD) and the InvokeEvent that carries them. Made in the given
// toplevel, inside code of the VM core; a script error the constructors
// raise passes to the caller.

#include "vm/core/atoms/Atom.h"

#include <optional>
#include <string>
#include <vector>

namespace qorex { class String; }

namespace coreplayer {

class PlayerToplevel;

qorex::Atom newFile(PlayerToplevel& top, const std::string& path);
qorex::Atom newArgumentArray(PlayerToplevel& top, const std::vector<std::optional<std::string>>& arguments);
// A null reason leaves the event's own default.
qorex::Atom newInvokeEvent(PlayerToplevel& top, qorex::String* type, bool bubbles, bool cancelable, qorex::Atom currentDirectory,
                           qorex::Atom arguments, qorex::String* reason);

} // namespace coreplayer
