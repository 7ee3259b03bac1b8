// Native window options: the string conversions both ways and the bounds
// setters.

#include "player/window/WindowOptions.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer::test {
namespace {

// Checks the text and rectangle sides of native window options. Rows of setter, getter and text
// run through member function pointers, each on a fresh WindowOptions, so a refused text reads
// back the default. This helper turns a null name into "(null)", since building a std::string from
// a null pointer is undefined.
std::string text(const char* name) { return name ? name : "(null)"; }

TEST(WindowOptions, StringsAndCodes)
{
    struct Case {
        bool (WindowOptions::*set)(std::string_view);
        const char* (WindowOptions::*get)() const;
        const char* value;
        bool accepted;
        const char* readBack;
    };
    // Accepted text need not read back unchanged: "modal" returns as "lightweight". Matching is
    // case-sensitive, so "Normal" and "GPU" are refused.
    const Case cases[] = {
        {&WindowOptions::setType, &WindowOptions::typeName, "modal", true, "lightweight"},
        {&WindowOptions::setType, &WindowOptions::typeName, "utility", true, "utility"},
        {&WindowOptions::setType, &WindowOptions::typeName, "Normal", false, "normal"},
        {&WindowOptions::setSystemChrome, &WindowOptions::systemChromeName, "utility", true, "utility"},
        {&WindowOptions::setSystemChrome, &WindowOptions::systemChromeName, "none", true, "none"},
        {&WindowOptions::setSystemChrome, &WindowOptions::systemChromeName, "", false, "standard"},
        {&WindowOptions::setRenderMode, &WindowOptions::renderModeName, "direct", true, "direct"},
        {&WindowOptions::setRenderMode, &WindowOptions::renderModeName, "GPU", false, "auto"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WindowOptions options;
        EXPECT_EQ((options.*c.set)(c.value), c.accepted);
        EXPECT_EQ(text((options.*c.get)()), c.readBack);
    }
    // Codes without a name, written straight into the fields: type and render mode give null,
    // while system chrome falls back to "standard".
    WindowOptions unnamed;
    unnamed.type = 7;
    unnamed.systemChrome = 9;
    unnamed.renderMode = 4;
    EXPECT_EQ(text(unnamed.typeName()), "(null)");
    EXPECT_EQ(text(unnamed.systemChromeName()), "standard");
    EXPECT_EQ(text(unnamed.renderModeName()), "(null)");
}

TEST(WindowOptions, BoundsSetters)
{
    // The sides are left, right, top, bottom. Moving keeps the size: x 10 takes right from 100 to
    // 110, y -5 takes bottom from 55 to 45. Resizing keeps left and top, so height 7 from -5 ends
    // at 2.
    WindowBounds b {0, 100, 5, 55};
    WindowBounds moved = withX(b, 10);
    EXPECT_EQ(moved.left, 10);
    EXPECT_EQ(moved.right, 110);
    moved = withY(moved, -5);
    EXPECT_EQ(moved.top, -5);
    EXPECT_EQ(moved.bottom, 45);
    moved = withWidth(moved, 30);
    EXPECT_EQ(moved.right, 40);
    moved = withHeight(moved, 7);
    EXPECT_EQ(moved.bottom, 2);
    EXPECT_EQ(moved.left, 10);
}

} // namespace
} // namespace coreplayer::test
