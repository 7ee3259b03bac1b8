// newArrayOf over the real builtin Array: one element per item, in order,
// the items whose answer is empty left out, and each made value held by the
// array while the next one is made (each making collects here).

#include "tests/vm/support/BuiltinCore.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/core/toplevel/ArrayOf.h"

#include <string>
#include <vector>

namespace qorex::test {
namespace {

class ArrayOfTest : public BuiltinCoreTest {};

TEST_P(ArrayOfTest, MakesOneElementPerItemInOrderAndLeavesOutEmptyAnswers)
{
    const struct {
        std::vector<std::string> items;   // "": answered kEmptyAtom
        const char* elements;
    } cases[] = {
        { {}, "" },
        { { "a" }, "a" },
        { { "", "" }, "" },
        { { "x", "y", "z" }, "x,y,z" },
        { { "", "b", "", "d", "" }, "b,d" },
    };
    for (const auto& c : cases) {
        int made = 0;
        OxmObject* array = newArrayOf(*toplevel(), c.items, [&](const std::string& item) {
            if (item.empty())
                return kEmptyAtom;
            // The values made so far are held by the array alone.
            gc()->collect();
            ++made;
            return core()->strings().newStringUTF8((item + std::string(40, '.')).c_str())->toAtom();
        });
        ASSERT_NE(array->asArrayObject(), nullptr);
        EXPECT_EQ(array->getLengthProperty(), uint32_t(made));
        gc()->collect();
        std::string elements;
        for (uint32_t i = 0; i < array->getLengthProperty(); ++i) {
            const std::string text = utf8Of(core()->atomToString(array->getUintProperty(i)));
            elements += (i ? "," : "") + text.substr(0, text.find('.'));
            EXPECT_EQ(text.size(), text.find('.') + 40) << c.elements;
        }
        EXPECT_EQ(elements, c.elements);
    }
}

QX_CORE_TEST_MODES(ArrayOfTest);

} // namespace
} // namespace qorex::test
