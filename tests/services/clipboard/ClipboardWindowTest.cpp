// The general clipboard against the desktop's own: text placed by xclip
// reads back through Clipboard.generalClipboard and the reverse, an image
// alone is no text, and collecting the general Clipboard (its player's VM
// core going away) leaves the desktop's text in place. Run by
// clipboard-window.sh on a virtual X server; skipped without a display.

#include "player/menus/MenuPeers.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/menus/NativeMenuObjects.h"
#include "tests/services/clipboard/ClipboardScript.h"
#include "tests/services/clipboard/XclipPlacement.h"
#include "tests/support/ChildProcess.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>

namespace coreplayer::test {
namespace {

using namespace qorex;

std::string runText(const std::string& command)
{
    std::string out;
    FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    if (!pipe)
        return "(failed)";
    char chunk[512];
    while (size_t n = fread(chunk, 1, sizeof chunk, pipe))
        out.append(chunk, n);
    qx::test::closeToolOutput(pipe);
    return out;
}

// xclip's reading of the clipboard while this process (its owner, through
// SDL) answers the request: SDL's events are pumped until xclip is done,
// for at most 1000 rounds.
std::string xclipOutWhilePumping()
{
    std::future<std::string> reading = std::async(std::launch::async, [] {
        return runText("xclip -selection clipboard -o 2>/dev/null");
    });
    for (int i = 0; i < 1000 && reading.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready; ++i) {
        SDL_PumpEvents();
        SDL_Delay(5);
    }
    return reading.get();
}

// A 1 x 1 PNG.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01,
    0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41,
    0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00,
    0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

class ClipboardWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display";
    }
};

TEST_F(ClipboardWindow, TextCrossesBetweenXclipAndTheGeneralClipboard)
{
    ASSERT_TRUE(qx::test::placeOnClipboard("from xclip \303\251"));
    PlayerFixture fixture;
    ClipboardRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kClipboardProgram, true));
        Atom general = run.bound.call("general");
        EXPECT_EQ(run.data(general), "from xclip \xc3\xa9");
        EXPECT_EQ(run.formats(general), "qri:text");

        ASSERT_TRUE(run.setData(general, "qri:text", "from the player \xe6\x97\xa5"));
        EXPECT_EQ(xclipOutWhilePumping(), "from the player \xe6\x97\xa5");
        EXPECT_EQ(run.data(general), "from the player \xe6\x97\xa5");

        // A deferred handler's text reaches the desktop once it is read.
        ASSERT_EQ(run.call(general, "setDataHandler", {run.text("qri:text"), run.method("deferred")}), kTrueAtom);
        EXPECT_EQ(run.data(general), "deferred");
        EXPECT_EQ(xclipOutWhilePumping(), "deferred");
    });
}

// A remote movie reads the desktop's text only inside the paste window,
// and writes it only in a user action: a write from plain frame code raises
// 2191 and leaves xclip's text.
TEST_F(ClipboardWindow, ARemoteMovieReadsInThePasteWindowAndWritesInAUserAction)
{
    ASSERT_TRUE(qx::test::placeOnClipboard("pasted"));
    PlayerFixture fixture;
    BoundPlayer::Options options;
    options.movieURL = "http://content.example/movie.qvx";
    ClipboardRun run(fixture, options);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kClipboardProgram, true));
        Atom general = run.bound.call("general");
        TestPlayer* player = run.bound.player();
        player->security().setClipboardReadDeadline(int64_t(player->getTimer()) + player->security().clipboardPasteWindow());
        EXPECT_EQ(run.data(general), "pasted");
        player->security().setClipboardReadDeadline(-1);
        EXPECT_EQ(run.bound.raisedBy([&] { run.data(general); }).id, 2179);

        EXPECT_EQ(run.bound.raisedBy([&] { run.setData(general, "qri:text", "frame code"); }).id, 2191);
        EXPECT_EQ(xclipOutWhilePumping(), "pasted");
        player->security().setHandlingUserAction(true);
        EXPECT_TRUE(run.setData(general, "qri:text", "chosen"));
        player->security().setHandlingUserAction(false);
        EXPECT_EQ(xclipOutWhilePumping(), "chosen");
    });
}

TEST_F(ClipboardWindow, AnImageAloneIsNoText)
{
    ASSERT_TRUE(qx::test::placeOnClipboard(std::string(reinterpret_cast<const char*>(kPng), sizeof kPng), "image/png"));
    PlayerFixture fixture;
    ClipboardRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kClipboardProgram, true));
        Atom general = run.bound.call("general");
        EXPECT_EQ(run.formats(general), "");
        EXPECT_EQ(run.data(general), "(null)");
    });
}

TEST_F(ClipboardWindow, CollectingTheGeneralClipboardLeavesTheDesktopsText)
{
    ASSERT_TRUE(qx::test::placeOnClipboard("kept"));
    {
        PlayerFixture fixture;
        ClipboardRun run(fixture);
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kClipboardProgram, true));
            Atom general = run.bound.call("general");
            EXPECT_EQ(run.data(general), "kept");
        });
    }   // the VM core, and with it every Clipboard object, is gone
    EXPECT_EQ(runText("xclip -selection clipboard -o"), "kept");
}

// item() a NativeMenuItem (kept in the global "kept") whose "select"
// listener is write(e), which stores "from the menu" in the general
// clipboard; read() the general clipboard's text.
const std::string kMenuProgram = R"(
.method item
.method write
    .param *
.method read
.method init
.body item max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.display"), "NativeMenuItem")
    pushstring "Copy"
    constructprop qname(package("zolvo.display"), "NativeMenuItem"), 1
    setlocal1
    getlocal1
    pushstring "select"
    getlocal0
    getproperty "write"
    callpropvoid "addEventListener", 2
    findproperty "kept"
    getlocal1
    setproperty "kept"
    getlocal1
    returnvalue
.body write max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.desktop"), "Clipboard")
    getproperty "generalClipboard"
    pushstring "qri:text"
    pushstring "from the menu"
    callpropvoid "setData", 2
    returnvoid
.body read max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.desktop"), "Clipboard")
    getproperty "generalClipboard"
    pushstring "qri:text"
    callproperty "getData", 1
    returnvalue
.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    returnvoid
.script init
    .trait slot "kept"
    .trait method "item" item
    .trait method "write" write
    .trait method "read" read
)";

// A remote movie's menu item: the user's choice, delivered by the platform
// with select(1), writes the desktop's text; the same listener run by the
// movie's own code (no user's choice) raises 2191 and leaves the text.
TEST_F(ClipboardWindow, AUsersMenuChoiceWritesTheDesktopsTextAndTheSameWriteFromContentCodeRaises2191)
{
    ASSERT_TRUE(qx::test::placeOnClipboard("before"));
    PlayerFixture fixture;
    BoundPlayer::Options options;
    options.movieURL = "http://content.example/movie.qvx";
    ClipboardRun run(fixture, options);
    PlatformMenuItem* peer = nullptr;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kMenuProgram, true));
        Thrown raised = run.bound.raisedBy([&] { run.bound.call("write", {kNullObjectAtom}); });
        EXPECT_EQ(raised.raised ? raised.id : 0, 2191);
        auto* item = static_cast<MenuItemObject*>(atomPointer<OxmObject>(run.bound.call("item")));
        peer = item->peer();
        ASSERT_NE(peer, nullptr);
        ASSERT_NE(peer->delegate(), nullptr);
    });
    EXPECT_EQ(xclipOutWhilePumping(), "before");
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->delegate()->select(1), 0);
    EXPECT_FALSE(run.bound.player()->security().handlingUserAction());
    EXPECT_EQ(xclipOutWhilePumping(), "from the menu");
    // A choice the program makes (select(0)) is no user action: the write
    // raises inside the dispatch and the text stays.
    ASSERT_TRUE(qx::test::placeOnClipboard("again"));
    EXPECT_EQ(peer->delegate()->select(0), 0);
    EXPECT_EQ(xclipOutWhilePumping(), "again");
}

// Application-sandbox code reads the desktop's text outside any paste window.
TEST_F(ClipboardWindow, ApplicationCodeReadsTheDesktopsTextAtAnyTime)
{
    ASSERT_TRUE(qx::test::placeOnClipboard("for the application"));
    PlayerFixture fixture;
    BoundPlayer::Options options;
    options.movieURL = "app:/lab.qvx";
    ClipboardRun run(fixture, options);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kMenuProgram, true));
        TestPlayer* player = run.bound.player();
        for (int64_t deadline : {int64_t(0), int64_t(-1)}) {
            player->security().setClipboardReadDeadline(deadline);
            Atom text = kUndefinedAtom;
            Thrown raised = run.bound.raisedBy([&] { text = run.bound.call("read"); });
            EXPECT_FALSE(raised.raised) << "deadline " << deadline << ": #" << raised.id;
            EXPECT_EQ(run.asText(text), "for the application") << "deadline " << deadline;
        }
    });
}

} // namespace
} // namespace coreplayer::test
