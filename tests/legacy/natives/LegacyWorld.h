#pragma once
// A heap with every built-in class and the global objects made from the
// class table and the library, natives called straight (no player).

#include "legacy/natives/LegacyNatives.h"

#include "base/fixedmath/FastRandom.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace legacy::test {

struct World {
    explicit World(int32_t version = 10)
        : natives(path, random)
    {
        start(version);
    }
    // The heap's objects go as 'collector' finds them.
    World(KKgc::GC& collector, int32_t version)
        : heap(collector)
        , natives(path, random)
    {
        start(version);
    }
    void start(int32_t version)
    {
        heap.setContentVersion(version);
        heap.setCaseSensitive(version >= 7);
        errors = natives.makeGlobalObjects(heap);
    }
    ScriptObject* at(const char* name) { return heap.global()->getMember(name).objectValue(); }
    ScriptAtom method(ScriptObject* self, const char* name, std::vector<ScriptAtom> args = {})
    {
        ScriptAtom result;
        EXPECT_TRUE(callMethod(self, name, args, result)) << name;
        return result;
    }
    ScriptObject* make(const char* className, std::vector<ScriptAtom> args = {})
    {
        return constructGlobalByName(heap, className, heap.makeObject(), args);
    }
    std::string text(const ScriptAtom& v) { return atomToCString(v, heap.rules()); }

    ScriptHeap heap;
    DirectCallPath path;
    base::FastRandomState random;
    LegacyNatives natives;
    std::vector<LibraryError> errors;
};

} // namespace legacy::test
