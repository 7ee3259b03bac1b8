// Sort and sortOn over any object with a length.

#include "vm/core/arrays/ArraySort.h"

#include "vm/core/arrays/ArrayMaker.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/functions/FunctionObject.h"
#include "vm/core/numbers/MathUtils.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>
#include <utility>
#include <vector>

namespace qorex::array_natives {

namespace {

using namespace sort_options;

// Longer receivers are returned unsorted. Any index below this limit fits the int32_t entries of
// the order.
constexpr uint32_t kMaxSortLength = 0xFFFFFFF;

// NaN is neither above nor below 0 and so gives 0, which counts as equal.
int32_t signOf(double d) { return (d > 0) - (d < 0); }

// Code-unit order of two strings.
int32_t compareStrings(const String* a, const String* b)
{
    int32_t n = std::min(a->length(), b->length());
    for (int32_t i = 0; i < n; ++i) {
        int32_t d = int32_t(a->codeUnitAt(i)) - int32_t(b->codeUnitAt(i));
        if (d)
            return d;
    }
    // When one string is a prefix of the other, the shorter comes first: "ab" against "abc" gives
    // 2 - 3 = -1.
    return a->length() - b->length();
}

// Numbers ascending, NaN after every number, two NaNs equal.
int32_t compareNumbers(double a, double b)
{
    // NaN against 5 gives 1 - 0 = 1, so NaN goes last.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) - std::isnan(b);
    // Two infinities of the same sign differ by NaN, which signOf turns into 0, so they are equal.
    return signOf(a - b);
}

[[noreturn]] void throwCoercion(OxmCore* core, Atom value, const char* type)
{
    core->errors().throwErrorV(BuiltinClassId::TypeError, kCoercionFailed, core->atomToString(value),
                      core->strings().newStringLatin1(type));
}

struct Field {
    Atom name;        // interned string atom
    int32_t options;
};

// The elements being sorted and the order of their indices. The atoms are
// held by a collected Array made for the purpose.
class Sorter {
public:
    // The length is read once here. Script code that runs during the sort may change the receiver,
    // but not the range being sorted.
    Sorter(OxmCore* core, const ArrayMaker& maker, OxmObject* receiver)
        : m_core(core), m_receiver(receiver), m_length(receiver->getLengthProperty()), m_held(maker.make(0))
    {
    }

    uint32_t length() const { return m_length; }

    // Reads every element; the order lists defined indices, then undefined, then missing.
    void collect(bool checkNumbers)
    {
        std::vector<int32_t> undefinedOnes, missing;
        for (uint32_t index = 0; index < m_length; ++index) {
            // Polls once per 1024 elements, first at index 1023.
            if ((index & 0x3FF) == 0x3FF)
                m_core->pollInterrupts();
            // Missing and undefined elements have to be told apart here, as they end up in
            // different places.
            Atom v = m_receiver->hasUintProperty(index) ? m_receiver->getUintProperty(index) : kEmptyAtom;
            // Rejects a value that is no number and converts to NaN. A NaN that already is a
            // number passes.
            if (checkNumbers && v && v != kUndefinedAtom && !isNumberAtom(v) && std::isnan(m_core->atomToNumber(v)))
                throwCoercion(m_core, v, "Number");
            // A missing element is held as undefined, so that slot numbers in m_held equal the
            // receiver's indexes and no atom 0 is pushed.
            Atom held = v ? v : kUndefinedAtom;
            m_held->push(&held, 1);
            if (!v)
                missing.push_back(int32_t(index));
            else if (v == kUndefinedAtom)
                undefinedOnes.push_back(int32_t(index));
            else
                m_order.push_back(int32_t(index));
        }
        // For c, undefined, missing, a the order becomes 0, 3, 1, 2, with m_defined 2 and
        // m_present 3.
        m_defined = uint32_t(m_order.size());
        m_present = m_defined + uint32_t(undefinedOnes.size());
        m_order.insert(m_order.end(), undefinedOnes.begin(), undefinedOnes.end());
        m_order.insert(m_order.end(), missing.begin(), missing.end());
    }

    // Sorts only the first m_defined entries of the order, moving indexes and never atoms.
    // Undefined and missing elements keep their place at the end and are not passed to cmp. Equal
    // elements may change their relative order.
    template<class Compare>
    void quicksort(Compare&& cmp)
    {
        if (m_defined < 2)
            return;
        struct Range {
            int32_t lo, hi;
        };
        // Ranges wait here instead of in recursive calls. Since the smaller side is always sorted
        // next, the current range at least halves whenever a larger one is left waiting, so a
        // length below 2^28 needs fewer than 30 entries.
        Range pending[64];
        int32_t depth = 0;
        int32_t lo = 0, hi = int32_t(m_defined) - 1;
        int32_t* x = m_order.data();
        auto greater = [&](int32_t p, int32_t q) { return cmp(at(x[p]), at(x[q])) > 0; };
        for (;;) {
            int32_t size = hi - lo + 1;
            // Two or three elements are sorted directly: 3, 2, 1 becomes 2, 3, 1, then 2, 1, 3,
            // then 1, 2, 3.
            if (size <= 3) {
                if (size >= 2 && greater(lo, lo + 1))
                    std::swap(x[lo], x[lo + 1]);
                if (size == 3 && greater(lo + 1, lo + 2)) {
                    std::swap(x[lo + 1], x[lo + 2]);
                    if (greater(lo, lo + 1))
                        std::swap(x[lo], x[lo + 1]);
                }
                if (depth == 0)
                    return;
                --depth;
                lo = pending[depth].lo;
                hi = pending[depth].hi;
                continue;
            }
            // The middle element becomes the pivot, so input that is already sorted splits into
            // near halves. It is parked at lo, outside the part being scanned.
            std::swap(x[lo], x[lo + size / 2]);
            Atom pivot = at(x[lo]);
            int32_t i = lo + 1, j = hi;
            for (;;) {
                // The bounds on i and j keep both scans inside the range even if a script
                // comparator contradicts itself.
                while (i <= j && cmp(at(x[i]), pivot) <= 0)
                    ++i;
                while (j > lo && cmp(at(x[j]), pivot) >= 0)
                    --j;
                if (i >= j)
                    break;
                std::swap(x[i], x[j]);
            }
            // x[j] belongs on the low side, so this swap puts the pivot in its final place between
            // the two sides.
            std::swap(x[lo], x[j]);
            // The smaller side next, the larger one pending.
            Range left{lo, j - 1}, right{j + 1, hi};
            if (left.hi - left.lo > right.hi - right.lo)
                std::swap(left, right);
            // A side with fewer than two elements is already sorted and is not queued.
            if (right.hi > right.lo)
                pending[depth++] = right;
            if (left.hi > left.lo) {
                lo = left.lo;
                hi = left.hi;
            } else if (depth) {
                --depth;
                lo = pending[depth].lo;
                hi = pending[depth].hi;
            } else {
                return;
            }
        }
    }

    // Needs a sorted order, since only then are equal elements next to each other. It covers the
    // whole order, so cmp also gets the undefined elements, and the missing ones as undefined.
    template<class Compare>
    bool hasEqualNeighbours(Compare&& cmp) const
    {
        for (size_t i = 1; i < m_order.size(); ++i) {
            if (cmp(at(m_order[i - 1]), at(m_order[i])) == 0)
                return true;
        }
        return false;
    }

    // Gives the receiver's indexes in sorted order and leaves the receiver as it is: for "c", "a",
    // "b" the result is 1, 2, 0.
    Atom indexArray(const ArrayMaker& maker) const
    {
        ArrayObject* out = maker.make(m_length);
        for (uint32_t i = 0; i < m_length; ++i)
            out->setUintProperty(i, m_core->intToAtom(m_order[i]));
        return out->atom();
    }

    // Stores the present elements from index 0 on and deletes the rest, so missing elements gather
    // at the end as holes. The values come from m_held, so overwriting the receiver loses none of
    // them.
    void writeBack()
    {
        for (uint32_t i = 0; i < m_present; ++i)
            m_receiver->setUintProperty(i, at(m_order[i]));
        for (uint32_t i = m_present; i < m_length; ++i) {
            if ((i & 0x3FF) == 0x3FF)
                m_core->pollInterrupts();
            m_receiver->delUintProperty(i);
        }
    }

private:
    // Takes an index of the receiver as it was collected, not a position in the order. denseAt
    // works for each of them because m_held was filled without holes from index 0.
    Atom at(int32_t index) const { return m_held->denseAt(uint32_t(index)); }

    OxmCore* m_core;
    OxmObject* m_receiver;
    uint32_t m_length;
    ArrayObject* m_held;
    // Holds plain indexes, so swapping entries moves nothing the collector has to know about.
    std::vector<int32_t> m_order;
    // The entries before this count are defined elements, the ones quicksort works on.
    uint32_t m_defined = 0;
    // The entries before this count are defined or undefined; the rest stand for missing elements.
    uint32_t m_present = 0;
};

// Every comparison may run script code (conversions, the comparator) that
// sorts again, and a long sort is a long native loop.
void beforeCompare(OxmCore* core)
{
    core->stackOverflowCheck();
    core->pollInterrupts();
}

// The compare of the options or the comparator, descending applied.
class ElementCompare {
public:
    ElementCompare(OxmCore* core, Atom receiver, int32_t options, SortComparator* comparator, SortCompatibility compat)
        : m_core(core), m_receiver(receiver), m_options(options), m_comparator(comparator), m_compat(compat)
    {
    }
    int32_t operator()(Atom a, Atom b) const
    {
        beforeCompare(m_core);
        // Swapping the operands reverses the order for each kind of comparison below, the script
        // comparator included, and leaves equal elements equal.
        if (m_options & kDescending)
            std::swap(a, b);
        // A comparator takes precedence: the numeric and case options then have no effect on the
        // comparison.
        if (m_comparator)
            return functionCompare(a, b);
        if (m_options & kNumeric)
            return numericCompare(a, b);
        // The strings are not kept between comparisons, so an element's conversion runs again each
        // time it is compared.
        String* sa = m_core->atomToString(a);
        String* sb = m_core->atomToString(b);
        if (m_options & kCaseInsensitive) {
            sa = String::toLower(m_core, sa);
            sb = String::toLower(m_core, sb);
        }
        return compareStrings(sa, sb);
    }

private:
    int32_t functionCompare(Atom a, Atom b) const
    {
        Atom r = m_comparator->compare(m_receiver, a, b);
        // With the flag set, the sign of the full number counts, so 0.5 means greater. Without it
        // the result is first cut to an integer, and 0.5 means equal.
        if (m_compat.comparatorResultToNumber)
            return signOf(m_core->atomToNumber(r));
        if (isIntegerAtom(r))
            return signOf(integerAtomValue(r));
        return signOf(MathUtils::toInteger(m_core->atomToNumber(r)));
    }
    int32_t numericCompare(Atom a, Atom b) const
    {
        // Subtracting as doubles cannot overflow as the integer difference could.
        if (isIntegerAtom(a) && isIntegerAtom(b))
            return signOf(double(integerAtomValue(a)) - integerAtomValue(b));
        return compareNumbers(m_core->atomToNumber(a), m_core->atomToNumber(b));
    }

    OxmCore* m_core;
    Atom m_receiver;
    int32_t m_options;
    SortComparator* m_comparator;
    SortCompatibility m_compat;
};

// The common end of both sorts. The receiver is written only in the last step, so a failed
// uniqueness check or a request for indexes leaves its elements where they were.
template<class Compare>
Atom finishSort(Sorter& sorter, const ArrayMaker& maker, Atom receiver, int32_t options, Compare&& cmp)
{
    sorter.quicksort(cmp);
    // The integer 0 as the result tells the caller that two elements compared equal.
    if ((options & kUniqueSort) && sorter.hasEqualNeighbours(cmp))
        return makeIntegerAtom(0);
    if (options & kReturnIndexedArray)
        return sorter.indexArray(maker);
    sorter.writeBack();
    return receiver;
}

// Field-by-field order of two elements; a non-object orders after any object.
class FieldCompare {
public:
    FieldCompare(OxmCore* core, const std::vector<Field>& fields) : m_core(core), m_fields(fields) { }
    int32_t operator()(Atom a, Atom b) const
    {
        beforeCompare(m_core);
        // An object against a non-object gives 0 - 1 = -1, and two non-objects are equal. The
        // descending option is not applied here, so non-objects stay last either way.
        if (!isObjectAtom(a) || !isObjectAtom(b))
            return isObjectAtom(b) - isObjectAtom(a);
        OxmObject* oa = atomPointer<OxmObject>(a);
        OxmObject* ob = atomPointer<OxmObject>(b);
        for (const Field& f : m_fields) {
            int32_t r = compareField(f, oa, ob);
            // The first field that differs decides. Negating the result also reverses the place of
            // undefined fields, which then come first.
            if (r)
                return (f.options & kDescending) ? -r : r;
        }
        return 0;
    }

private:
    // A field as script code reads it: through the binding of a variable or
    // getter the element's class declares, else as a dynamic property.
    Atom fieldOf(OxmObject* o, Atom name) const
    {
        Toplevel* top = o->toplevel();
        return top ? top->getPublicProperty(o->atom(), atomPointer<String>(name)) : o->getAtomProperty(name);
    }

    int32_t compareField(const Field& f, OxmObject* oa, OxmObject* ob) const
    {
        Atom va = fieldOf(oa, f.name), vb = fieldOf(ob, f.name);
        bool ua = va == kUndefinedAtom, ub = vb == kUndefinedAtom;
        // An undefined field orders after any defined one.
        if (ua != ub)
            return ua ? 1 : -1;
        // If both are undefined, an element that has the property comes before one that lacks it.
        if (ua)
            return int32_t(ob->hasAtomProperty(f.name)) - int32_t(oa->hasAtomProperty(f.name));
        if (f.options & kNumeric)
            return compareNumbers(m_core->atomToNumber(va), m_core->atomToNumber(vb));
        String* sa = m_core->atomToString(va);
        String* sb = m_core->atomToString(vb);
        if (f.options & kCaseInsensitive) {
            sa = String::toLower(m_core, sa);
            sb = String::toLower(m_core, sb);
        }
        return compareStrings(sa, sb);
    }

    OxmCore* m_core;
    // Only a reference: the vector must outlive the comparison object.
    const std::vector<Field>& m_fields;
};

// The call of a script function with the sorted object as its receiver.
class FunctionComparator final : public SortComparator {
public:
    explicit FunctionComparator(FunctionObject* function) : m_function(function) { }
    Atom compare(Atom receiver, Atom a, Atom b) override
    {
        // Slot 0 carries the receiver and is not part of the argument count, hence 2 for three
        // atoms.
        Atom argv[3] = {receiver, a, b};
        return m_function->call(2, argv);
    }

private:
    FunctionObject* m_function;   // held by the argument Array
};

// Goes by the tag alone, so a numeric string is not a number here.
bool isNumberAtom(Atom a) { return atomTag(a) == AtomTag::kInteger || atomTag(a) == AtomTag::kDouble; }

FunctionObject* functionOf(Atom a)
{
    // Any other object, and any atom that is no object, gives null.
    return isObjectAtom(a) ? dynamic_cast<FunctionObject*>(atomPointer<OxmObject>(a)) : nullptr;
}

} // namespace

// Sorts out the script arguments: none, options alone, or a function optionally followed by
// options. Anything else in these places raises a TypeError.
Atom sortWithArguments(OxmCore* core, const ArrayMaker& maker, Atom receiver, ArrayObject* args,
                       const CompatibilityRecord& compatibility)
{
    if (!isObjectAtom(receiver))
        return kUndefinedAtom;
    uint32_t argc = args ? args->getLength() : 0;
    if (argc == 0)
        return sort(core, maker, receiver, 0);
    Atom first = args->getUintProperty(0);
    // A number in first place is taken as the options, and later arguments are ignored.
    if (isNumberAtom(first))
        return sort(core, maker, receiver, core->atomToInt32(first));
    FunctionObject* function = functionOf(first);
    if (!function)
        throwCoercion(core, first, "Function");
    int32_t options = 0;
    if (argc >= 2) {
        Atom second = args->getUintProperty(1);
        if (!isNumberAtom(second))
            throwCoercion(core, second, "Number");
        options = core->atomToInt32(second);
    }
    // Lives on this stack frame, which is enough because sort uses it only until it returns.
    FunctionComparator comparator(function);
    SortCompatibility compat;
    compat.comparatorResultToNumber = compatibility.has(kComparatorResultToNumber);
    return sort(core, maker, receiver, options, &comparator, compat);
}

Atom sort(OxmCore* core, const ArrayMaker& maker, Atom receiver, int32_t options, SortComparator* comparator,
          SortCompatibility compat)
{
    if (!isObjectAtom(receiver))
        return kUndefinedAtom;
    Sorter sorter(core, maker, atomPointer<OxmObject>(receiver));
    // An empty or too long receiver comes back as it is, even when an index array was asked for.
    if (sorter.length() == 0 || sorter.length() > kMaxSortLength)
        return receiver;
    // With a comparator the numeric check is left out, since the elements are then never compared
    // as numbers.
    sorter.collect(!comparator && (options & kNumeric));
    return finishSort(sorter, maker, receiver, options, ElementCompare(core, receiver, options, comparator, compat));
}

Atom sortOn(OxmCore* core, const ArrayMaker& maker, Atom receiver, Atom names, Atom options)
{
    if (!isObjectAtom(receiver))
        return kUndefinedAtom;
    // The names are interned strings, which only the holder keeps alive
    // (a name made from a number is held by nothing else).
    std::vector<Field> fields;
    ArrayObject* heldNames = maker.make(0);
    int32_t overall = 0;
    OxmObject* nameList = isObjectAtom(names) ? atomPointer<OxmObject>(names)->asArrayObject() : nullptr;
    OxmObject* optionList = isObjectAtom(options) ? atomPointer<OxmObject>(options)->asArrayObject() : nullptr;
    // A single name uses the options value both for its comparison and for the sort as a whole.
    if (isStringAtom(names)) {
        overall = core->atomToInt32(options);
        fields.push_back({Atom(core->internStringAtom(names)) | AtomTag::kString, overall});
        heldNames->push(&fields.back().name, 1);
    } else if (nameList) {
        uint32_t n = nameList->getLengthProperty();
        // An options Array counts only if it has as many entries as there are names. With 2 names
        // and 3 options, each field gets 0.
        bool perField = optionList && optionList->getLengthProperty() == n;
        int32_t shared = optionList ? 0 : core->atomToInt32(options);
        for (uint32_t i = 0; i < n; ++i) {
            String* name = core->strings().internString(core->atomToString(nameList->getUintProperty(i)));
            int32_t o = perField ? core->atomToInt32(optionList->getUintProperty(i)) : shared;
            fields.push_back({Atom(name) | AtomTag::kString, o});
            heldNames->push(&fields.back().name, 1);
        }
        // Uniqueness and the index result are decided by the first field's options alone; those
        // bits in later fields have no effect.
        overall = fields.empty() ? shared : fields[0].options;
    }
    Sorter sorter(core, maker, atomPointer<OxmObject>(receiver));
    if (sorter.length() == 0 || sorter.length() > kMaxSortLength)
        return receiver;
    // No numeric check is made on the elements, because it is their fields that get compared.
    sorter.collect(false);
    return finishSort(sorter, maker, receiver, overall, FieldCompare(core, fields));
}

} // namespace qorex::array_natives
