/*
 * Orders an array without moving its values: the setters choose the rule, then run() copies the
 * values into m_values, lets quicksort() permute m_indexes over them and turns the permutation
 * into the call's result. Comparisons go through compare(), which prefers the script's compare
 * function, then the sortOn fields, then the plain value rule. m_options is shared state:
 * setOptions() fills it, but a sort by fields overwrites it as it goes, so run() takes the flags
 * it needs for the outcome before sorting.
 */
#include "legacy/natives/ArraySorter.h"

#include "legacy/natives/ArrayNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/natives/Utf16Text.h"

#include "base/text/casemap/CaseMap.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace legacy {

namespace {

char16_t upper(char16_t unit)
{
    // ASCII is answered here, 'a' (97) becoming 'A' (65); zero and units from 128 up go to the
    // case map.
    if (unit >= 1 && unit <= 127)
        return unit >= 'a' && unit <= 'z' ? char16_t(unit - 32) : unit;
    return base::toUpperCaseUnit(unit);
}

// The difference of the first differing code units, 0 when equal.
double compareTexts(std::string_view a, std::string_view b, bool caseInsensitive)
{
    Utf16Units x(a), y(b);
    while (!x.done() && !y.done()) {
        char16_t p = x.next(), q = y.next();
        if (caseInsensitive) {
            p = upper(p);
            q = upper(q);
        }
        // "a" against "B" gives 97 - 66 = 31, so "B" sorts first; with case folded it is 65 - 66 =
        // -1 and "a" does.
        if (p != q)
            return double(int32_t(p) - int32_t(q));
    }
    if (x.done() && y.done())
        return 0;
    // The longer text continues with a unit after the shorter one's end.
    return x.done() ? -double(y.next()) : double(x.next());
}

// The text of a value; strings without a copy.
std::string_view textOf(const ScriptAtom& value, ScriptHeap& heap, std::string& storage)
{
    if (value.isString())
        return value.stringValue();
    storage = atomToCString(value, heap.rules());
    return storage;
}

} // namespace

ArraySorter::ArraySorter(ScriptHeap& heap, NativeCallPath& path)
    : m_heap(heap)
    , m_path(path)
    , m_values(heap)
{
}

void ArraySorter::setFields(std::vector<Field> fields)
{
    // Set even for an empty list: two objects then compare equal, as compareFields() finds nothing
    // to tell them apart.
    m_sortOn = true;
    m_fields = std::move(fields);
}

double ArraySorter::compareValues(const ScriptAtom& a, const ScriptAtom& b, uint32_t options, ScriptHeap& heap)
{
    const ScriptAtom x = a.value();
    const ScriptAtom y = b.value();
    const double sign = (options & kDescending) ? -1 : 1;
    // Both sides must be numbers, else the texts decide. Numerically 10 against 9 gives 1; as text
    // it gives '1' - '9' = -8, which puts 10 first. A NaN on either side counts as equal.
    if ((options & kNumeric) && x.isNumber() && y.isNumber()) {
        const double p = x.numberValue(), q = y.numberValue();
        return sign * (p > q ? 1 : p < q ? -1 : 0);
    }
    // Two buffers, because textOf() may return a view into the one it is given; a shared one would
    // be overwritten by the second conversion.
    std::string first, second;
    const double difference = compareTexts(textOf(x, heap, first), textOf(y, heap, second), options & kCaseInsensitive);
    return difference == 0 ? 0 : sign * difference;
}

double ArraySorter::compareFields(ScriptObject* a, ScriptObject* b)
{
    // Fields rank by position: a later one matters just when those before it tie or are missing on
    // both sides.
    for (const Field& field : m_fields) {
        m_options = field.options;
        const ScriptVariable* p = a->findVariable(field.name);
        const ScriptVariable* q = b->findVariable(field.name);
        if (!p && !q)
            continue;
        // The missing side counts as undefined.
        const ScriptAtom left = p ? p->value.plain() : ScriptAtom();
        const ScriptAtom right = q ? q->value.plain() : ScriptAtom();
        const double answer = compareValues(left, right, m_options, m_heap);
        if (answer != 0)
            return answer;
    }
    return 0;
}

double ArraySorter::compare(const ScriptAtom& a, const ScriptAtom& b)
{
    // The function's answer is used as it comes; m_options, descending included, does not touch
    // it.
    if (m_compare) {
        const std::array<ScriptAtom, 2> args { a, b };
        ScriptAtom answer;
        m_path.callFunction(m_compare, nullptr, args, answer, m_movie);
        m_path.runPendingActions();
        // A NaN answer (undefined, a refused call) is neither greater nor
        // smaller: equal, else the partition's scan for a smaller value
        // never moves and the sort never ends.
        const double value = atomToNumberCoerced(answer, m_heap.rules());
        return std::isnan(value) ? 0 : value;
    }
    if (m_sortOn) {
        ScriptObject* x = a.value().isObject() ? a.value().objectValue() : nullptr;
        ScriptObject* y = b.value().isObject() ? b.value().objectValue() : nullptr;
        if (x && y)
            return compareFields(x, y);
        // At least one side is no object, so there are no fields to read: the values themselves
        // are compared, with the first field's options.
        if (!m_fields.empty())
            m_options = m_fields.front().options;
    }
    return compareValues(a, b, m_options, m_heap);
}

// Sorts the positions lo to hi, both included. They are signed because a pivot that stays at
// position 0 leaves the range 0 to -1 on its left.
void ArraySorter::quicksort(int64_t lo, int64_t hi)
{
    // The smaller side recurses, the larger loops: the comparisons are
    // those of the plain recursion, the stack depth at most log2(n).
    while (lo < hi) {
        if (hi == lo + 1) {
            if (compare(valueAt(uint32_t(lo)), valueAt(uint32_t(hi))) > 0)
                std::swap(m_indexes[size_t(lo)], m_indexes[size_t(hi)]);
            return;
        }
        // The pivot's word stays on the stack, where the collector sees it,
        // while the compares run.
        const ScriptAtom pivot = valueAt(uint32_t(lo));
        int64_t i = lo + 1;
        int64_t j = hi;
        for (;;) {
            // Values equal to the pivot stop i but not j, so they end up on the right. When the
            // scans meet, j is at the last value smaller than the pivot, or at lo if there is
            // none, and that is the pivot's final place. For 3, 1, 2 the scans end with i = j = 2,
            // and the swap gives 2, 1, 3.
            while (i < j && compare(pivot, valueAt(uint32_t(i))) > 0)
                ++i;
            while (j > lo && compare(pivot, valueAt(uint32_t(j))) <= 0)
                --j;
            if (i >= j)
                break;
            std::swap(m_indexes[size_t(i)], m_indexes[size_t(j)]);
        }
        if (j != lo)
            std::swap(m_indexes[size_t(lo)], m_indexes[size_t(j)]);
        if (j - lo < hi - j) {
            quicksort(lo, j - 1);
            lo = j + 1;
        } else {
            quicksort(j + 1, hi);
            hi = j - 1;
        }
    }
}

bool ArraySorter::run(ScriptObject* array, ScriptAtom& result)
{
    const uint32_t count = array->getLength();
    if (count > kMaxLength)
        return false;
    // valueAt() looks values up by bare index, without adding 'first', so the copies have to begin
    // at position 0 of the stack.
    const uint32_t first = m_values.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        m_values.set(first + i, array->getElement(i));
    m_indexes.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        m_indexes[i] = i;
    // Read before the sort, since compareFields() replaces m_options with the options of the field
    // it is on.
    const uint32_t unique = m_options & kUnique;
    const uint32_t indexed = m_options & kReturnIndexedArray;
    if (count > 0)
        quicksort(0, int64_t(count) - 1);
    if (m_reverse)
        std::reverse(m_indexes.begin(), m_indexes.end());

    // Sorting has brought equal values together, so comparing neighbours is enough. A tie answers
    // 0 and leaves the array as it was. The compare function, if set, runs again here.
    if (unique) {
        for (uint32_t i = 0; i + 1 < count; ++i)
            if (compare(valueAt(i), valueAt(i + 1)) == 0) {
                result = m_heap.number(0);
                return true;
            }
    }
    // The answer is the old positions in sorted order: 30, 10, 20 sorted numerically gives 1, 2,
    // 0. The array itself is not written.
    if (indexed) {
        ScriptObject* out = newArray(m_heap);
        for (uint32_t i = 0; i < count; ++i)
            out->pushElement(m_heap.number(m_indexes[i]));
        result = ScriptAtom::object(out);
        return true;
    }
    // The values come from the copies, so a write cannot destroy one that is still to be placed.
    for (uint32_t i = 0; i < count; ++i)
        if (m_indexes[i] != i)
            array->setElement(i, valueAt(i));
    result = ScriptAtom::object(array);
    return true;
}

} // namespace legacy
