// Where a ContextMenu may be made: the root player only. Its items may be
// made anywhere.

#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer::test {
namespace {

// Both methods push their receiver as the only scope, which findpropstrict needs to start its
// lookup. In item, that call leaves one value and the string adds a second, hence max_stack=2. The
// trait lines give script code the names "menu" and "item"; they are appended straight after
// kPlainScriptInit, so that piece has to end where script traits may follow.
const std::string kMenuProgram = R"(
.method menu
.method item
.method init
.body menu max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.ui"), "ContextMenu")
    constructprop qname(package("zolvo.ui"), "ContextMenu"), 0
    returnvalue
.body item max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.ui"), "ContextMenuItem")
    pushstring "Copy"
    constructprop qname(package("zolvo.ui"), "ContextMenuItem"), 1
    returnvalue
)" + std::string(kPlainScriptInit) + R"(    .trait method "menu" menu
    .trait method "item" item
)";

std::string text(BoundPlayer& bound, qorex::Atom value) { return qorex::StringUtf8Copy(bound.core()->atomToString(value)).data(); }

TEST(ContextMenuCreation, OnlyTheRootPlayerMakesMenus)
{
    // One fixture serves all players here. The root is made first and outlives the loop, because
    // the last case takes its player as parent.
    PlayerFixture fixture;
    BoundPlayer root(fixture);
    struct Case {
        const char* player;
        BoundPlayer::Options options;
        int32_t raised;   // 0: made
    };
    const Case cases[] = {
        {"root", {}, 0},
        {"worker", {.worker = true}, 3731},
        {"child of the root", {.parent = root.player()}, 3731},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player);
        BoundPlayer bound(fixture, c.options);
        bound.enter([&] {
            // A failed ASSERT leaves only this lambda, so the loop still goes on to the next
            // player.
            ASSERT_TRUE(bound.load(kMenuProgram, true));
            // When the call raises, the comparison inside is never reached, so a refused menu is
            // judged by its error id and class alone.
            const Thrown thrown = bound.raisedBy([&] { EXPECT_EQ(text(bound, bound.call("menu")), "[object ContextMenu]"); });
            EXPECT_EQ(thrown.id, c.raised);
            if (thrown.raised) {
                qorex::String* type = bound.toplevel()->toTraits(thrown.exception->atom())->name();
                EXPECT_EQ(text(bound, type->toAtom()), "IllegalOperationError");
            }
            // Items can be made anywhere; they print as NativeMenuItem does.
            const qorex::Atom item = bound.call("item");
            // The class name is compared on its own because the printed form below names
            // NativeMenuItem and could not tell the two classes apart.
            EXPECT_EQ(text(bound, bound.toplevel()->toTraits(item)->name()->toAtom()), "ContextMenuItem");
            EXPECT_EQ(text(bound, item), "[NativeMenuItem label=null keyEquivalent=null keyEquivalentChar=0 keyEquivalentModifiers=null]");
        });
    }
}

} // namespace
} // namespace coreplayer::test
