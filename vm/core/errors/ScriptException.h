#pragma once
// The C++ exception that carries a script exception up the native stack.
// It holds nothing: the thrown value and its record stay in a traced slot
// of the core (CoreErrors::pendingException), out of the unscanned memory the
// C++ runtime keeps exception objects in. No script catch site catches the
// heap abort, which is a different type.

namespace qorex {

struct ScriptException final { };

} // namespace qorex
