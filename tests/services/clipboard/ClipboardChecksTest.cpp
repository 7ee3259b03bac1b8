// Clipboard's compiled half and its access checks as script code meets
// them: the format map and transfer modes on a private clipboard, the
// null checks on either side of content version 10, and the read and write
// rights on the general clipboard of a remote-sandbox movie (the paste
// window, a user action, a deferred handler storing its data).

#include "services/clipboard/ClipboardObject.h"
#include "player/core/security/PlayerSecurity.h"
#include "tests/services/clipboard/ClipboardScript.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/errors/Exception.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

using namespace qorex;
using Kind = qorex::tvxrun::Outcome::Kind;

// Movie URL of the version-ten test and the remote-movie test, the two that expect 2191 or 2179
// from the general clipboard. The other tests leave options.movieURL alone.
constexpr const char* kRemoteMovie = "http://content.example/movie.qvx";

// Most rows construct their own Clipboard inside the expression, so no row sees what another
// stored: hasFormat("qri:text") is false and getData("qri:html") is null on an object that holds
// nothing. A Returned row gives the result as text, a Raised row the error's name and id, as in
// "TypeError #1034".
TEST(ClipboardChecks, ProbedFormatsModesAndRefusals)
{
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"zolvo.desktop.ClipboardFormats.TEXT_FORMAT", Kind::Returned, "qri:text"},
        {"zolvo.desktop.ClipboardFormats.FILE_PROMISE_LIST_FORMAT", Kind::Returned, "qri:file promise list"},
        {"zolvo.desktop.ClipboardTransferMode.CLONE_PREFERRED", Kind::Returned, "clonePreferred"},
        // System formats without a row in the map are refused.
        {"new zolvo.desktop.Clipboard().setData(\"zolvo:x\", \"a\")", Kind::Returned, "false"},
        {"new zolvo.desktop.Clipboard().setData(\"qri:unmapped\", \"a\")", Kind::Returned, "false"},
        // Custom formats are taken, and this platform gives them back as null.
        {"new zolvo.desktop.Clipboard().setData(\"custom\", \"a\", false)", Kind::Returned, "true"},
        {"new zolvo.desktop.Clipboard().getData(\"custom\", \"cloneOnly\")", Kind::Returned, "null"},
        {"new zolvo.desktop.Clipboard().getData(\"qri:html\")", Kind::Returned, "null"},
        {"new zolvo.desktop.Clipboard().supportsFilePromise", Kind::Returned, "false"},
        {"new zolvo.desktop.Clipboard().setData(\"qri:file promise list\", [])", Kind::Returned, "false"},
        {"new zolvo.desktop.Clipboard().getData(\"qri:file promise list\").length", Kind::Returned, "0"},
        {"new zolvo.desktop.Clipboard().setData(\"qri:file list\", [])", Kind::Returned, "true"},
        {"new zolvo.desktop.Clipboard().setData(\"qri:bitmap\", \"x\")", Kind::Raised, "TypeError #1034"},
        {"new zolvo.desktop.Clipboard().setData(null, \"x\")", Kind::Raised, "TypeError #2007"},
        {"new zolvo.desktop.Clipboard().hasFormat(\"qri:text\")", Kind::Returned, "false"},
    });
}

// The message of what was raised.
std::string propertyOf(ClipboardRun& run, const Thrown& raised, const char* name)
{
    // Without an exception there is no object to read a property from, so the placeholder is
    // returned and the caller's string comparison fails with a readable value.
    if (!raised.raised)
        return "(nothing)";
    return run.asText(run.bound.toplevel()->getPublicProperty(raised.exception->atom(), run.bound.core()->strings().internConstantString(name)));
}
std::string messageOf(ClipboardRun& run, const Thrown& raised) { return propertyOf(run, raised, "message"); }
std::string nameOf(ClipboardRun& run, const Thrown& raised) { return propertyOf(run, raised, "name"); }

// Empty text is accepted but not kept: setData answers true, yet formats stays empty and getData
// gives null in each of the four transfer modes. A custom format likewise answers true on storing
// while hasFormat still says false.
TEST(ClipboardChecks, EmptyTextAndCustomFormatsReadNullOnAPrivateClipboard)
{
    // The fixture is declared before the run because the run's player is built on a reference to
    // it; locals are destroyed in reverse order, so the fixture goes last.
    PlayerFixture fixture;
    ClipboardRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kClipboardProgram, true));
        Atom own = run.bound.call("make");
        ASSERT_TRUE(run.setData(own, "qri:text", ""));
        EXPECT_EQ(run.formats(own), "");
        // The loop runs before "custom" is ever stored here, so these nulls are those of an absent
        // format.
        for (const char* mode : {"originalPreferred", "originalOnly", "clonePreferred", "cloneOnly"}) {
            EXPECT_EQ(run.call(own, "getData", {run.text("qri:text"), run.text(mode)}), kNullObjectAtom) << mode;
            EXPECT_EQ(run.call(own, "getData", {run.text("custom"), run.text(mode)}), kNullObjectAtom) << mode;
        }
        // Storing a custom format leaves the text alone.
        ASSERT_TRUE(run.setData(own, "qri:text", "kept"));
        EXPECT_TRUE(run.setData(own, "custom", "x"));
        EXPECT_EQ(run.data(own), "kept");
        EXPECT_EQ(run.call(own, "hasFormat", {run.text("qri:text")}), kTrueAtom);
        EXPECT_EQ(run.call(own, "hasFormat", {run.text("custom")}), kFalseAtom);
    });
}

// Up to version 9 a null data goes on to the access check and the writer
// (whose own null check raises 2007); from 10 it is refused first. The
// general clipboard of a remote movie shows the order: its write check
// (2191) comes before the writer's null check.
TEST(ClipboardChecks, NullArgumentsOnEitherSideOfVersionTen)
{
    // One call of setData with exactly one null argument, on a clipboard picked by 'general'.
    struct Case {
        int32_t version;
        bool general;
        bool nullFormat;
        int32_t raised;   // 0: nothing raised, setData answered false
    };
    // At version 9 a null format answers false even on the general clipboard, where null data
    // gives 2191, so the format is turned down before the write check is reached. At version 10
    // all four rows give 2007, whichever clipboard or argument it is.
    const Case cases[] = {
        {9, false, false, 2007},
        {9, true, false, 2191},
        {9, false, true, 0},
        {9, true, true, 0},
        {10, false, false, 2007},
        {10, true, false, 2007},
        {10, false, true, 2007},
        {10, true, true, 2007},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << (c.general ? " general" : " private")
                                        << (c.nullFormat ? " null format" : " null data"));
        // The movie version is set through the options when the player is built, so each case
        // needs a new player; nothing stored in one case reaches the next.
        PlayerFixture fixture;
        BoundPlayer::Options options;
        options.movieVersion = c.version;
        options.movieURL = kRemoteMovie;
        ClipboardRun run(fixture, options);
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kClipboardProgram, true));
            Atom clipboard = run.bound.call(c.general ? "general" : "make");
            // Starts as undefined so that it can equal kFalseAtom only when setData really
            // returned false.
            Atom answer = kUndefinedAtom;
            Thrown raised = run.bound.raisedBy([&] {
                // The argument that is not null is a valid one ("qri:text" or "x"), so the outcome
                // belongs to the null alone.
                answer = run.call(clipboard, "setData",
                                  {c.nullFormat ? kNullObjectAtom : run.text("qri:text"), c.nullFormat ? run.text("x") : kNullObjectAtom});
            });
            // An error without an id would also compare as 0 here. The check of the answer below
            // still catches it, because a call that raised leaves the answer undefined.
            EXPECT_EQ(raised.raised ? raised.id : 0, c.raised);
            if (!c.raised) {
                EXPECT_EQ(answer, kFalseAtom);
            }
        });
    }
}

// Errors of the compiled half carry their own message and no id.
TEST(ClipboardChecks, BadTransferModesAndFileListsRaiseTheirMessages)
{
    PlayerFixture fixture;
    ClipboardRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kClipboardProgram, true));
        Atom own = run.bound.call("make");
        // The actions are stored as functions and run only inside raisedBy, so building the table
        // raises nothing. They capture by reference and must not outlive this block.
        const struct {
            const char* what;
            std::function<void()> act;
            const char* name;
            const char* message;
        } cases[] = {
            {"transfer mode", [&] { run.call(own, "getData", {run.text("qri:text"), run.text("sideways")}); }, "Error",
             "Illegal value for transferMode: sideways"},
            {"a path in a file list",
             [&] {
                 // A one-element array holding a string: the array itself is the right shape for
                 // the format, and only its element is of the wrong type.
                 Atom path = run.text("/tmp");
                 run.call(own, "setData", {run.text("qri:file list"), run.bound.toplevel()->newArray(&path, 1)->atom()});
             },
             "TypeError", "Data for file list format must be an array of Files"},
        };
        for (const auto& c : cases) {
            Thrown raised = run.bound.raisedBy(c.act);
            ASSERT_TRUE(raised.raised) << c.what;
            // Id 0 sets these errors apart from numbered ones such as 1034 and 2007, so the name
            // and message are what identify them.
            EXPECT_EQ(raised.id, 0) << c.what;
            EXPECT_EQ(nameOf(run, raised), c.name) << c.what;
            EXPECT_EQ(messageOf(run, raised), c.message) << c.what;
        }
    });
}

// Once the drag manager lets go of a clipboard, the members that read or
// store data raise the life-time error; formats, clear, clearData and
// supportsFilePromise still answer.
TEST(ClipboardChecks, ADeadClipboardRefusesDataButStillAnswersItsFormats)
{
    PlayerFixture fixture;
    ClipboardRun run(fixture);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kClipboardProgram, true));
        Atom own = run.bound.call("make");
        // Stored while the clipboard is still alive, so that formats has an entry to answer with
        // after the release.
        ASSERT_TRUE(run.setData(own, "qri:text", "held"));
        // Calls the release directly on the native object behind the atom, so the test needs no
        // drag and no drag manager.
        atomPointer<ClipboardObject>(own)->dragReleased();
        // clearData is given "custom", which was never stored, so the call is shown to be allowed
        // without removing the "qri:text" entry that is checked after the loop.
        const struct {
            const char* member;
            std::vector<Atom> args;
            bool refused;
        } cases[] = {
            {"hasFormat", {run.text("qri:text")}, true},
            {"getData", {run.text("qri:text")}, true},
            {"setData", {run.text("qri:text"), run.text("x")}, true},
            {"setDataHandler", {run.text("qri:text"), run.method("deferred")}, true},
            {"clearData", {run.text("custom")}, false},
        };
        for (const auto& c : cases) {
            Thrown raised = run.bound.raisedBy([&] { run.call(own, c.member, c.args); });
            EXPECT_EQ(raised.raised, c.refused) << c.member;
            if (c.refused) {
                EXPECT_EQ(raised.id, 0) << c.member;
                // The class is compared with the built-in one through instanceOf, so the check
                // does not rest on the error's name property.
                ClassClosure* illegal = run.bound.toplevel()->getBuiltinClass(BuiltinClassId::IllegalOperationError);
                EXPECT_TRUE(run.bound.toplevel()->instanceOf(raised.exception->atom(), illegal->atom())) << c.member;
                EXPECT_EQ(messageOf(run, raised), "Attempt to access a dead clipboard") << c.member;
            }
        }
        // This must come before clear: it shows that the refused setData and setDataHandler left
        // the list as it was, and clear then empties it.
        EXPECT_EQ(run.formats(own), "qri:text");
        EXPECT_EQ(run.bound.call("get", {own, run.text("supportsFilePromise")}), kFalseAtom);
        EXPECT_FALSE(run.bound.raisedBy([&] { run.call(own, "clear"); }).raised);
        EXPECT_EQ(run.formats(own), "");
    });
}

// The root player is asked as well, so the child's null can be put down to its having a parent
// rather than to the fixture. Each player loads the program for itself and is entered separately.
TEST(ClipboardChecks, AChildPlayerHasNoGeneralClipboard)
{
    PlayerFixture fixture;
    // Declared before the child, which is given a pointer to this run's player, so the root is
    // destroyed after it.
    ClipboardRun root(fixture);
    BoundPlayer::Options options;
    options.parent = root.bound.player();
    ClipboardRun child(fixture, options);
    child.bound.enter([&] {
        ASSERT_TRUE(child.bound.load(kClipboardProgram, true));
        EXPECT_EQ(child.bound.call("general"), kNullObjectAtom);
    });
    root.bound.enter([&] {
        ASSERT_TRUE(root.bound.load(kClipboardProgram, true));
        EXPECT_NE(root.bound.call("general"), kNullObjectAtom);
    });
}

// The general clipboard from a remote-sandbox movie: each step's outcome
// (an error id, or 0) and the text the clipboard holds after it.
TEST(ClipboardChecks, TheGeneralClipboardOfARemoteMovieNeedsAUserActionToWriteAndThePasteWindowToRead)
{
    PlayerFixture fixture;
    BoundPlayer::Options options;
    options.movieURL = kRemoteMovie;
    ClipboardRun run(fixture, options);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kClipboardProgram, true));
        Atom general = run.bound.call("general");
        Atom own = run.bound.call("make");
        TestPlayer* player = run.bound.player();
        // The deadline is an absolute time on the player's own timer: now plus the length of the
        // paste window. The timer value is widened to 64 bits before the addition.
        auto openWindow = [&] { player->security().setClipboardReadDeadline(int64_t(player->getTimer()) + player->security().clipboardPasteWindow()); };
        // A deadline of -1 leaves no open window, so reads are refused again at once, without
        // waiting for the time to run out.
        auto closeWindow = [&] { player->security().setClipboardReadDeadline(-1); };
        // The flag stays as set until the next call, so whoever turns it on for a write must turn
        // it off before a step that expects 2191.
        auto userAction = [&](bool on) { player->security().setHandlingUserAction(on); };
        std::string read;
        struct Step {
            const char* what;
            std::function<void()> act;
            int32_t raised;
        };
        // The steps share one general clipboard and run in this order. The first leaves "first" in
        // it, which the later hasFormat, formats and read steps need; the four refused changes in
        // between must not disturb it.
        const std::vector<Step> steps = {
            {"write with a user action", [&] { userAction(true); run.setData(general, "qri:text", "first"); userAction(false); }, 0},
            {"write without one", [&] { run.setData(general, "qri:text", "second"); }, 2191},
            {"clear without one", [&] { run.call(general, "clear"); }, 2191},
            {"clearData without one", [&] { run.call(general, "clearData", {run.text("qri:text")}); }, 2191},
            {"handler without one", [&] { run.call(general, "setDataHandler", {run.text("qri:text"), run.method("deferred")}); }, 2191},
            {"read outside the paste window", [&] { read = run.data(general); }, 2179},
            {"hasFormat is no read", [&] { EXPECT_EQ(run.call(general, "hasFormat", {run.text("qri:text")}), kTrueAtom); }, 0},
            {"formats are no read", [&] { EXPECT_EQ(run.formats(general), "qri:text"); }, 0},
            {"read in the paste window", [&] { openWindow(); read = run.data(general); }, 0},
            {"read after it closed", [&] { closeWindow(); read = run.data(general); }, 2179},
            {"a private clipboard needs neither", [&] { run.setData(own, "qri:text", "own"); read = run.data(own); }, 0},
        };
        for (const Step& s : steps) {
            read.clear();
            Thrown raised = run.bound.raisedBy(s.act);
            EXPECT_EQ(raised.raised ? raised.id : 0, s.raised) << s.what;
            if (raised.raised) {
                EXPECT_EQ(nameOf(run, raised), "SecurityError") << s.what;
            }
        }
        // Only the user-action write reached the clipboard.
        openWindow();
        // The refused write used "second", so reading "first" shows that neither it nor the
        // refused clear, clearData and handler calls took effect.
        EXPECT_EQ(run.data(general), "first");
        // A deferred handler registered with a user action stores its text
        // when read later, though no user action runs then.
        userAction(true);
        ASSERT_EQ(run.call(general, "setDataHandler", {run.text("qri:text"), run.method("deferred")}), kTrueAtom);
        userAction(false);
        // The window opened above is still open, so this read passes its own check and runs the
        // handler, whose answer "deferred" replaces "first".
        EXPECT_EQ(run.data(general), "deferred");
        closeWindow();
        userAction(true);
        // Succeeds with the paste window closed: writing needs the user action only.
        ASSERT_TRUE(run.setData(general, "qri:text", "done"));
        userAction(false);
    });
}

} // namespace
} // namespace coreplayer::test
