// The older content's Mouse and Key classes on a player's cursor and last
// key.

#include "tests/player/display/actions/LegacyActionsFixture.h"

#include "player/core/input/ZolvoKey.h"
#include "player/core/player/CorePlayer.h"
#include "player/display/actions/LegacyInputNatives.h"

#include <gtest/gtest.h>

#include <vector>

namespace coreplayer::test::actions {
namespace {

legacy::ScriptAtom invoke(LegacyActionsFixture& f, LegacyInputNatives& natives, int32_t index)
{
    legacy::ScriptAtom result;
    legacy::NativeCall call {f.heap(), nullptr, index, {}, result, false, nullptr};
    natives.call(call);
    return result;
}

TEST(LegacyInputNatives, HidingAndShowingAnswerTheFormerVisibility)
{
    LegacyActionsFixture f;
    LegacyInputNatives mouse(f.player(), LegacyInputNatives::kMouseClass);
    struct Step {
        int32_t index;
        double expected;
        bool hiddenAfter;
    };
    // Hide twice, show twice: 1 while the cursor was visible, 0 after.
    const Step steps[] = {{1, 1, true}, {1, 0, true}, {0, 0, false}, {0, 1, false}};
    for (const Step& s : steps) {
        EXPECT_EQ(invoke(f, mouse, s.index).numberValue(), s.expected) << s.index;
        EXPECT_EQ(f.player().cursorHidden(), s.hiddenAfter) << s.index;
    }
    // While cursor changes are deferred a hide is only recorded.
    f.player().setCursorDeferral(true);
    EXPECT_EQ(invoke(f, mouse, 1).numberValue(), 1);
    EXPECT_FALSE(f.player().cursorHidden());
    f.player().setCursorDeferral(false);
    EXPECT_TRUE(invoke(f, mouse, 7).isUndefined());
}

TEST(LegacyInputNatives, TheLastKeyGivesItsCharacterAndKeyCode)
{
    LegacyActionsFixture f;
    LegacyInputNatives key(f.player(), LegacyInputNatives::kKeyClass);
    struct Case {
        ZolvoKey key;
        int32_t character;
        int32_t code;
    };
    const Case cases[] = {
        {ZolvoKey(ZolvoKey::kEscape, true), 27, 27},
        {ZolvoKey(ZolvoKey::kDelete, true), 127, 46},
        {ZolvoKey(ZolvoKey::kTab, true), 9, 9},
        {ZolvoKey(ZolvoKey::kBackspace, true), 8, 8},
        {ZolvoKey(ZolvoKey::kEnter, true), 13, 13},
        {ZolvoKey(ZolvoKey::kSpace, true), 32, 32},
        {ZolvoKey(ZolvoKey::kLeft, true), 0, 37},
        {ZolvoKey('a', false), 'a', 65},
    };
    for (const Case& c : cases) {
        f.player().focusState().currentKey = c.key;
        EXPECT_EQ(invoke(f, key, 0).numberValue(), c.character) << c.key.key();
        EXPECT_EQ(invoke(f, key, 1).numberValue(), c.code) << c.key.key();
    }
    // No key state on this platform; accessibility is present.
    for (int32_t index : {2, 3, 4}) {
        const legacy::ScriptAtom answer = invoke(f, key, index);
        EXPECT_TRUE(answer.isBoolean()) << index;
        EXPECT_EQ(answer.booleanValue(), index == 4) << index;
    }
}

} // namespace
} // namespace coreplayer::test::actions
