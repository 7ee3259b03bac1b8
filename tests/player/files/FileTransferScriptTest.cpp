// FileReference's downloads as assembled script code makes them on the
// bound player: this platform's manager refuses each with the error alert
// and dispatches nothing; the manager that offers downloads asks the save
// dialog (the test's answer) and lets a download stream from the Python
// server on loopback write the chosen file, reporting "select", "open",
// "progress" and one final event.

#include "platform/alert/PlatformAlert.h"
#include "player/files/FileReferenceManager.h"
#include "player/files/FileReferenceNatives.h"
#include "player/files/FileUpload.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "tests/net/urlloading/HttpTestServer.h"
#include "tests/player/files/FileScriptRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace coreplayer::test {
namespace {

using qnet::testing::HttpTestServer;
namespace classes = qorex::scriptblocks::player::classes;

const char* const kEventTypes[] = {"select", "cancel", "open", "progress", "complete", "ioError", "securityError",
    "httpResponseStatus", "httpStatus", "uploadCompleteData"};

// The alerts shown while it lives.
class AlertLog {
public:
    AlertLog()
    {
        platform::setAlertObserver([this](const char* title, const char* message, const char* button) {
            shown.push_back(std::string(title) + " | " + message + " | " + button);
        });
    }
    ~AlertLog() { platform::setAlertObserver({}); }
    std::vector<std::string> shown;
};

class Downloads : public ::testing::Test {
protected:
    static constexpr int kMostWaits = 2000;

    Downloads()
    {
        writeFile(run.root() + "/Documents/old.txt", "old");
        run.bound.enter([&] {
            ASSERT_TRUE(run.bound.load(kProgram, true));
            record = run.bound.call("makeReference");
            for (const char* type : kEventTypes)
                run.bound.call("listen", {record, run.text(type)});
        });
    }

    qorex::FileReferenceClass& referenceClass()
    {
        return *static_cast<qorex::FileReferenceClass*>(run.bound.toplevel()->playerClass(classes::FileReference::id));
    }

    // Installs the manager that offers downloads, whose save dialog answers
    // 'target' (none: cancelled) and records the default name it was given.
    void offerDownloads(std::optional<std::string> target)
    {
        auto manager = std::make_unique<FileReferenceManager>(*run.bound.player());
        manager->setDialogAnswer([this, target](const std::string& name) {
            defaultNames.push_back(name);
            return target;
        });
        run.bound.enter([&] { referenceClass().installManager(std::move(manager)); });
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
            run.bound.player()->drainLoaderStreams(false);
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
    std::vector<std::string> defaultNames;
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
        run.bound.enter([&] { atomPointer<OxmObject>(run.bound.globalProperty("log"))->setLengthProperty(0); });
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
        ASSERT_FALSE(defaultNames.empty());
        EXPECT_EQ(defaultNames.back(), fs::path(c.path.substr(0, c.path.find('?'))).filename().string());
        // The transfer gave the record back.
        EXPECT_EQ(referenceClass().manager(*run.bound.player()).activeTransfers(), 0u);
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
    EXPECT_EQ(defaultNames, (std::vector<std::string> {"r\xC3\xA9sum\xC3\xA9.txt"}));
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
            file = run.make(run.root() + "/Documents/up.txt");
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
        {"a 404", server.url("/status/404"), {"open", "httpResponseStatus 404", "httpStatus 404", "ioError 2038"}},
        {"nobody listening", "http://127.0.0.1:9/up", {"open", "ioError 2038"}},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        run.bound.enter([&] { atomPointer<OxmObject>(run.bound.globalProperty("log"))->setLengthProperty(0); });
        ASSERT_EQ(upload("upload", c.url), 0);
        EXPECT_EQ(withoutProgress(runUpload()), c.expected);
    }
    // Each end gave the record back.
    EXPECT_EQ(referenceClass().manager(*run.bound.player()).activeTransfers(), 0u);
    ASSERT_EQ(upload("upload", "ftp://127.0.0.1/up"), 0);
    EXPECT_EQ(events().back(), "ioError 2039");
}

} // namespace
} // namespace coreplayer::test
