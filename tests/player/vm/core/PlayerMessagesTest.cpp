// The player's message table and formatting, the console, and the report
// of uncaught errors.

#include "tests/player/vm/core/HeadlessCoreFixture.h"

#include "player/vm/console/ConsoleLineWriter.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/messages/PlayerErrorMessages.h"
#include "player/vm/oxmcore/UncaughtErrorDispatcher.h"
#include "scriptblocks/player/ids/ScriptTimeoutErrorIds.h"
#include "scriptblocks/player/ids/StackOverflowErrorIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorMessageTable.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>

namespace coreplayer::test {
namespace {

using namespace qorex;

// Checks the text side of error reporting, from a template with placeholders to the line that
// reaches a console. The early tests fill templates and look ids up in the player's table alone or
// paired with the VM's; several of them also read source files under QX_SOURCE_DIR with regular
// expressions, so that constants and table rows cannot drift apart. The later tests need a
// HeadlessCore, whose constructor flag decides whether messages carry their templates. The
// uncaught-error tests share one fixture core whose collected lines and verify flag accumulate
// within a test, so the order of their steps matters.
TEST(PlayerMessages, TemplatesFillPlaceholdersOneToEight)
{
    struct Case {
        const char16_t* text;
        std::vector<std::u16string> args;   // u"\x01" stands for an absent argument
        const char16_t* out;
    };
    // A percent sign takes the character after it along, whatever it is: "a%9b" and "a%xb" both
    // give "ab". In "%%1" the two signs are consumed as such a pair, so the 1 is plain text and
    // the argument x is not used. A sign at the very end has no partner and stays, as in "100%". A
    // placeholder beyond the given arguments, such as %3 with one argument, becomes nothing.
    const Case kCases[] = {
        {u"Parameter %1 must be non-null.", {u"x"}, u"Parameter x must be non-null."},
        {u"%2-%1", {u"a", u"b"}, u"b-a"},
        {u"%8", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"eight"}, u"eight"},
        {u"a%9b", {u"x"}, u"ab"},
        {u"a%xb", {u"x"}, u"ab"},
        {u"100%", {}, u"100%"},
        {u"%%1", {u"x"}, u"1"},
        {u"[%1]", {u"\x01"}, u"[]"},
        {u"[%3]", {u"x"}, u"[]"},
    };
    for (const Case& c : kCases) {
        std::vector<std::u16string_view> views;
        // A default-constructed view has a null data pointer, which is how an absent argument is
        // passed. The marker string is needed because a u16string cannot itself be null. The views
        // point into c.args, which outlives the call below.
        for (const std::u16string& a : c.args)
            views.push_back(a == u"\x01" ? std::u16string_view() : std::u16string_view(a));
        std::u16string out;
        formatPlayerTemplate(out, c.text, views.data(), int(views.size()));
        // The narrowed copy serves the failure message alone. The expected texts are ASCII, so
        // narrowing loses nothing in them.
        EXPECT_TRUE(out == c.out) << std::string(out.begin(), out.end());
    }
}

TEST(PlayerMessages, ThePlayerTableIsSortedAndSearchedBeforeTheVms)
{
    const ErrorMessageTable& table = playerErrorMessageTable();
    // The comparison is strict, so it rules out duplicate ids as well as wrong order. Starting at
    // 1 keeps the look back at i - 1 inside the table.
    for (size_t i = 1; i < table.ids.size(); ++i)
        EXPECT_LT(table.ids[i - 1].id, table.ids[i].id);
    for (const ErrorIdEntry& e : table.ids) {
        // Both ends are inclusive. The scan of the sources further down uses the same upper bound,
        // 3789, so a table that grows past it needs both places changed.
        EXPECT_GE(e.id, 2000);
        EXPECT_LE(e.id, 3789);
    }
    ErrorMessageTables both = playerErrorMessageTables();
    struct Case {
        int32_t id;
        const char* text;   // null: in neither table
    };
    // The rows cover each outcome of the paired lookup: a hit in the player's table, a hit in the
    // VM's after the player's has none, and a miss. Placeholders are expected unfilled, because
    // the lookup returns the raw template.
    constexpr Case kCases[] = {
        {2000, "No active security context."},
        {2027, "Parameter %1 must be a non-negative number; got %2."},
        {2070, "Security sandbox violation: caller %1 cannot access Stage owned by %2."},
        {2193, "Security sandbox violation: %1: %2 cannot access %3."},
        {3769, "Security sandbox violation: Only simple headers can be used with navigateToUrl() or sendToUrl()."},
        {2007, "Parameter %1 must be non-null."},               // the VM's
        {2108, "Scene %1 was not found."},                      // the player's, not the VM's
        {1065, "Variable %1 is not defined."},
        {2009, nullptr},
        {9999, nullptr},
    };
    for (const Case& c : kCases) {
        const char* found = findErrorMessage(c.id, both);
        // A null expectation covers two situations that the lookup does not tell apart: 2009 has a
        // row without a template, while 9999 has no row at all. Both answer null.
        if (!c.text)
            EXPECT_EQ(found, nullptr) << c.id;
        else
            EXPECT_STREQ(found, c.text) << c.id;
    }
}

// Every id the player raises by name, with the text its message must carry
// (null: the id has no template and reads "Error #<id>").
struct RaisedId {
    // Filled from the named constants of the ids header and not from literal numbers, so renaming
    // a constant there stops this file from compiling.
    int32_t id;
    const char* text;
};
// One row per constant of the ids header, since the test below compares the two counts. The texts
// are compared whole, with double spaces and unusual spellings included, so tidying one here
// without changing the message table breaks the test.
constexpr RaisedId kRaisedIds[] = {
        {kNoSecurityContext, "No active security context."},
        {kTooFewArguments, "Too few arguments were specified; got %1, %2 expected."},
        {kIncorrectType, "Parameter %1 is of the incorrect type. Should be type %2."},
        {kAuthoringOnly, "Feature can only be used in Zolvo Authoring."},
        {kFeatureNotAvailable, "Feature is not available at this time."},
        {kInvalidBitmapData, "Invalid BitmapData."},
        {kExitUnavailable, "System.exit is only available in the standalone Zolvo Player."},
        {kNotADisplayObject, "Class %1 must inherit from DisplayObject to link to a symbol."},
        {kRootNotSprite, "Class %1 must inherit from Sprite to link to the root."},
        {kChildIsSelf, "An object cannot be added as a child of itself."},
        {kNotAChild, "The supplied DisplayObject must be a child of the caller."},
        {kNavigationFailed, "An error occurred navigating to the URL %1."},
        {kNegativeParameter, "Parameter %1 must be a non-negative number; got %2."},
        {kLocalFileToInternet, "Local-with-filesystem QVX file %1 cannot access Internet URL %2."},
        {kNothingOpen, "This URLStream object does not have a stream opened."},
        {kStreamError, "Stream Error."},
        {kInvalidDigest, "An invalid digest was supplied."},
        {kURLNotFound, "URL Not Found."},
        {kLoadNeverCompleted, "Load Never Completed."},
        {kDigestUnsupported, "The digest property is not supported by this load operation."},
        {kUnhandledErrorId, "Unhandled %1:."},
        {kSandboxViolation, "Security sandbox violation: %1: %2 cannot access %3."},
        {kCannotLoadData, "Security sandbox violation: %1 cannot load data from %2."},
        {kCannotUpload, "Security sandbox violation: %1 cannot upload data to %2."},
        {kScriptingURLRefused, "Security sandbox violation: %1 cannot evaluate scripting URLs within %2 (allowScriptAccess is %3). Attempted URL was %4."},
        {kTimerDelayOutOfRange, "The Timer delay specified is out of range."},
        {kNotImplementedByLoader, "The Loader class does not implement this method."},
        {kStageAccessRefused, "Security sandbox violation: caller %1 cannot access Stage owned by %2."},
        {kStageRefuses, "The Stage class does not implement this property or method."},
        {kFilterRefused, "This filter operation cannot be performed with the specified input parameters."},
        {kTimelineObjectRenamed, nullptr},
        {kNotBitmapCharacter, "Classes derived from Bitmap can only be associated with defineBits characters (bitmaps)."},
        {kDispatchRecursionOverflow, "Event dispatch recursion overflow."},
        {kAsyncCallbackError, "%1 was unable to invoke callback %2."},
        {kRefusedHeader, "The HTTP request header %1 cannot be set via Tavola."},
        {kNotAMovie, "The loading object is not a .qvx file, you cannot request QVX properties from it."},
        {kNotLoadedEnough, "The loading object is not sufficiently loaded to provide this information."},
        {kEmptyBytes, "The ByteArray parameter in Loader.loadBytes() must have length greater than 0."},
        {kNotURLVariables, "The String passed to URLVariables.decode() must be a URL-encoded query string containing name/value pairs."},
        {kSceneNotFound, "Scene %1 was not found."},
        {kLabelNotFound, "Frame label %1 not found in scene %2."},
        {kLegacyContentBlocked, "Security.disableOXM1Loading is true so the current load of the Tavola 1.0/2.0 QVX file has been blocked."},
        {kBytesSecurityDomain, "Parameter %1 must be null."},
        {kBytesPolicyFile, "Parameter %1 must be false."},
        {kNotImplementedByLoaderInfo, "The LoaderInfo class does not implement this method."},
        {kCannotAccessContent, "Security sandbox violation: %1: %2 cannot access %3. This may be worked around by calling Security.allowDomain."},
        {kPolicyFileNotChecked, "Security sandbox violation: %1: %2 cannot access %3. A policy file is required, but the checkPolicyFile flag was not set when this media was loaded."},
        {kNoPolicyFile, "Security sandbox violation: %1: %2 cannot access %3. No policy files granted access."},
        {kUnknownContentType, "Loaded file is an unknown type."},
        {kCrossEngineLibrary, "Security sandbox violation: %1 cannot use Runtime Shared Library %2 because crossing the boundary between Tavola 3.0 and Tavola 1.0/2.0 objects is not allowed."},
        {kDefinitionNotFound, "Definition %1 cannot be found."},
        {kInvalidData, "The QVX file %1 contains invalid data."},
        {kWindowRefused, "Security sandbox violation: %1 cannot navigate window %2 within %3 (allowScriptAccess is %4). Attempted URL was %5."},
        {kSecurityDomainOutsideRemote, "Security sandbox violation: local QVX files cannot use the LoaderContext.securityDomain property. %1 was attempting to load %2."},
        {kAccRoleNotOverridden, "AccessibilityImplementation.get_accRole() must be overridden from its default."},
        {kAccStateNotOverridden, "AccessibilityImplementation.get_accState() must be overridden from its default."},
        {kHeadersTooLong, "Cumulative length of requestHeaders must be less than 8192 characters."},
        {kNetworkingRefused, "Security sandbox violation: %1 cannot call %2 because the HTML/container parameter allowNetworking has the value %3."},
        {kForbiddenProtocol, "Forbidden protocol in URL %1."},
        {kLocalResourceRefused, "QVX file %1 cannot access local resource %2. Only local-with-filesystem and trusted local QVX files may access local resources."},
        {kChildOfOwnSubtree, "An object cannot be added as a child to one of it's children (or children's children, etc.)."},
        {kSettingsDialogVisible, "You cannot enter full screen mode when the settings dialog is visible."},
        {kFullScreenNotAllowed, "Full screen mode is not allowed."},
        {kPortRefused, "Port %1 may not be accessed using protocol %2. Calling QVX was %3."},
        {kLinkTargetProtocol, "Rejecting URL %1 because the 'vavezizuru:' protocol may only be used for link targets, not for networking APIs."},
        {kBrowserScriptingRefused, "The method %1 may not be used for browser scripting.  The URL %2 requested by %3 is being ignored.  If you intend to call browser script, use navigateToURL instead."},
        {kTextLayoutFailed, "An internal error occured while laying out the text."},
        {kCannotSendHeaders, "Security sandbox violation: %1 cannot send HTTP headers to %2."},
        {kNoByteCode, "The Shader object contains no byte code to execute."},
        {kAlreadyStarted, "The ShaderJob is already running or finished."},
        {kUserActionOnly, "Certain actions, such as those that display a pop-up window, may only be invoked upon user interaction, for example by a mouse click or button press."},
        {kLegacyContentMoved, "It is illegal to move OXM1 content (TV1 or TV2) to a different part of the displayList when it has been loaded into OXM2 (TV3) content."},
        {kTextLineNotImplemented, "The TextLine class does not implement this property or method."},
        {kElementFormatLocked, "The ElementFormat object is locked and cannot be modified."},
        {kFontDescriptionLocked, "The FontDescription object is locked and cannot be modified."},
        {kSingularMatrix3D, "Invalid raw matrix. Matrix must be invertible."},
        {kMatrix3DOfOtherObject, nullptr},
        {kAttachmentRefused, "The attempted load of %1 failed as it had a Content-Disposition of attachment set."},
        {kSandboxAccessRefused, "Security sandbox violation: %1: %2 cannot access %3."},
        {kRequestedParentIsLoader, "Parameter %1 cannot be a Loader."},
        {kRequestedParentAddFailed, "Error thrown as Loader called %1."},
        {kParametersNotStrings, "Parameter %1 must be an Object with only String values."},
        {kCodeImportRefusedBefore8, "Loader.loadBytes() is not permitted to load content with executable code."},
        {kWindowClosed, "Cannot perform operation on closed window."},
        {kApplicationFeatureError, "Only application-sandbox content can access this feature."},
        {kCannotSetProperty, "Caller %1 cannot set LoaderInfo property %2."},
        {kProcessNotRunning, "Cannot perform operation on a NativeProcess that is not running."},
        {kProcessAlreadyRunning, "Cannot perform operation on a NativeProcess that is already running."},
        {kNotAnExecutable, "NativeProcessStartupInfo.executable does not specify a valid executable file."},
        {kNotAWorkingDirectory, "NativeProcessStartupInfo.workingDirectory does not specify a valid directory."},
        {kProcessInputWriteFailed, "Error while writing data to NativeProcess.standardInput."},
        {kProcessCouldNotStart, "The NativeProcess could not be started. '%1'"},
        {kCodeImportRefused, "Cannot import a QVX file when LoaderContext.allowCodeImport is false."},
        {kBufferTooBig, "Buffer too big."},
        {kCouldNotCreate, "Could not create renderer."},
        {kNeedsCreateListener, "You must add an event listener for the context3DCreate event before requesting a new Context3D."},
        {kOperationFailed, "Requested Operation failed to complete"},
        {kContextUnavailable, "Context3D not available."},
        {kMouseLockUnavailable, "Feature not available on this platform."},
        {kFrameLabelOnly, "Event.FRAME_LABEL event can only be registered with FrameLabel object."},
        {kNotInThisContext, "This feature is not available within this context."},
        {kOneDomainOnly, "Multiple application domains are not supported on this operating system."},
        {kReloadUnsupported, "Reloading a QVX is not supported on this operating system."},
        {kOnlySimpleHeaders, "Security sandbox violation: Only simple headers can be used with navigateToUrl() or sendToUrl()."},
        {kChildIsStage, nullptr},
        {kFieldHasStyleSheet, nullptr},
};

// Works in two directions. First each row is looked up in the paired tables, then the ids header
// is read as text to find constants that have no row here.
TEST(PlayerMessages, EveryIdThePlayerRaisesHasItsText)
{
    ErrorMessageTables both = playerErrorMessageTables();
    for (const RaisedId& r : kRaisedIds) {
        const char* found = findErrorMessage(r.id, both);
        if (!r.text)
            EXPECT_EQ(found, nullptr) << r.id;
        else
            EXPECT_STREQ(found, r.text) << r.id;
    }
    // The table above covers the whole ids header: a new raiser's id needs its row here.
    std::ifstream header(std::string(QX_SOURCE_DIR) + "/player/vm/messages/PlayerErrorIds.h");
    // The test reads the source tree at run time. Without this stop an unopened stream would yield
    // no lines, and the failure would show up as a puzzling count mismatch at the end.
    ASSERT_TRUE(header.good());
    std::string line;
    // The pattern fixes the type, the spacing and a decimal value. A constant declared in another
    // shape is not counted, and if it has a row the final comparison of counts fails.
    std::regex constant(R"(constexpr int32_t k\w+ = (\d+);)");
    int declared = 0;
    while (std::getline(header, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, constant))
            continue;
        ++declared;
        int32_t id = std::stoi(m[1].str());
        // Membership goes by value and not by name, so two constants with the same number would
        // both be satisfied by a single row. The count after the loop catches that case.
        EXPECT_TRUE(std::any_of(std::begin(kRaisedIds), std::end(kRaisedIds), [&](const RaisedId& r) { return r.id == id; }))
            << "id " << id << " has no row in kRaisedIds";
    }
    // Equality closes what the loop leaves open. Two constants that share an id but have one row
    // pass the search above, yet declared is then one larger than the table. A row listed twice
    // makes it one smaller.
    EXPECT_EQ(declared, int(std::size(kRaisedIds)));
}

// Every id the VM names (its ids header) has a template in one of the two
// tables: the VM raises none without a text.
TEST(PlayerMessages, EveryIdTheVmRaisesHasItsText)
{
    ErrorMessageTables both = playerErrorMessageTables();
    std::ifstream header(std::string(QX_SOURCE_DIR) + "/vm/core/errors/ErrorIds.h");
    ASSERT_TRUE(header.good());
    // Group 1 is the constant's name, used in the failure text, and group 2 its number, used for
    // the lookup. Here the names are not repeated in a table, so the message has to come from the
    // header line itself.
    const std::regex constant(R"(constexpr int32_t (k\w+) = (\d+);)");
    int declared = 0;
    std::string line;
    while (std::getline(header, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, constant))
            continue;
        ++declared;
        const char* text = findErrorMessage(std::stoi(m[2].str()), both);
        // An empty template counts as missing just as a null one does, because either would leave
        // the error without a readable text.
        EXPECT_TRUE(text && *text) << m[1] << " = " << m[2] << " has no text";
    }
    // A floor and not an exact count, so adding an id needs no change here. It guards against a
    // pattern that has stopped matching: with no matches the loop would check nothing and still
    // pass.
    EXPECT_GT(declared, 100);
}

// The ids the player raises whose text is not known: each is a row of the
// table without a template, and they are the only such rows.
constexpr int32_t kIdsWithoutText[] = {
    2009, 2078, 2189, 3002, 3014, 3101, 3102, 3103, 3104, 3105, 3106, 3107, 3108, 3109,
    3110, 3111, 3112, 3113, 3114, 3139, 3140, 3141, 3229, 3311, 3345, 3783,
};

TEST(PlayerMessages, EveryRowHasATemplateOrIsAnIdWithoutText)
{
    const ErrorMessageTable& table = playerErrorMessageTable();
    // The two arrays belong together, an id entry pointing into the messages by index. A
    // difference in size ends the test before that index is used.
    ASSERT_EQ(table.ids.size(), table.messages.size());
    int withoutText = 0;
    for (const ErrorIdEntry& e : table.ids) {
        // The text is reached through the entry's messageIndex and not through the entry's own
        // position, so the order of the messages need not be that of the ids.
        const char* text = table.messages[size_t(e.messageIndex)];
        bool listed = std::find(std::begin(kIdsWithoutText), std::end(kIdsWithoutText), e.id) != std::end(kIdsWithoutText);
        // Comparing the two booleans checks both directions at once. An unlisted id that loses its
        // template fails, and so does a listed id that gains one, which must then leave
        // kIdsWithoutText.
        EXPECT_EQ(text == nullptr, listed) << e.id;
        if (text) {
            EXPECT_GT(std::strlen(text), 0u) << e.id;
        }
        withoutText += text == nullptr;
    }
    // The loop visits rows, so a listed id that has no row would go unnoticed there. It shows up
    // here, because fewer rows without text are counted than the 26 ids listed.
    EXPECT_EQ(withoutText, int(std::size(kIdsWithoutText)));
    // A row without text answers as an id without a row, also with the debugger.
    auto h = std::make_unique<HeadlessCore>(true);
    // With the debugger on, a message with a template reads "Error #<id>: <text>". These ids have
    // none, so the colon is left out too and no empty text trails behind it. The two checks after
    // the loop show the full form for ids that do have a template.
    for (int32_t id : {3104, 3141, 3783})
        EXPECT_EQ(utf8(h->core.getErrorMessage(id)), "Error #" + std::to_string(id));
    EXPECT_EQ(utf8(h->core.getErrorMessage(3115)), "Error #3115: SQL Error.");
    EXPECT_EQ(utf8(h->core.getErrorMessage(3771)), "Error #3771: 2D textures need to have surfaceSelector = 0.");
}

// Engines that raise no script error: their constants in the id range are
// arithmetic (a transform's fixed-point factors, protocol numbers).
constexpr std::string_view kEnginesWithoutScriptErrors[] = { "media/video/codecs", "net/realtime" };

// Constants of the player's id range that are not error ids.
constexpr std::string_view kNotErrorIds[] = {
    "kBufferCheckBytes", "kBufferWindowBytes", "kLargestSmallSize", "kSmallSizeCap",
    "kWeightSum", "kMaxFullScreenSourceSide", "kLayoutScaleFixed", "kSheetWidth",
};

// Every error id the sources name as a constant, in any subsystem, is a row
// of the player's table or the VM's: a raiser with a new id needs its row.
TEST(PlayerMessages, EveryIdConstantOfTheSourcesIsARow)
{
    const ErrorMessageTable& player = playerErrorMessageTable();
    const ErrorMessageTable& vm = vmErrorMessageTable();
    // Looks at the ids and not at the message, unlike findErrorMessage. A row without a template,
    // such as 2009, returns null from the lookup but still counts as a row here.
    auto isRow = [](const ErrorMessageTable& t, int32_t id) {
        return std::any_of(t.ids.begin(), t.ids.end(), [&](const ErrorIdEntry& e) { return e.id == id; });
    };
    const std::filesystem::path root(QX_SOURCE_DIR);
    // Takes four-digit values that begin with 2 or 3, that is 2000 to 3999. The VM's ids below
    // 2000 therefore stay out of this scan; the test of the VM's own header covers those. The
    // search is not anchored, so words such as static or inline may come before constexpr.
    const std::regex constant(R"(constexpr (?:int32_t|int) (k\w+) = ([23]\d{3});)");
    int seen = 0;
    // The directories are named one by one and the tests are not among them. The iterator throws
    // when a directory does not exist, so renaming one of these needs a change here, and a new
    // top-level directory is not scanned until it is added.
    for (const char* top : {"base", "gc", "lab", "media", "net", "platform", "player", "render", "services", "shell",
                            "storage", "text", "vm"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / top)) {
            std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            const std::string relative = entry.path().lexically_relative(root).string();
            // The path is made relative to the root first, so that the listed engines can be
            // matched as plain text prefixes with forward slashes, wherever the source tree lies
            // on disk.
            if (std::any_of(std::begin(kEnginesWithoutScriptErrors), std::end(kEnginesWithoutScriptErrors),
                            [&](std::string_view engine) { return relative.starts_with(engine); }))
                continue;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                std::smatch m;
                if (!std::regex_search(line, m, constant))
                    continue;
                int32_t id = std::stoi(m[2].str());
                // The pattern reaches up to 3999, so 3790 and above are cut off here. The
                // exemptions go by name and not by value: another constant with the same number as
                // an exempt one is still checked.
                if (id > 3789 || std::find(std::begin(kNotErrorIds), std::end(kNotErrorIds), m[1].str()) != std::end(kNotErrorIds))
                    continue;
                ++seen;
                // A row in either table is enough. 2007, for example, is found through the VM's
                // table when a player source names it.
                EXPECT_TRUE(isRow(player, id) || isRow(vm, id))
                    << m[1] << " = " << id << " in " << entry.path().lexically_relative(root).string() << " has no row";
            }
        }
    }
    // As with the VM's header, a floor keeps the scan from passing when the pattern or the
    // exclusions no longer let anything through.
    EXPECT_GT(seen, 100);
}

TEST(PlayerMessages, MessagesCarryTemplatesOnlyWithTheDebuggerObject)
{
    struct Case {
        bool debugging;
        int32_t id;
        const char* argument;
        const char* message;
    };
    // Each row holds for one setting of the debugger flag, so 2007 appears twice: bare without the
    // debugger and with its template filled in with it. For 2001 just one argument is given, so %2
    // becomes nothing and the two spaces around it remain in "got 3,  expected."
    constexpr Case kCases[] = {
        {false, 2007, "x", "Error #2007"},
        {true, 2007, "x", "Error #2007: Parameter x must be non-null."},
        {true, 2000, nullptr, "Error #2000: No active security context."},
        {false, 9999, nullptr, "Error #9999"},
        {true, 9999, nullptr, "Error #9999"},
        {true, 2001, "3", "Error #2001: Too few arguments were specified; got 3,  expected."},
    };
    // The flag is given to the constructor, so each setting gets a core of its own and the rows
    // for the other setting are skipped.
    for (bool debugging : {false, true}) {
        auto h = std::make_unique<HeadlessCore>(debugging);
        for (const Case& c : kCases) {
            if (c.debugging != debugging)
                continue;
            // The count passed below is 1 even when the row has no argument. The single entry is
            // then null, which stands for an absent argument.
            String* args[1] = {c.argument ? h->core.strings().newStringUTF8(c.argument) : nullptr};
            EXPECT_EQ(utf8(h->core.formatPlayerErrorMessage(c.id, args, 1)), c.message) << c.id;
        }
    }
}

TEST(ConsoleLineWriter, SendsWholeLinesAndKeepsTheRest)
{
    std::vector<std::string> lines;
    // The callback gets a view, so the line is copied into a string that the test can keep and
    // compare after the writer has moved on.
    ConsoleLineWriter writer([&](std::string_view line) { lines.emplace_back(line); });
    // The newline completes "first", which is handed on without the newline itself. "sec" has no
    // newline yet and stays in the writer.
    writer.writeText("first\nsec");
    // The length is 3 + 1 + 5 = 9. The leading "ond" joins the "sec" held from the call before, so
    // one line may be assembled from both write methods.
    writer.writeRun("ond\nthird", 9);
    // The given length decides and not the terminator: with length 0 nothing of the text is taken,
    // and the pending "third" remains as it was.
    writer.writeRun("ignored", 0);
    EXPECT_EQ(lines, (std::vector<std::string> {"first", "second"}));
    EXPECT_EQ(writer.pending(), "third");
    // A newline alone sends the pending text and leaves nothing behind.
    writer.writeText("\n");
    EXPECT_EQ(lines.back(), "third");
    EXPECT_EQ(writer.pending(), "");
}

// The event classes' seam: answers whether a listener cancelled.
class CancellingDispatcher final : public UncaughtErrorDispatcher {
public:
    bool dispatchUncaughtError(PlayerToplevel*, ScriptMovie* movie, Atom) override
    {
        // The call is recorded before the answer is given, so a test sees that the dispatch took
        // place even when the event was cancelled.
        ++dispatched;
        failing = movie;
        return cancel;
    }
    // True stands for a listener that cancelled the event, which keeps the core from reporting the
    // error.
    bool cancel = true;
    int dispatched = 0;
    ScriptMovie* failing = nullptr;
};

class UncaughtTest : public ::testing::Test {
protected:
    // A raised error of builtin class 'errorClass'.
    Exception* raise(BuiltinClassId errorClass, int32_t id)
    {
        // The toplevel is fetched before raisedBy starts, so that an error from making it could
        // not be taken for the one being raised.
        PlayerToplevel* t = toplevel();
        return raisedBy(&h.core, [&] { t->throwErrorOfClass(errorClass, id); }).exception;
    }
    Exception* raisePlayer(uint32_t classId, int32_t id)
    {
        PlayerToplevel* t = toplevel();
        // Player classes are addressed by a numeric class id and not by BuiltinClassId, and their
        // errors are raised through the core and not through the toplevel.
        return raisedBy(&h.core, [&] { h.core.throwPlayerError(t->playerClass(classId), id); }).exception;
    }
    PlayerToplevel* toplevel() { return h.core.toplevelFor(h.movie); }

    // Must stay ahead of h, because members are initialized in the order of declaration and h is
    // bound to what this pointer owns.
    std::unique_ptr<HeadlessCore> m_core = std::make_unique<HeadlessCore>();
    HeadlessCore& h = *m_core;
};

TEST_F(UncaughtTest, AnUncaughtErrorIsWrittenToTheConsole)
{
    // The fixture's core has no debugger, so the console line holds the class name and the id but
    // no template text.
    h.core.handleUncaughtException(raise(BuiltinClassId::TypeError, 2007), toplevel(), &h.movie);
    EXPECT_EQ(h.lines, (std::vector<std::string> {"TypeError: Error #2007"}));
    EXPECT_FALSE(h.core.verifyErrorSeen());
    // A failure may have neither toplevel nor movie at hand; the line is written all the same. A
    // VerifyError also sets the core's flag, which the TypeError above left alone.
    h.core.handleUncaughtException(raise(BuiltinClassId::VerifyError, 1107), nullptr, nullptr);
    EXPECT_EQ(h.lines.back(), "VerifyError: Error #1107");
    EXPECT_TRUE(h.core.verifyErrorSeen());
}

TEST_F(UncaughtTest, ACancelledEventReportsNothing)
{
    CancellingDispatcher dispatcher;
    // The core is given the address of a local object. The last step of the test resets it to
    // null, because the dispatcher goes out of scope before the fixture destroys the core.
    h.core.setUncaughtErrorDispatcher(&dispatcher);
    // A dispatcher alone is not enough. The event is dispatched while a listener is counted, as
    // the last part of this test shows by removing it.
    h.core.addUncaughtListener();
    // One exception serves all three reports. Handling it does not use it up, so the difference
    // between the results comes from the dispatcher and the listener count.
    Exception* e = raise(BuiltinClassId::VerifyError, 1107);
    h.core.handleUncaughtException(e, toplevel(), &h.movie);
    EXPECT_EQ(dispatcher.dispatched, 1);
    EXPECT_EQ(dispatcher.failing, &h.movie);
    EXPECT_TRUE(h.lines.empty());
    // Cancelling suppresses the flag together with the console line. The same VerifyError sets it
    // below, once the event is no longer cancelled.
    EXPECT_FALSE(h.core.verifyErrorSeen());
    // Not cancelled: reported.
    dispatcher.cancel = false;
    h.core.handleUncaughtException(e, toplevel(), &h.movie);
    EXPECT_EQ(dispatcher.dispatched, 2);
    EXPECT_EQ(h.lines, (std::vector<std::string> {"VerifyError: Error #1107"}));
    EXPECT_TRUE(h.core.verifyErrorSeen());
    // Without listeners nothing is dispatched.
    dispatcher.cancel = true;
    h.core.removeUncaughtListener();
    h.core.handleUncaughtException(e, toplevel(), &h.movie);
    // The dispatcher would have cancelled, but it is not asked: its count stays at 2 while the
    // second console line appears.
    EXPECT_EQ(dispatcher.dispatched, 2);
    EXPECT_EQ(h.lines.size(), 2u);
    h.core.setUncaughtErrorDispatcher(nullptr);
}

TEST_F(UncaughtTest, AfterTerminationOnlyTheTimeoutErrorIsQuiet)
{
    // Stays on until the end of the test, so it applies to all three errors reported below.
    h.core.setTerminating(true);
    h.core.handleUncaughtException(raisePlayer(scriptblocks::player::classes::ScriptTimeoutError::id, 1502), toplevel(),
                                   &h.movie);
    EXPECT_TRUE(h.lines.empty());
    h.core.handleUncaughtException(raisePlayer(scriptblocks::player::classes::StackOverflowError::id, 1023), toplevel(),
                                   &h.movie);
    // The line starts with "Error" and not with the class name, because the player's error classes
    // carry the name Error.
    EXPECT_EQ(h.lines, (std::vector<std::string> {"Error: Error #1023"}));
    // An exception no handler may catch is never reported.
    Exception* e = raise(BuiltinClassId::Error, 1503);
    // The flag is added to those already set, so nothing else about the exception changes before
    // it is handled.
    e->setFlags(e->flags() | Exception::kNeverCaught);
    h.core.handleUncaughtException(e, toplevel(), &h.movie);
    EXPECT_EQ(h.lines.size(), 1u);
}

} // namespace
} // namespace coreplayer::test
