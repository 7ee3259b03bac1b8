#pragma once
// What the tests of the legacy classes share: a listener method that
// records its Boolean arguments, and calls and reads through the legacy
// object model.

#include "legacy/objects/ValueConversions.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace legacy::test {

// Made into a function with ScriptHeap::makeNativeFunction and stored as
// a listener member ("onActivity").
class FlagListener final : public NativeHandler {
public:
    void call(NativeCall& call) override
    {
        self = call.thisObject;
        heard.push_back(call.arg(0).booleanValue());
    }
    ScriptObject* self = nullptr;
    std::vector<bool> heard;
};

// The method's result; a failure when 'object' has no such method.
inline ScriptAtom callLegacy(ScriptObject* object, const char* method, std::vector<ScriptAtom> args = {})
{
    ScriptAtom result;
    EXPECT_TRUE(callMethod(object, method, args, result)) << method;
    return result;
}

inline std::string legacyText(ScriptObject* object, const char* property)
{
    return atomToCString(object->getMember(property));
}

// A value as its type and, for Booleans, numbers and strings, its text
// ("number 3", "string Ab", "true", "undefined", "null", "object",
// "array", "clip"): comparisons of values whose failures show both sides.
inline std::string describe(const ScriptAtom& value)
{
    if (value.isUndefined())
        return "undefined";
    if (value.isNull())
        return "null";
    if (value.isBoolean())
        return value.booleanValue() ? "true" : "false";
    if (value.isNumber())
        return "number " + atomToCString(value);
    if (value.isString())
        return "string " + std::string(value.stringValue());
    if (value.isMovieClip())
        return "clip";
    return value.objectValue()->isArray() ? "array" : "object";
}

} // namespace legacy::test
