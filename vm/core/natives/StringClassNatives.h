#pragma once
// The natives of the String class object that need no RegExp, Array or
// Function: fromCharCode, splitting and replacing by a string pattern, and
// String(x). The object layer tests for a RegExp pattern or delimiter (and
// a Function replacement) before calling these, and wraps the results.

#include "vm/core/atoms/Atom.h"

#include <cstdint>

namespace qorex {

class OxmCore;
class String;

// Receives the elements of a split in index order (the Array's
// set-by-index). Each element must be stored before add() returns. A null
// element is undefined (an unset group of a RegExp split).
class SplitSink {
public:
    virtual void add(uint32_t index, String* element) = 0;

protected:
    ~SplitSink() = default;
};

// Gives the text that replaces the match of 'pattern' at 'index' in 'subject'
// (a Function replacement: its result made a String), never null. May throw.
class ReplacementSource {
public:
    virtual String* replacementFor(String* pattern, int32_t index, String* subject) = 0;

protected:
    ~ReplacementSource() = default;
};

namespace StringClassNatives {

constexpr uint32_t kNoSplitLimit = 4294967295u;

// One code unit per argument: the low 16 bits of its ToInt32.
String* fromCharCode(OxmCore* core, const Atom* args, int32_t argc);

// Splits 'subject' by ToString of 'delimiter' into at most 'limit' elements
// (kNoSplitLimit: no limit). Limit 0 gives none; an empty subject gives
// itself as the one element; an empty delimiter gives one element per unit.
void _split(OxmCore* core, String* subject, Atom delimiter, uint32_t limit, SplitSink& sink);

// The first occurrence of ToString of 'pattern' replaced, literally, by
// ToString of 'replacement' (both converted before the search, the pattern
// first); subject itself when there is none.
String* _replace(OxmCore* core, String* subject, Atom pattern, Atom replacement);
// The same with the text asked of 'source' once the match is found.
String* _replace(OxmCore* core, String* subject, Atom pattern, ReplacementSource& source);

// String(x) and new String(x): the string atom of ToString of the first
// argument, of the empty string without one.
Atom construct(OxmCore* core, const Atom* args, int32_t argc);

} // namespace StringClassNatives

} // namespace qorex
