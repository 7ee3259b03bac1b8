#pragma once
// What the document's frame loop reports of itself: the name of each step
// it reaches, in order ("MainSolid.Update", "UpdateSaver", ...), whether
// or not the part the step runs on is there. Tests and the benchmark watch
// it; nothing watches by default.

#include <functional>
#include <string_view>

namespace lab::main {

// The observer of every later step, until replaced; empty stops watching.
void setFrameStepObserver(std::function<void(std::string_view step)> observer);
void reportFrameStep(std::string_view step);

} // namespace lab::main
