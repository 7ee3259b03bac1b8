// Context-menu items chosen over display objects, as a movie's code sees
// them: MenuRoot (the cliptest block) is the document class and logs the
// events its items hear.

#include "tests/tools/qvxrun/ClipBlockRun.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer {
namespace {

TEST(MenuRun, AChosenItemNamesTheInteractiveObjectUnderTheMenu)
{
    const test::ClipBlockRun run = test::runClipBlockMovie("MenuRoot", "");
    EXPECT_EQ(run.status, 0);
    const std::string expected =
        // No menu was shown yet: no owner.
        "vm: select\n"
        "vm: menuItemSelect mouseTarget=box owner=null\n"
        "vm: before any menu was shown: not prevented\n"
        // The dot is a Shape: the Sprite holding it is the mouse target.
        "vm: select\n"
        "vm: menuItemSelect mouseTarget=box owner=box\n"
        "vm: over the dot: not prevented\n"
        "vm: select\n"
        "vm: menuItemSelect mouseTarget=box owner=box\n"
        "vm: over the box: not prevented\n"
        "vm: select\n"
        "vm: menuItemSelect mouseTarget=null owner=box\n"
        "vm: over nothing: not prevented\n"
        "vm: unheard: not prevented\n"
        "vm: menuItemSelect throws\n";
    ASSERT_EQ(run.lines.substr(0, expected.size()), expected) << run.lines;
    const std::string rest = run.lines.substr(expected.size());
    EXPECT_NE(rest.find("TypeError"), std::string::npos) << rest;
    EXPECT_NE(rest.find("vm: a failing listener: not prevented\n"), std::string::npos) << rest;
}

} // namespace
} // namespace coreplayer
