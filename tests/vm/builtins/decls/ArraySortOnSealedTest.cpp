// sortOn over instances of a sealed class from a block loaded below the
// library: declared variables and getters are fields as script code reads
// them, not only dynamic properties.

#include "tests/vm/support/LibraryChildBlock.h"
#include "tests/vm/support/SealedPointBlock.h"

#include <string>

namespace qorex::test {
namespace {

class ArraySortOnSealed : public LibraryChildBlockTest {
protected:
    // An array of Points whose x and label are given, in that order.
    OxmObject* points(std::initializer_list<std::pair<double, const char*>> values)
    {
        OxmObject* global = loadBelowLibrary(kSealedPointBlock.c_str());
        if (!global)
            return nullptr;
        OxmObject* list = toplevel()->newArray(nullptr, 0);
        m_rooted = list;
        for (const auto& [x, label] : values) {
            Atom point = call(global->atom(), "make");
            set(point, "x", num(x));
            set(point, "label", str(label));
            call(list->atom(), "push", {point});
        }
        return list;
    }
    std::string labels(Atom list)
    {
        std::string out;
        OxmObject* array = atomPointer<OxmObject>(list);
        for (uint32_t i = 0; i < array->getLengthProperty(); ++i)
            out += utf8Of(core()->atomToString(get(array->getUintProperty(i), "label")));
        return out;
    }

    void* m_rooted = nullptr;
    KKgc::GCRoot m_list { gc(), &m_rooted, sizeof(m_rooted) };
};

TEST_P(ArraySortOnSealed, DeclaredVariablesAndGettersAreFields)
{
    try {
        OxmObject* list = points({{3, "c"}, {1, "a"}, {2, "b"}});
        ASSERT_NE(list, nullptr);
        const double numeric = 16, descending = 2;
        call(list->atom(), "sortOn", {str("x"), num(numeric)});
        EXPECT_EQ(labels(list->atom()), "abc");
        call(list->atom(), "sortOn", {str("label"), num(descending)});
        EXPECT_EQ(labels(list->atom()), "cba");
        // A getter every Point answers alike (2): an equal order, no error.
        Atom sorted = call(list->atom(), "sortOn", {str("size"), num(numeric)});
        EXPECT_EQ(sorted, list->atom());
        EXPECT_EQ(labels(list->atom()).size(), 3u);
    } catch (const ScriptException&) {
        FAIL() << pendingErrorText();
    }
}

QX_CORE_TEST_MODES(ArraySortOnSealed);

} // namespace
} // namespace qorex::test
