#pragma once
// The player's list of its threads is the platform's; the player core names
// it in its own namespace.

#include "platform/threads/ThreadList.h"

namespace coreplayer {

class ThreadList final : public platform::ThreadList { };

} // namespace coreplayer
