#pragma once
// What the compiled halves of Clipboard and JSClipboard share: string
// conversions, errors of a builtin class with a message and no id, and
// the instance test of a player class.

#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/strings/StringUtf8Text.h"
#include "vm/exec/script/Script.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qorex {
class String;
}

namespace qorex::scriptblocks::player::clipboardbodies {

String* stringOf(script::Env env, std::string_view text);
[[noreturn]] void raise(script::Env env, BuiltinClassId errorClass, std::string_view message);
// Whether 'value' is an instance of player class 'id' (or of a subclass).
bool isPlayerInstance(script::Env env, Atom value, uint32_t id);

} // namespace qorex::scriptblocks::player::clipboardbodies
