#pragma once
// A legacy heap of one content version with every built-in class and the
// global objects, natives called straight (no player).

#include "base/fixedmath/FastRandom.h"
#include "legacy/natives/LegacyNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/ScriptHeap.h"

#include <cstdint>

namespace fuzz {

struct LegacyHeapWorld {
    explicit LegacyHeapWorld(int32_t version)
        : natives(path, random)
    {
        heap.setContentVersion(version);
        heap.setCaseSensitive(version >= 7);
        natives.makeGlobalObjects(heap);
    }
    legacy::ScriptHeap heap;
    legacy::DirectCallPath path;
    base::FastRandomState random;
    legacy::LegacyNatives natives;
};

} // namespace fuzz
