// The text field's kind as the classic text layer installs it: its record
// in the process's node kinds, and an edit text placed through it.

#include "tests/text/classic/FieldTestSupport.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/NodeKinds.h"
#include "player/display/timeline/NodeTimeline.h"
#include "text/classic/view/EditTextKind.h"
#include "text/classic/view/FieldRegistry.h"

namespace coreplayer::test {
namespace {

bool drawNothing(const NodeDrawRequest&, NodeEdges&, NodeContentSeam*) { return true; }

TEST(TextKinds, TheTextLayerFillsTheWholeEditTextRecordOnce)
{
    RunnerFixture f(10);
    {
        // The field registry installs the kind as the player's session makes it.
        text::FieldRegistry registry(f.tree.gc);
        text::installEditTextKind();   // again: nothing changes, nothing stops
    }
    const NodeKindEntry& edit = nodeKinds().of(kCharEditText);
    EXPECT_NE(edit.draw, nullptr);
    EXPECT_NE(edit.placed, nullptr);
    EXPECT_STREQ(edit.defaultClass, "zolvo.text.TextField");
    EXPECT_EQ(edit.runtimeId, 0xfff9);
    // Every slot is the text layer's: another owner is refused.
    EXPECT_FALSE(nodeKinds().install(kCharEditText, { .draw = drawNothing }));
    EXPECT_FALSE(nodeKinds().install(kCharEditText, { .defaultClass = "other.Field" }));
    EXPECT_STREQ(nodeKinds().of(kCharEditText).defaultClass, "zolvo.text.TextField");
}

TEST(TextKinds, AnEditTextGetsItsOwnTimelineFromVersion6)
{
    text::installEditTextKind();
    for (int32_t version : { 5, 6, 10 }) {
        TreeFixture t({}, version);
        SObject* edit = t.place(t.root(), t.character(kCharEditText), 1);
        ASSERT_NE(edit, nullptr) << version;
        EXPECT_EQ(TreeFixture::timelineOf(edit) != nullptr, version >= 6) << version;
        const std::vector<NodeTimelineFactory::Role> asked = t.factory.roles;
        EXPECT_EQ(asked, version >= 6 ? std::vector { NodeTimelineFactory::Role::EditText } : std::vector<NodeTimelineFactory::Role> {})
            << version;
    }
}

} // namespace
} // namespace coreplayer::test
