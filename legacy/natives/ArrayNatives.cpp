/*
 * Carries out the script Array's constructor and methods, chosen by the call's id. call() handles
 * construction first, then checks for a target array, records a change in shared-object data,
 * applies the length limit and runs the operation; splice, sort and sortOn have functions of their
 * own. Results go into call.result, and a path that returns early leaves it as it was. Sorting
 * itself is done by ArraySorter, which gets its options from sort() and sortOn().
 */
#include "legacy/natives/ArrayNatives.h"

#include "legacy/natives/ArraySorter.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/natives/TVNatives.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/SharedData.h"
#include "legacy/objects/ValueConversions.h"

#include <algorithm>
#include <string>
#include <vector>

namespace legacy {

namespace {

// Slice's clamping: negative from the end, at most the length.
int64_t clampIndex(int64_t value, int64_t length)
{
    // With length 5, -2 gives 3, -9 gives 0 and 7 gives 5. In 64 bits the sum cannot overflow.
    if (value < 0)
        return std::max<int64_t>(0, length + value);
    return std::min(value, length);
}

std::string joined(ScriptObject* array, std::string_view separator, ScriptHeap& heap)
{
    const ConversionRules rules = heap.rules();
    std::string out;
    const uint32_t length = array->getLength();
    for (uint32_t i = 0; i < length; ++i) {
        if (i)
            out += separator;
        out += atomToCString(array->getElement(i), rules);
    }
    return out;
}

uint32_t optionsOf(const ScriptAtom& value, ScriptHeap& heap) { return uint32_t(atomToInt(value, heap.rules())); }

} // namespace

ScriptObject* newArray(ScriptHeap& heap)
{
    ScriptObject* array = heap.makeArray();
    // The prototype is looked up on each call, so a script that replaces it affects later arrays.
    // If either lookup gives no object, the array keeps the prototype it was made with.
    if (ScriptObject* arrayClass = heap.global()->getMember("Array").objectValue())
        if (ScriptObject* proto = arrayClass->getMember("prototype").objectValue())
            array->setProto(proto);
    return array;
}

void ArrayNatives::call(NativeCall& call)
{
    ScriptHeap& heap = call.heap;
    const ConversionRules rules = heap.rules();
    if (call.id == kConstruct) {
        ScriptObject* array = nullptr;
        // Under "new" the object already exists and is turned into an array, so no result is set;
        // a plain call makes a new array and returns it.
        if (call.isConstruct) {
            if (!call.thisObject || !call.thisObject->isPlainObject())
                return;
            array = call.thisObject;
            array->setKind(ScriptObject::kArrayKind);
        } else {
            array = newArray(heap);
            call.result = ScriptAtom::object(array);
        }
        // A single number is a length, not an element: Array(5) has length 5, while Array("5") and
        // Array(5, 6) hold their arguments.
        if (call.args.size() == 1 && call.args[0].isNumber()) {
            array->setLength(clampToUint32(call.args[0].numberValue()), true);
            return;
        }
        for (const ScriptAtom& value : call.args)
            array->pushElement(value);
        if (call.args.empty())
            array->setLength(0, true);
        return;
    }
    ScriptObject* array = call.thisObject;
    if (!array)
        return;
    // The operations that change the array in place mark its place in
    // shared-object data first, whatever they turn out to do.
    const bool shared = isSharedData(*array);
    // A new operation that alters the array must be added to this list, or its change goes
    // unmarked in shared-object data.
    const bool changesInPlace = call.id == kPush || call.id == kPop || call.id == kShift || call.id == kUnshift
        || call.id == kSplice || call.id == kSort || call.id == kReverse || call.id == kSortOn;
    if (shared && changesInPlace)
        markSharedDataOwnersChanged(*array);
    // This is the length before the operation; the cases below rely on that when they name the
    // last element after it is gone.
    const int64_t length = array->getLength();
    const bool walks = call.id == kConcat || call.id == kJoin || call.id == kToString || call.id == kReverse
        || call.id == kSlice || call.id == kSplice || call.id == kSort || call.id == kSortOn;
    // These operations visit each element, so an array over the limit is left alone and no result
    // is set.
    if (walks && length > kMaxWalkedLength)
        return;
    switch (call.id) {
    case kPush:
        for (const ScriptAtom& value : call.args) {
            // Read before the push, the length is the index the new element will get.
            const uint32_t index = array->getLength();
            array->pushElement(value);
            if (shared)
                markSharedDataMemberChanged(*array, std::to_string(index));
        }
        call.result = heap.number(array->getLength());
        return;
    case kPop:
        if (length == 0)
            return;
        call.result = array->popElement();
        if (shared)
            markSharedDataMemberRemoved(*array, std::to_string(length - 1));
        return;
    case kConcat: {
        ScriptObject* out = newArray(heap);
        for (uint32_t i = 0; i < length; ++i)
            out->pushElement(array->getElement(i));
        for (const ScriptAtom& value : call.args) {
            ScriptObject* inner = value.isObject() ? value.objectValue() : nullptr;
            // Only one level is opened: [1].concat([2, [3]]) gives 1, 2 and the inner array [3] as
            // a single element.
            if (inner && inner->isArray()) {
                const uint32_t n = inner->getLength();
                for (uint32_t i = 0; i < n; ++i)
                    out->pushElement(inner->getElement(i));
            } else {
                out->pushElement(value);
            }
        }
        call.result = ScriptAtom::object(out);
        return;
    }
    case kShift:
        // The first element is returned even when the access check below keeps the array from
        // moving.
        call.result = array->getElement(0);
        // The elements move only for code that may access the array.
        if (m_path.canAccessObject(*array)) {
            // The names are gathered while the elements still stand in their old places, and
            // marked once the shift is done.
            const std::vector<std::string> removed = shared ? sharedDataRemovedFrom(*array, length) : std::vector<std::string>();
            array->shiftElements(-1);
            for (const std::string& name : removed)
                markSharedDataMemberRemoved(*array, name);
            // Shared-object data: the moved elements are written again and
            // the index they vacated is written as removed.
            if (shared && length > 0) {
                // With length 3, indices 0 and 1 are marked as changed and 2 as removed.
                for (int64_t i = 0; i + 1 < length; ++i)
                    markSharedDataMemberChanged(*array, std::to_string(i));
                markSharedDataMemberRemoved(*array, std::to_string(length - 1));
            }
        }
        return;
    case kUnshift:
        if (!call.args.empty()) {
            // Moving first makes room; the other order would overwrite old elements. unshift(a, b)
            // on [c] moves c to index 2, then writes a at 0 and b at 1.
            array->shiftElements(int32_t(call.args.size()));
            for (uint32_t i = 0; i < call.args.size(); ++i) {
                array->setElement(i, call.args[i]);
                if (shared)
                    markSharedDataMemberChanged(*array, std::to_string(i));
            }
        }
        call.result = heap.number(array->getLength());
        return;
    case kSlice: {
        const bool hasStart = !call.args.empty() && !call.args[0].isUndefined();
        const bool hasEnd = call.args.size() > 1 && !call.args[1].isUndefined();
        const int64_t start = clampIndex(hasStart ? atomToInt(call.args[0], rules) : 0, length);
        // The maximum keeps the range from being negative. With length 4, slice(1, -1) runs from 1
        // to 3 and copies two elements; slice(3, 1) gets end 3 and copies none.
        const int64_t end = std::max(start, clampIndex(hasEnd ? atomToInt(call.args[1], rules) : length, length));
        ScriptObject* out = newArray(heap);
        out->setLength(end - start, true);
        for (int64_t i = 0; i < end - start; ++i) {
            ScriptAtom name;
            name.setName(heap, std::to_string(i));
            out->setVariable(name, array->getElement(uint32_t(start + i)));
        }
        call.result = ScriptAtom::object(out);
        return;
    }
    case kJoin:
    case kToString: {
        // Only a missing argument gives the comma; an undefined one passed to join is converted
        // like other values. toString ignores its arguments.
        const std::string separator = call.id == kJoin && !call.args.empty() ? atomToCString(call.args[0], rules) : ",";
        call.result = heap.string(joined(array, separator, heap));
        return;
    }
    case kSplice:
        splice(call, array);
        return;
    case kSort:
        sort(call, array);
        return;
    case kReverse:
        // With length 5 the pairs are 0 with 4 and 1 with 3, and the middle stays. The signed
        // length matters: for an empty array the right side is -1 and the loop does not start.
        for (int64_t j = 0; j < length - 1 - j; ++j) {
            const ScriptAtom low = array->getElement(uint32_t(j));
            const ScriptAtom high = array->getElement(uint32_t(length - 1 - j));
            array->setElement(uint32_t(j), high);
            array->setElement(uint32_t(length - 1 - j), low);
        }
        call.result = ScriptAtom::object(array);
        return;
    case kSortOn:
        sortOn(call, array);
        return;
    default:
        return;
    }
}

void ArrayNatives::splice(NativeCall& call, ScriptObject* array)
{
    ScriptHeap& heap = call.heap;
    const ConversionRules rules = heap.rules();
    if (call.args.empty() || call.args[0].isUndefined())
        return;
    const int64_t length = array->getLength();
    const int64_t start = clampIndex(atomToInt(call.args[0], rules), length);
    int64_t deleteCount = length - start;
    if (call.args.size() > 1) {
        // An explicit undefined count makes the call do nothing, unlike a missing one, which
        // removes through to the end.
        if (call.args[1].isUndefined())
            return;
        const int64_t given = atomToInt(call.args[1], rules);
        if (given < 0)
            return;
        deleteCount = std::min(given, length - start);
    }
    // Both lists are filled before the array is emptied, since they are read from it. For [a, b,
    // c, d] and splice(1, 2, x), start is 1 and the count 2: kept becomes a, x, d and removed
    // becomes b, c.
    ScriptObject* kept = newArray(heap);
    ScriptObject* removed = newArray(heap);
    for (int64_t i = 0; i < start; ++i)
        kept->pushElement(array->getElement(uint32_t(i)));
    for (int64_t i = start; i < start + deleteCount; ++i)
        removed->pushElement(array->getElement(uint32_t(i)));
    for (size_t i = 2; i < call.args.size(); ++i)
        kept->pushElement(call.args[i]);
    for (int64_t i = start + deleteCount; i < length; ++i)
        kept->pushElement(array->getElement(uint32_t(i)));
    // The same object is refilled, so other references to the array see the new contents.
    array->setLength(0, false);
    const uint32_t n = kept->getLength();
    for (uint32_t i = 0; i < n; ++i)
        array->pushElement(kept->getElement(i));
    call.result = ScriptAtom::object(removed);
}

void ArrayNatives::sort(NativeCall& call, ScriptObject* array)
{
    ScriptHeap& heap = call.heap;
    ScriptObject* compareFunction = nullptr;
    uint32_t options = 0;
    if (!call.args.empty()) {
        const ScriptAtom first = call.args[0].value();
        // The first argument is either options or a compare function. Something else, a string or
        // undefined for instance, ends the call without sorting.
        if (first.isNumber())
            options = optionsOf(first, heap);
        else if (first.isObject())
            compareFunction = first.objectValue();
        else
            return;
        // A number in second place replaces options given in the first.
        if (call.args.size() > 1 && call.args[1].isNumber())
            options = optionsOf(call.args[1], heap);
    }
    ArraySorter sorter(heap, m_path);
    sorter.setMovie(call.movie);
    sorter.setCompareFunction(compareFunction);
    // The descending bit travels separately, as the sorter's reverse setting, and is masked out of
    // the remaining options.
    sorter.setReverse(options & ArraySorter::kDescending);
    sorter.setOptions(options & ~ArraySorter::kDescending);
    sorter.run(array, call.result);
}

// Accepts one field name or an array of names, with options as one value or as an array with an
// entry per name. The three cases below reduce these to a list of fields, overall options and a
// direction for the sorter.
void ArrayNatives::sortOn(NativeCall& call, ScriptObject* array)
{
    ScriptHeap& heap = call.heap;
    const ConversionRules rules = heap.rules();
    if (call.args.empty())
        return;
    const ScriptAtom names = call.args[0].value();
    const bool hasOptions = call.args.size() > 1;
    const ScriptAtom given = hasOptions ? call.args[1].value() : ScriptAtom();
    // Field names are strings of the heap, kept until it goes.
    std::vector<ArraySorter::Field> fields;
    uint32_t options = 0;
    bool reverse = false;
    ScriptObject* list = names.isObject() ? names.objectValue() : nullptr;
    if (!list) {
        // For a single name, options that are not a number count as 0.
        options = given.isNumber() ? optionsOf(given, heap) : 0;
        reverse = options & ArraySorter::kDescending;
        options &= ~ArraySorter::kDescending;
        fields.push_back({ atomToStringAtom(heap, names, rules), options });
    } else if (list->isArray()) {
        const uint32_t n = list->getLength();
        for (uint32_t i = 0; i < n; ++i)
            fields.push_back({ atomToStringAtom(heap, list->getElement(i), rules), 0 });
        ScriptObject* perField = given.isObject() ? given.objectValue() : nullptr;
        // One value serves all fields. It is converted even if it is not a number, unlike in the
        // single-name case.
        if (hasOptions && !given.isObject()) {
            options = optionsOf(given, heap);
            reverse = options & ArraySorter::kDescending;
            options &= ~ArraySorter::kDescending;
            for (ArraySorter::Field& field : fields)
                field.options = options;
        } else if (perField && perField->isArray() && perField->getLength() == n) {
            // Entries are used only when there are as many as names; otherwise the fields keep 0.
            // Each field retains its own descending bit here while 'reverse' stays false, so
            // [kDescending, 0] turns only the first field around.
            for (uint32_t i = 0; i < n; ++i)
                fields[i].options = optionsOf(perField->getElement(i), heap);
            // The overall options come from the first field, and the test of n guards against an
            // empty list of names.
            options = n ? fields[0].options & ~ArraySorter::kDescending : 0;
        }
    }
    ArraySorter sorter(heap, m_path);
    sorter.setFields(std::move(fields));
    sorter.setReverse(reverse);
    sorter.setOptions(options);
    sorter.run(array, call.result);
}

} // namespace legacy
