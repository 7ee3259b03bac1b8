#pragma once
// The sort behind Array sort and sortOn: a copy of the array's values held
// by a value stack (a root of the heap, so the collector keeps and traces
// them while compare functions run script), 32-bit indexes permuted by a
// quicksort, then the outcome (unique refusal, indexed result or the
// permutation written back where elements moved).

#include "legacy/objects/ScriptAtom.h"
#include "legacy/objects/ValueStack.h"

#include <cstdint>
#include <vector>

namespace legacy {

class NativeCallPath;
class ScriptHeap;
class ScriptObject;
class ScriptTimeline;

class ArraySorter {
public:
    static constexpr uint32_t kCaseInsensitive = 1;
    static constexpr uint32_t kDescending = 2;
    static constexpr uint32_t kUnique = 4;
    static constexpr uint32_t kReturnIndexedArray = 8;
    static constexpr uint32_t kNumeric = 16;
    // The longest array sorted; a longer one is refused.
    static constexpr uint32_t kMaxLength = (uint32_t(1) << 30) - 1;

    struct Field {
        ScriptAtom name;
        uint32_t options = 0;
    };

    ArraySorter(ScriptHeap& heap, NativeCallPath& path);

    // sort: the compare function (null: the value rule) and the options.
    void setCompareFunction(ScriptObject* function) { m_compare = function; }
    void setOptions(uint32_t options) { m_options = options; }
    // sortOn: the fields (their names are heap strings, kept until the
    // heap goes) and whether the result is reversed at the end.
    void setFields(std::vector<Field> fields);
    void setReverse(bool reverse) { m_reverse = reverse; }
    // The timeline the sort runs for (the sort call's movie): compare
    // functions are called for it.
    void setMovie(ScriptTimeline* movie) { m_movie = movie; }

    // Sorts 'array' as the options say; the result of the sort call.
    // False (nothing changed, the result undefined) for an array longer
    // than kMaxLength.
    bool run(ScriptObject* array, ScriptAtom& result);

    // The comparison of two values by the value rule with 'options'.
    static double compareValues(const ScriptAtom& a, const ScriptAtom& b, uint32_t options, ScriptHeap& heap);

private:
    double compare(const ScriptAtom& a, const ScriptAtom& b);
    double compareFields(ScriptObject* a, ScriptObject* b);
    const ScriptAtom& valueAt(uint32_t position) const { return *m_values.at(m_indexes[position]); }
    void quicksort(int64_t lo, int64_t hi);

    ScriptHeap& m_heap;
    NativeCallPath& m_path;
    ScriptObject* m_compare = nullptr;
    ScriptTimeline* m_movie = nullptr;
    uint32_t m_options = 0;
    bool m_sortOn = false;
    bool m_reverse = false;
    std::vector<Field> m_fields;
    ValueStack m_values;
    std::vector<uint32_t> m_indexes;
};

} // namespace legacy
