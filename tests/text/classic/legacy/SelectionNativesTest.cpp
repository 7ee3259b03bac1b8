// Class 600 on a movie with one input field "t": the focused field's
// selection read and set, the focus cleared, and setFocus's refusals.

#include "legacy/objects/ScriptHeap.h"
#include "player/display/list/DisplayList.h"
#include "tests/text/classic/FieldTestSupport.h"
#include "text/classic/legacy/SelectionNatives.h"
#include "text/classic/view/FieldRegistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace coreplayer::test {
namespace {

using legacy::ScriptAtom;

class SelectionNativesTest : public FieldTest {
protected:
    SelectionNativesTest()
        : movie(8, "DefineEditText id=3 bounds=0,4000,0,400 font=1 height=240 flags=0x20\nPlaceObject depth=1 id=3 name=\"t\"\n")
    {
    }
    legacy::ScriptHeap& heap() { return movie.player()->legacyHeap(); }
    ScriptAtom text(const char* s) { return heap().string(s); }
    ScriptAtom number(double v)
    {
        ScriptAtom a;
        a.setNumber(heap(), v);
        return a;
    }
    ScriptAtom call(int32_t index, std::vector<ScriptAtom> args = {})
    {
        ScriptAtom result;
        legacy::NativeCall c {heap(), nullptr, index, args, result};
        selection.call(c);
        return result;
    }
    std::vector<double> indexes() { return {call(0).numberValue(), call(1).numberValue(), call(2).numberValue()}; }

    FieldMovie movie;
    text::FieldRegistry fields {movie.node ? movie.node->collector() : nullptr};
    SelectionNatives selection {movie.clips, fields};
};

TEST_F(SelectionNativesTest, TheFocusedFieldsSelectionAndClearingTheFocus)
{
    ASSERT_NE(movie.node, nullptr);
    heap().setContentVersion(8);
    DisplayList* list = movie.clips.displayList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(indexes(), (std::vector<double>{-1, -1, -1}));

    // Exactly one argument, naming something that can take the focus.
    EXPECT_FALSE(call(4).booleanValue());
    EXPECT_FALSE(call(4, {text("t"), text("t")}).booleanValue());
    EXPECT_FALSE(call(4, {text("nowhere")}).booleanValue());
    EXPECT_EQ(list->textFocus(), nullptr);

    EXPECT_TRUE(call(3).isNull());
    list->setFocus(movie.node, 3, 0);
    ASSERT_EQ(list->textFocus(), movie.node);
    // The focused field by its instance name under its clip.
    EXPECT_EQ(call(3).stringValue(), "_level0.t");
    text::RichEdit* field = fields.fieldOf(*movie.node);
    ASSERT_NE(field, nullptr);
    const std::u16string hello = u"Hello world";
    field->insertUtf16Text(hello.data(), int32_t(hello.size()), false, true);

    // The caret before the anchor: begin and end in order, the caret as set.
    call(5, {number(8), number(3)});
    EXPECT_EQ(indexes(), (std::vector<double>{3, 8, 3}));
    // Clamped to the text; one argument changes nothing.
    call(5, {number(-4), number(99)});
    EXPECT_EQ(indexes(), (std::vector<double>{0, 11, 11}));
    call(5, {number(1)});
    EXPECT_EQ(indexes(), (std::vector<double>{0, 11, 11}));

    // Null clears the focus.
    EXPECT_TRUE(call(4, {ScriptAtom::null()}).booleanValue());
    EXPECT_EQ(list->textFocus(), nullptr);
    EXPECT_EQ(indexes(), (std::vector<double>{-1, -1, -1}));
    EXPECT_TRUE(call(3).isNull());
}

} // namespace
} // namespace coreplayer::test
