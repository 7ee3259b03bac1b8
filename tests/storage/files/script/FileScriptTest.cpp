// File as movie code sees it, over a player's real sandbox: paths and the
// URL forms, resolution inside a root, the system folders, the access
// checks, the operations and their error ids against the real file
// system, the asynchronous tasks on the player's background worker, and
// the browse methods that have no dialog here.

#include "base/text/charsets/CharsetTable.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/config/GlobalsSettings.h"
#include "player/core/security/SecurityContextTable.h"
#include "storage/files/script/FileNatives.h"
#include "tests/storage/files/script/FileScriptRun.h"
#include "tests/player/vm/AnsweringAppServices.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/StringCopies.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs script calls on File and its relatives against a sandbox on the real disk and checks both
// what the script sees and what the disk holds. A test builds its player, loads kProgram within an
// entry and makes its calls there; where work or a dialog ends later, the entry is left, the
// queued messages are served, and a further entry reads the log. Refusals are mostly tables of
// lambdas, each run under raisedBy() and compared by error class and id. The process environment
// declared here is needed by the last test, which starts itself again.
extern char** environ;

namespace coreplayer::test {
namespace {

// The path cases, and the URL forms they give.
TEST(FileScript, PathsUrlsAndRootsFollowTheirFolders)
{
    FileRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));

        // A name with a blank, in the storage folder.
        Atom spaced = run.make("app-storage:/a b");
        // The blank is escaped only in the URL; nativePath and name give it as it is on the disk.
        EXPECT_EQ(run.getText(spaced, "nativePath"), run.storage() + "/a b");
        EXPECT_EQ(run.getText(spaced, "url"), "app-storage:/a%20b");
        EXPECT_EQ(run.getText(spaced, "name"), "a b");

        // The storage folder itself, and a climb out of it that stays there.
        Atom storage = run.statics("applicationStorageDirectory");
        EXPECT_EQ(run.getText(storage, "nativePath"), run.storage());
        EXPECT_TRUE(fs::is_directory(run.storage()));
        EXPECT_EQ(run.getText(storage, "url"), "app-storage:/");
        // The climb from the storage folder stops at its root, and the result is the root itself:
        // the "x" after the two ".." is lost. A URL with leading ".." behaves differently, as
        // "app-storage:/../../../etc/passwd" below drops the ".." parts and keeps "etc/passwd"
        // under the root.
        Atom clamped = run.call(storage, "resolvePath", {run.text("../../x")});
        EXPECT_EQ(run.getText(clamped, "nativePath"), run.storage());
        // The root of a storage path has no parent, although the folder has one on the disk.
        EXPECT_EQ(run.get(storage, "parent"), kNullObjectAtom);
        // "d" is cancelled by the ".." after it and "." is dropped, which leaves "e/f".
        Atom inside = run.call(storage, "resolvePath", {run.text("d/../e/./f")});
        EXPECT_EQ(run.getText(inside, "nativePath"), run.storage() + "/e/f");
        EXPECT_EQ(run.getText(inside, "url"), "app-storage:/e/f");
        EXPECT_EQ(run.getText(run.make("app-storage:/../../../etc/passwd"), "nativePath"), run.storage() + "/etc/passwd");

        // The home folder has no root: "../x" leaves it.
        Atom home = run.statics("userDirectory");
        EXPECT_EQ(run.getText(home, "nativePath"), run.root());
        // The counterpart of the storage folder: here the same kind of climb gives the sibling "x"
        // beside the sandbox's root. Only the path is computed, nothing on the disk is touched.
        Atom out = run.call(home, "resolvePath", {run.text("../x")});
        EXPECT_EQ(run.getText(out, "nativePath"), fs::path(run.root()).parent_path().string() + "/x");

        // The application folder and its URL form.
        Atom app = run.make("app:/movies/lab.qvx");
        // "app:/" stands for the "bundle" folder of the sandbox, and the object keeps the "app:/"
        // form in its url.
        EXPECT_EQ(run.getText(app, "nativePath"), run.root() + "/bundle/movies/lab.qvx");
        EXPECT_EQ(run.getText(app, "url"), "app:/movies/lab.qvx");
        EXPECT_EQ(run.getText(run.statics("applicationDirectory"), "nativePath"), run.root() + "/bundle");

        // file: URLs, escaped both ways, and localhost.
        EXPECT_EQ(run.getText(run.make("/a b/c#d"), "url"), "file:///a%20b/c%23d");
        // Reading a URL undoes the escape, so "%20" is a blank again in nativePath. An empty host
        // and "localhost" both mean this machine.
        EXPECT_EQ(run.getText(run.make("file:///a%20b/c"), "nativePath"), "/a b/c");
        EXPECT_EQ(run.getText(run.make("file://localhost/x"), "nativePath"), "/x");
        EXPECT_EQ(run.getText(run.make("/"), "url"), "file:///");

        // Relative paths and normalisation.
        EXPECT_EQ(run.getText(run.make("/a/./b/../../.."), "nativePath"), "/");
        // One path lies two levels below the other, so both directions can be asked. Downwards the
        // answer is "c/d". Upwards it is null unless the second argument allows "..", and then it
        // is "../.." for the two steps. A path relative to itself is the empty string, not null.
        Atom ab = run.make("/a/b"), abcd = run.make("/a/b/c/d");
        EXPECT_EQ(run.asText(run.call(ab, "getRelativePath", {abcd})), "c/d");
        EXPECT_EQ(run.asText(run.call(abcd, "getRelativePath", {ab})), "null");
        EXPECT_EQ(run.asText(run.call(abcd, "getRelativePath", {ab, kTrueAtom})), "../..");
        EXPECT_EQ(run.asText(run.call(ab, "getRelativePath", {ab})), "");
        // An absolute argument replaces the base path instead of being appended to it.
        EXPECT_EQ(run.getText(run.call(ab, "resolvePath", {run.text("/z")}), "nativePath"), "/z");
        EXPECT_EQ(run.getText(run.get(ab, "parent"), "nativePath"), "/a");
        // "/" has no parent either, and the answer is null, not an error.
        EXPECT_EQ(run.get(run.make("/"), "parent"), kNullObjectAtom);
        // A clone keeps the storage form of the URL and does not fall back to "file:".
        EXPECT_EQ(run.getText(run.call(spaced, "clone"), "url"), "app-storage:/a%20b");
        EXPECT_EQ(run.getText(run.statics("separator"), "length"), "1");
    });
}

// Bad paths and URLs: each with its error class and id.
TEST(FileScript, BadPathsAndUrlsRaiseTheirErrors)
{
    FileRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        struct Case {
            const char* what;
            std::function<void()> call;
            const char* errorClass;
            int32_t id;
        };
        // One file serves all the setter cases. Each of them must fail without changing it, or the
        // check after the loop would no longer find "/a".
        Atom file = run.make("/a");
        // A File without a path can be made without an error; only reading from it fails. That is
        // why this call stands outside raisedBy().
        Atom bare = run.bound.call("bare");
        // The ids fall into three kinds: 2007 for a null argument, 2004 for a path or URL that is
        // not accepted, and 2037 for a property that needs a path the file does not have. The
        // first two come as ArgumentError, the last as IllegalOperationError.
        const Case cases[] = {
            { "relative nativePath", [&] { run.set(file, "nativePath", run.text("relative/path")); }, "ArgumentError", 2004 },
            { "empty nativePath", [&] { run.set(file, "nativePath", run.text("")); }, "ArgumentError", 2004 },
            { "null nativePath", [&] { run.set(file, "nativePath", kNullObjectAtom); }, "ArgumentError", 2007 },
            { "file://server/x", [&] { run.set(file, "url", run.text("file://server/x")); }, "ArgumentError", 2004 },
            { "file:x", [&] { run.set(file, "url", run.text("file:x")); }, "ArgumentError", 2004 },
            { "http URL", [&] { run.set(file, "url", run.text("http://example.com/x")); }, "ArgumentError", 2004 },
            { "no scheme", [&] { run.set(file, "url", run.text("/x")); }, "ArgumentError", 2004 },
            { "resolvePath(null)", [&] { run.call(file, "resolvePath", {kNullObjectAtom}); }, "ArgumentError", 2007 },
            { "getRelativePath(null)", [&] { run.call(file, "getRelativePath", {kNullObjectAtom}); }, "ArgumentError", 2007 },
            { "a pathless file's nativePath", [&] { run.get(bare, "nativePath"); }, "IllegalOperationError", 2037 },
            { "a pathless file's parent", [&] { run.get(bare, "parent"); }, "IllegalOperationError", 2037 },
            { "a pathless file's name", [&] { run.get(bare, "name"); }, "IllegalOperationError", 2037 },
            { "ftp URL in a File", [&] { run.make("ftp://host/x"); }, "ArgumentError", 2004 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // The calls raise script errors, so they run under raisedBy(), which hands the error
            // back and lets the loop go on to the next case.
            Thrown thrown = run.raisedBy(c.call);
            ASSERT_TRUE(thrown.raised);
            EXPECT_EQ(run.errorName(thrown), c.errorClass);
            EXPECT_EQ(thrown.id, c.id);
        }
        // A refused URL leaves the file as it was.
        EXPECT_EQ(run.getText(file, "nativePath"), "/a");
    });
}

// Application content may not write into the application folder; the
// storage folder and the others are open to it. Content of another
// sandbox holds no file privilege at all.
TEST(FileScript, WritesIntoTheApplicationFolderAreRefused)
{
    FileRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        // Making the object is allowed; the refusal comes with the first operation that would
        // write.
        Atom inside = run.make("app:/new");
        // The file "t" is never created. As a copy source it would give a missing-file error, so
        // the SecurityError expected below shows that the destination's privilege is checked
        // before the source is looked for.
        Atom target = run.make("app-storage:/t");
        struct Case {
            const char* what;
            std::function<void()> call;
        };
        // The last case reaches the folder through applicationDirectory and resolvePath instead of
        // a URL: the refusal depends on where the path lies, not on how the object was made.
        const Case writes[] = {
            { "createDirectory", [&] { run.call(inside, "createDirectory"); } },
            { "deleteFile", [&] { run.call(inside, "deleteFile"); } },
            { "copy destination", [&] { run.call(target, "copyTo", {inside}); } },
            { "through resolvePath", [&] { run.call(run.statics("applicationDirectory"), "resolvePath", {run.text("sub")}); run.call(run.call(run.statics("applicationDirectory"), "resolvePath", {run.text("sub")}), "createDirectory"); } },
        };
        for (const Case& c : writes) {
            SCOPED_TRACE(c.what);
            Thrown thrown = run.raisedBy(c.call);
            ASSERT_TRUE(thrown.raised);
            EXPECT_EQ(run.errorName(thrown), "SecurityError");
            EXPECT_EQ(run.errorMessage(thrown), "fileWriteResource");
        }
        // A refusal must also leave the disk alone, so neither folder may have appeared.
        EXPECT_FALSE(fs::exists(run.root() + "/bundle/new"));
        EXPECT_FALSE(fs::exists(run.root() + "/bundle/sub"));
        // Reads inside it pass.
        EXPECT_EQ(run.get(inside, "exists"), kFalseAtom);
        // A folder elsewhere is made.
        Atom docs = run.call(run.statics("documentsDirectory"), "resolvePath", {run.text("made")});
        // The same call that was refused under "app:/" succeeds in the documents folder.
        run.call(docs, "createDirectory");
        EXPECT_TRUE(fs::is_directory(run.root() + "/Documents/made"));
    });
}

// The refusal already comes from constructing a File with a path, before any operation. The
// message names the missing privilege: "file" here, "fileWriteResource" for a write into the
// application folder.
TEST(FileScript, OtherContentHoldsNoFilePrivilege)
{
    FileRun remote("http://example.com/movie.qvx");
    remote.bound.enter([&] {
        ASSERT_TRUE(remote.bound.load(kProgram, true));
        Thrown thrown = remote.raisedBy([&] { remote.make("/a"); });
        ASSERT_TRUE(thrown.raised);
        EXPECT_EQ(remote.errorName(thrown), "SecurityError");
        EXPECT_EQ(remote.errorMessage(thrown), "file");
    });
}

// With application services in the core, they decide the file privileges:
// here they refuse application content and let remote content through.
TEST(FileScript, TheCoresApplicationServicesDecideTheFilePrivileges)
{
    // The services are built with the opposite of what the sandbox alone would give: false for
    // application content, true for remote content. Were the built-in rules still used, both
    // rounds would fail.
    for (const bool application : {true, false}) {
        FileRun run(application ? "app:/lab.qvx" : "http://example.com/movie.qvx");
        SCOPED_TRACE(application ? "application" : "remote");
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            auto services = std::make_unique<AnsweringAppServices>(!application);
            // The core takes ownership in the next statement. This pointer stays only to read the
            // recorded questions, and it is used for the last time before the services are
            // replaced by null below.
            const AnsweringAppServices* installed = services.get();
            setAppServices(*run.bound.core(), std::move(services));
            Thrown thrown = run.raisedBy([&] { run.make(run.root() + "/tmp/a"); });
            EXPECT_EQ(thrown.raised, application);
            if (thrown.raised) {
                EXPECT_EQ(run.errorName(thrown), "SecurityError");
                // The prefix "platform: " tells a refusal by the services from the built-in one,
                // whose message is the bare privilege name.
                EXPECT_EQ(run.errorMessage(thrown), "platform: file");
            }
            ASSERT_FALSE(installed->asked.empty());
            // The first question has to carry both the privilege and the kind of content that
            // asks. The check applies to the allowed round too, so the services must have been
            // asked there as well.
            EXPECT_EQ(installed->asked[0], std::make_pair(std::string("file"), std::string(application ? "application" : "remote")));
            setAppServices(*run.bound.core(), nullptr);
        });
    }
}

// The operations' error ids against the real file system.
TEST(FileScript, OperationsRaiseTheLayersErrorIds)
{
    FileRun run;
    const std::string docs = run.root() + "/Documents";
    writeFile(docs + "/full/inner.txt", "x");
    writeFile(docs + "/plain.txt", "plain");
    writeFile(docs + "/other.txt", "other");
    fs::create_directories(docs + "/a/b");
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        // Makes a new File for each use, so no case depends on the state of an object from an
        // earlier one; only the disk is shared.
        auto at = [&](const std::string& rel) { return run.make(docs + "/" + rel); };
        struct Case {
            const char* what;
            std::function<void()> call;
            int32_t id;
        };
        // The ids tell the causes apart: 3003 nothing at the path, 3007 a file where a folder is
        // needed, 3010 a folder that is not empty, 3012 a destination that exists, 3014 source and
        // destination that are the same or lie in each other, 3000 a path outside the sandbox.
        // Allowing an overwrite lifts 3012 but not 3014. These calls must leave the files in
        // place, because the steps after the loop use them again.
        const Case cases[] = {
            { "delete a missing file", [&] { run.call(at("missing"), "deleteFile"); }, 3003 },
            { "list a missing folder", [&] { run.call(at("missing"), "getDirectoryListing"); }, 3003 },
            { "list a file", [&] { run.call(at("plain.txt"), "getDirectoryListing"); }, 3007 },
            { "make a folder over a file", [&] { run.call(at("plain.txt"), "createDirectory"); }, 3007 },
            { "remove a full folder alone", [&] { run.call(at("full"), "deleteDirectory"); }, 3010 },
            { "copy onto a file", [&] { run.call(at("plain.txt"), "copyTo", {at("other.txt")}); }, 3012 },
            { "copy /a/b onto /a", [&] { run.call(at("a/b"), "copyTo", {at("a")}); }, 3014 },
            { "move /a/b onto /a, overwriting", [&] { run.call(at("a/b"), "moveTo", {at("a"), kTrueAtom}); }, 3014 },
            { "copy onto itself", [&] { run.call(at("plain.txt"), "copyTo", {at("plain.txt"), kTrueAtom}); }, 3014 },
            { "copy a missing file", [&] { run.call(at("missing"), "copyTo", {at("new")}); }, 3003 },
            { "a path outside the sandbox", [&] { run.call(run.make("/etc/hostname"), "deleteFile"); }, 3000 },
            { "open a missing file", [&] { run.call(at("missing"), "openWithDefaultApplication"); }, 3003 },
            { "open an existing file", [&] { run.call(at("plain.txt"), "openWithDefaultApplication"); }, 2038 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Thrown thrown = run.raisedBy(c.call);
            ASSERT_TRUE(thrown.raised);
            EXPECT_EQ(run.errorName(thrown), "IOError");
            EXPECT_EQ(thrown.id, c.id);
        }
        // The id is the 3000 of the path outside the sandbox above, but the class is another one:
        // a file of the application folder is refused as an illegal operation, not as a failed
        // access.
        Thrown inApp = run.raisedBy([&] { run.call(run.make("app:/x"), "openWithDefaultApplication"); });
        EXPECT_EQ(run.errorName(inApp), "IllegalOperationError");
        EXPECT_EQ(inApp.id, 3000);
        // A null destination is an argument error and is thrown before the file system has a say.
        Thrown noDestination = run.raisedBy([&] { run.call(at("plain.txt"), "copyTo", {kNullObjectAtom}); });
        EXPECT_EQ(run.errorName(noDestination), "ArgumentError");
        EXPECT_EQ(noDestination.id, 2007);

        // What succeeds changes the disk as asked.
        run.call(at("plain.txt"), "copyTo", {at("other.txt"), kTrueAtom});
        EXPECT_EQ(std::ifstream(docs + "/other.txt").rdbuf() ? fs::file_size(docs + "/other.txt") : 0u, 5u);
        // With true the folder goes together with its content; without it the same folder gave
        // 3010 above.
        run.call(at("full"), "deleteDirectory", {kTrueAtom});
        EXPECT_FALSE(fs::exists(docs + "/full"));
        // Only the disappearance from the old place is checked, not where the file went.
        run.call(at("other.txt"), "moveToTrash");
        EXPECT_FALSE(fs::exists(docs + "/other.txt"));
        // The folder "moved" does not exist yet, so the move has to create the destination's
        // parent.
        run.call(at("plain.txt"), "moveTo", {at("moved/plain.txt")});
        EXPECT_TRUE(fs::exists(docs + "/moved/plain.txt"));
        EXPECT_EQ(run.get(at("moved/plain.txt"), "size"), run.bound.core()->intToAtom(5));
        EXPECT_EQ(run.getText(at("moved/plain.txt"), "type"), ".txt");
        // A folder reports size 0, whatever it holds.
        EXPECT_EQ(run.get(at("moved"), "size"), run.bound.core()->intToAtom(0));

        // A listing gives the folder's entries with its flags and root.
        writeFile(run.storage() + "/list/.hidden", "");
        // Together the two names check that hidden entries are listed and that a blank is escaped
        // in an entry's URL.
        writeFile(run.storage() + "/list/b b", "");
        Atom listing = run.call(run.make("app-storage:/list"), "getDirectoryListing");
        std::vector<std::string> urls;
        OxmObject* entries = atomPointer<OxmObject>(listing);
        for (uint32_t i = 0; i < entries->getLengthProperty(); ++i)
            urls.push_back(run.getText(entries->getUintProperty(i), "url"));
        // A folder is read in no particular order, so the URLs are sorted before they are
        // compared. "." sorts before "b", which puts ".hidden" first.
        std::sort(urls.begin(), urls.end());
        EXPECT_EQ(urls, (std::vector<std::string> {"app-storage:/list/.hidden", "app-storage:/list/b%20b"}));
        EXPECT_EQ(run.get(run.make("app-storage:/list/.hidden"), "isHidden"), kTrueAtom);
    });
}

// deleteDirectory(true) removes a symbolic link inside the tree, never
// what it points to, and a copy of the tree copies the link as a link.
TEST(FileScript, TreeRemovalAndCopyKeepToTheTree)
{
    FileRun run;
    const std::string docs = run.root() + "/Documents";
    const std::string outside = run.root() + "/outside";
    writeFile(outside + "/keep.txt", "keep");
    writeFile(docs + "/tree/own.txt", "own");
    // The link leads out of the tree to a folder with a file of its own. A removal that followed
    // it would delete keep.txt, and a copy that followed it would hold a real folder in its place.
    fs::create_directory_symlink(outside, docs + "/tree/link");
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        // The copy is made before the removal, so that both the original tree and its copy, each
        // with a link to the same outside folder, go through deleteDirectory.
        run.call(run.make(docs + "/tree"), "copyTo", {run.make(docs + "/copy")});
        EXPECT_TRUE(fs::is_symlink(docs + "/copy/link"));
        EXPECT_EQ(run.get(run.make(docs + "/copy/link"), "isSymbolicLink"), kTrueAtom);
        run.call(run.make(docs + "/tree"), "deleteDirectory", {kTrueAtom});
        run.call(run.make(docs + "/copy"), "deleteDirectory", {kTrueAtom});
    });
    EXPECT_FALSE(fs::exists(docs + "/tree"));
    EXPECT_FALSE(fs::exists(docs + "/copy"));
    // The real check of the test: after two recursive removals the target's content is still
    // there.
    EXPECT_TRUE(fs::exists(outside + "/keep.txt"));
}

// The asynchronous forms: events on the main thread, one task at a time,
// and nothing after cancel.
TEST(FileScript, AsynchronousTasksReportOnTheMainThread)
{
    FileRun run;
    const std::string docs = run.root() + "/Documents";
    writeFile(docs + "/gone.txt", "g");
    writeFile(docs + "/kept.txt", "k");
    writeFile(docs + "/dir/one", "1");
    // Declared outside the entries because "first" is used again in the second one.
    Atom first = kNullObjectAtom, second = kNullObjectAtom;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        first = run.make(docs + "/gone.txt");
        for (const char* type : {"complete", "ioError"})
            run.bound.call("listen", {first, run.text(type)});
        // The deletion only starts here. Until its end has been served, this object refuses a
        // second task with 2037, while other File objects keep working.
        run.call(first, "deleteFileAsync");
        Thrown again = run.raisedBy([&] { run.call(first, "copyToAsync", {run.make(docs + "/copy.txt")}); });
        EXPECT_EQ(run.errorName(again), "IllegalOperationError");
        EXPECT_EQ(again.id, 2037);
        // Synchronous calls stay allowed meanwhile.
        EXPECT_EQ(run.get(run.make(docs + "/kept.txt"), "exists"), kTrueAtom);

        second = run.make(docs + "/kept.txt");
        for (const char* type : {"complete", "ioError"})
            run.bound.call("listen", {second, run.text(type)});
        // Cancelled in the same entry that started it, so its "complete" must not arrive although
        // the listener is there. Whether kept.txt itself survives is not checked.
        run.call(second, "deleteFileAsync");
        run.call(second, "cancel");
    });
    // Messages are served between the entries. The listeners run here, and the next entry reads
    // what they recorded.
    run.serve();
    run.bound.enter([&] {
        EXPECT_EQ(run.log(), (std::vector<std::string> {"complete"}));
        EXPECT_FALSE(fs::exists(docs + "/gone.txt"));
        // After the completion the file takes another task; a missing
        // source and a listing report through events.
        run.call(first, "copyToAsync", {run.make(docs + "/copy.txt")});
        // The four tasks run on different objects, so none of them is refused as a second task.
        // Their events are expected in the order in which the tasks were started.
        Atom listing = run.make(docs + "/dir");
        run.bound.call("listen", {listing, run.text("directoryListing")});
        run.call(listing, "getDirectoryListingAsync");
        Atom missing = run.make(docs + "/missing");
        run.bound.call("listen", {missing, run.text("ioError")});
        run.call(missing, "getDirectoryListingAsync");
        Atom self = run.make(docs + "/dir");
        run.bound.call("listen", {self, run.text("ioError")});
        // Moving a folder onto itself gives the same 3014 as the synchronous call, but as an event
        // and not as a thrown error.
        run.call(self, "moveToAsync", {run.make(docs + "/dir"), kTrueAtom});
    });
    run.serve();
    run.bound.enter([&] {
        // The first "complete" is still the deletion from the round before. The 3003 after it
        // belongs to "first", whose gone.txt was deleted by then, and the second 3003 to the
        // folder that never existed.
        EXPECT_EQ(run.log(), (std::vector<std::string> {"complete", "ioError 3003", "directoryListing", "ioError 3003", "ioError 3014"}));
        OxmObject* array = atomPointer<OxmObject>(run.bound.globalProperty("log"));
        // Index 2 is the "directoryListing" event of the expected order above. Its "files" array
        // holds File objects, here one for dir/one.
        Atom files = run.get(array->getUintProperty(2), "files");
        EXPECT_EQ(run.getText(files, "length"), "1");
        EXPECT_EQ(run.getText(atomPointer<OxmObject>(files)->getUintProperty(0), "nativePath"), docs + "/dir/one");
    });
}

// No dialog here: File's browses report "ioError" 3230 at once, a
// FileReference browse ends in "cancel"; an upload to ftp: reports 2039.
TEST(FileScript, BrowsesEndWithoutADialog)
{
    FileRun run;
    writeFile(run.root() + "/Documents/up.txt", "up");
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom file = run.make(run.root() + "/Documents/up.txt");
        run.bound.call("listen", {file, run.text("ioError")});
        run.call(file, "browseForOpen", {run.text("Pick")});
        run.call(file, "browseForSave", {run.text("Save")});
        // The log is read in the same entry, without serving any message: both events come while
        // the browse calls are still running.
        EXPECT_EQ(run.log(), (std::vector<std::string> {"ioError 3230", "ioError 3230"}));

        run.call(file, "upload", {run.bound.call("request", {run.text("ftp://example.com/up")})});
        // An ftp: URL is refused at once with an event. The wrong argument in the next call, an
        // empty name, is thrown instead.
        EXPECT_EQ(run.log().back(), "ioError 2039");
        Thrown empty = run.raisedBy([&] { run.call(file, "upload", {run.bound.call("request", {run.text("http://example.com/")}), run.text("")}); });
        EXPECT_EQ(run.errorName(empty), "ArgumentError");
        EXPECT_EQ(empty.id, 2085);

        run.bound.call("listen", {file, run.text("cancel")});
        // This browse, unlike browseForOpen, answers true and ends later. Until the messages are
        // served it counts as open, so the second browse is refused with 2041.
        EXPECT_EQ(run.call(file, "browse"), kTrueAtom);
        Thrown twice = run.raisedBy([&] { run.call(file, "browse"); });
        EXPECT_EQ(run.errorName(twice), "IllegalOperationError");
        EXPECT_EQ(twice.id, 2041);
    });
    run.serve();
    Atom list = kNullObjectAtom;
    run.bound.enter([&] {
        EXPECT_EQ(run.log().back(), "cancel");
        // Filters: the first bad element ends the list, unless it is the
        // first; a mac type must be given by all or none.
        Atom reference = run.bound.call("makeReference");
        // The two plain filters have no mac type. "typed" alone gets one, which makes a list that
        // mixes the three invalid.
        Atom text = run.bound.call("makeFilter", {run.text("Text"), run.text("*.txt")});
        Atom image = run.bound.call("makeFilter", {run.text("Images"), run.text("*.png")});
        Atom typed = run.bound.call("makeFilter", {run.text("Typed"), run.text("*.t")});
        run.set(typed, "macType", run.text("TEXT"));
        struct Case {
            const char* what;
            std::vector<Atom> filters;
            int32_t id;   // 0: accepted
        };
        // Refusals first: an accepted list opens the player's one dialog.
        const std::vector<Case> cases = {
            { "a first element that is no filter", { run.text("x"), text }, 2097 },
            { "a filter without description", { run.bound.call("makeFilter", {run.text(""), run.text("*.a")}) }, 2097 },
            { "mac types given by one only", { text, image, typed }, 2097 },
            { "a third element that is no filter", { text, image, run.text("x") }, 0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            OxmObject* filters = run.bound.toplevel()->newArray(c.filters.data(), uint32_t(c.filters.size()));
            // When browse raises, the expectation inside the lambda is never reached, so the
            // answer true is demanded only of the accepted list.
            Thrown thrown = run.raisedBy([&] { EXPECT_EQ(run.call(reference, "browse", {filters->atom()}), kTrueAtom); });
            if (c.id == 0) {
                EXPECT_FALSE(thrown.raised) << thrown.id;
            } else {
                EXPECT_EQ(run.errorName(thrown), "ArgumentError");
                EXPECT_EQ(thrown.id, c.id);
            }
        }
    });
    // Ends the dialog that the accepted list opened. The player has just one, so the browse of the
    // FileReferenceList below would be refused without this.
    run.serve();
    run.bound.enter([&] {
        list = run.bound.call("makeList");
        run.bound.call("listen", {list, run.text("cancel")});
        EXPECT_EQ(run.call(list, "browse"), kTrueAtom);
    });
    run.serve();
    run.bound.enter([&] {
        EXPECT_EQ(run.log().back(), "cancel");
        // The five are two 3230 events, one 2039, the cancel of "file" and the cancel of "list".
        // The cancel of "reference" is not among them because nothing listens to it.
        EXPECT_EQ(run.log().size(), 5u);
        // After a cancel the list is empty but present, so a script can read its length.
        EXPECT_EQ(run.getText(run.get(list, "fileList"), "length"), "0");
    });
}

// A reference runs one operation at a time in content of version 10 and
// later: a browse holds it until its dialog ends or cancel, and every
// failure after the start gives it back. Older content tracks none.
TEST(FileScript, ReferenceOperationsRunOneAtATime)
{
    // One version on each side of the limit of 10, run through the same steps; only the
    // expectations depend on "tracks".
    for (const int32_t version : {32, 9}) {
        SCOPED_TRACE(version);
        const bool tracks = version >= 10;
        FileRun run("app:/lab.qvx", version);
        writeFile(run.root() + "/Documents/up.txt", "up");
        Atom file = kNullObjectAtom;
        // An upload to ftp: fails at once with the event 2039, which gives a failing operation
        // without a server.
        auto ftp = [&] { return run.bound.call("request", {run.text("ftp://127.0.0.1/up")}); };
        auto http = [&] { return run.bound.call("request", {run.text("http://127.0.0.1/up")}); };
        auto expectRaised = [&](const Thrown& thrown, const char* error, int32_t id) {
            EXPECT_EQ(run.errorName(thrown), error);
            EXPECT_EQ(thrown.id, id);
        };
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            file = run.make(run.root() + "/Documents/up.txt");
            for (const char* type : {"cancel", "ioError"})
                run.bound.call("listen", {file, run.text(type)});
            // Contents are loaded by content of version 10 and later only.
            Thrown data = run.raisedBy([&] { EXPECT_EQ(run.get(file, "data"), kNullObjectAtom); });
            // Nothing was loaded yet, so newer content reads null, while older content may not ask
            // for the data at all and gets 2014.
            if (tracks)
                EXPECT_FALSE(data.raised);
            else
                expectRaised(data, "IllegalOperationError", 2014);
            EXPECT_EQ(run.call(file, "browse"), kTrueAtom);
            // The dialog is the player's: another download waits for it.
            expectRaised(run.raisedBy([&] { run.call(file, "download", {http()}); }), "IllegalOperationError", 2041);
            // The dialog is still open here. Newer content counts that as a running operation and
            // throws 2174; older content starts the upload, which ends in the 2039 event.
            Thrown during = run.raisedBy([&] { run.call(file, "upload", {ftp()}); });
            if (tracks)
                expectRaised(during, "IllegalOperationError", 2174);
            else
                EXPECT_FALSE(during.raised);
        });
        run.serve();
        run.bound.enter([&] {
            // The dialog's end gave the operation back; the upload's 2039 gives it back too.
            run.call(file, "upload", {ftp()});
            // The second upload would be refused with 2174 if the failure of the first had not
            // released the reference.
            run.call(file, "upload", {ftp()});
            // Browse, cancel and upload follow each other within one entry. The upload is accepted
            // only because cancel() releases the reference at once and does not wait for the
            // messages to be served.
            EXPECT_EQ(run.call(file, "browse"), kTrueAtom);
            run.call(file, "cancel");
            run.call(file, "upload", {ftp()});
        });
        run.serve();
        run.bound.enter([&] {
            // In order: the end of the first dialog, the two uploads in a row, the upload after
            // cancel(), and the cancel of the second dialog. That last one is only delivered when
            // messages are served, so it follows the third 2039.
            std::vector<std::string> expected = {"cancel", "ioError 2039", "ioError 2039", "ioError 2039", "cancel"};
            // In version 9 the upload during the first browse was let through, and its event came
            // before that dialog's cancel.
            if (!tracks)
                expected.insert(expected.begin(), "ioError 2039");
            EXPECT_EQ(run.log(), expected);
            // A bad filter list after the start gives the operation back.
            Atom notAFilter = run.bound.toplevel()->newArray(nullptr, 0)->atom();
            // The text is the first element of the list, and a wrong first element refuses the
            // whole list.
            atomPointer<OxmObject>(notAFilter)->setUintProperty(0, run.text("x"));
            expectRaised(run.raisedBy([&] { run.call(file, "browse", {notAFilter}); }), "ArgumentError", 2097);
            // The refused browse must have released both the reference and the dialog, or this one
            // could not answer true.
            EXPECT_EQ(run.call(file, "browse"), kTrueAtom);
        });
        run.serve();
    }
}

// Only the root player opens dialogs: in a child, browses answer false and
// File's browses do nothing (no "ioError" 3230); download and save are
// refused (3731).
TEST(FileScript, AChildPlayerOpensNoDialog)
{
    FileRun run;
    // The child uses the parent's fixture and is declared after it, so it is destroyed while the
    // parent player still exists.
    BoundPlayer child(run.fixture, {.parent = run.bound.player()});
    child.enter([&] {
        ASSERT_TRUE(child.load(kProgram, true));
        auto text = [&](const char* s) { return child.core()->strings().newStringUTF8(s)->toAtom(); };
        // The counterpart of FileRun::call for the child, which has no FileRun of its own. The
        // count of arguments is the index into the table, so there may be at most three.
        auto call = [&](Atom object, const char* name, std::vector<Atom> args = {}) {
            static const char* const calls[] = {"call0", "call1", "call2", "call3"};
            std::vector<Atom> all = {object, text(name)};
            all.insert(all.end(), args.begin(), args.end());
            return child.call(calls[args.size()], all);
        };
        Atom file = child.call("make", {text("/x.txt")});
        child.call("listen", {file, text("ioError")});
        EXPECT_EQ(call(file, "browse"), kFalseAtom);
        EXPECT_EQ(call(child.call("makeList"), "browse"), kFalseAtom);
        call(file, "browseForOpen", {text("Pick")});
        call(file, "browseForDirectory", {text("Pick")});
        // In the root player the two browseFor calls would have recorded "ioError" twice; here the
        // log must stay empty.
        EXPECT_EQ(atomPointer<OxmObject>(child.globalProperty("log"))->getLengthProperty(), 0u);
        Thrown refused = child.raisedBy([&] { call(file, "download", {child.call("request", {text("http://127.0.0.1/x")})}); });
        EXPECT_TRUE(refused.raised);
        EXPECT_EQ(refused.id, 3731);
        // The block keeps the string "x" reachable for the collector while save's other strings
        // are made.
        ArgumentBlock held(child.core()->gc(), 1);
        held.argv()[0] = text("x");
        Thrown saved = child.raisedBy([&] { call(file, "save", {held.argv()[0]}); });
        EXPECT_TRUE(saved.raised);
        EXPECT_EQ(saved.id, 3731);
    });
    // A browse that had opened a dialog would have left a message to serve.
    EXPECT_EQ(child.player()->queuedAsyncMessages(), 0u);
}

// A player without networking refuses browses with SecurityError 2146 and
// opens no dialog.
TEST(FileScript, APlayerWithoutNetworkingRefusesBrowses)
{
    FileRun run;
    // Set before the program is loaded, so the mode already holds when the objects are made.
    // Creating them is still allowed; only browse is refused.
    run.bound.player()->security().setAllowNetworkingMode(NetworkingMode::None);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        const std::pair<Atom, const char*> browsers[] = {
            {run.bound.call("makeReference"), "FileReference.browse"},
            {run.bound.call("makeList"), "FileReferenceList.browse"},
        };
        for (const auto& [browser, operation] : browsers) {
            SCOPED_TRACE(operation);
            // The init-capture gives the lambda a variable of its own, since before C++20 a lambda
            // cannot capture a structured binding.
            Thrown thrown = run.raisedBy([&, browser = browser] { run.call(browser, "browse"); });
            EXPECT_EQ(run.errorName(thrown), "SecurityError");
            EXPECT_EQ(thrown.id, 2146);
        }
    });
    // The refusal comes before the dialog, so no cancel message is waiting.
    EXPECT_EQ(run.bound.player()->queuedAsyncMessages(), 0u);
}

// download's checks, in the order its call gives them; one that passes
// them all reaches this platform's manager, which refuses it quietly.
// An encoded upload turns its request into a POST; headers are checked.
TEST(FileScript, DownloadAndUploadCheckTheirRequests)
{
    FileRun run;
    writeFile(run.root() + "/Documents/up.txt", "up");
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom file = run.make(run.root() + "/Documents/up.txt");
        run.bound.call("listen", {file, run.text("ioError")});
        auto request = [&](const char* url) { return run.bound.call("request", {run.text(url)}); };
        // A request that carries a ByteArray as its data. A download does not take this and raises
        // 2127.
        Atom withBytes = request("http://127.0.0.1/x");
        run.set(withBytes, "data", run.bound.call("makeBytes"));
        struct Case {
            const char* what;
            std::vector<Atom> args;
            const char* error;
            int32_t id;
        };
        // The second argument is the file name offered to the user. A colon, a tab, a percent sign
        // or a backslash in it gives 2087, while letters beyond ASCII and a blank pass. In the
        // accepted rows "(nothing)" is what errorName() gives when no error was raised.
        const Case cases[] = {
            {"no request", {kNullObjectAtom}, "ArgumentError", 2007},
            {"bytes as data", {withBytes}, "ArgumentError", 2127},
            {"a colon in the name", {request("http://127.0.0.1/x"), run.text("a:b")}, "IllegalOperationError", 2087},
            {"a control character", {request("http://127.0.0.1/x"), run.text("a\tb")}, "IllegalOperationError", 2087},
            {"a percent sign", {request("http://127.0.0.1/x"), run.text("100%")}, "IllegalOperationError", 2087},
            {"a backslash", {request("http://127.0.0.1/x"), run.text("a\\b")}, "IllegalOperationError", 2087},
            // This platform's manager refuses what passes with its alert, quietly.
            {"a name a file may take", {request("http://127.0.0.1/x"), run.text("r\xC3\xA9sum\xC3\xA9 1.txt")}, "(nothing)", 0},
            {"no name", {request("http://127.0.0.1/x")}, "(nothing)", 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Thrown thrown = run.raisedBy([&] { run.call(file, "download", c.args); });
            EXPECT_EQ(run.errorName(thrown), c.error);
            // The id column means something only when an error was raised, so the 0 of the
            // accepted rows is never compared.
            if (thrown.raised) {
                EXPECT_EQ(thrown.id, c.id);
            }
        }

        // The upload changes the script's own request object, and the change stays although the
        // transfer then fails with 2039: "GET" reads as "POST" afterwards. uploadUnencoded leaves
        // the method alone, even the lower-case "post".
        Atom get = request("ftp://127.0.0.1/up");
        run.set(get, "method", run.text("GET"));
        run.call(file, "upload", {get});
        EXPECT_EQ(run.getText(get, "method"), "POST");
        Atom raw = request("ftp://127.0.0.1/up");
        run.set(raw, "method", run.text("post"));
        run.call(file, "uploadUnencoded", {raw});
        EXPECT_EQ(run.getText(raw, "method"), "post");
        EXPECT_EQ(run.log(), (std::vector<std::string> {"ioError 2039", "ioError 2039"}));

        Atom longHeaders = request("http://127.0.0.1/up");
        // The value of 8200 characters is longer than a header may be. The error is thrown by the
        // upload call and does not come as an "ioError" event, so the log above was complete.
        Atom header = run.bound.call("makeHeader", {run.text("X-Long"), run.text(std::string(8200, 'a'))});
        run.set(longHeaders, "requestHeaders", run.bound.toplevel()->newArray(&header, 1)->atom());
        Thrown tooLong = run.raisedBy([&] { run.call(file, "upload", {longHeaders}); });
        EXPECT_EQ(run.errorName(tooLong), "ArgumentError");
        EXPECT_EQ(tooLong.id, 2145);
    });
}

// The administrator's settings: downloads follow them in every content;
// uploads and browses of application content ignore them.
TEST(FileScript, AdministratorSettingsRefuseDownloads)
{
    // Each row changes one setting and names the error that a download then gives. Upload and
    // browse have no column because their result is the same in all rows.
    struct Case {
        const char* what;
        std::function<void(GlobalsSettings&)> set;
        int32_t download;   // the download's error id; 0: none (the platform's alert)
    };
    const Case cases[] = {
        {"nothing refused", [](GlobalsSettings&) {}, 0},
        {"local files unreadable", [](GlobalsSettings& s) { s.localFileReadDisable = true; }, 2086},
        {"downloads off", [](GlobalsSettings& s) { s.fileDownloadDisable = true; }, 2086},
        {"uploads off", [](GlobalsSettings& s) { s.fileUploadDisable = true; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new player for each row, so that a setting from one case cannot reach the next.
        FileRun run;
        // The settings are changed before the content is loaded and before it asks for anything.
        c.set(run.fixture.settings());
        writeFile(run.root() + "/Documents/up.txt", "up");
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            Atom file = run.make(run.root() + "/Documents/up.txt");
            run.bound.call("listen", {file, run.text("ioError")});
            Thrown thrown = run.raisedBy([&] { run.call(file, "download", {run.bound.call("request", {run.text("http://127.0.0.1/x")})}); });
            EXPECT_EQ(thrown.raised, c.download != 0);
            if (thrown.raised) {
                EXPECT_EQ(run.errorName(thrown), "IllegalOperationError");
                EXPECT_EQ(thrown.id, c.download);
            }
            // The event 2039 is the plain refusal of ftp:, so the upload came as far as in a run
            // without any restriction, also with uploads off.
            run.call(file, "upload", {run.bound.call("request", {run.text("ftp://127.0.0.1/up")})});
            EXPECT_EQ(run.log(), (std::vector<std::string> {"ioError 2039"}));
            EXPECT_EQ(run.call(file, "browse"), kTrueAtom);
        });
        // Ends the dialog of the browse before this run is destroyed.
        run.serve();
    }
}


// The two URL forms: movies of version 22 and later escape every reserved
// character and decode an escaped "#" into the name; older movies leave
// "!'()*" to the escapes and take a decoded "#" as the fragment.
TEST(FileScript, UrlFormFollowsTheMovieVersion)
{
    // The rows at 22 and 21 stand on the two sides of the change; 32 and 9 show that nothing else
    // changes further out.
    struct Case {
        int32_t version;
        const char* marks;   // the url of "/a(b)!*'"
        const char* hash;    // the nativePath of "file:///x%23y"
    };
    // From version 22 on the five marks stay plain in the url. Below it each one is escaped: "("
    // as %28, ")" as %29, "!" as %21, "*" as %2A and "'" as %27. In the other direction "x%23y"
    // decodes to "x#y": newer content keeps that as the name, while older content cuts it at the
    // "#" and is left with "/x".
    const Case cases[] = {
        {32, "file:///a(b)!*'", "/x#y"},
        {22, "file:///a(b)!*'", "/x#y"},
        {21, "file:///a%28b%29%21%2A%27", "/x"},
        {9, "file:///a%28b%29%21%2A%27", "/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        FileRun run("app:/lab.qvx", c.version);
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            EXPECT_EQ(run.getText(run.make("/a(b)!*'"), "url"), c.marks);
            EXPECT_EQ(run.getText(run.make("file:///x%23y"), "nativePath"), c.hash);
            // What both forms share.
            EXPECT_EQ(run.getText(run.make("/a b/c#d"), "url"), "file:///a%20b/c%23d");
            // Blanks are escaped and decoded in both forms, and so is a "#" in a path turned into
            // a URL.
            EXPECT_EQ(run.getText(run.make("file:///a%20b"), "nativePath"), "/a b");
            EXPECT_EQ(run.getText(run.make("/"), "url"), "file:///");
        });
    }
}

// Names beyond ASCII: escaped as UTF-8 in the URL, kept as given on the
// disk, and the storage root still holds when its path has such a name.
TEST(FileScript, NamesBeyondAsciiKeepTheirRoot)
{
    FileRun run;
    // Replaces the id that FileRun set, so run.storage() no longer gives the right folder and the
    // test spells out the path itself.
    run.bound.player()->security().securityContexts().identity().applicationId = "org.example.\xC3\xA9t\xC3\xA9";
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        const std::string storage = run.root() + "/Library/Application Support/org.example.\xC3\xA9t\xC3\xA9/Local Store";
        Atom named = run.make("app-storage:/caf\xC3\xA9 \xF0\x9F\x98\x80");
        EXPECT_EQ(run.getText(named, "nativePath"), storage + "/caf\xC3\xA9 \xF0\x9F\x98\x80");
        // Each UTF-8 byte gets its own escape: the two bytes of the accented letter become %C3%A9,
        // the blank %20, and the four bytes of the last character %F0%9F%98%80.
        EXPECT_EQ(run.getText(named, "url"), "app-storage:/caf%C3%A9%20%F0%9F%98%80");
        run.call(named, "createDirectory");
        EXPECT_TRUE(fs::is_directory(storage + "/caf\xC3\xA9 \xF0\x9F\x98\x80"));
        // The folder lies directly below the storage root, so the first ".." reaches the root and
        // the other two have no effect. This needs the root to be recognised in a path whose own
        // part is not ASCII.
        Atom up = run.call(named, "resolvePath", {run.text("../../..")});
        EXPECT_EQ(run.getText(up, "nativePath"), storage);
        EXPECT_EQ(run.getText(up, "url"), "app-storage:/");
    });
}

// The system folders are asked once: the same path on every call, even
// after the folder went. Temporary items are new names in tmp with the
// modes 0644 and 0755; the space of the volume comes from the system.
TEST(FileScript, SystemFoldersAndTemporaryItems)
{
    FileRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        struct Folder {
            const char* getter;
            std::string path;
        };
        const Folder folders[] = {
            { "userDirectory", run.root() },
            { "documentsDirectory", run.root() + "/Documents" },
            { "desktopDirectory", run.root() + "/Desktop" },
            { "cacheDirectory", run.root() + "/Library/Caches" },
            { "applicationStorageDirectory", run.storage() },
            { "applicationDirectory", run.root() + "/bundle" },
        };
        // The first round asks for every folder while it exists. The check after the loop relies
        // on this earlier answer for the desktop.
        for (const Folder& folder : folders) {
            SCOPED_TRACE(folder.getter);
            EXPECT_EQ(run.getText(run.statics(folder.getter), "nativePath"), folder.path);
        }
        // The getter still answers with the same path and does not make the folder again, as
        // "exists" is false afterwards.
        fs::remove_all(run.root() + "/Desktop");
        EXPECT_EQ(run.getText(run.statics("desktopDirectory"), "nativePath"), run.root() + "/Desktop");
        EXPECT_EQ(run.get(run.statics("desktopDirectory"), "exists"), kFalseAtom);

        Atom file = run.staticCall("createTempFile");
        Atom folder = run.staticCall("createTempDirectory");
        const std::string filePath = run.getText(file, "nativePath"), folderPath = run.getText(folder, "nativePath");
        for (const std::string& made : {filePath, folderPath}) {
            EXPECT_EQ(fs::path(made).parent_path(), fs::path(run.root() + "/tmp"));
            const std::string name = fs::path(made).filename();
            // The prefix "ZolvoTmp." has 9 characters, so 6 are left for the part that makes the
            // name new.
            EXPECT_EQ(name.size(), 15u) << name;
            EXPECT_EQ(name.rfind("ZolvoTmp.", 0), 0u) << name;
        }
        struct stat status;
        ASSERT_EQ(stat(filePath.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        // The mask leaves the nine permission bits and drops the file type, which the line before
        // checked.
        EXPECT_EQ(status.st_mode & 0777, 0644u);
        ASSERT_EQ(stat(folderPath.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_mode & 0777, 0755u);
        // The first temporary file still exists here, so a second one must get another name.
        EXPECT_NE(run.getText(run.staticCall("createTempFile"), "nativePath"), filePath);

        EXPECT_GT(run.bound.core()->atomToNumber(run.get(file, "spaceAvailable")), 0.0);
        // Compares the code page and not the name, so another name that the table gives the same
        // page would pass as well.
        EXPECT_EQ(base::CharsetTable().codePageForName(run.asText(run.statics("systemCharset")).c_str()), 10000);

        // The wish made before the folder exists marks it when it is made.
        Atom kept = run.make(run.root() + "/Documents/kept");
        // The folder does not exist yet, so the wish stays with this object until
        // createDirectory(). It is then read back through a new File, which cannot know it from
        // the first object and must find it on the disk. The parent folder stays unmarked.
        run.set(kept, "preventBackup", kTrueAtom);
        run.call(kept, "createDirectory");
        EXPECT_EQ(run.get(run.make(run.root() + "/Documents/kept"), "preventBackup"), kTrueAtom);
        EXPECT_EQ(run.get(run.make(run.root() + "/Documents"), "preventBackup"), kFalseAtom);
    });
}

// A 50 MB copy on the real background worker completes with an identical
// file (cmp says so).
TEST(FileScript, LargeAsynchronousCopyIsIdentical)
{
    PlayerFixture fixture;
    // Built from the fixture's and the player's default settings and not through FileRun, so the
    // text and call shorthand is written out below.
    BoundPlayer::Options options;
    BoundPlayer bound(fixture, options);
    const std::string docs = fixture.sandbox.sandbox.root() + "/Documents";
    {
        // The stream lives in a block of its own, so the file is flushed and closed before the
        // copy starts.
        std::ofstream out(docs + "/big.bin", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (int i = 0; i < 50; ++i) {
            // Byte j of block i is (7j + 13i) modulo 256: block 0 starts 0, 7, 14 and block 1
            // starts 13, 20, 27. The 50 blocks of 1048576 bytes all start with a different value,
            // so a block that is lost, repeated or swapped changes the file.
            for (size_t j = 0; j < block.size(); ++j)
                block[j] = char((j * 7 + size_t(i) * 13) & 0xFF);
            out.write(block.data(), std::streamsize(block.size()));
        }
    }
    auto text = [&](const std::string& s) { return bound.core()->strings().newStringUTF8(s.c_str())->toAtom(); };
    bound.enter([&] {
        ASSERT_TRUE(bound.load(kProgram, true));
        Atom big = bound.call("make", {text(docs + "/big.bin")});
        for (const char* type : {"complete", "ioError"})
            bound.call("listen", {big, text(type)});
        // The folder "copy" does not exist, so the task has to create it. copyToAsync gets one
        // argument, hence call1.
        bound.call("call1", {big, text("copyToAsync"), bound.call("make", {text(docs + "/copy/big.bin")})});
    });
    // Each question needs an entry of its own, because the loop below serves the messages outside
    // of any entry.
    auto logLength = [&] {
        uint32_t n = 0;
        bound.enter([&] { n = atomPointer<OxmObject>(bound.globalProperty("log"))->getLengthProperty(); });
        return n;
    };
    // Waits 100 microseconds a round, so after about a minute of sleeping the loop gives up and
    // the assertion on the log's length fails.
    for (int i = 0; i < 600000 && logLength() == 0; ++i) {
        bound.player()->serviceAsyncMessages(1000);
        usleep(100);
    }
    bound.enter([&] {
        OxmObject* log = atomPointer<OxmObject>(bound.globalProperty("log"));
        // Exactly one event: neither an error nor a second completion may come with it.
        ASSERT_EQ(log->getLengthProperty(), 1u);
        Atom type = bound.call("get", {log->getUintProperty(0), text("type")});
        EXPECT_EQ(utf8(bound.core()->atomToString(type)), "complete");
    });
    // cmp gives 0 only when both files have the same bytes. The single quotes keep a path with
    // blanks in one piece.
    const std::string compare = "cmp -s '" + docs + "/big.bin' '" + docs + "/copy/big.bin'";
    EXPECT_EQ(qx::test::shell(compare.c_str()), 0);
}

// A refused access gives 3001. Permissions do not bind root, so as root
// the test runs itself again in a child made the unprivileged "nobody".
TEST(FileScript, ModeZeroRefusesAccess)
{
    // Root can open a file whatever its mode says, so the cases below would raise nothing.
    if (geteuid() == 0) {
        // The child's run folder is one "nobody" may write in, inside this test's.
        const std::filesystem::path run = std::filesystem::path(testing::TempDir()) / "as-nobody";
        std::filesystem::create_directories(run);
        // The folder was made by root, so it is opened to everybody for the child, which writes
        // its sandbox as another user.
        std::filesystem::permissions(run, std::filesystem::perms::all);
        // The new value is put first and an inherited one is left out, so the child finds the
        // variable just once. The 12 is the length of "QX_TEST_RUN=".
        std::vector<std::string> environment { "QX_TEST_RUN=" + run.string() };
        for (char** entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "QX_TEST_RUN=", 12) != 0)
                environment.push_back(*entry);
        // These pointers lead into the strings of "environment", which must not change from here
        // on. execle needs a null pointer at the end of the list.
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        auto child = qx::test::ChildProcess::fork("this test as nobody", [&] {
            // The group goes first: once the user id is given up, the process has no right to
            // change its group.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                return 3;
            // Starts this same program with only this test selected. There geteuid() is no longer
            // 0, so the child takes the lower part of the test and does not fork again. execle
            // returns only when it fails, and then the child ends with 4.
            execle("/proc/self/exe", "/proc/self/exe", "--gtest_filter=FileScript.ModeZeroRefusesAccess", nullptr,
                envp.data());
            return 4;
        });
        ASSERT_TRUE(child->started()) << child->failure();
        // The time limit turns a child that hangs into a failure of this test.
        ASSERT_TRUE(child->waitForExit(std::chrono::seconds(60))) << child->failure();
        const int status = child->status();
        // The exit code is meaningful only after a normal exit; a child ended by a signal fails
        // here.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no unprivileged user; 4: the program cannot run as one";
        // The child has done the checks, so root does not go on to the part below.
        return;
    }
    FileRun run;
    const std::string locked = run.root() + "/Documents/locked";
    writeFile(locked + "/inner.txt", "x");
    writeFile(run.root() + "/Documents/closed.txt", "closed");
    // The modes are taken away only after the files were written, since inner.txt could not be
    // created in a closed folder.
    ASSERT_EQ(chmod((run.root() + "/Documents/closed.txt").c_str(), 0), 0);
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        struct Case {
            const char* what;
            std::function<void()> call;
        };
        // The first two cases fail on the folder's mode, the last two on the mode of the file
        // itself, which lies in an open folder. Even asking for the size needs access to the file
        // here.
        const Case cases[] = {
            { "delete inside a closed folder", [&] { run.call(run.make(locked + "/inner.txt"), "deleteFile"); } },
            { "list a closed folder", [&] { run.call(run.make(locked), "getDirectoryListing"); } },
            { "size of a closed file", [&] { run.get(run.make(run.root() + "/Documents/closed.txt"), "size"); } },
            { "copy a closed file", [&] { run.call(run.make(run.root() + "/Documents/closed.txt"), "copyTo", {run.make(run.root() + "/Documents/c2")}); } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Thrown thrown = run.raisedBy(c.call);
            ASSERT_TRUE(thrown.raised);
            // An access refused by the system is an IOError with 3001, not the SecurityError that
            // a missing privilege gives.
            EXPECT_EQ(run.errorName(thrown), "IOError");
            EXPECT_EQ(thrown.id, 3001);
        }
    });
    (void)chmod(locked.c_str(), 0755);
}

} // namespace
} // namespace coreplayer::test
