#pragma once
// The process-wide list of task handlers. A task handler claims launch
// paths and runs a "process" inside this program, on a thread of its own,
// over the three standard descriptors it is given; no program is ever
// executed. The list starts empty and the shipped program adds nothing to
// it, so every launch path is refused and no file is an executable.

#include <atomic>
#include <string>

namespace platform {

struct TaskHandler {
    // True when the handler runs the program at 'launchPath' (UTF-8).
    bool (*accept)(const TaskHandler& handler, const char* launchPath);
    // Runs it; the result is the exit code. The descriptors belong to the
    // task, which closes them when run returns. 'cancelled' turns true when
    // an exit is requested; a handler that loops polls it.
    int (*run)(const TaskHandler& handler, const char* workingDirectory, int standardInput, int standardOutput,
        int standardError, int argc, const char* const* argv, const std::atomic<bool>& cancelled);
    void* context = nullptr;
};

// Handlers are asked in the order they were added. The handler must stay
// alive until it is removed.
void addTaskHandler(const TaskHandler& handler);
void removeTaskHandler(const TaskHandler& handler);

// The first handler accepting the path, or null.
const TaskHandler* findTaskHandler(const std::string& launchPath);

// The executable test: true when a handler accepts the canonical path.
bool isValidExecutable(const std::string& canonicalPath);

} // namespace platform
