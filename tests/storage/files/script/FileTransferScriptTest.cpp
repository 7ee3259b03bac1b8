// FileReference's dialogs and transfers as assembled script code makes
// them on the bound player, with real files in the sandbox and the Python
// server on loopback: this platform's manager refuses downloads with the
// error alert and dispatches nothing; the manager that offers downloads
// asks the save dialog (the player's answers) and lets a download stream
// write the chosen file. Browses, loads, saves and uploads follow.

#include "storage/files/script/FileReferenceManager.h"
#include "player/core/security/PlayerSecurity.h"
#include "storage/files/script/FileReferenceNatives.h"
#include "storage/files/script/FileUpload.h"
#include "platform/urlloading/UrlLoader.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "net/policy/PolicyFileManager.h"
#include "tests/net/urlloading/HttpTestServer.h"
#include "tests/storage/files/script/FileScriptRun.h"
#include "tests/storage/files/script/FileTransferSupport.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace coreplayer::test {
namespace {

using qnet::testing::HttpTestServer;

const char* const kEventTypes[] = {"select", "cancel", "open", "progress", "complete", "ioError", "securityError",
    "httpResponseStatus", "httpStatus", "uploadCompleteData"};

class Downloads : public ::testing::Test {
protected:
    static constexpr int kMostWaits = 2000;

    Downloads()
    {
        writeFile(run.root() + "/Documents/old.txt", "old");
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            record = run.keep(run.bound.call("makeReference"));
            for (const char* type : kEventTypes)
                run.bound.call("listen", {record, run.text(type)});
        });
    }

    FileReferenceManager& manager() { return FileReferenceManager::of(*run.bound.player()); }

    // The player's dialogs answer 'paths' from now on.
    RecordedAnswers& answerDialogs(std::vector<std::string> paths)
    {
        if (!answers) {
            answers = std::make_shared<RecordedAnswers>();
            run.bound.player()->setFileDialogAnswers(answers);
        }
        answers->paths = std::move(paths);
        return *answers;
    }

    // Installs the manager that offers downloads; the save dialog answers
    // 'target' (none: cancelled).
    void offerDownloads(std::optional<std::string> target)
    {
        answerDialogs(target ? std::vector<std::string> {*target} : std::vector<std::string> {});
        auto offering = std::make_unique<FileReferenceManager>(*run.bound.player());
        run.bound.enter([&] { FileReferenceManager::install(*run.bound.player(), std::move(offering)); });
    }

    const std::vector<std::string>& defaultNames() const { return answers->names; }

    void clearLog()
    {
        run.bound.enter([&] { atomPointer<OxmObject>(run.bound.globalProperty("log"))->setLengthProperty(0); });
    }

    // Calls download (inside the player); the error id it raised, 0 for none.
    int32_t download(const std::string& url, const char* name = nullptr)
    {
        int32_t id = -1;
        run.bound.enter([&] {
            // The request stays where the collector sees it while the name is made.
            qorex::ArgumentBlock held(run.bound.core()->gc(), 2);
            held.argv()[0] = run.bound.call("request", {run.text(url)});
            held.argv()[1] = name ? run.text(name) : qorex::kUndefinedAtom;
            const std::vector<Atom> args(held.argv(), held.argv() + (name ? 2 : 1));
            Thrown thrown = run.raisedBy([&] { run.call(record, "download", args); });
            id = thrown.raised ? thrown.id : 0;
        });
        return id;
    }

    // Each recorded event: its type, with the errorID of an error and
    // bytesLoaded/bytesTotal of a progress.
    std::vector<std::string> events()
    {
        std::vector<std::string> out;
        replies.clear();
        run.bound.enter([&] {
            OxmObject* array = atomPointer<OxmObject>(run.bound.globalProperty("log"));
            for (uint32_t i = 0; i < array->getLengthProperty(); ++i) {
                Atom event = array->getUintProperty(i);
                std::string line = run.getText(event, "type");
                if (line == "ioError" || line == "securityError")
                    line += " " + run.getText(event, "errorID");
                if (line == "progress")
                    line += " " + run.getText(event, "bytesLoaded") + "/" + run.getText(event, "bytesTotal");
                if (line == "httpResponseStatus" || line == "httpStatus")
                    line += " " + run.getText(event, "status");
                if (line == "uploadCompleteData")
                    replies.push_back(run.getText(event, "data"));
                out.push_back(line);
            }
        });
        return out;
    }

    static bool isFinal(const std::string& line)
    {
        for (const char* type : {"cancel", "complete", "ioError", "securityError"})
            if (line.rfind(type, 0) == 0)
                return true;
        return false;
    }

    // Runs the player's frames until an event ends the transfer (bounded).
    std::vector<std::string> runToTheEnd()
    {
        for (int waits = 0; waits < kMostWaits; ++waits) {
            std::vector<std::string> seen = events();
            if (!seen.empty() && isFinal(seen.back()))
                break;
            run.bound.player()->requests().drainLoaderStreams(false);
            run.bound.player()->serviceAsyncMessages(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        run.serve();
        return events();
    }

    // Progress reports dropped: they depend on how the bytes arrived.
    static std::vector<std::string> withoutProgress(std::vector<std::string> lines)
    {
        lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("progress", 0) == 0; }),
            lines.end());
        return lines;
    }

    std::string fileText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    FileRun run;
    Atom record = kNullObjectAtom;
    std::shared_ptr<RecordedAnswers> answers;
    std::vector<std::string> replies;
};

// This platform offers no downloads: the alert, no event, and the record
// is free for the next download at once. A URL no download could load is
// refused before the alert.
TEST_F(Downloads, ThisPlatformShowsTheAlertAndDispatchesNothing)
{
    AlertLog alerts;
    EXPECT_EQ(download("http://127.0.0.1:9/x.bin"), 0);
    EXPECT_EQ(alerts.shown, (std::vector<std::string> {"Download Error | File downloads not supported. | OK"}));
    run.serve();
    EXPECT_EQ(download("http://127.0.0.1:9/y.bin", "y.bin"), 0) << "the first download left the record busy";
    EXPECT_EQ(alerts.shown.size(), 2u);
    EXPECT_EQ(download("ftp://127.0.0.1/x.bin"), 2039);
    EXPECT_EQ(download("http://127.0.0.1:9/x.bin", "a:b"), 2087);
    EXPECT_EQ(alerts.shown.size(), 2u);
    run.serve();
    EXPECT_EQ(events(), std::vector<std::string> {});
}

// With a target, the response lands in it and the record names it; only a
// 200 lands; a cancelled dialog asks the server nothing.
TEST_F(Downloads, TheChosenFileTakesTheResponse)
{
    HttpTestServer server(HTTP_TEST_SERVER, fs::path(run.root()) / "http");
    ASSERT_NE(server.port(), 0u);
    struct Case {
        const char* what;
        std::string path;
        bool chosen;
        std::vector<std::string> expected;   // without progress
        size_t landed;                       // pattern bytes in the file; npos: no file
    };
    const Case cases[] = {
        {"300000 bytes", "/data?size=300000", true, {"select", "open", "complete"}, 300000},
        {"an empty body", "/data?size=0", true, {"select", "open", "complete"}, 0},
        {"a 404", "/status/404?size=20", true, {"select", "open", "ioError 2038"}, std::string::npos},
        {"a 203", "/status/203?size=20", true, {"select", "open", "ioError 2038"}, std::string::npos},
        {"a cancelled dialog", "/data?size=10", false, {"cancel"}, std::string::npos},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = run.root() + "/Documents/got" + std::to_string(n++) + ".bin";
        offerDownloads(c.chosen ? std::optional<std::string>(target) : std::nullopt);
        clearLog();
        const size_t before = server.requests().size();
        ASSERT_EQ(download(server.url(c.path)), 0);
        // The save dialog is open until the next frame.
        EXPECT_EQ(download(server.url(c.path)), 2041);
        const std::vector<std::string> seen = runToTheEnd();
        EXPECT_EQ(withoutProgress(seen), c.expected);
        EXPECT_EQ(fs::exists(target), c.landed != std::string::npos);
        if (c.landed != std::string::npos) {
            EXPECT_EQ(fileText(target), HttpTestServer::pattern(c.landed));
            run.bound.enter([&] { EXPECT_EQ(run.getText(record, "name"), fs::path(target).filename().string()); });
        }
        if (c.landed != std::string::npos && c.landed > 0) {
            ASSERT_FALSE(seen.empty());
            const std::string total = std::to_string(c.landed);
            // The last progress report, right before "complete", is the whole file.
            ASSERT_GE(seen.size(), 2u);
            EXPECT_EQ(seen[seen.size() - 2], "progress " + total + "/" + total);
        }
        if (!c.chosen) {
            EXPECT_EQ(server.requests().size(), before);
        }
        // The default name came from the URL.
        ASSERT_FALSE(defaultNames().empty());
        EXPECT_EQ(defaultNames().back(), fs::path(c.path.substr(0, c.path.find('?'))).filename().string());
        // The transfer gave the record back.
        EXPECT_EQ(manager().activeTransfers(), 0u);
    }
}

// The given name goes to the dialog; cancel stops the transfer before the
// dialog answers, and nothing is reported; the record is free again.
TEST_F(Downloads, CancelStopsTheTransferQuietly)
{
    HttpTestServer server(HTTP_TEST_SERVER, fs::path(run.root()) / "http");
    ASSERT_NE(server.port(), 0u);
    const std::string target = run.root() + "/Documents/kept.bin";
    offerDownloads(target);
    ASSERT_EQ(download(server.url("/data?size=10"), "r\xC3\xA9sum\xC3\xA9.txt"), 0);
    run.bound.enter([&] { run.call(record, "cancel"); });
    run.serve();
    EXPECT_EQ(events(), std::vector<std::string> {});
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(server.requests().size(), 0u);
    ASSERT_EQ(download(server.url("/data?size=10"), "r\xC3\xA9sum\xC3\xA9.txt"), 0);
    EXPECT_EQ(withoutProgress(runToTheEnd()), (std::vector<std::string> {"select", "open", "complete"}));
    EXPECT_EQ(answers->asked, (std::vector<std::string> {"save r\xC3\xA9sum\xC3\xA9.txt"}));
    EXPECT_EQ(fileText(target), HttpTestServer::pattern(10));
}

// The boundary: ten dashes, then ten groups of three characters that
// follow one 3-bit value each; the same clock gives the same boundary.
TEST(UploadBoundary, TakesItsFormFromTheClock)
{
    for (const int32_t clock : {0, 1, 12345, -7, 2147483647}) {
        SCOPED_TRACE(clock);
        const std::string b = uploadBoundary(clock);
        ASSERT_EQ(b.size(), 40u);
        EXPECT_EQ(b.substr(0, 10), std::string(10, '-'));
        for (size_t g = 10; g < 40; g += 3) {
            const int a = b[g + 2] - '0';
            ASSERT_TRUE(a >= 0 && a < 8) << b;
            EXPECT_TRUE(b[g] == 'D' + a || b[g] == 'a' + a) << b;
            EXPECT_TRUE(b[g + 1] == 'F' + a || b[g + 1] == 'e' + a) << b;
        }
        EXPECT_EQ(uploadBoundary(clock), b);
    }
    EXPECT_NE(uploadBoundary(1), uploadBoundary(2));
}

class Uploads : public Downloads {
protected:
    Uploads()
    {
        content = std::string(300000, 'x');
        for (size_t i = 0; i < content.size(); i += 97)
            content[i] = char('a' + i % 26);
        writeFile(run.root() + "/Documents/up.txt", content);
        run.bound.enter([&] {
            file = run.keep(run.make(run.root() + "/Documents/up.txt"));
            for (const char* type : kEventTypes)
                run.bound.call("listen", {file, run.text(type)});
        });
        record = file;
    }

    // Calls 'method' on the File with a request for 'url'; 'data' as the
    // request's data when given, 'httpMethod' as its method.
    int32_t upload(const char* method, const std::string& url, const char* data = nullptr, const char* httpMethod = nullptr)
    {
        int32_t id = -1;
        run.bound.enter([&] {
            Atom request = run.bound.call("request", {run.text(url)});
            if (data)
                run.set(request, "data", run.text(data));
            if (httpMethod)
                run.set(request, "method", run.text(httpMethod));
            Thrown thrown = run.raisedBy([&] { run.call(file, method, {request}); });
            id = thrown.raised ? thrown.id : 0;
        });
        return id;
    }

    std::vector<std::string> runUpload()
    {
        std::vector<std::string> seen;
        for (int waits = 0; waits < kMostWaits; ++waits) {
            seen = events();
            if (!seen.empty() && isFinal(seen.back()))
                break;
            run.bound.player()->serviceAsyncMessages(10);
        }
        return seen;
    }

    std::string content;
    Atom file = kNullObjectAtom;
};

// A multipart upload: the server's echo of the body is the form, byte for
// byte, around the file; the variables with a name and a value become
// parts; an unencoded upload's body is the file; a 404 fails with its
// status and 2038; a refused connection fails with 2038 alone.
TEST_F(Uploads, TheBodyReachesTheServer)
{
    HttpTestServer server(HTTP_TEST_SERVER, fs::path(run.root()) / "http");
    ASSERT_NE(server.port(), 0u);

    ASSERT_EQ(upload("upload", server.url("/open/1"), "a=1&b=x%20y+z&empty=&=v"), 0);
    std::vector<std::string> seen = runUpload();
    EXPECT_EQ(withoutProgress(seen), (std::vector<std::string> {"open", "httpResponseStatus 200", "complete", "uploadCompleteData"}));
    EXPECT_NE(std::find(seen.begin(), seen.end(), "progress 300000/300000"), seen.end());
    ASSERT_EQ(replies.size(), 1u);
    const std::string& reply = replies[0];
    ASSERT_EQ(reply.rfind("open 1:--", 0), 0u) << reply.substr(0, 80);
    const std::string b = reply.substr(9, 40);
    ASSERT_EQ(b.substr(0, 10), std::string(10, '-'));
    const std::string expected = "open 1:--" + b + "\r\nContent-Disposition: form-data; name=\"Filename\"\r\n\r\nup.txt\r\n--"
        + b + "\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--"
        + b + "\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\nx y z\r\n--"
        + b + "\r\nContent-Disposition: form-data; name=\"Filedata\"; filename=\"up.txt\"\r\n"
        + "Content-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" + b
        + "\r\nContent-Disposition: form-data; name=\"Upload\"\r\n\r\nSubmit Query\r\n--" + b + "--";
    EXPECT_TRUE(reply == expected) << "the body differs from the form (sizes " << reply.size() << ", " << expected.size() << ")";

    run.bound.enter([&] { atomPointer<OxmObject>(run.bound.globalProperty("log"))->setLengthProperty(0); });
    ASSERT_EQ(upload("uploadUnencoded", server.url("/open/2"), nullptr, "PUT"), 0);
    EXPECT_EQ(withoutProgress(runUpload()), (std::vector<std::string> {"open", "httpResponseStatus 200", "complete", "uploadCompleteData"}));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_TRUE(replies[0] == "open 2:" + content) << replies[0].substr(0, 40);
    EXPECT_NE(std::find(server.requests().begin(), server.requests().end(), "PUT /open/2 127.0.0.1"), server.requests().end());

    struct Case {
        const char* what;
        std::string url;
        std::vector<std::string> expected;
    };
    const Case failures[] = {
        {"a 404", server.url("/status/404"), {"open", "httpResponseStatus 404", "httpStatus 404", "uploadCompleteData", "ioError 2038"}},
        {"nobody listening", "http://127.0.0.1:9/up", {"open", "ioError 2038"}},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        clearLog();
        ASSERT_EQ(upload("upload", c.url), 0);
        EXPECT_EQ(withoutProgress(runUpload()), c.expected);
        // The failed response's body, for the listener of the responses.
        if (c.expected.size() == 5) {
            ASSERT_EQ(replies.size(), 1u);
            EXPECT_EQ(replies[0], "");
        }
    }
    // Each end gave the record back.
    EXPECT_EQ(manager().activeTransfers(), 0u);
    ASSERT_EQ(upload("upload", "ftp://127.0.0.1/up"), 0);
    EXPECT_EQ(events().back(), "ioError 2039");
}


// ---- Dialogs ----

class Dialogs : public Downloads {
protected:
    // A new FileReference (or list) whose events go to the log.
    Atom fresh(const char* maker = "makeReference")
    {
        Atom made = kNullObjectAtom;
        run.bound.enter([&] {
            made = run.bound.call(maker);
            for (const char* type : kEventTypes)
                run.bound.call("listen", {made, run.text(type)});
        });
        return made;
    }

    // The error id 'name' on 'object' raises (0: none), the result in 'result'.
    int32_t callRaising(Atom object, const char* name, std::vector<Atom> args = {}, Atom* result = nullptr)
    {
        int32_t id = -1;
        run.bound.enter([&] {
            Thrown thrown = run.raisedBy([&] {
                Atom got = run.call(object, name, args);
                if (result)
                    *result = got;
            });
            id = thrown.raised ? thrown.id : 0;
        });
        return id;
    }

    std::string textOf(Atom object, const char* name)
    {
        std::string out;
        run.bound.enter([&] { out = run.getText(object, name); });
        return out;
    }
};

// A browse opens the one dialog (a second browse of either class meanwhile
// is 2041); its answer is collected by the next step and delivered by the
// one after: the first chosen path names the record, or "cancel" without
// answers or paths.
TEST_F(Dialogs, BrowseTakesTheFirstChosenPathOrCancels)
{
    writeFile(run.root() + "/Documents/a.txt", "alpha");
    writeFile(run.root() + "/Documents/b.tar.gz", "bz");
    struct Case {
        const char* what;
        bool answered;
        std::vector<std::string> paths;
        std::vector<std::string> expected;
        const char* name;   // null: no file chosen
    };
    const Case cases[] = {
        {"no answers", false, {}, {"cancel"}, nullptr},
        {"no path", true, {}, {"cancel"}, nullptr},
        {"one path", true, {run.root() + "/Documents/a.txt"}, {"select"}, "a.txt"},
        {"two paths", true, {run.root() + "/Documents/b.tar.gz", run.root() + "/Documents/a.txt"}, {"select"}, "b.tar.gz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.answered)
            answerDialogs(c.paths);
        clearLog();
        Atom reference = fresh();
        Atom opened = kNullObjectAtom;
        ASSERT_EQ(callRaising(reference, "browse", {}, &opened), 0);
        EXPECT_EQ(opened, kTrueAtom);
        EXPECT_EQ(callRaising(fresh(), "browse"), 2041);
        EXPECT_EQ(callRaising(fresh("makeList"), "browse"), 2041);
        EXPECT_EQ(events(), std::vector<std::string> {}) << "the dialog answered before the next step";
        run.serve();
        EXPECT_EQ(events(), c.expected);
        if (c.name) {
            EXPECT_EQ(textOf(reference, "name"), c.name);
            EXPECT_EQ(textOf(reference, "size"), std::to_string(fs::file_size(c.paths.front())));
        } else {
            int32_t id = -1;
            run.bound.enter([&] { id = run.raisedBy([&] { run.get(reference, "name"); }).id; });
            EXPECT_EQ(id, 2037);
        }
        // The dialog is closed: the next browse opens.
        Atom next = fresh();
        EXPECT_EQ(callRaising(next, "browse"), 0);
        run.serve();
    }
    ASSERT_TRUE(answers);
    EXPECT_EQ(answers->asked.front(), "open ");
}

// A list's browse makes one FileReference per chosen path in a new
// fileList; a cancelled one leaves the new list empty.
TEST_F(Dialogs, ListBrowseMakesAReferencePerPath)
{
    writeFile(run.root() + "/Documents/one.txt", "1");
    writeFile(run.root() + "/Documents/sub/two.tar.gz", "22");
    RecordedAnswers& given = answerDialogs({run.root() + "/Documents/one.txt", run.root() + "/Documents/sub/two.tar.gz"});
    Atom list = fresh("makeList");
    ASSERT_EQ(callRaising(list, "browse"), 0);
    run.serve();
    EXPECT_EQ(events(), std::vector<std::string> {"select"});
    EXPECT_EQ(given.asked, std::vector<std::string> {"openMultiple "});
    run.bound.enter([&] {
        Atom files = run.get(list, "fileList");
        ASSERT_EQ(run.getText(files, "length"), "2");
        const std::pair<const char*, const char*> expected[] = {{"one.txt", "txt"}, {"two.tar.gz", "gz"}};
        for (uint32_t i = 0; i < 2; ++i) {
            Atom element = atomPointer<OxmObject>(files)->getUintProperty(i);
            EXPECT_EQ(run.getText(element, "name"), expected[i].first);
            EXPECT_EQ(run.getText(element, "extension"), expected[i].second);
            EXPECT_EQ(run.getText(element, "size"), std::to_string(i + 1));
        }
    });
    clearLog();
    answerDialogs({});
    ASSERT_EQ(callRaising(list, "browse"), 0);
    run.serve();
    EXPECT_EQ(events(), std::vector<std::string> {"cancel"});
    run.bound.enter([&] { EXPECT_EQ(run.getText(run.get(list, "fileList"), "length"), "0"); });
}

// extension: the text after the name's last dot, null without one.
TEST_F(Dialogs, ExtensionIsTheTextAfterTheLastDot)
{
    const std::pair<const char*, const char*> cases[] = {
        {"photo.tar.gz", "gz"}, {"README", "null"}, {"trailing.", ""}, {".profile", "profile"}, {"r\xC3\xA9sum\xC3\xA9.d\xC3\xA9j\xC3\xA0", "d\xC3\xA9j\xC3\xA0"},
    };
    for (const auto& [name, extension] : cases) {
        SCOPED_TRACE(name);
        run.bound.enter([&, name = name, extension = extension] {
            Atom file = run.make(run.root() + "/Documents/" + name);
            EXPECT_EQ(run.asText(run.get(file, "extension")), extension);
        });
    }
}

// ---- Contents ----

class Contents : public Dialogs {
protected:
    // A File for 'path' whose events go to the log.
    Atom fileAt(const std::string& path)
    {
        Atom made = kNullObjectAtom;
        run.bound.enter([&] {
            made = run.make(path);
            for (const char* type : kEventTypes)
                run.bound.call("listen", {made, run.text(type)});
        });
        return made;
    }

    // The bytes of the ByteArray 'bytes' and its position.
    std::pair<std::string, std::string> bytesOf(Atom bytes)
    {
        std::pair<std::string, std::string> out;
        run.bound.enter([&] {
            auto* array = atomPointer<ByteArrayObject>(bytes)->array();
            out.first.assign(reinterpret_cast<const char*>(array->buffer().getData()), array->length());
            out.second = run.getText(bytes, "position");
        });
        return out;
    }
};

// load reads the whole file: "open" once the array has its length, a
// "progress" per 512 KiB chunk, "complete" with the position at 0; data
// is null until then.
TEST_F(Contents, LoadReadsTheFileInChunks)
{
    struct Case {
        size_t size;
        std::vector<std::string> progress;
    };
    const Case cases[] = {
        {0, {}},
        {524288, {"524288/524288"}},
        {3000000, {"524288/3000000", "1048576/3000000", "1572864/3000000", "2097152/3000000", "2621440/3000000", "3000000/3000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string path = run.root() + "/Documents/load-" + std::to_string(c.size) + ".bin";
        writeFile(path, HttpTestServer::pattern(c.size));
        Atom file = fileAt(path);
        clearLog();
        ASSERT_EQ(callRaising(file, "load"), 0);
        EXPECT_EQ(textOf(file, "data"), "null");
        EXPECT_EQ(callRaising(file, "load"), 2174) << "a second load while the first runs";
        run.serve();
        std::vector<std::string> expected = {"open"};
        for (const std::string& p : c.progress)
            expected.push_back("progress " + p);
        expected.push_back("complete");
        EXPECT_EQ(events(), expected);
        Atom data = run.bound.call("get", {file, run.text("data")});
        const auto [bytes, position] = bytesOf(data);
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_TRUE(bytes == HttpTestServer::pattern(c.size)) << "the bytes differ from the file";
        EXPECT_EQ(position, "0");
    }
}

// A file too large for a ByteArray (its size read in 64 bits: 4 GiB + 10
// is not 10) and a file that shrinks while it loads both end with
// "ioError" 2038, and the record is free again for the next load.
TEST_F(Contents, LoadFailuresEndTheLoad)
{
    const std::string huge = run.root() + "/Documents/huge.bin";
    writeFile(huge, "");
    fs::resize_file(huge, (uint64_t(1) << 32) + 10);
    Atom big = fileAt(huge);
    ASSERT_EQ(callRaising(big, "load"), 0);
    run.serve();
    EXPECT_EQ(events(), std::vector<std::string> {"ioError 2038"});
    EXPECT_EQ(textOf(big, "data"), "null");
    fs::remove(huge);

    const std::string shrinking = run.root() + "/Documents/shrinking.bin";
    writeFile(shrinking, HttpTestServer::pattern(1500000));
    Atom file = fileAt(shrinking);
    clearLog();
    ASSERT_EQ(callRaising(file, "load"), 0);
    // The load has taken the size; the file loses its end before the
    // second chunk is read.
    fs::resize_file(shrinking, 600000);
    run.serve();
    EXPECT_EQ(events(), (std::vector<std::string> {"open", "progress 524288/1500000", "ioError 2038"}));
    EXPECT_EQ(textOf(file, "data"), "null");

    writeFile(shrinking, HttpTestServer::pattern(1000));
    clearLog();
    ASSERT_EQ(callRaising(file, "load"), 0) << "the failed load left the record busy";
    run.serve();
    EXPECT_EQ(events(), (std::vector<std::string> {"open", "progress 1000/1000", "complete"}));

    // Without a file, and for a file that is not there.
    EXPECT_EQ(callRaising(fresh(), "load"), 2037);
    Atom missing = fileAt(run.root() + "/Documents/missing.bin");
    clearLog();
    ASSERT_EQ(callRaising(missing, "load"), 0);
    run.serve();
    EXPECT_EQ(events(), std::vector<std::string> {"ioError 2038"});
}

// save: the data as bytes (a String's UTF-8, a ByteArray whole, any other
// value's string form), the save dialog offered the default name, then
// "select", "open" and "progress" per chunk and "complete", and the chosen
// file holds the bytes; a cancelled dialog writes nothing.
TEST_F(Contents, SaveWritesTheChosenFile)
{
    std::string big = HttpTestServer::pattern(1200000);
    for (char& c : big)
        c = char('a' + (uint8_t(c) % 26));
    struct Case {
        const char* what;
        bool chosen;
        const char* name;   // null: no default name given
        std::string written;
        std::vector<std::string> expected;
        bool asBytes;
        bool asNumber;
    };
    const Case cases[] = {
        {"a String", true, "out.txt", "h\xC3\xA9llo w\xC3\xB6rld", {"select", "open", "progress 13/13", "complete"}, false, false},
        {"a ByteArray of 1.2 MB", true, nullptr, big,
            {"select", "open", "progress 524288/1200000", "progress 1048576/1200000", "progress 1200000/1200000", "complete"}, true, false},
        {"an empty String", true, "empty.txt", "", {"select", "complete"}, false, false},
        {"a Number", true, "n.txt", "42", {"select", "open", "progress 2/2", "complete"}, false, true},
        {"a cancelled dialog", false, "out.txt", "kept out", {"cancel"}, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = run.root() + "/Documents/saved" + std::to_string(n++) + ".bin";
        RecordedAnswers& given = answerDialogs(c.chosen ? std::vector<std::string> {target} : std::vector<std::string> {});
        given.asked.clear();
        Atom reference = fresh();
        clearLog();
        int32_t raised = -1;
        run.bound.enter([&] {
            ArgumentBlock held(run.bound.core()->gc(), 2);
            if (c.asBytes) {
                held.argv()[0] = run.bound.call("makeBytes");
                held.argv()[1] = run.text(c.written);
                run.call(held.argv()[0], "writeUTFBytes", {held.argv()[1]});
            } else if (c.asNumber) {
                held.argv()[0] = run.bound.core()->intToAtom(42);
            } else {
                held.argv()[0] = run.text(c.written);
            }
            held.argv()[1] = c.name ? run.text(c.name) : kNullObjectAtom;
            const std::vector<Atom> args(held.argv(), held.argv() + 2);
            raised = run.raisedBy([&] { run.call(reference, "save", args); }).id;
        });
        ASSERT_EQ(raised, 0);
        EXPECT_EQ(callRaising(fresh(), "browse"), 2041) << "the save dialog is the player's one dialog";
        run.serve();
        EXPECT_EQ(events(), c.expected);
        EXPECT_EQ(given.asked, std::vector<std::string> {std::string("save ") + (c.name ? c.name : "")});
        EXPECT_EQ(fs::exists(target), c.chosen);
        if (c.chosen) {
            EXPECT_TRUE(fileText(target) == c.written) << "the file differs from the data";
            EXPECT_EQ(textOf(reference, "name"), fs::path(target).filename().string());
        }
    }
}

// save's refusals: null data is ArgumentError "data"; a default name no
// file may take is 2087, and the record stays free.
TEST_F(Contents, SaveRefusals)
{
    answerDialogs({run.root() + "/Documents/r.txt"});
    Atom reference = fresh();
    run.bound.enter([&] {
        Thrown thrown = run.raisedBy([&] { run.call(reference, "save", {kNullObjectAtom}); });
        EXPECT_EQ(run.errorName(thrown), "ArgumentError");
        EXPECT_EQ(run.errorMessage(thrown), "data");
    });
    for (const auto& [name, id] : {std::pair<const char*, int32_t> {"a:b", 2087}, {"ok.txt", 0}}) {
        run.bound.enter([&, name = name, id = id] {
            ArgumentBlock held(run.bound.core()->gc(), 2);
            held.argv()[0] = run.text("x");
            held.argv()[1] = run.text(name);
            Thrown thrown = run.raisedBy([&] { run.call(reference, "save", {held.argv()[0], held.argv()[1]}); });
            EXPECT_EQ(thrown.raised ? thrown.id : 0, id) << name;
        });
    }
    run.serve();
    EXPECT_EQ(events(), (std::vector<std::string> {"select", "open", "progress 1/1", "complete"}));

}

// Content before version 10 has neither load nor save (2014).
TEST(OldContent, HasNeitherLoadNorSave)
{
    FileRun old("app:/old.qvx", 9);
    writeFile(old.root() + "/Documents/o.txt", "o");
    old.bound.enter([&] {
        ASSERT_TRUE(old.bound.load(kProgram, true));
        Atom file = old.make(old.root() + "/Documents/o.txt");
        for (const char* method : {"load", "save"}) {
            SCOPED_TRACE(method);
            ArgumentBlock held(old.bound.core()->gc(), 1);
            held.argv()[0] = old.text("x");
            const std::vector<Atom> args(held.argv(), held.argv() + (std::string(method) == "save" ? 1 : 0));
            Thrown thrown = old.raisedBy([&] { old.call(file, method, args); });
            EXPECT_EQ(old.errorName(thrown), "IllegalOperationError");
            EXPECT_EQ(thrown.id, 2014);
        }
    });
}

// ---- Uploads: the form as a mail parser reads it, the user agent, the variables ----

// A 3 MB file chosen in the browse dialog goes up as a form that Python's
// email package reads as four parts: the file name, the one variable with
// a name and a value, the file (its bytes equal), the submit part.
TEST_F(Uploads, TheFormReadsAsMultipartMail)
{
    HttpTestServer server(HTTP_TEST_SERVER, fs::path(run.root()) / "http");
    ASSERT_NE(server.port(), 0u);
    std::string big = HttpTestServer::pattern(3000000);
    for (char& c : big)
        c = char('a' + (uint8_t(c) % 26));
    writeFile(run.root() + "/Documents/big.bin", big);
    answerDialogs({run.root() + "/Documents/big.bin"});
    run.bound.enter([&] {
        file = run.keep(run.bound.call("makeReference"));
        for (const char* type : kEventTypes)
            run.bound.call("listen", {file, run.text(type)});
        EXPECT_EQ(run.call(file, "browse"), kTrueAtom);
    });
    run.serve();
    ASSERT_EQ(events(), std::vector<std::string> {"select"});
    clearLog();
    ASSERT_EQ(upload("upload", server.url("/form"), "x=1&y=&=z"), 0);
    const std::vector<std::string> seen = runUpload();
    EXPECT_EQ(withoutProgress(seen), (std::vector<std::string> {"open", "httpResponseStatus 200", "complete", "uploadCompleteData"}));
    EXPECT_NE(std::find(seen.begin(), seen.end(), "progress 3000000/3000000"), seen.end());
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], "Filename|None|7\nx|None|1\nFiledata|big.bin|3000000\nUpload|None|12");
    const fs::path control = fs::path(run.root()) / "http";
    EXPECT_EQ(fileText((control / "form-part-0").string()), "big.bin");
    EXPECT_TRUE(fileText((control / "form-part-2").string()) == big) << "the file part differs from the file";
    EXPECT_EQ(fileText((control / "form-part-3").string()), "Submit Query");
}

// The target's policy file decides for content of another domain: with
// none there the upload is refused with "securityError" 2049 and nothing
// is sent. (Only application content makes a FileReference, and its
// requests need no policy file; the manager takes the record with the
// remote movie's context, as the older engine's upload gives it.)
TEST_F(Uploads, ARefusedPolicyIsSecurityError2049)
{
    HttpTestServer server(HTTP_TEST_SERVER, fs::path(run.root()) / "http");
    ASSERT_NE(server.port(), 0u);
    StreamLoader loader(*run.bound.player(), platform::UrlLoaderSettings {});
    PolicyFileManager policies(*run.bound.player(), loader);
    run.bound.player()->security().setPolicyFileDecider(&policies);
    SecurityContext* remote = run.bound.player()->security().securityContexts().contextForMovieURL("http://lab.example/m.qvx", 32);
    UploadSetup setup;
    setup.url = server.url("/open/1");
    setup.path = run.root() + "/Documents/up.txt";
    setup.fileName = "up.txt";
    run.bound.enter([&] { manager().startUpload(atomPointer<FileReferenceObject>(file), setup, remote); });
    std::vector<std::string> seen;
    for (int waits = 0; waits < kMostWaits && seen.empty(); ++waits) {
        policies.tick();
        run.bound.player()->requests().DoURLRequests(false);
        run.bound.player()->serviceAsyncMessages(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seen = events();
    }
    EXPECT_EQ(seen, std::vector<std::string> {"securityError 2049"});
    const std::vector<std::string> heard = server.requests();
    EXPECT_TRUE(std::none_of(heard.begin(), heard.end(), [](const std::string& r) { return r.rfind("POST", 0) == 0; }));
    EXPECT_NE(std::find(heard.begin(), heard.end(), "GET /crossdomain.xml 127.0.0.1"), heard.end());
    run.bound.player()->security().setPolicyFileDecider(nullptr);
}

// The reply reaches "uploadCompleteData" whole: the server echoes an
// unencoded file that holds NUL bytes.
TEST_F(Uploads, TheReplyKeepsItsNulBytes)
{
    HttpTestServer server(HTTP_TEST_SERVER, fs::path(run.root()) / "http");
    ASSERT_NE(server.port(), 0u);
    writeFile(run.root() + "/Documents/up.txt", std::string("a\0b\0\0c", 6));
    ASSERT_EQ(upload("uploadUnencoded", server.url("/open/5"), nullptr, "PUT"), 0);
    ASSERT_EQ(withoutProgress(runUpload()), (std::vector<std::string> {"open", "httpResponseStatus 200", "complete", "uploadCompleteData"}));
    std::string data;
    run.bound.enter([&] {
        OxmObject* array = atomPointer<OxmObject>(run.bound.globalProperty("log"));
        Atom event = array->getUintProperty(array->getLengthProperty() - 1);
        String* text = run.bound.core()->atomToString(run.get(event, "data"));
        StringUtf8Copy copy(text);
        data.assign(copy.data(), size_t(copy.length()));
    });
    EXPECT_EQ(data, std::string("open 5:a\0b\0\0c", 13));
}

// The request's user agent reaches the server: the one script code set,
// or else the request's own.
TEST_F(Uploads, TheRequestNamesItsUserAgent)
{
    HttpTestServer server(HTTP_TEST_SERVER, fs::path(run.root()) / "http");
    ASSERT_NE(server.port(), 0u);
    std::string builtIn;
    for (const char* agent : {"LabUploader/2.0 (test)", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(agent ? agent : "the request's own");
        clearLog();
        run.bound.enter([&] {
            Atom request = run.bound.call("request", {run.text(server.url("/agent"))});
            if (agent)
                run.set(request, "userAgent", run.text(agent));
            builtIn = run.getText(request, "userAgent");
            run.call(file, "upload", {request});
        });
        runUpload();
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0], agent ? std::string(agent) : builtIn);
        EXPECT_FALSE(replies[0].empty());
    }
}

// The variables are decoded by the content's rules: from version 9 a zero
// escape stays as it is, a malformed escape is dropped, a '%' at the end
// too; before, "%00" is a zero byte.
TEST(UploadVariables, DecodeByTheContentVersion)
{
    struct Case {
        int version;
        std::string variables;
        std::vector<std::pair<std::string, std::string>> parts;
    };
    const Case cases[] = {
        {10, "a=x%00y&b=%G1z&c=50%&d=caf%C3%A9+au+lait", {{"a", "x%00y"}, {"b", "1z"}, {"c", "50"}, {"d", "caf\xC3\xA9 au lait"}}},
        {8, "a=x%00y&b=%G1z", {{"a", std::string("x\0y", 3)}, {"b", "1z"}}},
        {10, "%3D=%26&n%61me=v", {{"=", "&"}, {"name", "v"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variables);
        UnescapeOptions decoding;
        decoding.version = c.version;
        const MultipartParts parts = multipartParts("B", "f.txt", c.variables, "Filedata", "", decoding);
        std::string expected = "--B\r\nContent-Disposition: form-data; name=\"Filename\"\r\n\r\nf.txt\r\n--";
        for (const auto& [name, value] : c.parts)
            expected += "B\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n--";
        expected += "B\r\nContent-Disposition: form-data; name=\"Filedata\"; filename=\"f.txt\"\r\n"
                    "Content-Type: application/octet-stream\r\n\r\n";
        EXPECT_TRUE(parts.preamble == expected) << parts.preamble;
    }
}

} // namespace
} // namespace coreplayer::test
