/*
 * Answers the String methods for whatever object `this` is, working on its text. Text arrives as a
 * byte string; methods that count positions widen it to UTF-16, and stringValue narrows their
 * results back. Constructing and fromCharCode come first because they need no text of `this`;
 * after them it is converted once and the switch picks the method. The content version chooses
 * between old and current rules in fromCharCode, charCodeAt and split.
 */
#include "legacy/natives/StringNatives.h"

#include "legacy/natives/ArrayNatives.h"
#include "legacy/natives/Utf16Text.h"

#include "base/text/casemap/CaseMap.h"
#include "base/text/charsets/CodePageConversion.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"
#include "legacy/objects/SharedData.h"
#include "legacy/objects/ValueConversions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace legacy {

namespace {

// The order is the numbering that method indexes use, so a name put in the middle would shift
// those after it.
enum : int32_t {
    kConstruct = 0,
    kValueOf,
    kToString,
    kToUpperCase,
    kToLowerCase,
    kCharAt,
    kCharCodeAt,
    kConcat,
    kIndexOf,
    kLastIndexOf,
    kSlice,
    kSubstring,
    kSplit,
    kSubstr,
    kFromCharCode,
};

// Slice positions: negative ones count from the end. With length 5, -2 gives 3, -9 gives 0 and 9
// gives 5.
int64_t clampSlice(int64_t v, int64_t length)
{
    if (v < 0)
        return std::max<int64_t>(0, length + v);
    return std::min(v, length);
}

} // namespace

void StringNatives::call(NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    const ConversionRules rules = heap.rules();
    const int32_t version = rules.contentVersion;
    auto textOf = [&](const ScriptAtom& v) { return atomToCString(v, rules); };
    auto stringValue = [&](std::u16string_view units) { return heap.string(utf8Of(units)); };
    auto intArg = [&](size_t i) { return int64_t(atomToInt(call.args[i], rules)); };
    // An explicit undefined counts as not given, so slice(1, undefined) runs to the end.
    auto given = [&](size_t i) { return i < call.args.size() && !call.args[i].isUndefined(); };

    if (call.id == kConstruct) {
        const std::string text = call.args.empty() ? std::string() : textOf(call.args[0]);
        ScriptObject* self = call.thisObject;
        if (!call.isConstruct) {
            call.result = heap.string(text);
        } else if (self && !isSharedData(*self) && (self->isPlainObject() || self->kind() == ScriptObject::kStringKind)) {
            // Shared-object data, and what it holds, is never made a String.
            self->setNative(ScriptObject::kStringKind, const_cast<ScriptString*>(heap.newString(text, !textIsUTF8(version))));
            // Counts UTF-16 units, not bytes, to agree with the positions the methods use.
            self->setMemberByName("length", heap.number(double(utf16Of(text).size())), ScriptVariable::kDontEnum | ScriptVariable::kDontDelete);
        }
        // Called or constructed, an object `this` goes to the debugger.
        if (self)
            heap.objectConstructed(*self);
        return;
    }
    if (call.id == kFromCharCode) {
        std::u16string units;
        std::string bytes;
        for (const ScriptAtom& arg : call.args) {
            // Only the low 16 bits count: 65601 gives "A", and 65536 becomes 0, which ends the
            // text like a plain 0.
            const uint16_t code = uint16_t(atomToInt(arg, rules));
            if (!code)
                break;
            units += char16_t(code);
            // High byte first: 0x8140 adds the bytes 81 and 40.
            if (code >= 256)
                bytes += char(code >> 8);
            bytes += char(code & 0xff);
        }
        // Before version 6 the codes are the bytes of text of the system code page.
        if (usesCurrentStringRules(version))
            call.result = stringValue(units);
        else
            call.result = heap.string(base::legacyTextToUTF8(bytes, base::systemCodePage()));
        return;
    }
    if (call.id == kToString && call.thisObject && call.thisObject->kind() != ScriptObject::kStringKind)
        return;
    // Unknown ids stop before `this` is turned into text, as that conversion can run script.
    if (call.id > kFromCharCode)
        return;
    const std::string self8 = call.thisObject ? textOf(ScriptAtom::object(call.thisObject)) : std::string();
    const std::u16string self = utf16Of(self8);
    const int64_t length = int64_t(self.size());
    switch (call.id) {
    case kValueOf:
    case kToString:
        call.result = heap.string(self8);
        return;
    case kToUpperCase:
    case kToLowerCase: {
        std::u16string out = self;
        for (char16_t& unit : out)
            unit = call.id == kToUpperCase ? base::toUpperCaseUnit(unit) : base::toLowerCaseUnit(unit);
        call.result = stringValue(out);
        return;
    }
    case kCharAt: {
        const int64_t i = call.args.empty() ? 0 : intArg(0);
        call.result = i >= 0 && i < length ? stringValue(self.substr(size_t(i), 1)) : heap.string("");
        return;
    }
    case kCharCodeAt: {
        const int64_t i = call.args.empty() ? 0 : intArg(0);
        // NaN stands for no character. Under the old rules a position past the end gives 0
        // instead, while a negative one stays NaN.
        double code = std::numeric_limits<double>::quiet_NaN();
        if (i >= 0 && i < length)
            code = self[size_t(i)];
        else if (i >= 0 && !usesCurrentStringRules(version))
            code = 0;
        call.result = heap.number(code);
        return;
    }
    case kConcat: {
        std::string out = self8;
        for (const ScriptAtom& arg : call.args)
            out += textOf(arg);
        call.result = heap.string(out);
        return;
    }
    case kIndexOf:
    case kLastIndexOf: {
        if (call.args.empty())
            return;
        const std::u16string needle = utf16Of(textOf(call.args[0]));
        const int64_t n = int64_t(needle.size());
        // The last position where the needle fits; negative for a needle longer than the text, so
        // neither loop runs and -1 stays. In "abcabc", "abc" has last 3, and lastIndexOf from 2
        // tries 2, 1, 0 and finds 0.
        const int64_t last = length - n;
        int64_t start = call.id == kIndexOf ? 0 : last;
        if (given(1))
            start = intArg(1);
        auto matchesAt = [&](int64_t i) { return self.compare(size_t(i), size_t(n), needle) == 0; };
        int64_t found = -1;
        if (call.id == kIndexOf) {
            for (int64_t i = std::max<int64_t>(start, 0); i <= last; ++i)
                if (matchesAt(i)) {
                    found = i;
                    break;
                }
        } else {
            for (int64_t i = std::min(last, start); i >= 0; --i)
                if (matchesAt(i)) {
                    found = i;
                    break;
                }
        }
        call.result = heap.number(double(found));
        return;
    }
    case kSlice:
    case kSubstring:
    case kSubstr: {
        if (call.args.empty())
            return;
        // Positions are 64-bit, so start plus count cannot overflow from 32-bit arguments.
        int64_t start = intArg(0);
        int64_t end = given(1) ? intArg(1) : length;
        if (call.id == kSubstring) {
            end = std::clamp<int64_t>(end, 0, length);
            start = std::max<int64_t>(start, 0);
            // The order matters: a start past the end empties the result before the swap is tried.
            // In "abcdef", substring(4, 1) swaps to 1 and 4 for "bcd", but substring(9, 2) gives
            // "".
            if (start >= length)
                start = end = 0;
            if (end < start)
                std::swap(start, end);
        } else {
            if (call.id == kSubstr) {
                // A negative start is resolved before the count is added: in "abcdef", substr(-3,
                // 2) runs from 3 to 5, "de".
                if (start < 0)
                    start = std::max<int64_t>(0, length + start);
                end = start + (given(1) ? intArg(1) : length);
            }
            start = clampSlice(start, length);
            // Never below start, so the length taken below cannot be negative: slice(4, 2) is
            // empty.
            end = std::max(clampSlice(end, length), start);
        }
        call.result = stringValue(std::u16string_view(self).substr(size_t(start), size_t(end - start)));
        return;
    }
    case kSplit: {
        ScriptObject* out = newArray(heap);
        call.result = ScriptAtom::object(out);
        // The old rules are those of a movie's code before version 6.
        const bool current = !call.movie || usesCurrentStringRules(version);
        const bool emptySeparator = given(0) && textOf(call.args[0]).empty();
        if (current) {
            if (self.empty()) {
                if (!emptySeparator)
                    out->pushElement(heap.string(""));
                return;
            }
            if (!given(0)) {
                out->pushElement(heap.string(self8));
                return;
            }
        } else if (emptySeparator) {
            out->pushElement(heap.string(self8));
            return;
        }
        // Reached without a separator only under the old rules, where a comma is the default.
        const std::u16string separator = utf16Of(given(0) ? textOf(call.args[0]) : std::string(","));
        const bool limited = given(1);
        const int64_t limit = limited ? intArg(1) : 0;
        const int64_t m = current ? int64_t(separator.size()) : 1;
        // Tested before each piece, so a limit of 0 or below leaves the array empty.
        auto full = [&] { return limited && int64_t(out->getLength()) >= limit; };
        int64_t d = 0;
        // p goes up to length itself so the last piece is stored: "a,b" stores "a" at 1 and "b" at
        // 3, and "a," ends with an empty piece.
        for (int64_t p = 0; p <= length;) {
            if (full())
                return;
            if (current && separator.empty()) {
                if (p < length)
                    out->pushElement(stringValue(std::u16string_view(self).substr(size_t(p), 1)));
                ++p;
                continue;
            }
            // Cut short near the end; a shorter span then fails to match a longer separator.
            const size_t span = size_t(std::min(length, p + m) - p);
            // Old rules look at one character, so only a one-character separator matches.
            const bool matches = std::u16string_view(self).substr(size_t(p), span) == std::u16string_view(separator);
            if (p == length || matches) {
                out->pushElement(stringValue(std::u16string_view(self).substr(size_t(d), size_t(p - d))));
                d = p + m;
                p += current ? m : 1;
                continue;
            }
            ++p;
        }
        return;
    }
    default:
        return;
    }
}

} // namespace legacy
