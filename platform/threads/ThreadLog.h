#pragma once
// Where the platform threads write their life-event lines ("Thread Start",
// suspension and resumption). The player installs a sink that appends to its
// life-events log; without one the lines are dropped.

namespace platform {

using ThreadLogSink = void (*)(const char* line);

// Null drops every line. Any thread; the sink must be callable from any thread.
void setThreadLogSink(ThreadLogSink sink);
// Formats into 512 bytes (longer lines are cut) and hands the line to the sink.
void threadLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace platform
