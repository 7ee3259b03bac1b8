#pragma once
// The player's name for an object of the legacy script engine.

namespace legacy { class ScriptObject; }

namespace coreplayer {
using LegacyObject = legacy::ScriptObject;
} // namespace coreplayer
