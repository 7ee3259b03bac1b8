// The desktop classes with nothing behind them on this system, as content
// sees them: HTML content, printing and test automation. Each answers its
// fixed values, keeps nothing it is given where it has no store, and raises
// its own errors.

#include "tests/player/core/PlayerTestSupport.h"
#include "tests/player/display/script/objects/DisplayWorld.h"
#include "tests/tools/tvxprobe/ProbeCases.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;
using qorex::Atom;

// Each row is one script expression with the kind of its outcome and the text it must give. The
// capability rows come with the constants they must equal: pdfCapability answers 3201, which is
// ERROR_INSTALLED_READER_NOT_FOUND, and qvxCapability answers 3221, which is
// ERROR_INSTALLED_PLAYER_NOT_FOUND. A change to a query or its constant alone breaks the pair.
TEST(HtmlScript, EveryQueryAnswersEmpty)
{
    // The rows that load a text or a request before reading show that the empty answer also holds
    // after a load. HTMLHistoryItem is the exception in this table: it is a plain record and gives
    // back its constructor arguments.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"new zolvo.html.HTMLLoader().loaded", Kind::Returned, "false"},
        {"zolvo.html.HTMLLoader.isSupported", Kind::Returned, "false"},
        {"zolvo.html.HTMLLoader.pdfCapability", Kind::Returned, "3201"},
        {"zolvo.html.HTMLPDFCapability.ERROR_INSTALLED_READER_NOT_FOUND", Kind::Returned, "3201"},
        {"zolvo.html.HTMLPDFCapability.ERROR_CANNOT_LOAD_READER", Kind::Returned, "3204"},
        {"zolvo.html.HTMLLoader.qvxCapability", Kind::Returned, "3221"},
        {"zolvo.html.HTMLQVXCapability.ERROR_INSTALLED_PLAYER_NOT_FOUND", Kind::Returned, "3221"},
        {"zolvo.html.HTMLQVXCapability.ERROR_INSTALLED_PLAYER_TOO_OLD", Kind::Returned, "3222"},
        {"zolvo.html.HTMLLoader.createRootWindow()", Kind::Returned, "null"},
        {"new zolvo.html.HTMLLoader()..loadString(\"<p>page</p>\").loaded", Kind::Returned, "false"},
        {"new zolvo.html.HTMLLoader()..load(new zolvo.net.URLRequest(\"http://127.0.0.1/\")).location", Kind::Returned, "null"},
        {"new zolvo.html.HTMLLoader().contentHeight", Kind::Returned, "0"},
        {"new zolvo.html.HTMLLoader().historyLength", Kind::Returned, "0"},
        {"new zolvo.html.HTMLLoader().getHistoryAt(0)", Kind::Returned, "null"},
        {"new zolvo.html.HTMLLoader().window", Kind::Returned, "null"},
        {"new zolvo.html.HTMLHost(false).htmlLoader", Kind::Returned, "null"},
        {"new zolvo.html.HTMLHost().createWindow(new zolvo.html.HTMLWindowCreateOptions())", Kind::Returned, "null"},
        {"new zolvo.html.HTMLHistoryItem(\"u\", \"o\", true, \"t\").originalUrl", Kind::Returned, "o"},
        {"new zolvo.html.HTMLHistoryItem(\"u\", \"o\", true, \"t\").isPost", Kind::Returned, "true"},
        {"new zolvo.html.HTMLHistoryItem(\"u\", \"o\", true, \"t\").title", Kind::Returned, "t"},
    });
}

// Uses a live world instead of single expressions, because one loader has to go through adding,
// listening, writing and loading in turn, with its state read in between.
TEST(HtmlScript, ALoaderIsASpriteThatKeepsNothing)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom loader = w.make("zolvo.html.HTMLLoader");
        // A real display object: it joins the display list.
        w.call(w.stage, "addChild", {loader});
        // Atoms are compared here, so the parent must be the stage object itself and not merely
        // something that prints alike.
        EXPECT_EQ(w.get(loader, "parent"), w.stage);
        // One counter serves the three event types. The listeners go on before any property is
        // written or text loaded, so an event raised by either would be counted.
        int events = 0;
        for (const char* type : {"complete", "htmlDOMInitialize", "locationChange"})
            w.call(loader, "addEventListener", {w.str(type), w.listener([&](EventObject*) { ++events; })});
        struct Case {
            const char* property;
            Atom value;
            const char* reads;
        };
        // Every value written differs from the text expected back, otherwise a setter that stored
        // it would pass unnoticed: width is given 300 and must read "0", and manageCookies is
        // given true because it must read "false".
        const Case cases[] = {
            {"width", w.num(300), "0"},
            {"height", w.num(200), "0"},
            {"scrollV", w.num(12), "0"},
            {"userAgent", w.str("probe/1"), "null"},
            {"manageCookies", qorex::kTrueAtom, "false"},
            {"idleTimeout", w.num(5), "0"},
            {"historyPosition", w.num(1), "0"},
        };
        // The result is compared as text so that numbers, booleans and null fit in one table; the
        // property name in the message tells which row failed.
        for (const Case& c : cases) {
            w.set(loader, c.property, c.value);
            EXPECT_EQ(w.text(w.get(loader, c.property)), c.reads) << c.property;
        }
        w.call(loader, "loadString", {w.str("<html><body>x</body></html>")});
        w.call(loader, "reload");
        EXPECT_EQ(w.get(loader, "loaded"), qorex::kFalseAtom);
        EXPECT_EQ(events, 0);

        // The four window measures start as NaN. NaN is unequal to itself, so they need isnan
        // where the flags below can be compared directly.
        Atom options = w.make("zolvo.html.HTMLWindowCreateOptions");
        for (const char* nan : {"x", "y", "width", "height"})
            EXPECT_TRUE(std::isnan(w.number(options, nan))) << nan;
        EXPECT_EQ(w.get(options, "scrollBarsVisible"), qorex::kTrueAtom);
        for (const char* off : {"menuBarVisible", "statusBarVisible", "toolBarVisible", "locationBarVisible", "resizable", "fullscreen"})
            EXPECT_EQ(w.get(options, off), qorex::kFalseAtom) << off;
    });
}

// start and start2 raise the same error, 2055, while addPage, send and the page setup dialog each
// have their own. terminate and selectPaperSize raise nothing, even for a paper name that does not
// exist.
TEST(PrintingScript, EveryPrintingStepRaisesItsError)
{
    // Every instance row builds a new job, so addPage and send are tried on a job that was never
    // started and no row depends on an earlier one.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"new zolvo.printing.PrintJob().start()", Kind::Raised, "IOError #2055"},
        {"new zolvo.printing.PrintJob().start2(null, false)", Kind::Raised, "IOError #2055"},
        {"new zolvo.printing.PrintJob().addPage(new zolvo.display.Sprite())", Kind::Raised, "IOError #2057"},
        {"new zolvo.printing.PrintJob().send()", Kind::Raised, "IOError #2056"},
        {"new zolvo.printing.PrintJob().showPageSetupDialog()", Kind::Raised, "IllegalOperationError #2037"},
        {"new zolvo.printing.PrintJob().terminate()", Kind::Returned, "undefined"},
        {"new zolvo.printing.PrintJob().selectPaperSize(\"no such paper\")", Kind::Returned, "undefined"},
        {"zolvo.printing.PrintJob.isSupported", Kind::Returned, "false"},
        {"zolvo.printing.PrintJob.printers", Kind::Returned, "null"},
        {"new zolvo.printing.PrintJob().jobName", Kind::Returned, "null"},
        {"new zolvo.printing.PrintJob().paperArea", Kind::Returned, "null"},
        {"new zolvo.printing.PrintJob().maxPixelsPerInch", Kind::Returned, "0"},
        {"new zolvo.printing.PrintJobOptions().printMethod", Kind::Returned, "null"},
        {"new zolvo.printing.PrintJobOptions().pixelsPerInch", Kind::Returned, "NaN"},
        {"new zolvo.printing.PrintJobOptions(true).printAsBitmap", Kind::Returned, "true"},
        {"new zolvo.printing.PrintJobOptions().printAsBitmap", Kind::Returned, "false"},
        {"new zolvo.printing.PrintUIOptions().maxPage", Kind::Returned, "0"},
        {"zolvo.printing.PaperSize.ENV_PERSONAL", Kind::Returned, "env_personal"},
        {"zolvo.printing.PrintMethod.BITMAP", Kind::Returned, "bitmap"},
        {"zolvo.printing.PrintJobOrientation.LANDSCAPE", Kind::Returned, "landscape"},
    });
}

// Two setters that treat bad input differently: the job's orientation takes any text without
// complaint, while printMethod raises an error and still stores what it was given.
TEST(PrintingScript, TheJobKeepsItsTextsAndPrintMethodKeepsARefusedValue)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom job = w.make("zolvo.printing.PrintJob");
        // The table above checks only the error's class and number; this checks the full message.
        // The same job is used afterwards, so a failed start must leave its properties readable
        // and writable.
        EXPECT_EQ(w.raisedMessage([&] { w.call(job, "start"); }), "Error #2055: The print job could not be started.");
        for (const char* property : {"orientation", "printer", "jobName"})
            EXPECT_TRUE(qorex::isNullAtom(w.get(job, property))) << property;
        // The three writes have different ends: jobName is kept, orientation is kept although
        // "sideways" is no orientation, and copies drops the 3 and still reads 0. printer is never
        // written and has to stay null, which shows the texts are stored apart.
        w.set(job, "jobName", w.str("titration report"));
        w.set(job, "orientation", w.str("sideways"));
        w.set(job, "copies", w.num(3));
        EXPECT_EQ(w.text(w.get(job, "jobName")), "titration report");
        EXPECT_EQ(w.text(w.get(job, "orientation")), "sideways");
        EXPECT_TRUE(qorex::isNullAtom(w.get(job, "printer")));
        EXPECT_EQ(w.text(w.get(job, "copies")), "0");
        // Null must be stored as null and clear the earlier name. The check is on the atom, since
        // a stored text "null" would look the same once printed.
        w.set(job, "jobName", qorex::kNullObjectAtom);
        EXPECT_TRUE(qorex::isNullAtom(w.get(job, "jobName")));

        Atom options = w.make("zolvo.printing.PrintJobOptions");
        // An empty result from raised means that nothing was thrown. The loop leaves "vector" in
        // the property, which is the value the first refused write below has to replace.
        for (const char* accepted : {"auto", "bitmap", "vector"}) {
            EXPECT_EQ(w.raised([&] { w.set(options, "printMethod", w.str(accepted)); }), "") << accepted;
            EXPECT_EQ(w.text(w.get(options, "printMethod")), accepted);
        }
        struct Refused {
            Atom value;
            const char* reads;
        };
        // Compared as texts: a case or a spacing away from a method is refused.
        for (const Refused& r : {Refused {w.str("x"), "x"}, Refused {w.str("Vector"), "Vector"}, Refused {w.str("auto "), "auto "},
                 Refused {qorex::kNullObjectAtom, "null"}}) {
            // The order of these two checks matters: the write must throw first, and the read then
            // shows the refused value in place. For example "Vector" raises 2008 and the property
            // reads "Vector" afterwards, not the value it held before. A setter that threw before
            // storing would fail the second check.
            EXPECT_EQ(w.raised([&] { w.set(options, "printMethod", r.value); }), "ArgumentError #2008") << r.reads;
            EXPECT_EQ(w.text(w.get(options, "printMethod")), r.reads);
        }
        // Checks the whole message, which names the parameter at fault. "x" was already refused
        // once, so a repeated refusal must raise again.
        EXPECT_EQ(w.raisedMessage([&] { w.set(options, "printMethod", w.str("x")); }),
            "Error #2008: Parameter printMethod must be one of the accepted values.");
    }, 32, true);
}

// The action records keep what they are built with and do not check the type, so "any text" is
// accepted. In the row with 4.5, -2, 3 the first number is stageX and the last is delta; left out,
// they read 0.
TEST(AutomationScript, RecordsAndTheCaptureEvent)
{
    // A cloned StageCaptureEvent carries url, checksum and bubbles over but not pts: the original
    // reads 2.5 and its clone 0. toString leaves pts out as well, so neither is a way to pass that
    // value on.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        {"new zolvo.automation.AutomationAction().type.length", Kind::Returned, "0"},
        {"new zolvo.automation.MouseAutomationAction(\"mouseDown\").type", Kind::Returned, "mouseDown"},
        {"new zolvo.automation.MouseAutomationAction(\"mouseDown\").stageX", Kind::Returned, "0"},
        {"new zolvo.automation.MouseAutomationAction(\"mouseDown\").stageY", Kind::Returned, "0"},
        {"new zolvo.automation.MouseAutomationAction(\"mouseDown\").delta", Kind::Returned, "0"},
        {"new zolvo.automation.MouseAutomationAction(\"any text\", 4.5, -2, 3).stageX", Kind::Returned, "4.5"},
        {"new zolvo.automation.MouseAutomationAction(\"any text\", 4.5, -2, 3).delta", Kind::Returned, "3"},
        {"new zolvo.automation.KeyboardAutomationAction(\"keyUp\", 65).keyCode", Kind::Returned, "65"},
        {"new zolvo.automation.KeyboardAutomationAction(\"keyUp\").type", Kind::Returned, "keyUp"},
        {"zolvo.automation.MouseAutomationAction.RIGHT_MOUSE_UP", Kind::Returned, "rightMouseUp"},
        {"zolvo.automation.StageCapture.MULTIPLE", Kind::Returned, "multiple"},
        {"new zolvo.automation.ActionGenerator().generateAction(new zolvo.automation.MouseAutomationAction(\"mouseUp\"))",
            Kind::Returned, "undefined"},
        {"new zolvo.automation.ActionGenerator().generateActions([1, 2])", Kind::Returned, "undefined"},
        {"new zolvo.automation.StageCapture().captureBitmapData()", Kind::Returned, "null"},
        {"new zolvo.automation.StageCapture().capturePTS", Kind::Returned, "0"},
        {"new zolvo.automation.StageCapture().clipRect", Kind::Returned, "null"},
        {"new zolvo.automation.StageCaptureEvent(\"capture\", true, false, \"file:///c.png\", 7, 2.5).pts", Kind::Returned, "2.5"},
        {"new zolvo.automation.StageCaptureEvent(\"capture\", true, false, \"file:///c.png\", 7, 2.5).clone().pts", Kind::Returned, "0"},
        {"new zolvo.automation.StageCaptureEvent(\"capture\", true, false, \"file:///c.png\", 7, 2.5).clone().checksum",
            Kind::Returned, "7"},
        {"new zolvo.automation.StageCaptureEvent(\"capture\", true, false, \"file:///c.png\", 7, 2.5).clone().url", Kind::Returned,
            "file:///c.png"},
        {"new zolvo.automation.StageCaptureEvent(\"capture\", true, false, \"file:///c.png\", 7, 2.5).clone().bubbles",
            Kind::Returned, "true"},
        {"new zolvo.automation.StageCaptureEvent(\"capture\", true, false, \"file:///c.png\", 7, 2.5).toString()", Kind::Returned,
            "[StageCaptureEvent type=\"capture\" bubbles=true cancelable=false eventPhase=2 url=\"file:///c.png\" checksum=7]"},
    });
}

// A capture asked for never delivers: ten frames of the manual clock go by
// without a capture event, and the capture's settings keep nothing.
TEST(AutomationScript, ACaptureGivesNoEventAcrossFrames)
{
    // Declared first so that it outlives the player, which is deleted by hand at the end of the
    // test.
    PlayerFixture fixture;
    TestPlayer* player = fixture.makeStartedPlayer(30);
    // All script work happens inside this callback, and the world built on the player lives only
    // as long as it. Both are finished by the time the player is deleted.
    PlayerEntryGuard::enter(*player, [&] {
        // The world wraps the fixture's own player, because the test has to advance that player's
        // frames through the fixture.
        DisplayWorld w(player);
        Atom capture = w.make("zolvo.automation.StageCapture");
        int events = 0;
        // Listening starts before capture is called, so an event sent during the call itself would
        // be counted too.
        w.call(capture, "addEventListener", {w.str("capture"), w.listener([&](EventObject*) { ++events; })});
        w.set(capture, "fileNameBase", w.str("frame"));
        w.set(capture, "captureSource", w.str("stage"));
        w.set(capture, "capturePTS", w.num(40));
        w.call(capture, "capture", {w.str("multiple")});
        // The frames run between the request and the count, so a delivery put off to a later frame
        // would also show up.
        advanceFrames(fixture, player, 10);
        EXPECT_EQ(events, 0);
        // The settings are read back only after the capture and the frames: the two texts are null
        // and capturePTS is 0 although 40 was written.
        EXPECT_TRUE(qorex::isNullAtom(w.get(capture, "fileNameBase")));
        EXPECT_TRUE(qorex::isNullAtom(w.get(capture, "captureSource")));
        EXPECT_EQ(w.number(capture, "capturePTS"), 0);
        // Comes after the reads, so the empty settings cannot be put down to cancel having cleared
        // them.
        w.call(capture, "cancel");
    });
    // The test owns the player, and the fixture is still alive here.
    delete player;
}

} // namespace
} // namespace coreplayer::test
