#pragma once
// The classes not tied to an object kind: member attributes (class 1),
// the constructor-call test (2), conversions (3), binding natives to names
// (4), the redraw request (9), the text functions (100), case conversion
// (102) and Math (200).

#include "base/text/charsets/SystemCodePage.h"
#include "legacy/objects/NativeCalls.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace base {
struct FastRandomState;
}

namespace legacy {

class NativeCallPath;
class NativeClassTable;
class ScriptHeap;

// Classes 1, 2, 3, 4 and 9: one handler per class id, all served here.
class BindingNatives final : public NativeHandler {
public:
    BindingNatives(uint32_t classId, NativeClassTable& table, NativeCallPath& path)
        : m_classId(classId)
        , m_table(table)
        , m_path(path)
    {
    }
    void call(NativeCall& call) override;

private:
    void setAttributes(NativeCall& call);
    void convert(NativeCall& call);
    void bindNames(NativeCall& call);

    uint32_t m_classId;
    NativeClassTable& m_table;
    NativeCallPath& m_path;
};

// Class 100: 0 escape, 1 unescape, 2 parse integer, 3 parse float, 4 trace,
// 5 XML escape. Class 102: 0 upper case, 1 lower case of `this`.
class TextNatives final : public NativeHandler {
public:
    TextNatives(uint32_t classId, NativeCallPath& path)
        : m_classId(classId)
        , m_path(path)
    {
    }
    void call(NativeCall& call) override;

private:
    uint32_t m_classId;
    NativeCallPath& m_path;
};

// Class 200, indexes 0 to 19 (random from the given generator).
class MathNatives final : public NativeHandler {
public:
    explicit MathNatives(base::FastRandomState& random)
        : m_random(random)
    {
    }
    void call(NativeCall& call) override;

private:
    base::FastRandomState& m_random;
};

// What the text routines of class 100 and 102 follow: the content
// version, the player's use-code-page setting and the system code page.
struct TextRules {
    int32_t version = 10;
    bool useCodePage = false;
    base::SystemCodePage page = base::SystemCodePage::SingleByte;
};
// The rules of the heap's running code on this process's system code page.
TextRules textRulesOf(const ScriptHeap& heap);

// The text routines of class 100 and 102 on their own. From version 6 with
// the use-code-page setting, escape writes the text's Windows Latin-1 bytes
// and unescape reads the decoded bytes as text of the system code page.
std::string escapeText(std::string_view text, const TextRules& rules = {});
std::string unescapeText(std::string_view text, const TextRules& rules = {});
double parseIntText(std::string_view text, bool radixGiven, int32_t radix);
double parseFloatText(std::string_view text);
std::string xmlEscapeText(std::string_view text);
// The named reference of '"', '&', '\'', '<' or '>'; null for any other character.
const char* xmlReferenceFor(char32_t c);
// ASCII letters only. From version 6 the continuation bytes of UTF-8 are
// skipped, below it the second byte of a double-byte character of the
// system code page.
std::string changeCase(std::string_view text, bool upper, const TextRules& rules);

// A name of class 4's list: the version digits at its front as attribute
// bits ("6" 0x0080, "7" 0x0400, "8" 0x1000, "9" 0x2000, "10" 0x4000; a
// "1" not followed by "0" is dropped with no bits).
struct BoundName {
    std::string_view name;
    uint16_t attributes = 0;
};
BoundName parseBoundName(std::string_view part);

} // namespace legacy
