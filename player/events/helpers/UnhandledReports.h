#pragma once
// The console line written for an error or status event nobody heard: the
// message of player error 2044 naming the event, what the event carries,
// and the dispatcher's creation stack trace when it has one. An
// "uncaughtError" listener that prevents the default of the event's
// UncaughtErrorEvent suppresses the line.

#include <string>

namespace qorex { class String; }

namespace coreplayer {

class EventDispatcherObject;
class EventObject;

// "Error #2044" (with the debugger ": Unhandled <name>:.") in UTF-8.
std::string unhandledHeader(EventDispatcherObject* dispatcher, qorex::String* name);
std::string unhandledHeader(EventDispatcherObject* dispatcher, const char* name);

// Completes 'text' with the dispatcher's creation trace and writes it as a
// console line unless reportUnhandled(dispatcher, event) says no. 'event'
// may be null (no listener can then prevent the line). Errors thrown while
// writing are dropped.
void writeUnhandledReport(EventDispatcherObject* dispatcher, EventObject* event, std::string text);

// For an event a script dispatched and nobody heard: the report of an
// ErrorEvent with a string "text", of a StatusEvent of level "error" or of a
// NetStatusEvent whose info has level "error"; nothing for other events.
void reportUnheardScriptEvent(EventDispatcherObject* dispatcher, EventObject* event);

} // namespace coreplayer
