#pragma once
// The legacy engine's Date objects: kind 8, the time in milliseconds since
// 1970 (UTC, NaN for an invalid date) as the native payload, and the
// prototype of `_global.Date` when content's global has one.

#include <optional>

namespace legacy {

class ScriptHeap;
class ScriptObject;

ScriptObject* makeDateObject(ScriptHeap& heap, double milliseconds);
// Makes 'object' a Date holding 'milliseconds': a new payload for an object
// of no native kind, the stored time replaced for one already a Date.
// False (and nothing changed) for an object of any other native kind.
bool makeIntoDate(ScriptObject* object, double milliseconds);
// The time of a Date object; none for any other object.
std::optional<double> dateTimeOf(const ScriptObject* object);
// Stores the time of a Date object; false for any other object.
bool setDateTime(ScriptObject* object, double milliseconds);

} // namespace legacy
