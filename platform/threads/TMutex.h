#pragma once
// The recursive lock of the platform threads and the player: the critical
// section that registers for abort unwinding at its first level, so that an
// out-of-memory abort releases it.

#include "gc/util/locks/PlatformCriticalSection.h"

namespace platform {

using TMutex = KKgc::PlatformCriticalSection;

} // namespace platform
