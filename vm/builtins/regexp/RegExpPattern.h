#pragma once
// The native state of one RegExp: its source text exactly as given, the
// compiled pattern it shares with copies, its options and flags, and
// lastIndex, the only part that changes after construction. A counted,
// exactly traced collected object; the source and the pattern's holder are
// counted references.
//
// A source that does not compile still makes a RegExp: it reads back as
// given and never matches. Matching raises nothing; script errors come
// only from construction (below) and from a replacement callback, which
// runs after the library has returned.

#include "gc/collector/RCObject.h"
#include "vm/builtins/regexp/RegExpFlags.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/natives/StringClassNatives.h"

#include <cstdint>
#include <functional>

namespace qorex {

class OxmCore;
class PcreRegex;
class PcreRegexHolder;
class RegExpCompileCache;
class RegExpMatch;
class RegExpSubject;
class String;

// A replacement function: the text to insert for a match.
using ReplaceCallback = std::function<String*(const RegExpMatch& match)>;

class RegExpPattern final : public KKgc::RCObject {
public:
    // 'flags' null: none given. Compiles with the options the texts ask
    // for, unless 'cache' holds this pair of strings.
    static RegExpPattern* create(OxmCore* core, String* source, String* flags, RegExpCompileCache* cache = nullptr);
    // A RegExp made from another shares its source and compiled pattern and
    // starts at lastIndex 0; TypeError 1100 when 'flags' is not undefined.
    static RegExpPattern* createFrom(OxmCore* core, RegExpPattern* other, Atom flags);

    ~RegExpPattern() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    String* source() const { return m_source; }
    int32_t options() const { return m_options; }
    bool global() const { return m_global; }
    bool ignoreCase() const { return m_options & RegExpFlags::kCaseless; }
    bool multiline() const { return m_options & RegExpFlags::kMultiline; }
    bool dotall() const { return m_options & RegExpFlags::kDotAll; }
    bool extended() const { return m_options & RegExpFlags::kExtended; }
    bool hasNamedGroups() const { return m_hasNamedGroups; }
    bool isCompiled() const;
    // The compile this RegExp shares with its copies and the cache.
    PcreRegexHolder* holder() const { return m_holder; }
    int32_t groupCount() const { return m_groupCount; }
    int32_t lastIndex() const { return m_lastIndex; }
    void setLastIndex(int32_t index) { m_lastIndex = index; }

    // "/" + source + "/" and the flag letters in the order g, i, m, s, x.
    String* toText(OxmCore* core) const;

    // ---- Matching (RegExpExec.cpp). ----
    // At a byte offset of the subject's UTF-8 copy; lastIndex untouched.
    bool execAt(RegExpSubject& subject, int32_t byteStart, RegExpMatch& match) const;
    // Global: from lastIndex, which then moves to the match's end (0 when
    // none). Otherwise from the start, lastIndex untouched.
    bool exec(RegExpSubject& subject, RegExpMatch& match);
    // UTF-16 index of the first match from the start, -1 when none.
    int32_t search(RegExpSubject& subject) const;
    // Global match: the text of every match, until none or an empty match
    // where the previous one ended.
    void matchAll(RegExpSubject& subject, SplitSink& out);

    // ---- Splitting (RegExpSplit.cpp). ----
    // The pieces between matches, each followed by the match's groups (null
    // for an unset one), at most 'limit' elements.
    void split(RegExpSubject& subject, uint32_t limit, SplitSink& out) const;

    // ---- Replacing (RegExpReplace.cpp): the first match, every one when global. ----
    String* replaceWithString(RegExpSubject& subject, String* replacement) const;
    String* replaceWithFunction(RegExpSubject& subject, const ReplaceCallback& replacement) const;

private:
    RegExpPattern() = default;
    static RegExpPattern* allocate(OxmCore* core, String* source, PcreRegexHolder* holder, int32_t options,
                                   bool global, bool hasNamedGroups);
    template<class Insert>
    String* replace(RegExpSubject& subject, Insert&& insert) const;

    String* m_source = nullptr;             // counted
    PcreRegexHolder* m_holder = nullptr;    // counted
    const PcreRegex* m_regex = nullptr;     // the holder's; never null
    int32_t m_options = 0;
    int32_t m_groupCount = 0;
    int32_t m_lastIndex = 0;
    bool m_global = false;
    bool m_hasNamedGroups = false;
};

} // namespace qorex
