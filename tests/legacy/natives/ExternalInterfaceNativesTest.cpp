// Class 14 over a container bridge that records what reaches it: which
// calls go to the container and with what, and the results the natives
// make of its answers.

#include "legacy/natives/ExternalInterfaceNatives.h"

#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "tests/legacy/LegacyCalls.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace legacy::test {
namespace {

// Each request is logged as a verb and its text before the preset answer is returned, so a test
// can check both that a call arrived and what it carried. The two availability queries log nothing
// and leave the log empty.
class RecordingBridge final : public ExternalBridge {
public:
    void installBridgeScript() override { log.push_back("install"); }
    bool addCallback(std::string_view name, ScriptObject*) override
    {
        log.push_back("add " + std::string(name));
        return accepts;
    }
    std::optional<std::string> evaluate(std::string_view request) override
    {
        log.push_back("evaluate " + std::string(request));
        return answer;
    }
    std::optional<std::string> callOut(std::string_view request) override
    {
        log.push_back("callOut " + std::string(request));
        return answer;
    }
    bool containerAvailable() override { return true; }
    bool interfaceAvailable() override { return true; }

    std::vector<std::string> log;
    bool accepts = true;
    // Unset until a test sets it, which the natives report as null. An empty string is a
    // different, real answer.
    std::optional<std::string> answer;
};

// Supplies the bridge to the natives. The two script calls do nothing and leave their result
// untouched, as these tests run no script.
class BridgedPath final : public NativeCallPath {
public:
    void callFunction(ScriptObject*, ScriptObject*, std::span<const ScriptAtom>, ScriptAtom&, ScriptTimeline*) override { }
    void callMethod(ScriptObject*, std::string_view, std::span<const ScriptAtom>, ScriptAtom&) override { }
    ExternalBridge* externalBridge() override { return &bridge; }
    RecordingBridge bridge;
};

TEST(ExternalInterfaceNatives, CallsReachTheBridgeOnlyWithTheirArguments)
{
    ScriptHeap heap;
    BridgedPath path;
    ExternalInterfaceNatives natives(path);
    // Makes a new result atom for each call, so no case can see a value left by the one before.
    auto call = [&](int32_t index, std::vector<ScriptAtom> args) {
        ScriptAtom result;
        NativeCall c {heap, heap.global(), index, args, result, false, nullptr};
        natives.call(c);
        return describe(result);
    };
    // A plain object is enough for the function argument: index 2 accepts it but refuses a string
    // in its place.
    ScriptObject* function = heap.makeObject();
    const ScriptAtom fn = ScriptAtom::object(function);
    struct Case {
        int32_t index;
        std::vector<ScriptAtom> args;
        const char* result;
        std::vector<std::string> log;
    };
    // Where two rows share a result, the log tells them apart. Index 3 gives null both with "1 +
    // 1" and with no argument, but only the first reaches the bridge. Likewise index 2 answers
    // false for an empty name or a missing function without asking the container.
    const Case cases[] = {
        {0, {}, "undefined", {"install"}},
        {2, {heap.string("f"), fn}, "true", {"add f"}},
        {2, {heap.string("f")}, "false", {}},
        {2, {heap.string("f"), heap.string("g")}, "false", {}},
        {2, {heap.string(""), fn}, "false", {}},
        {3, {heap.string("1 + 1")}, "null", {"evaluate 1 + 1"}},
        {3, {}, "null", {}},
        {4, {heap.string("<invoke/>")}, "null", {"callOut <invoke/>"}},
        {8, {}, "true", {}},
        {100, {}, "true", {}},
        {1, {}, "null", {}},
        {9, {}, "undefined", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The bridge outlives each case, so without this the entries of earlier rows would fail
        // the comparison below.
        path.bridge.log.clear();
        EXPECT_EQ(call(c.index, c.args), c.result);
        EXPECT_EQ(path.bridge.log, c.log);
    }
    // The container's answers come back as strings; a refused name is false.
    path.bridge.answer = "2";
    EXPECT_EQ(call(3, {heap.string("1 + 1")}), "string 2");
    // An empty answer stays a string, hence the expected text ends right after "string ".
    path.bridge.answer = "";
    EXPECT_EQ(call(4, {heap.string("x")}), "string ");
    path.bridge.accepts = false;
    EXPECT_EQ(call(2, {heap.string("f"), fn}), "false");
}

TEST(ExternalInterfaceNatives, TheTextOperations)
{
    // Both functions take the same input separately; quoted is not made from unescaped. The second
    // row shows that entity names are case-sensitive and need their semicolon, and that numeric
    // references such as &#38; stay as they are.
    struct Case {
        const char* text;
        std::string unescaped;
        std::string quoted;
    } cases[] = {
        {"&amp;&quot;&apos;&lt;&gt;", "&\"'<>", "&amp;&quot;&apos;&lt;&gt;"},
        {"&AMP; &amp &#38; &ampx", "&AMP; &amp &#38; &ampx", "&AMP; &amp &#38; &ampx"},
        {"a\\nb", "a\\nb", "a\\nb"},
        {"a\nb\r\"c\"", "a\nb\r\"c\"", "a\\nb\\r\\\"c\\\""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(unescapeXMLEntities(c.text), c.unescaped);
        EXPECT_EQ(escapeJSString(c.text), c.quoted);
    }
}

} // namespace
} // namespace legacy::test
