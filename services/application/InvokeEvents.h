#pragma once
// The script objects of an invoke: a File for a native path, the argument
// Array of launch texts (a missing one is null; ill-formed UTF-8 becomes
// U+FFFD) and the InvokeEvent that carries them. Made in the given
// toplevel, inside code of the VM core; a script error the constructors
// raise passes to the caller.

#include "vm/core/atoms/Atom.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qorex { class String; }

namespace coreplayer {

class PlayerToplevel;

qorex::Atom newFile(PlayerToplevel& top, const std::string& path);
qorex::Atom newArgumentArray(PlayerToplevel& top, const std::vector<std::optional<std::string>>& arguments);
// The arguments of a "notification" invoke: an Array of one Object with a
// property per key of the payload, its value the value's text.
qorex::Atom newNotificationArguments(PlayerToplevel& top, const std::vector<std::pair<std::string, std::string>>& payload);
// A null reason leaves the event's own default.
qorex::Atom newInvokeEvent(PlayerToplevel& top, qorex::String* type, bool bubbles, bool cancelable, qorex::Atom currentDirectory,
                           qorex::Atom arguments, qorex::String* reason);

} // namespace coreplayer
