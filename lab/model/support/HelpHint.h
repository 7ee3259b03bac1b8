#pragma once
// A help hint scheduled once: the action runs after 'delay' ms under
// 'tag', unless help step 'step' has been given (main.helped[step] is not
// 0), a help step is on screen (main.whatHelp is not empty), 'more' (read
// after those two) says no, or a call already waits under the tag.

#include "vm/exec/script/Script.h"

#include <functional>

namespace lab {

void scheduleHelpHint(qorex::script::Env env, uint32_t step, const char* tag, int32_t delay, qorex::Atom action,
    const std::function<bool()>& more = {});

// What a hint's action does: the document's showHelp(name).
void showHelp(qorex::script::Env env, const char* name);

} // namespace lab
