#pragma once
// The legacy engine's Date objects as natives make them: kind 8, the time
// in milliseconds since 1970 (UTC) as the native payload, and the
// prototype of `_global.Date` when content's global has one.

#include <optional>

namespace legacy {

class ScriptHeap;
class ScriptObject;

ScriptObject* makeDateObject(ScriptHeap& heap, double milliseconds);
// The time of a Date object; none for any other object.
std::optional<double> dateTimeOf(const ScriptObject* object);

} // namespace legacy
