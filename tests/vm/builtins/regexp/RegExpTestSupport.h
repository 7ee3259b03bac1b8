#pragma once
// A core per test (in each collector mode) and short forms for making
// RegExps and reading their results as UTF-8 texts.

#include "vm/builtins/regexp/RegExpMatch.h"
#include "vm/builtins/regexp/RegExpPattern.h"
#include "vm/builtins/regexp/RegExpSubject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include "tests/vm/core/oxmcore/CoreTestSupport.h"
#include "tests/vm/support/ScriptErrorExpect.h"

#include <string>
#include <string_view>
#include <vector>

namespace qorex::test {

constexpr const char* kUndefinedText = "<undefined>";

// Elements as texts; undefined as kUndefinedText.
class TextSink final : public SplitSink {
public:
    void add(uint32_t index, String* element) override
    {
        EXPECT_EQ(index, texts.size());
        texts.push_back(element ? utf8Of(element) : kUndefinedText);
    }
    std::vector<std::string> texts;
};

class RegExpTest : public CoreTest {
protected:
    String* text(std::string_view utf8) { return core()->strings().newStringUTF8(utf8.data(), int32_t(utf8.size())); }
    // 'flags' null: none given.
    RegExpPattern* regexp(std::string_view source, const char* flags = nullptr)
    {
        return RegExpPattern::create(core(), text(source), flags ? text(flags) : nullptr);
    }
    std::vector<std::string> split(RegExpPattern* p, std::string_view subject, uint32_t limit = 0xFFFFFFFF)
    {
        RegExpSubject s(core(), text(subject));
        TextSink sink;
        p->split(s, limit, sink);
        return sink.texts;
    }
    std::vector<std::string> matchAll(RegExpPattern* p, std::string_view subject)
    {
        RegExpSubject s(core(), text(subject));
        TextSink sink;
        p->matchAll(s, sink);
        return sink.texts;
    }
    std::string replace(RegExpPattern* p, std::string_view subject, std::string_view replacement)
    {
        RegExpSubject s(core(), text(subject));
        return utf8Of(p->replaceWithString(s, text(replacement)));
    }
    // Every group of a match, the whole match first.
    static std::vector<std::string> groups(const RegExpMatch& m)
    {
        std::vector<std::string> out;
        for (int32_t g = 0; g <= m.groupCount(); ++g)
            out.push_back(m.isSet(g) ? utf8Of(m.groupText(g)) : kUndefinedText);
        return out;
    }
};

using Texts = std::vector<std::string>;

} // namespace qorex::test
