/*
 * Sets up a script heap without a player so that tests can make and call native functions
 * directly. The constructor binds three handlers to the class table, installs the two TV functions
 * on the global object, then calls them by name to make the four classes. Later calls take the
 * same path: make() goes through tvCall(), and call() runs a function it is given on a chosen
 * receiver.
 */
#pragma once
// A heap with the class table, TVnative and TVconstructor, and the Object,
// Function, Number and Boolean classes made from them as script code makes
// them, calling natives straight (no player).

#include "legacy/natives/CoreNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/natives/NativeClassTable.h"
#include "legacy/natives/TVNatives.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace legacy::test {

struct NativesFixture {
    explicit NativesFixture(int32_t version = 10)
        : tv(table)
        , objects(path)
    {
        // Names are case-sensitive from version 7: 6 gives false, 7 and the default 10 give true.
        heap.setContentVersion(version);
        heap.setCaseSensitive(version >= 7);
        table.bind(ObjectNatives::kClassId, objects);
        table.bind(NumberNatives::kClassId, numbers);
        table.bind(BooleanNatives::kClassId, booleans);
        // Must come before the first make(), which finds TVconstructor by name on the global
        // object.
        tv.install(heap.global());
        ScriptObject* global = heap.global();
        global->setMemberByName("Object", make(true, 101, 9));
        global->setMemberByName("Function", make(true, 101, 9));
        global->setMemberByName("Number", make(true, 106, 2));
        global->setMemberByName("Boolean", make(true, 107, 2));
    }

    // TVnative or TVconstructor called with 'args'.
    ScriptAtom tvCall(bool constructorForm, std::vector<ScriptAtom> args)
    {
        ScriptAtom result;
        // A failed call is recorded but does not stop the test; 'result' is still returned.
        EXPECT_TRUE(callMethod(heap.global(), constructorForm ? "TVconstructor" : "TVnative", args, result));
        return result;
    }
    ScriptAtom make(bool constructorForm, double classId, double method)
    {
        return tvCall(constructorForm, { heap.number(classId), heap.number(method) });
    }
    ScriptObject* function(double classId, double method) { return make(false, classId, method).objectValue(); }
    ScriptAtom call(ScriptObject* function, ScriptObject* self, std::vector<ScriptAtom> args = {})
    {
        ScriptAtom result;
        EXPECT_TRUE(callFunction(function, self, args, result));
        return result;
    }
    // `new` of the global class 'name'.
    ScriptObject* construct(const char* name, std::vector<ScriptAtom> args = {})
    {
        return constructGlobalByName(heap, name, heap.makeObject(), args);
    }
    std::string text(const ScriptAtom& value) { return atomToCString(value, heap.rules()); }

    // Declaration order matters: 'tv' is constructed from 'table' and 'objects' from 'path', so
    // those come first. Destruction runs in reverse, with the heap last.
    ScriptHeap heap;
    NativeClassTable table;
    DirectCallPath path;
    TVNatives tv;
    ObjectNatives objects;
    NumberNatives numbers;
    BooleanNatives booleans;
};

} // namespace legacy::test
