// XML text as token records (class 300): the records a text gives, with
// attributes last first; the end of the text and the tokenizer's errors
// as the result; the calls that do nothing.

#include "tests/legacy/natives/LegacyWorld.h"

#include "legacy/natives/NativeClassTable.h"
#include "legacy/natives/XMLTokensNatives.h"
#include "legacy/objects/ScriptVariable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace legacy::test {
namespace {

// Holds the tokenizing native as a callable atom beside the heap, so each test calls it the way a
// script would and reads the filled array back as plain lines.
struct TokensWorld : World {
    TokensWorld()
    {
        // The function object comes back through the last argument, so tokens is filled before any
        // test body calls run.
        makeNativeFunction(heap, natives.table(), XMLTokensNatives::kClassId, 0, false, tokens);
    }
    // The check inside covers the call itself; an undefined result then means that the native
    // answered undefined, not that the call failed.
    ScriptAtom run(std::vector<ScriptAtom> args)
    {
        ScriptAtom result;
        EXPECT_TRUE(callFunction(tokens.objectValue(), heap.global(), args, result));
        return result;
    }
    // Each record as "type|value|empty|name=value,...".
    std::vector<std::string> records(ScriptObject* out)
    {
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < out->getLength(); ++i) {
            ScriptObject* record = out->getElement(i).objectValue();
            // An element that is no object gets a line of its own, so the comparison fails at its
            // index instead of dereferencing null.
            if (!record) {
                lines.push_back("not an object");
                continue;
            }
            std::string line = text(record->getMember("type")) + "|" + text(record->getMember("value")) + "|"
                + text(record->getMember("empty")) + "|";
            ScriptObject* attrs = record->getMember("attrs").objectValue();
            // Absent attrs and an attrs object without members both leave the last field blank, so
            // "1|a|false|" does not tell them apart.
            if (attrs) {
                ScriptVariableIterator members(*attrs);
                while (const ScriptVariable* v = members.next())
                    line += text(v->nameAtom()) + "=" + text(v->value.plain()) + ",";
            }
            lines.push_back(line);
        }
        return lines;
    }
    ScriptAtom tokens;
};

using Lines = std::vector<std::string>;

TEST(XMLTokens, TextsBecomeRecordsAndTheResultIsTheEndOrTheError)
{
    struct Case {
        const char* text;
        bool ignoreWhite;
        int32_t result;
        Lines records;
    };
    // Entities stay encoded in a record ("t &amp; u"), and an end tag is type 1 with the slash in
    // its value. CDATA loses its brackets, while declarations and DOCTYPE keep their whole markup.
    // In the unclosed quote case b gives no record, because the error comes before its tag is
    // complete.
    const Case cases[] = {
        { "", false, 0, {} },
        { R"(<?xml version="1.0"?><a x="1" y="2">t &amp; u</a>)", false, 0,
            { R"(4|<?xml version="1.0"?>|false|)", "1|a|false|y=2,x=1,", "3|t &amp; u|false|", "1|/a|false|" } },
        { "<a> <b/> </a>", false, 0, { "1|a|false|", "3| |false|", "1|b|true|", "3| |false|", "1|/a|false|" } },
        { "<a> <b/> </a>", true, 0, { "1|a|false|", "1|b|true|", "1|/a|false|" } },
        { "<![CDATA[x<y]]><!DOCTYPE d>", false, 0, { "6|x<y|false|", "5|<!DOCTYPE d>|false|" } },
        // The tokens before an error stay; the error is the result.
        { "<a>text<b c=\"1</a>", false, -8, { "1|a|false|", "3|text|false|" } },
        { "<a><", false, -6, { "1|a|false|" } },
    };
    for (const Case& c : cases) {
        TokensWorld w;
        ScriptObject* out = w.heap.makeArray();
        const ScriptAtom result = w.run({ w.heap.string(c.text), ScriptAtom::object(out), ScriptAtom::boolean(c.ignoreWhite) });
        // The type is checked apart from the value because 0 is a real answer, the end of the
        // text, while a call that does nothing answers undefined.
        EXPECT_TRUE(result.isNumber()) << c.text;
        EXPECT_EQ(result.numberValue(), c.result) << c.text;
        EXPECT_EQ(w.records(out), c.records) << c.text;
    }
}

TEST(XMLTokens, OtherArgumentCountsOrNoOutputObjectDoNothing)
{
    TokensWorld w;
    ScriptObject* out = w.heap.makeArray();
    const ScriptAtom text = w.heap.string("<a/>");
    EXPECT_TRUE(w.run({ text, ScriptAtom::object(out) }).isUndefined());
    EXPECT_TRUE(w.run({ text, ScriptAtom::object(out), ScriptAtom::boolean(false), ScriptAtom::boolean(false) }).isUndefined());
    // Checked before the valid call below, which reuses this array and expects exactly one record
    // in it.
    EXPECT_EQ(out->getLength(), 0u);
    EXPECT_TRUE(w.run({ text, w.heap.string("not an object"), ScriptAtom::boolean(false) }).isUndefined());
    // The text is converted: an object's string form is tokenized.
    ScriptObject* array = w.make("Array", { w.heap.string("x") });
    EXPECT_EQ(w.run({ ScriptAtom::object(array), ScriptAtom::object(out), ScriptAtom::boolean(false) }).numberValue(), 0);
    EXPECT_EQ(w.records(out), (Lines { "3|x|false|" }));
}

} // namespace
} // namespace legacy::test
