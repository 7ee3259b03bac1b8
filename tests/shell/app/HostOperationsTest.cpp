// The runtime host's operations on a test player's VM core: the
// application's identity kept by the player, the initial window made with
// the options and title it is given, and the first invoke's File and
// InvokeEvent.

#include "shell/app/RuntimeHost.h"
#include "player/core/security/PlayerSecurity.h"

#include "player/core/security/SecurityContextTable.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/window/script/NativeWindowObject.h"
#include "player/window/PlatformWindow.h"
#include "player/window/WindowOptions.h"
#include "services/application/InvokeEvents.h"
#include "tests/player/display/script/objects/DisplayWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace shell {
namespace {

using coreplayer::WindowOptions;
using coreplayer::test::DisplayWorld;

// One call has to update two places: the player's security identity, which native code reads, and
// the NativeApplication object that scripts see. The test reads the ID back from both.
TEST(HostOperations, TheIdentityIsThePlayersAndTheApplicationObjects)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // Held by reference and taken before the setup call, so the later expectations read the
        // player's live identity and not a copy from before.
        const coreplayer::SandboxIdentity& identity = w.player->security().securityContexts().identity();
        EXPECT_EQ(identity.applicationId, "");
        Runtime::setupApplication(w.core, *w.top, "com.example.lab", "4A8B");
        EXPECT_EQ(identity.applicationId, "com.example.lab");
        EXPECT_EQ(identity.publisherId, "4A8B");
        const qorex::Atom application = w.get(w.playerClass("zolvo.desktop.NativeApplication")->atom(), "nativeApplication");
        EXPECT_EQ(w.text(w.get(application, "applicationID")), "com.example.lab");
        EXPECT_EQ(w.text(w.get(application, "runtimeVersion")), "21.0.0.150");
        EXPECT_EQ(w.text(w.get(application, "runtimePatchLevel")), "150");
    });
}

// What the platform side hears of each window made.
struct MadeWindow {
    // A copy of what the factory was handed, kept apart from the options the caller passed so that
    // the test can compare the two field by field.
    WindowOptions options;
    std::u16string title;
};

// A window without a screen behind it: it answers fixed values and passes on just the title. It
// writes through a reference into the factory's record, so that record has to exist for as long as
// titles may be set.
class RecordedWindow final : public coreplayer::PlatformWindow {
public:
    explicit RecordedWindow(MadeWindow& made) : m_made(made) { }
    void activate() override { }
    bool isActive() override { return false; }
    void setTitle(const std::u16string& title) override { m_made.title = title; }
    bool isClosed() override { return false; }
    void setMoveEventsWanted(bool) override { }

private:
    MadeWindow& m_made;
};

class RecordingFactory final : public coreplayer::PlatformWindowFactory {
public:
    std::unique_ptr<coreplayer::PlatformWindow> createWindow(coreplayer::NativeWindowObject&, const WindowOptions& options,
        coreplayer::DisplayList&) override
    {
        // The record is stored before the window is made, because the window needs a reference to
        // it. The placeholder title tells a title that was not set from one set to empty, which
        // the "other" case expects.
        made.push_back(std::make_unique<MadeWindow>(MadeWindow {options, u"(none)"}));
        return std::make_unique<RecordedWindow>(*made.back());
    }
    // Held by pointer so that a record keeps its address when the vector grows; windows made
    // earlier still refer to theirs.
    std::vector<std::unique_ptr<MadeWindow>> made;
};

// Every one of the seven fields reaches the window as given; the title is
// set after the window exists (an empty one too).
TEST(HostOperations, TheInitialWindowTakesTheSevenOptionsAndTheTitle)
{
    WindowOptions launch;   // the root content's: normal, standard, all four flags off
    launch.transparent = launch.minimizable = launch.maximizable = launch.resizable = false;
    // Values chosen to differ from the launch set, so that a field which is dropped or fixed on
    // the way shows up in at least one case.
    WindowOptions other;
    other.type = 2;
    other.systemChrome = 3;
    other.renderMode = 1;
    other.transparent = true;
    other.maximizable = false;
    const struct {
        const char* name;
        WindowOptions options;
        const char* title;
        // The title goes in as UTF-8 and reaches the window as UTF-16: the two bytes C3 A9 arrive
        // as the single unit U+00E9.
        const char16_t* titled;
    } cases[] = {
        {"launch", launch, "Lab", u"Lab"},
        {"other", other, "", u""},
        {"defaults", WindowOptions(), "Titr\xC3\xA9", u"Titr\u00E9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayWorld::run([&](DisplayWorld& w) {
            // Shared with the core, so the test can still read the records after the window has
            // been made.
            auto factory = std::make_shared<RecordingFactory>();
            w.core.setPlatformWindowFactory(factory);
            coreplayer::NativeWindowObject* window = nullptr;
            // An empty text from raised means that no script error came out of the call; the
            // window pointer leaves the lambda by reference.
            EXPECT_EQ(w.raised([&] { window = Runtime::createInitialWindow(*w.top, c.options, c.title); }), "");
            ASSERT_NE(window, nullptr);
            ASSERT_EQ(factory->made.size(), 1u);
            const WindowOptions& got = factory->made[0]->options;
            EXPECT_EQ(got.type, c.options.type);
            EXPECT_EQ(got.systemChrome, c.options.systemChrome);
            EXPECT_EQ(got.renderMode, c.options.renderMode);
            EXPECT_EQ(got.transparent, c.options.transparent);
            EXPECT_EQ(got.minimizable, c.options.minimizable);
            EXPECT_EQ(got.maximizable, c.options.maximizable);
            EXPECT_EQ(got.resizable, c.options.resizable);
            EXPECT_EQ(factory->made[0]->title, c.titled);
            EXPECT_NE(window->platformWindow(), nullptr);
        });
    }
}

// The File names the path; the event carries what it is given, its
// default reason when none is.
TEST(HostOperations, TheFirstInvokesFileAndEvent)
{
    DisplayWorld::run([](DisplayWorld& w) {
        const qorex::Atom directory = w.keep(Runtime::createFile(*w.top, "/home/lab"));
        EXPECT_EQ(w.text(w.get(directory, "nativePath")), "/home/lab");
        // Three kinds of argument: plain text, an absent one and a byte that is not valid UTF-8.
        // The join below shows what becomes of them: the absent one still counts towards the
        // length of 3 but joins as nothing, and the bad byte turns into U+FFFD, whose UTF-8 form
        // is EF BF BD.
        const qorex::Atom arguments = w.keep(coreplayer::newArgumentArray(*w.top, {"a", std::nullopt, "\xff"}));
        const struct {
            const char* reason;
            bool bubbles;
            bool cancelable;
            const char* reasonRead;
        } cases[] = {
            {"openUrl", false, false, "openUrl"},
            {nullptr, true, true, "standard"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.reasonRead);
            const qorex::Atom event = w.keep(Runtime::createInvokeEvent(*w.top, "invoke", c.bubbles, c.cancelable, directory, arguments, c.reason));
            EXPECT_EQ(w.text(w.get(event, "type")), "invoke");
            EXPECT_EQ(w.get(event, "bubbles"), c.bubbles ? qorex::kTrueAtom : qorex::kFalseAtom);
            EXPECT_EQ(w.get(event, "cancelable"), c.cancelable ? qorex::kTrueAtom : qorex::kFalseAtom);
            // Compares atoms, so the event has to carry the very File object it was given and not
            // another one for the same path.
            EXPECT_EQ(w.get(event, "currentDirectory"), directory);
            EXPECT_EQ(w.text(w.get(event, "reason")), c.reasonRead);
            const qorex::Atom carried = w.get(event, "arguments");
            EXPECT_EQ(w.text(w.get(carried, "length")), "3");
            EXPECT_EQ(w.text(w.call(carried, "join", {w.str("|")})), "a||\xEF\xBF\xBD");
        }
    });
}

} // namespace
} // namespace shell
