// SharedObject as movie code sees it, over a player's real store: getLocal
// and its refusals, the file a flush writes, what the player's frames, reset
// and end write, the compiled methods' commands and answers (through a
// recording handler), setProperty's change test, and the class settings.

#include "player/core/security/SecurityContextTable.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/clock/FramePacing.h"
#include "storage/shared/script/SharedObjectNatives.h"
#include "storage/shared/SharedObjectList.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/tools/tvxprobe/ProbeCases.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/xattr.h>

namespace coreplayer::test {
namespace {

using namespace qorex;
using Kind = qorex::tvxrun::Outcome::Kind;
namespace fs = std::filesystem;

// data {a: 1}, encoding 3, named "prefs": the whole file.
const std::vector<uint8_t> kPrefsFile = { 0x00, 0xBF, 0x00, 0x00, 0x00, 0x1A, 0x54, 0x43, 0x53, 0x4F, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00,
                                          0x00, 0x05, 0x70, 0x72, 0x65, 0x66, 0x73, 0x00, 0x00, 0x00, 0x03, 0x03, 0x61, 0x04, 0x01, 0x00 };

// keep(name, v) sets data.a of getLocal(name) to v and keeps nothing;
// deleteAll(url) and diskUsage(url) call the class's deleteAll and getDiskUsage;
// open(name), openWith(name, localPath, secure), fresh() a SharedObject made
// with new; flush(o), size(o), clear(o), close(o), setFps(o, f), send(o, a,
// b), connect(o, c), setProperty(o, name, v) call the methods of o;
// preventBackup() and setPreventBackup(v) the class's property.
const std::string kProgram = R"(
.method open
    .param *
.method openWith
    .param *
    .param *
    .param *
.method fresh
.method flush
    .param *
.method size
    .param *
.method clear
    .param *
.method close
    .param *
.method setFps
    .param *
    .param *
.method send
    .param *
    .param *
    .param *
.method connect
    .param *
    .param *
.method setProperty
    .param *
    .param *
    .param *
.method keep
    .param *
    .param *
.method deleteAll
    .param *
.method diskUsage
    .param *
.method preventBackup
.method setPreventBackup
    .param *
.method init
.body open max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.net"), "SharedObject")
    getlocal1
    callproperty "getLocal", 1
    returnvalue
.body openWith max_stack=5 local_count=4 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.net"), "SharedObject")
    getlocal1
    getlocal2
    getlocal3
    callproperty "getLocal", 3
    returnvalue
.body fresh max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.net"), "SharedObject")
    constructprop qname(package("zolvo.net"), "SharedObject"), 0
    returnvalue
.body flush max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    callproperty "flush", 0
    returnvalue
.body size max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    getproperty "size"
    returnvalue
.body clear max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    callpropvoid "clear", 0
    returnvoid
.body close max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    callpropvoid "close", 0
    returnvoid
.body setFps max_stack=3 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    getlocal2
    setproperty "fps"
    returnvoid
.body send max_stack=4 local_count=4 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    getlocal2
    getlocal3
    callpropvoid "send", 2
    returnvoid
.body connect max_stack=3 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    getlocal2
    callpropvoid "connect", 1
    returnvoid
.body setProperty max_stack=4 local_count=4 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal1
    getlocal2
    getlocal3
    callpropvoid "setProperty", 2
    returnvoid
.body keep max_stack=4 local_count=3 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.net"), "SharedObject")
    getlocal1
    callproperty "getLocal", 1
    getproperty "data"
    getlocal2
    setproperty "a"
    returnvoid
.body deleteAll max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.net"), "SharedObject")
    getlocal1
    callproperty "deleteAll", 1
    returnvalue
.body diskUsage max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.net"), "SharedObject")
    getlocal1
    callproperty "getDiskUsage", 1
    returnvalue
.body preventBackup max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.net"), "SharedObject")
    getproperty "preventBackup"
    returnvalue
.body setPreventBackup max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.net"), "SharedObject")
    getlocal1
    setproperty "preventBackup"
    returnvoid
.body init max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    returnvoid
.script init
    .trait method "open" open
    .trait method "openWith" openWith
    .trait method "fresh" fresh
    .trait method "flush" flush
    .trait method "size" size
    .trait method "clear" clear
    .trait method "close" close
    .trait method "setFps" setFps
    .trait method "send" send
    .trait method "connect" connect
    .trait method "setProperty" setProperty
    .trait method "keep" keep
    .trait method "deleteAll" deleteAll
    .trait method "diskUsage" diskUsage
    .trait method "preventBackup" preventBackup
    .trait method "setPreventBackup" setPreventBackup
)";

// Copies the characters into a std::string before the temporary UTF-8 copy is destroyed at the end
// of the statement. A null String gives "(null)", so a failed conversion shows up in a comparison
// instead of crashing the test.
std::string utf8(String* s) { return s ? std::string(StringUtf8Copy(s).data()) : std::string("(null)"); }

// Returns the raw bytes of a file for comparison with kPrefsFile. A file that cannot be opened
// gives an empty vector, which makes the comparison fail and throws nothing.
std::vector<uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The stream-buffer iterators take each byte as it is. A formatted read would skip whitespace
    // values such as 0x20 or 0x0A and shorten binary content.
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The shared-object files (".sol") under 'root'.
std::vector<fs::path> sharedObjectFiles(const std::string& root)
{
    // The order of a directory walk is unspecified, so callers check the count before they use the
    // first entry. Secure objects end in ".ssl" and are not found here.
    std::vector<fs::path> found;
    std::error_code ec;
    // The error code keeps a missing or unreadable directory from throwing. If the walk cannot
    // start the result is empty, and if a later step fails the files found so far are returned.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".sol")
            found.push_back(it->path());
    return found;
}

// Joins a sandboxed fixture and a player bound to it, with helpers that turn C++ values into atoms
// and back. A test first loads kProgram, because open and raised call that script's functions by
// name. Work on script values is done inside bound.enter.
class SharedObjectRun {
public:
    // The default address has a folder on purpose: "/game" is then a local path above the movie,
    // and the written file lies below example.com/game/run.qvx.
    explicit SharedObjectRun(const char* url = "http://example.com/game/run.qvx", bool debugging = false)
        : bound(fixture, options(url, debugging))
    {
    }

    // 'debugging': the core has its message templates.
    static BoundPlayer::Options options(const char* url, bool debugging = false)
    {
        BoundPlayer::Options o;
        o.movieURL = url;
        o.debugging = debugging;
        return o;
    }
    std::string root() const { return fixture.sandbox.sandbox.root(); }

    // Makes a string value for arguments and data. Property names go through key instead, which
    // interns them.
    Atom text(const char* s) { return bound.core()->strings().newStringUTF8(s)->toAtom(); }
    Atom key(const char* s) { return bound.core()->strings().internStringLatin1(s)->toAtom(); }
    Atom number(double v) { return bound.core()->doubleToAtom(v); }
    // Converts through atomToString, so a test can compare strings, numbers and error objects as
    // text alike.
    std::string asText(Atom value) { return utf8(bound.core()->atomToString(value)); }
    // Goes through the script's getLocal, so a second call with the same name gives the object
    // already open. The cast does not check the type; use raised where a refusal is expected.
    SharedObjectObject* open(const char* name) { return atomPointer<SharedObjectObject>(bound.call("open", {text(name)})); }
    OxmObject* dataOf(SharedObjectObject* object) { return atomPointer<OxmObject>(object->get_data()); }
    // Writes straight into the data object and does not call the shared object's setProperty. The
    // tests use it to show that flush, frames and resets find such a change by themselves.
    void set(SharedObjectObject* object, const char* name, Atom value) { dataOf(object)->setAtomProperty(key(name), value); }
    Atom get(SharedObjectObject* object, const char* name) { return dataOf(object)->getAtomProperty(key(name)); }
    // For calls expected to raise: the error comes back as a value, with its id and exception
    // object, and the test goes on.
    Thrown raised(const char* function, std::vector<Atom> args) { return bound.callRaising(function, std::move(args)); }
    std::string errorName(const Thrown& thrown)
    {
        // Reads the public "name" property as a script would. It follows thrown.exception, so call
        // it only when something was raised.
        return asText(bound.toplevel()->getPublicProperty(thrown.exception->atom(), bound.core()->strings().internConstantString("name")));
    }

    // Declared before bound because the player is constructed on it. Members are destroyed in
    // reverse order, so the player, which may still write files as it ends, goes while the sandbox
    // is there.
    PlayerFixture fixture;
    BoundPlayer bound;
};

// What the compiled methods send, and what it answers next.
class RecordingHandler final : public CommandHandler {
public:
    // One received command, with its arguments already turned into text, so the record does not
    // depend on script values that may be collected later.
    struct Call {
        uint32_t command;
        std::vector<std::string> args;
    };
    // Records the command, then runs the hook, then answers. The compiled method is still waiting
    // for its result while the hook runs, so the hook can change state in the middle of a flush.
    Atom runCommand(Toplevel* top, uint32_t command, const Atom* args, uint32_t count) override
    {
        Call call { command, {} };
        for (uint32_t i = 0; i < count; ++i)
            call.args.push_back(utf8(top->core()->atomToString(args[i])));
        // Stored before the hook runs, so a command sent from inside the hook would be listed
        // after this one.
        calls.push_back(call);
        if (onCommand)
            onCommand();
        // Read after the hook, so a hook that sets answer decides the result of the very command
        // it runs in.
        return answer;
    }
    std::vector<Call> calls;
    // Undefined suits commands whose result a test ignores. flush takes it as a failure and raises
    // 2130, so a test must set another answer before it expects a flush to succeed.
    Atom answer = kUndefinedAtom;
    std::function<void()> onCommand;
};

// Follows one object through write, unchanged flush and clear. The modification time tells a real
// write from a flush that only answers.
TEST(SharedObject, FlushWritesTheFileOfItsDataAndOnlyWhenItChanged)
{
    SharedObjectRun run;
    run.bound.enter([&] {
        // A failed ASSERT inside this lambda returns from the lambda only. Code placed after enter
        // would still run, which is why most of the checks stay inside.
        ASSERT_TRUE(run.bound.load(kProgram, true));
        SharedObjectObject* prefs = run.open("prefs");
        ASSERT_NE(prefs, nullptr);
        // The value, the name "prefs" and the default encoding 3 are those kPrefsFile was made
        // for; changing one of them changes the expected bytes.
        run.set(prefs, "a", makeIntegerAtom(1));
        EXPECT_EQ(run.asText(run.bound.call("flush", {prefs->atom()})), "flushed");
        std::vector<fs::path> files = sharedObjectFiles(run.root());
        // Must hold before files[0] is used below, and it also shows that the flush left no second
        // ".sol" file.
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].filename(), "prefs.sol");
        // The path is checked in two pieces because the folders between "#SharedObjects" and the
        // domain are not fixed by this test.
        EXPECT_NE(files[0].string().find("/Documents/#SharedObjects/"), std::string::npos) << files[0];
        EXPECT_NE(files[0].string().find("/example.com/game/run.qvx/prefs.sol"), std::string::npos) << files[0];
        EXPECT_EQ(readFile(files[0]), kPrefsFile);
        // No ".sxx" file may remain beside the result, whether the extension is appended, as in
        // prefs.sol.sxx, or takes the place of ".sol", as in prefs.sxx.
        EXPECT_FALSE(fs::exists(files[0].string() + ".sxx"));
        EXPECT_FALSE(fs::exists(files[0].parent_path() / "prefs.sxx"));
        // size equals the length of the whole file, header and name included: kPrefsFile has 32
        // bytes.
        EXPECT_EQ(run.bound.call("size", {prefs->atom()}), makeIntegerAtom(32));

        // Unchanged data is not written again.
        fs::last_write_time(files[0], fs::file_time_type::clock::now() - std::chrono::hours(1));
        // The time was moved back an hour so that a rewrite would show even on a file system with
        // coarse timestamps. It is read back here because the file system may round the value it
        // was given.
        const auto stamp = fs::last_write_time(files[0]);
        // An unchanged flush gives the same answer as one that writes, so only the timestamp below
        // can tell them apart.
        EXPECT_EQ(run.asText(run.bound.call("flush", {prefs->atom()})), "flushed");
        EXPECT_EQ(fs::last_write_time(files[0]), stamp);

        // clear empties data and removes the file; size is then 0.
        run.bound.call("clear", {prefs->atom()});
        EXPECT_FALSE(fs::exists(files[0]));
        // The same script object stays usable after clear: its data can still be read and simply
        // no longer has the property.
        EXPECT_EQ(run.get(prefs, "a"), kUndefinedAtom);
        EXPECT_EQ(run.bound.call("size", {prefs->atom()}), makeIntegerAtom(0));
    });
}

// Script objects are compared by pointer, so equality means one shared instance and not merely
// equal contents.
TEST(SharedObject, GetLocalHandsOutOneObjectPerNameWhateverItsCase)
{
    SharedObjectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        SharedObjectObject* prefs = run.open("prefs");
        EXPECT_EQ(run.open("prefs"), prefs);
        EXPECT_EQ(run.open("PREFS"), prefs);
        EXPECT_NE(run.open("other"), prefs);
        // Four getLocal calls with the names prefs, prefs, PREFS and other leave two entries in
        // the player's list.
        EXPECT_EQ(run.bound.player()->sharedObjects().size(), 2u);
    });
}

TEST(SharedObject, RefusedRequestsRaiseTheirErrors)
{
    SharedObjectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        // One call of openWith and what it must raise. An id of 0 with a null errorClass means
        // that the call succeeds.
        struct Case {
            const char* name;   // null: null
            const char* localPath;
            bool secure;
            int32_t id;
            const char* errorClass;
        };
        // The movie is at /game/run.qvx over http. "/game" is a parent of that path and passes,
        // while "/elsewhere" is not and is refused with the same 2134 as a bad character in the
        // name or a secure request.
        const Case cases[] = {
            { nullptr, nullptr, false, 2007, "TypeError" },
            { "a:b", nullptr, false, 2134, "Error" },
            { "a b", nullptr, false, 2134, "Error" },
            { "x", nullptr, true, 2134, "Error" },            // secure from http content
            { "x", "/elsewhere", false, 2134, "Error" },      // a local path not above the movie
            { "x", "/game", false, 0, nullptr },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name ? c.name : "null");
            // A null C string becomes the script's null here. It cannot go through text, which
            // needs real characters to build a string.
            Thrown thrown = run.raised("openWith", { c.name ? run.text(c.name) : kNullObjectAtom,
                                                     c.localPath ? run.text(c.localPath) : kNullObjectAtom, booleanAtom(c.secure) });
            EXPECT_EQ(thrown.raised, c.id != 0);
            EXPECT_EQ(thrown.id, c.id);
            // Guards errorName, which needs an exception object; the accepted case has none.
            if (c.errorClass) {
                EXPECT_EQ(run.errorName(thrown), c.errorClass);
            }
        }
    });
}

TEST(SharedObject, NoSharedObjectWhileNetworkingIsOff)
{
    // The second argument turns debugging on, which gives the core its message templates. The test
    // compares the complete message, not just the number.
    SharedObjectRun run("http://example.com/game/run.qvx", true);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        // Set after the program is loaded, so that only the getLocal call below meets the
        // restriction.
        run.bound.player()->security().setAllowNetworkingMode(NetworkingMode::None);
        Thrown thrown = run.raised("open", { run.text("prefs") });
        EXPECT_EQ(thrown.id, 2146);
        EXPECT_EQ(run.asText(thrown.exception->atom()),
                  "SecurityError: Error #2146: Security sandbox violation: http://example.com/game/run.qvx cannot call "
                  "SharedObject.getLocal because the HTML/container parameter allowNetworking has the value none.");
    });
}

// The same secure request that RefusedRequestsRaiseTheirErrors sees refused for http content
// succeeds here, because the movie's address is https.
TEST(SharedObject, SecureObjectsNeedHttpsContent)
{
    SharedObjectRun run("https://example.com/run.qvx");
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        // Null for the local path leaves it unspecified, and the third argument asks for a secure
        // object. The atom is kept because flush takes it below.
        Atom made = run.bound.call("openWith", { run.text("vault"), kNullObjectAtom, kTrueAtom });
        auto* vault = atomPointer<SharedObjectObject>(made);
        run.set(vault, "a", makeIntegerAtom(1));
        EXPECT_EQ(run.asText(run.bound.call("flush", { made })), "flushed");
        // A separate walk is needed here because sharedObjectFiles collects ".sol" files only, and
        // a secure object is written with the extension ".ssl".
        std::vector<fs::path> files;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(run.root(), ec); it != fs::recursive_directory_iterator(); ++it)
            if (it->path().extension() == ".ssl")
                files.push_back(it->path());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].filename(), "vault.ssl");
        // The secure and the plain object of one name are two objects.
        EXPECT_NE(run.open("vault"), vault);
    });
}

// The "prefs" object of a bound player's movie, and its data's "a".
SharedObjectObject* openPrefs(BoundPlayer& bound)
{
    // Takes a BoundPlayer and not a SharedObjectRun, since the test below runs two players one
    // after the other over the same fixture.
    return atomPointer<SharedObjectObject>(bound.call("open", { bound.core()->strings().newStringUTF8("prefs")->toAtom() }));
}
Atom prefsKey(BoundPlayer& bound) { return bound.core()->strings().internStringLatin1("a")->toAtom(); }
// Opens the object again on each call. One name gives one object, so this changes the same data as
// before and no pointer has to be kept between calls.
void setPrefsA(BoundPlayer& bound, Atom value) { atomPointer<OxmObject>(openPrefs(bound)->get_data())->setAtomProperty(prefsKey(bound), value); }

// A flush the script never asked for: each due frame writes changed data,
// and so does the end of the VM core; a later player reads it back.
TEST(SharedObject, FramesAndTheEndOfTheCoreWriteChangedData)
{
    // Lives outside the inner block, so the sandbox and its files outlast the first player and the
    // second one can read them.
    PlayerFixture fixture;
    {
        BoundPlayer bound(fixture, SharedObjectRun::options("http://example.com/run.qvx"));
        TestPlayer* player = bound.player();
        bound.enter([&] {
            ASSERT_TRUE(bound.load(kProgram, true));
            setPrefsA(bound, makeIntegerAtom(1));
        });
        // Setting a value writes nothing by itself; whatever file appears later comes from a frame
        // or from the end of the player.
        EXPECT_TRUE(sharedObjectFiles(fixture.sandbox.sandbox.root()).empty());
        // The frame rate is set before the movie is marked started and its clock begins, so the
        // first due time is worked out from 30 frames a second.
        player->rootMovie().frameRate = 30;
        player->setMovieStarted(true);
        player->startMovieClock();
        // Counts from the frames already run, so the loop waits for exactly one more, whatever
        // startMovieClock has done.
        const int target = player->framePacing().framesRun() + 1;
        // The guard ends the loop after ten ticks if no frame becomes due, so a pacing failure
        // shows in the ASSERT below and not as a hang.
        for (int guard = 0; player->framePacing().framesRun() < target && guard < 10; ++guard) {
            // Moves the fixture's clock to the due time before the tick, so the frame runs without
            // real waiting.
            fixture.setMs(player->framePacing().nextFrameTime());
            player->tick();
        }
        ASSERT_EQ(player->framePacing().framesRun(), target);
        std::vector<fs::path> files = sharedObjectFiles(fixture.sandbox.sandbox.root());
        ASSERT_EQ(files.size(), 1u);
        // The movie here is /run.qvx and not /game/run.qvx, yet the bytes are the same: the
        // address decides the folder, and the file itself holds only the name and the data.
        EXPECT_EQ(readFile(files[0]), kPrefsFile);

        // A change after the last frame is written when the core goes.
        bound.enter([&] { setPrefsA(bound, makeIntegerAtom(2)); });
    }
    // The address must match the first player's, because it is part of the path where the file is
    // looked up.
    BoundPlayer later(fixture, SharedObjectRun::options("http://example.com/run.qvx"));
    later.enter([&] {
        ASSERT_TRUE(later.load(kProgram, true));
        // Reading 2 and not 1 proves the second write. The frame had stored 1, and no flush or
        // tick followed the change, so only the end of the first player can have written it.
        EXPECT_EQ(atomPointer<OxmObject>(openPrefs(later)->get_data())->getAtomProperty(prefsKey(later)), makeIntegerAtom(2));
    });
}

// A reset of the root player writes its objects and ends them: the script
// object left behind serves none.
TEST(SharedObject, AResetWritesAndEndsTheObjects)
{
    SharedObjectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        SharedObjectObject* prefs = run.open("prefs");
        run.set(prefs, "a", makeIntegerAtom(1));
        // No flush comes before this, so the file found below can only come from the reset.
        run.bound.player()->resetPlayer(true);
        std::vector<fs::path> files = sharedObjectFiles(run.root());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(readFile(files[0]), kPrefsFile);
        // The script object outlives the reset, but its link to the stored object is gone. This is
        // why the flush below raises 2130 where it would otherwise answer "flushed".
        EXPECT_EQ(prefs->shared(), nullptr);
        EXPECT_EQ(run.bound.player()->sharedObjects().size(), 0u);
        Thrown thrown = run.raised("flush", { prefs->atom() });
        EXPECT_EQ(thrown.id, 2130);
        // A new object of the name reads the file written at the reset.
        SharedObjectObject* again = run.open("prefs");
        // The old script object is not joined to the store again. Script must call getLocal once
        // more after a reset, and gets a different object.
        EXPECT_NE(again, prefs);
        EXPECT_EQ(run.get(again, "a"), makeIntegerAtom(1));
    });
}

// A script object nobody holds any more: once collected, the next frame's
// pass writes its data and drops it, and a new object of the name reads it.
TEST(SharedObject, AReleasedObjectIsWrittenAndMadeAfresh)
{
    SharedObjectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        // keep returns nothing and the test takes no pointer, so no reference from here holds the
        // object when the collector runs.
        run.bound.call("keep", { run.text("temp"), makeIntegerAtom(7) });
    });
    // The list belongs to the player, so the reference stays valid across the separate enter calls
    // below.
    storage::SharedObjectList& list = run.bound.player()->sharedObjects();
    ASSERT_EQ(list.size(), 1u);
    run.bound.enter([&] {
        for (int i = 0; i < 3; ++i)
            run.bound.player()->gc()->collect();
    });
    // Runs the frame's pass directly, with no movie clock. The object's data must survive the
    // collection up to this point, since it is written only now.
    run.bound.enter([&] { list.framePass(0); });
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(sharedObjectFiles(run.root()).size(), 1u);
    run.bound.enter([&] {
        SharedObjectObject* again = run.open("temp");
        // The list was empty before this open, so the 7 must have come from the file and not from
        // an object still in memory.
        EXPECT_EQ(run.get(again, "a"), makeIntegerAtom(7));
    });
}

// deleteAll and getDiskUsage answer only content of a trusted realm; there
// they measure and delete the domain's shared-object files.
TEST(SharedObject, DeleteAllAndDiskUsageOfADomain)
{
    SharedObjectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        SharedObjectObject* prefs = run.open("prefs");
        run.set(prefs, "a", makeIntegerAtom(1));
        ASSERT_EQ(run.asText(run.bound.call("flush", { prefs->atom() })), "flushed");
        // The movie asks about its own domain and is still refused with 2014: owning the files is
        // not enough, the realm must have the right.
        Thrown refused = run.raised("diskUsage", { run.text("http://example.com") });
        EXPECT_EQ(refused.id, 2014);
        // Null gives 2007 and not 2014 although the realm has no right yet, so the argument is
        // checked before the permission.
        EXPECT_EQ(run.raised("deleteAll", { kNullObjectAtom }).id, 2007);

        // The movie's realm becomes the settings host's, which may reach every domain.
        run.bound.player()->security().securityContexts().contextForMovieURL("http://example.com/game/run.qvx", 32)->exactRealm()->markSettingsHostRealm();
        // 32 is the length of the one file written above, the same number that size gives for this
        // data.
        EXPECT_EQ(run.bound.call("diskUsage", { run.text("http://example.com") }), makeIntegerAtom(32));
        // A subdomain also reaches the file kept for its parent domain, so the answer is again 32,
        // while the unrelated domain below has 0.
        EXPECT_EQ(run.bound.call("diskUsage", { run.text("http://a.example.com") }), makeIntegerAtom(32));
        EXPECT_EQ(run.bound.call("diskUsage", { run.text("http://other.example") }), makeIntegerAtom(0));
        EXPECT_EQ(run.bound.call("deleteAll", { run.text("http://example.com") }), makeIntegerAtom(0));
        EXPECT_TRUE(sharedObjectFiles(run.root()).empty());
        // The live object is written again by its next flush.
        EXPECT_EQ(run.asText(run.bound.call("flush", { prefs->atom() })), "flushed");
        EXPECT_EQ(sharedObjectFiles(run.root()).size(), 1u);
    });
}

TEST(SharedObject, SetPropertyMarksOnlyAChangedValue)
{
    SharedObjectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        SharedObjectObject* prefs = run.open("prefs");
        run.set(prefs, "a", makeIntegerAtom(1));
        ASSERT_EQ(run.asText(run.bound.call("flush", { prefs->atom() })), "flushed");
        // The starting point of the test: a successful flush leaves the object unmarked, so a mark
        // seen later comes from setProperty.
        ASSERT_FALSE(prefs->shared()->isDirty());
        // 1 == "1": nothing is stored and nothing marked.
        run.bound.call("setProperty", { prefs->atom(), run.text("a"), run.text("1") });
        // Still the integer 1 and not the string "1", so the equal value was not stored either.
        EXPECT_EQ(run.get(prefs, "a"), makeIntegerAtom(1));
        EXPECT_FALSE(prefs->shared()->isDirty());
        run.bound.call("setProperty", { prefs->atom(), run.text("a"), makeIntegerAtom(2) });
        EXPECT_EQ(run.get(prefs, "a"), makeIntegerAtom(2));
        EXPECT_TRUE(prefs->shared()->isDirty());
    });
}

// The compiled methods through a recording handler: the command numbers
// and arguments each sends, and flush's mapping of the answers.
TEST(SharedObject, CompiledMethodsSendNumberedCommands)
{
    SharedObjectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        SharedObjectObject* prefs = run.open("prefs");
        // The object keeps only a pointer to this local, so the handler has to be taken off again
        // before the lambda ends.
        RecordingHandler recorder;
        // From here on the methods' commands go to the recorder and not to the store, so clear and
        // flush below touch no file.
        prefs->setCommandHandler(&recorder);
        Atom o = prefs->atom();
        run.bound.call("close", { o });
        run.bound.call("size", { o });
        run.bound.call("setFps", { o, run.number(12) });
        run.bound.call("send", { o, run.text("handler"), makeIntegerAtom(7) });
        run.bound.call("clear", { o });
        // The calls so far ignore the undefined answer, but flush would raise 2130 on it.
        recorder.answer = kTrueAtom;
        run.bound.call("flush", { o });
        struct Expected {
            uint32_t command;
            std::vector<std::string> args;
        };
        // Listed in the order of the calls above: close, size, fps, send, clear, flush. Reading
        // size sends a command too. The program calls flush without an argument, and the command
        // still carries "0".
        const Expected expected[] = { { 3, {} }, { 4, {} }, { 5, { "12" } }, { 1, { "handler", "7" } }, { 6, {} }, { 2, { "0" } } };
        // Equal counts keep the indexes below in range and show that no method sent an extra
        // command.
        ASSERT_EQ(recorder.calls.size(), std::size(expected));
        for (size_t i = 0; i < std::size(expected); ++i) {
            EXPECT_EQ(recorder.calls[i].command, expected[i].command) << i;
            EXPECT_EQ(recorder.calls[i].args, expected[i].args) << i;
        }

        // flush: true and 1 are "flushed", "pending" is "pending", anything
        // else Error 2130. A flush answered true leaves preventBackup as it
        // was, even when the command changed it.
        run.bound.player()->rootMovie().version = 32;   // the backup wish counts from version 29
        struct FlushCase {
            Atom answer;
            const char* result;   // null: Error 2130
        };
        // The mapping looks at the answer's exact value: the string "flushed" is refused, although
        // it is the text script receives for true or 1.
        const FlushCase flushCases[] = { { kTrueAtom, "flushed" },  { makeIntegerAtom(1), "flushed" }, { run.text("pending"), "pending" },
                                         { kFalseAtom, nullptr },   { kNullObjectAtom, nullptr },      { kUndefinedAtom, nullptr },
                                         { run.text("flushed"), nullptr } };
        // Both starting values are tried, so a flush that left the property at one fixed value
        // would fail in one of the two rounds.
        for (bool wish : { false, true }) {
            run.bound.call("setPreventBackup", { booleanAtom(wish) });
            for (const FlushCase& c : flushCases) {
                SCOPED_TRACE(run.asText(c.answer));
                recorder.answer = c.answer;
                // Flips the property while flush waits for its answer. With wish false the hook
                // sets true, and the check below passes only if flush puts false back.
                recorder.onCommand = [&] { run.bound.call("setPreventBackup", { booleanAtom(!wish) }); };
                Thrown thrown;
                std::string result;
                // If flush raises, the assignment is never reached and result stays empty.
                thrown = run.bound.raisedBy([&] { result = run.asText(run.bound.call("flush", { o })); });
                // Removed as soon as the flush is done, so later commands do not flip the
                // property; the hook also refers to loop variables by reference.
                recorder.onCommand = nullptr;
                if (c.result) {
                    EXPECT_FALSE(thrown.raised);
                    EXPECT_EQ(result, c.result);
                } else {
                    EXPECT_EQ(thrown.id, 2130);
                    EXPECT_EQ(run.errorName(thrown), "Error");
                }
                // The null test must come first, because a std::string cannot be made from a null
                // pointer. For "pending" and for errors nothing is checked about the property.
                if (c.result && std::string(c.result) == "flushed") {
                    EXPECT_EQ(run.bound.call("preventBackup"), booleanAtom(wish));
                }
                // Sets the property back by hand, so each case starts from wish even when its
                // flush did not restore it.
                run.bound.call("setPreventBackup", { booleanAtom(wish) });
            }
        }

        // connect answered false raises 2139; true passes.
        recorder.answer = kFalseAtom;
        // Null is a valid argument for connect, so the error comes from the handler's false answer
        // and not from an argument check.
        Thrown refused = run.raised("connect", { o, kNullObjectAtom });
        EXPECT_EQ(refused.id, 2139);
        EXPECT_EQ(run.errorName(refused), "Error");
        recorder.answer = kTrueAtom;
        EXPECT_FALSE(run.raised("connect", { o, kNullObjectAtom }).raised);
        // Needed for the check below, which asks the real store, and because the recorder is about
        // to go out of scope.
        prefs->setCommandHandler(nullptr);
        // The store's own answer: a local object never connects.
        EXPECT_EQ(run.raised("connect", { o, kNullObjectAtom }).id, 2139);
    });
}

// The backup wish is the excluded-from-backup mark of both shared-object
// folders that exist; content below version 29 always reads false.
TEST(SharedObject, PreventBackupMarksTheSharedObjectFolders)
{
    SharedObjectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        EXPECT_EQ(run.bound.call("preventBackup"), kFalseAtom);
        // Lifts the content above the version limit of 29; below it the property would read false
        // whatever is set.
        run.bound.player()->rootMovie().version = 32;
        SharedObjectObject* prefs = run.open("prefs");   // makes Documents/#SharedObjects
        run.set(prefs, "a", makeIntegerAtom(1));
        // The property is kept as a mark on a folder, so the folder must exist before the property
        // can be set and read back.
        ASSERT_EQ(run.asText(run.bound.call("flush", { prefs->atom() })), "flushed");
        const std::string folder = run.root() + "/Documents/#SharedObjects";
        ASSERT_TRUE(fs::is_directory(folder));
        run.bound.call("setPreventBackup", { kTrueAtom });
        EXPECT_EQ(run.bound.call("preventBackup"), kTrueAtom);
        char value = 0;
        // getxattr returns the number of bytes stored, so 1 means that a one-byte mark is present.
        // Its value is not compared.
        EXPECT_EQ(getxattr(folder.c_str(), "user.qorex.excluded-from-backup", &value, 1), 1);
        run.bound.call("setPreventBackup", { kFalseAtom });
        EXPECT_EQ(run.bound.call("preventBackup"), kFalseAtom);
        // A negative result means the attribute cannot be read: clearing the property removes the
        // mark and does not store a zero.
        EXPECT_LT(getxattr(folder.c_str(), "user.qorex.excluded-from-backup", &value, 1), 0);
        run.bound.player()->rootMovie().version = 13;
        run.bound.call("setPreventBackup", { kTrueAtom });
        // The property was just set to true, yet version 13 is below 29 and reads false. The
        // folder's mark itself is not examined here.
        EXPECT_EQ(run.bound.call("preventBackup"), kFalseAtom);
    });
}

// Without a player (the probe's core) nothing can be created; an instance
// made with new serves no shared object.
TEST(SharedObject, ProbeOutcomesWithoutAStore)
{
    // The pairs show the order of checks. getRemote with a bad third argument raises 2005, and
    // without it gets as far as 2134. A null address raises 2007, while a real one reaches the
    // 2014 refusal. A bare instance still answers size and data, but its flush, connect and
    // encoding raise.
    qorex::tvxprobe::test::expectPlayerOutcomes({
        { "zolvo.net.SharedObject.defaultObjectEncoding", Kind::Returned, "3" },
        { "zolvo.net.SharedObject.preventBackup", Kind::Returned, "false" },
        { "zolvo.net.SharedObjectFlushStatus.FLUSHED", Kind::Returned, "flushed" },
        { "zolvo.net.SharedObjectFlushStatus.PENDING", Kind::Returned, "pending" },
        { R"(zolvo.net.SharedObject.getLocal("prefs"))", Kind::Raised, "Error #2134" },
        { "zolvo.net.SharedObject.getLocal(null)", Kind::Raised, "TypeError #2007" },
        { R"(zolvo.net.SharedObject.getRemote("r", null, 3))", Kind::Raised, "ArgumentError #2005" },
        { R"(zolvo.net.SharedObject.getRemote("r"))", Kind::Raised, "Error #2134" },
        { R"(zolvo.net.SharedObject.deleteAll("http://example.com"))", Kind::Raised, "IllegalOperationError #2014" },
        { "zolvo.net.SharedObject.getDiskUsage(null)", Kind::Raised, "TypeError #2007" },
        { "new zolvo.net.SharedObject().objectEncoding", Kind::Raised, "Error #2159" },
        { R"(new zolvo.net.SharedObject().setDirty("a"))", Kind::Raised, "Error #2159" },
        { "new zolvo.net.SharedObject().flush()", Kind::Raised, "Error #2130" },
        { "new zolvo.net.SharedObject().size", Kind::Returned, "0" },
        { "new zolvo.net.SharedObject().connect(null)", Kind::Raised, "Error #2139" },
        { "new zolvo.net.SharedObject().data", Kind::Returned, "[object Object]" },
    });
}

// Calls the native getters and setters directly, without script functions, so raisedBy is used to
// catch what they raise.
TEST(SharedObject, ObjectEncodingAndClientChecks)
{
    SharedObjectRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        SharedObjectObject* prefs = run.open("prefs");
        EXPECT_EQ(prefs->get_objectEncoding(), 3u);
        // The encoding takes 3 and 0 in this test, but 1 is refused with 2008 even though it lies
        // between them.
        Thrown thrown = run.bound.raisedBy([&] { prefs->set_objectEncoding(1); });
        EXPECT_EQ(thrown.id, 2008);
        EXPECT_EQ(run.errorName(thrown), "ArgumentError");
        prefs->set_objectEncoding(0);
        EXPECT_EQ(prefs->get_objectEncoding(), 0u);
        // Encoding 0 is written in AMF0, objects too.
        run.set(prefs, "a", run.bound.toplevel()->newArray(nullptr, 0)->atom());
        // Checks only that an array can be written in this encoding; the bytes of the file are not
        // compared.
        EXPECT_EQ(run.asText(run.bound.call("flush", { prefs->atom() })), "flushed");
        prefs->set_objectEncoding(3);

        // Until a client is set, the object is its own client, and it can be set back to that at
        // the end.
        EXPECT_EQ(prefs->get_client(), prefs->atom());
        // Null, undefined, a number and a string are each refused with 2004, while the array used
        // next is accepted as an object.
        for (Atom refused : { kNullObjectAtom, kUndefinedAtom, makeIntegerAtom(1), run.text("x") })
            EXPECT_EQ(run.bound.raisedBy([&] { prefs->set_client(refused); }).id, 2004);
        Atom client = run.bound.toplevel()->newArray(nullptr, 0)->atom();
        prefs->set_client(client);
        EXPECT_EQ(prefs->get_client(), client);
        prefs->set_client(prefs->atom());
        EXPECT_EQ(prefs->get_client(), prefs->atom());
    });
}

} // namespace
} // namespace coreplayer::test
