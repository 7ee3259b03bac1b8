// The older engine's FileReference and FileReferenceList on the bound
// player, driven through the legacy object model: objects made by
// `_global.FileReference` and `_global.FileReferenceList`, their methods
// and native properties; the listener methods are native functions that
// record each call. Real files in the sandbox, the player's dialog
// answers, and the Python server on loopback (its email package reads
// the uploaded form). The player has one dialog for both engines.

#include "legacy/objects/ValueConversions.h"
#include "legacy/objects/DateObject.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "platform/urlloading/UrlLoader.h"
#include "player/core/requests/PlayerRequests.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/streams/CurlURLStreamProvider.h"
#include "storage/files/script/FileReferenceManager.h"
#include "storage/files/script/LegacyFileReferenceClasses.h"
#include "storage/files/script/LegacyFileTransfer.h"
#include "storage/files/script/PlayerFileReferences.h"
#include "net/policy/PolicyFileManager.h"
#include "tests/net/urlloading/HttpTestServer.h"
#include "tests/storage/files/script/FileScriptRun.h"
#include "tests/storage/files/script/FileTransferSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace coreplayer::test {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;
using qnet::testing::HttpTestServer;

constexpr const char* kGrantAll = "<cross-domain-policy><allow-access-from domain=\"*\"/></cross-domain-policy>";

const char* const kListeners[] = {"onSelect", "onCancel", "onOpen", "onProgress", "onComplete",
    "onUploadCompleteData", "onHTTPError", "onIOError", "onSecurityError"};

// The listener methods of the objects it listens on: each call becomes a
// line, the method's name and the arguments after the first, which must
// be the object itself.
class ListenerLog final : public legacy::NativeHandler {
public:
    void call(legacy::NativeCall& call) override
    {
        std::string line = kListeners[call.id];
        if (call.arg(0).objectValue() != call.thisObject)
            line += " (not called with its object)";
        for (size_t i = 1; i < call.args.size(); ++i)
            line += (i == 1 ? " " : "/") + legacy::atomToCString(call.args[i]);
        lines.push_back(line);
    }
    void listenOn(ScriptObject* object)
    {
        for (int32_t i = 0; i < int32_t(std::size(kListeners)); ++i)
            object->setMemberByName(kListeners[i], ScriptAtom::object(object->heap().makeNativeFunction(this, i)));
    }
    std::vector<std::string> lines;
};

bool isFinal(const std::string& line)
{
    for (const char* method : {"onCancel", "onComplete", "onUploadCompleteData", "onHTTPError", "onIOError", "onSecurityError"})
        if (line.rfind(method, 0) == 0)
            return true;
    return false;
}

std::vector<std::string> withoutProgress(std::vector<std::string> lines)
{
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("onProgress", 0) == 0; }),
        lines.end());
    return lines;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LegacyFiles : public ::testing::Test {
protected:
    static constexpr int kMostWaits = 3000;

    // 'url': the legacy movie's, which the player takes as the caller's
    // content ("app:/" is application content, privileged).
    explicit LegacyFiles(const char* url = "app:/lab.qvx")
        : run(url, 8), heap(run.bound.player()->legacyHeap())
    {
        player().security().setRootSecurityContext(player().security().securityContexts().contextForMovieURL(url, 8));
        PlayerFileReferences::of(player()).legacyClasses();
    }
    ~LegacyFiles() override { player().security().setRootSecurityContext(nullptr); }

    TestPlayer& player() { return *run.bound.player(); }
    ScriptObject* global(const char* name) { return heap.global()->getMember(name).objectValue(); }

    // What content's "new FileReference()" does, with the log listening.
    ScriptObject* newObject(const char* cls)
    {
        ScriptObject* made = heap.makeObject();
        ScriptAtom ignored;
        EXPECT_TRUE(legacy::callFunction(global(cls), made, {}, ignored)) << cls;
        log.listenOn(made);
        return made;
    }
    ScriptObject* newReference() { return newObject("FileReference"); }

    ScriptAtom call(ScriptObject* object, const char* method, std::vector<ScriptAtom> args = {})
    {
        ScriptAtom result;
        EXPECT_TRUE(legacy::callMethod(object, method, args, result)) << method;
        return result;
    }
    std::string callText(ScriptObject* object, const char* method, std::vector<ScriptAtom> args = {})
    {
        return legacy::atomToCString(call(object, method, std::move(args)));
    }
    std::string text(ScriptObject* object, const char* property) { return legacy::atomToCString(object->getMember(property)); }
    ScriptAtom str(const std::string& s) { return heap.string(s); }

    RecordedAnswers& answerDialogs(std::vector<std::string> paths)
    {
        if (!answers) {
            answers = std::make_shared<RecordedAnswers>();
            player().setFileDialogAnswers(answers);
        }
        answers->paths = std::move(paths);
        return *answers;
    }

    // The player's steps until a final listener call (bounded).
    std::vector<std::string> runToTheEnd()
    {
        for (int waits = 0; waits < kMostWaits; ++waits) {
            if (!log.lines.empty() && isFinal(log.lines.back()))
                break;
            if (tick)
                tick();
            player().requests().drainLoaderStreams(false);
            player().serviceAsyncMessages(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        run.serve();
        return log.lines;
    }

    // A FileReference whose browse chose 'path'.
    ScriptObject* chosen(const std::string& path)
    {
        answerDialogs({path});
        ScriptObject* reference = newReference();
        EXPECT_EQ(callText(reference, "browse"), "true");
        run.serve();
        EXPECT_EQ(log.lines, std::vector<std::string> {"onSelect"});
        log.lines.clear();
        return reference;
    }

    FileRun run;
    legacy::ScriptHeap& heap;
    ListenerLog log;
    std::shared_ptr<RecordedAnswers> answers;
    // Run with each of runToTheEnd's waits.
    std::function<void()> tick;
};

// The constructor gives the object its record and the native properties;
// without a chosen file every file property is null; postData takes a
// text other than "" and "null". A method on an object without a record
// has no result.
TEST_F(LegacyFiles, TheConstructorGivesTheRecordAndItsProperties)
{
    ScriptObject* cls = global("FileReference");
    ASSERT_NE(cls, nullptr);
    ASSERT_NE(global("FileReferenceList"), nullptr);
    ScriptObject* reference = newReference();
    EXPECT_EQ(reference->kind(), ScriptObject::kFileReferenceKind);
    ASSERT_NE(LegacyFileReferenceClasses::transferOf(reference), nullptr);
    EXPECT_EQ(reference->getProto(), cls->getMember("prototype").objectValue());
    for (const char* property : {"name", "type", "size", "modificationDate", "creationDate", "creator", "postData"})
        EXPECT_TRUE(reference->getMember(property).isNull()) << property;

    const std::pair<ScriptAtom, const char*> stores[] = {
        {str("a=1&b=2"), "a=1&b=2"}, {str("null"), "a=1&b=2"}, {str(""), "a=1&b=2"}, {ScriptAtom::null(), "a=1&b=2"},
        {heap.number(5), "5"},
    };
    for (const auto& [value, expected] : stores) {
        reference->setMemberByName("postData", value);
        EXPECT_EQ(text(reference, "postData"), expected) << legacy::atomToCString(value);
    }
    // The property reads the record: the object's member only marks it as
    // a getter/setter property.
    const legacy::ScriptVariable* member = reference->findVariable("postData");
    ASSERT_NE(member, nullptr);
    EXPECT_TRUE(member->flags() & legacy::ScriptVariable::kHasPropertyRecord);

    ScriptObject* plain = heap.makeObject();
    plain->setProto(reference->getProto());
    for (const char* method : {"browse", "upload", "download", "cancel"})
        EXPECT_TRUE(call(plain, method, {str("http://127.0.0.1/x")}).isUndefined()) << method;
    EXPECT_TRUE(plain->getMember("name").isUndefined());
}

// Without answers the dialog is cancelled: browse is true, onCancel comes
// with the player's steps after the call (the first collects the answer,
// the second delivers it). The dialog is the player's one: a second
// browse of either engine meanwhile fails (false here, 2041 there).
TEST_F(LegacyFiles, BrowseWithoutAnswersIsCancelled)
{
    ScriptObject* reference = newReference();
    EXPECT_EQ(callText(reference, "browse"), "true");
    EXPECT_EQ(callText(newReference(), "browse"), "false");
    EXPECT_EQ(callText(newObject("FileReferenceList"), "browse"), "false");
    run.bound.enter([&] {
        ASSERT_TRUE(run.bound.load(kProgram, true));
        Atom current = run.bound.call("makeReference");
        Thrown thrown = run.raisedBy([&] { run.call(current, "browse"); });
        EXPECT_EQ(thrown.raised ? thrown.id : 0, 2041);
    });
    EXPECT_TRUE(log.lines.empty());
    ASSERT_TRUE(FileReferenceManager::of(player()).dialogOpen());
    run.serve();
    EXPECT_EQ(log.lines, std::vector<std::string> {"onCancel"});
    EXPECT_TRUE(reference->getMember("name").isNull());
    EXPECT_EQ(callText(reference, "browse"), "true") << "the dialog closed";
    run.serve();
}

// A chosen file names the record; its properties come from the file.
TEST_F(LegacyFiles, BrowseChoosesAFileAndItsPropertiesReadIt)
{
    const std::string path = run.root() + "/Documents/photo.tar.gz";
    writeFile(path, "12345");
    RecordedAnswers& given = answerDialogs({path});
    ScriptObject* reference = chosen(path);
    EXPECT_EQ(given.asked, std::vector<std::string> {"open "});
    EXPECT_EQ(text(reference, "name"), "photo.tar.gz");
    EXPECT_EQ(text(reference, "type"), "gz");
    EXPECT_EQ(text(reference, "size"), "5");
    EXPECT_TRUE(reference->getMember("size").isNumber());
    EXPECT_TRUE(reference->getMember("creator").isNull());
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    const double modified = double(info.st_mtim.tv_sec) * 1000 + double(info.st_mtim.tv_nsec) / 1e6;
    for (const char* property : {"modificationDate", "creationDate"}) {
        ScriptObject* date = reference->getMember(property).objectValue();
        ASSERT_NE(date, nullptr) << property;
        EXPECT_EQ(date->kind(), ScriptObject::kDateKind);
        ASSERT_TRUE(legacy::dateTimeOf(date).has_value());
        EXPECT_TRUE(std::isfinite(*legacy::dateTimeOf(date))) << property;
        if (std::string(property) == "modificationDate") {
            EXPECT_NEAR(*legacy::dateTimeOf(date), modified, 1.0);
        }
    }
    // A name without a dot has no type.
    const std::string plain = run.root() + "/Documents/README";
    writeFile(plain, "r");
    EXPECT_TRUE(chosen(plain)->getMember("type").isNull());
}

// The typelist: an array of 1 to 1023 entries, each with a description
// and an extension, all or none with a mac type; anything else is false
// and opens nothing.
TEST_F(LegacyFiles, BrowseChecksTheTypeList)
{
    auto filter = [&](const char* description, const char* extension, const char* macType) {
        ScriptObject* entry = heap.makeObject();
        if (description)
            entry->setStringMemberByName("description", description);
        if (extension)
            entry->setStringMemberByName("extension", extension);
        if (macType)
            entry->setStringMemberByName("macType", macType);
        return ScriptAtom::object(entry);
    };
    auto list = [&](std::vector<ScriptAtom> entries) {
        ScriptObject* array = heap.makeArray();
        for (const ScriptAtom& entry : entries)
            array->pushElement(entry);
        return ScriptAtom::object(array);
    };
    std::vector<ScriptAtom> most(1023, filter("Text", "*.txt", nullptr));
    std::vector<ScriptAtom> tooMany(1024, filter("Text", "*.txt", nullptr));
    ScriptObject* arrayLike = heap.makeObject();
    arrayLike->setMemberByName("0", filter("Text", "*.txt", nullptr));
    arrayLike->setMemberByName("length", heap.number(1));
    struct Case {
        const char* what;
        ScriptAtom typelist;
        bool accepted;
    };
    const Case cases[] = {
        {"two entries", list({filter("Images", "*.jpg;*.png", nullptr), filter("Text", "*.txt", nullptr)}), true},
        {"all with a mac type", list({filter("Images", "*.jpg", "JPEG"), filter("Text", "*.txt", "TEXT")}), true},
        {"1023 entries", list(most), true},
        {"no extension", list({filter("Images", "*.jpg", nullptr), filter("Text", nullptr, nullptr)}), false},
        {"an empty description", list({filter("", "*.jpg", nullptr)}), false},
        {"one mac type of two", list({filter("Images", "*.jpg", "JPEG"), filter("Text", "*.txt", nullptr)}), false},
        {"no entries", list({}), false},
        {"1024 entries", list(tooMany), false},
        {"an entry that is no object", list({str("*.txt")}), false},
        {"an object that is no array", ScriptAtom::object(arrayLike), false},
        {"a string", str("*.txt"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseLegacyFileFilters(c.typelist).has_value(), c.accepted);
        log.lines.clear();
        EXPECT_EQ(callText(newReference(), "browse", {c.typelist}), c.accepted ? "true" : "false");
        EXPECT_EQ(FileReferenceManager::of(player()).dialogOpen(), c.accepted);
        run.serve();
        EXPECT_EQ(log.lines, c.accepted ? std::vector<std::string> {"onCancel"} : std::vector<std::string> {});
    }
}

// The administrator's settings and the networking setting: refused calls
// answer false and open nothing. (Downloads always answer false here:
// this platform refuses them with its alert, when they get that far.)
TEST_F(LegacyFiles, SettingsRefuseTheMethods)
{
    AlertLog alerts;
    const GlobalsSettings saved = run.fixture.settings();
    struct Case {
        const char* what;
        std::function<void(GlobalsSettings&)> set;
        int networking;
        const char* browse;
        size_t alerts;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"nothing refused", [](GlobalsSettings&) {}, 0, "true", 1, {"onCancel"}},
        {"local files unreadable", [](GlobalsSettings& s) { s.localFileReadDisable = true; }, 0, "false", 0, {}},
        // Application content's browses and uploads ignore the upload settings.
        {"uploads and downloads off", [](GlobalsSettings& s) { s.fileUploadDisable = s.fileDownloadDisable = true; }, 0, "true", 0, {"onCancel"}},
        {"downloads off", [](GlobalsSettings& s) { s.fileDownloadDisable = true; }, 0, "true", 0, {"onCancel"}},
        {"networking none", [](GlobalsSettings&) {}, 2, "false", 0, {"onSecurityError securitySandboxError"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run.fixture.settings() = saved;
        c.set(run.fixture.settings());
        player().security().setAllowNetworkingMode(NetworkingMode(c.networking));
        log.lines.clear();
        const size_t shown = alerts.shown.size();
        ScriptObject* reference = newReference();
        EXPECT_EQ(callText(reference, "browse"), c.browse);
        run.serve();
        EXPECT_EQ(callText(reference, "download", {str("http://127.0.0.1:9/x.bin")}), "false");
        EXPECT_EQ(alerts.shown.size() - shown, c.alerts);
        run.serve();
        EXPECT_EQ(log.lines, c.heard);
    }
    run.fixture.settings() = saved;
    player().security().setAllowNetworkingMode(NetworkingMode::All);
}

// Remote content needs a user action to browse or download, and its
// uploads ask the target's policy file (the player's policy-file manager
// over its own loader).
class RemoteLegacyFiles : public LegacyFiles {
protected:
    static constexpr const char* kMovieURL = "http://lab.example/old.qvx";

    RemoteLegacyFiles()
        : LegacyFiles(kMovieURL), loader(player(), platform::UrlLoaderSettings {}), policies(player(), loader)
    {
        player().security().setPolicyFileDecider(&policies);
        // The frame step's part these runs need: the manager's turn, then the
        // URL request queue its fetches wait in.
        tick = [this] {
            policies.tick();
            player().requests().DoURLRequests(false);
        };
    }
    ~RemoteLegacyFiles() override { player().security().setPolicyFileDecider(nullptr); }

    // A browse needs the user's action here.
    ScriptObject* chosenByTheUser(const std::string& path)
    {
        player().security().setHandlingUserAction(true);
        ScriptObject* reference = chosen(path);
        player().security().setHandlingUserAction(false);
        return reference;
    }

    StreamLoader loader;
    PolicyFileManager policies;
};

// An upload sends a body only on the user's action (else the navigation
// check refuses it at once: false and onSecurityError); then the target's
// policy file grants it, or (none there) refuses it: onSecurityError with
// "securitySandboxError" and nothing uploaded.
TEST_F(RemoteLegacyFiles, UploadAsksThePolicyFile)
{
    HttpTestServer server(HTTP_TEST_SERVER, fs::path(run.root()) / "http");
    ASSERT_NE(server.port(), 0u);
    server.setPolicy("127.0.0.1", kGrantAll);
    const std::string path = run.root() + "/Documents/up.txt";
    writeFile(path, "uploaded");
    ScriptObject* reference = chosenByTheUser(path);
    EXPECT_EQ(callText(reference, "upload", {str(server.url("/open/0"))}), "false");
    EXPECT_EQ(log.lines, std::vector<std::string> {"onSecurityError securitySandboxError"});
    player().security().setHandlingUserAction(true);
    struct Case {
        const char* what;
        std::string url;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"granted", server.url("/open/1"), {"onOpen", "onComplete", "onUploadCompleteData open 1:"}},
        {"no policy file", server.url("/open/2", "localhost"), {"onSecurityError securitySandboxError"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        EXPECT_EQ(callText(reference, "upload", {str(c.url)}), "true");
        std::vector<std::string> seen = withoutProgress(runToTheEnd());
        if (seen.size() == 3)
            seen[2] = seen[2].substr(0, seen[2].find(':') + 1);
        EXPECT_EQ(seen, c.expected);
    }
    player().security().setHandlingUserAction(false);
    const std::vector<std::string> heard = server.requests();
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(), [](const std::string& r) { return r.rfind("POST /open/", 0) == 0; }), 1);

}

// Remote content: browse and download need the user's action; the upload
// and download settings both off refuse every method; uploads off refuse
// the browse, not the download.
TEST_F(RemoteLegacyFiles, BrowseAndDownloadNeedAUserActionAndFollowTheSettings)
{
    AlertLog alerts;
    // Not a restricted port: the navigation check passes it.
    const std::string url = "http://127.0.0.1:45678/x.bin";
    ScriptObject* reference = newReference();
    EXPECT_EQ(callText(reference, "browse"), "false");
    EXPECT_FALSE(FileReferenceManager::of(player()).dialogOpen());
    EXPECT_EQ(callText(reference, "download", {str(url)}), "false");
    EXPECT_TRUE(alerts.shown.empty());
    player().security().setHandlingUserAction(true);
    EXPECT_EQ(callText(reference, "browse"), "true");
    run.serve();
    EXPECT_EQ(log.lines, std::vector<std::string> {"onCancel"});
    EXPECT_EQ(callText(reference, "download", {str(url)}), "false");
    EXPECT_EQ(alerts.shown.size(), 1u);

    const GlobalsSettings saved = run.fixture.settings();
    run.fixture.settings().fileUploadDisable = true;
    EXPECT_EQ(callText(reference, "browse"), "false");
    EXPECT_EQ(callText(reference, "download", {str(url)}), "false");
    EXPECT_EQ(alerts.shown.size(), 2u) << "downloads are still allowed";
    run.fixture.settings().fileDownloadDisable = true;
    EXPECT_EQ(callText(reference, "download", {str(url)}), "false");
    EXPECT_EQ(alerts.shown.size(), 2u);
    run.fixture.settings() = saved;
    run.serve();
    EXPECT_EQ(log.lines, std::vector<std::string> {"onCancel"});
    player().security().setHandlingUserAction(false);
}

// A 3 MB file goes up as a form that Python's email package reads: the
// file name, the one variable with a name and a value, the file under
// its field name (its bytes equal), the submit part; then onComplete and
// onUploadCompleteData with the reply.
TEST_F(LegacyFiles, UploadSendsTheChosenFileAsAForm)
{
    HttpTestServer server(HTTP_TEST_SERVER, fs::path(run.root()) / "http");
    ASSERT_NE(server.port(), 0u);
    std::string big = HttpTestServer::pattern(3000000);
    for (char& c : big)
        c = char('a' + (uint8_t(c) % 26));
    const std::string path = run.root() + "/Documents/big.bin";
    writeFile(path, big);
    ScriptObject* reference = chosen(path);
    reference->setMemberByName("postData", str("x=1&y=&=z"));
    struct Case {
        const char* what;
        std::vector<ScriptAtom> args;
        const char* field;
    };
    const Case cases[] = {
        {"the default field name", {str(server.url("/form"))}, "Filedata"},
        {"a field name", {str(server.url("/form")), str("upfile"), ScriptAtom::boolean(true)}, "upfile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        EXPECT_EQ(callText(reference, "upload", c.args), "true");
        const std::vector<std::string> seen = runToTheEnd();
        EXPECT_EQ(withoutProgress(seen), (std::vector<std::string> {"onOpen", "onComplete",
            std::string("onUploadCompleteData Filename|None|7\nx|None|1\n") + c.field + "|big.bin|3000000\nUpload|None|12"}));
        EXPECT_NE(std::find(seen.begin(), seen.end(), "onProgress 3000000/3000000"), seen.end());
        const fs::path control = fs::path(run.root()) / "http";
        EXPECT_EQ(fileText((control / "form-part-0").string()), "big.bin");
        EXPECT_TRUE(fileText((control / "form-part-2").string()) == big) << "the file part differs from the file";
    }
    EXPECT_EQ(FileReferenceManager::of(player()).activeTransfers(), 0u);
}

// Failures: a 404 is onHTTPError with the status, nobody listening is
// onIOError; a field name "null" or "", no chosen file, and a URL that is
// not http or https are false at once (the last with onIOError), and the
// server hears nothing of them.
TEST_F(LegacyFiles, UploadFailures)
{
    HttpTestServer server(HTTP_TEST_SERVER, fs::path(run.root()) / "http");
    ASSERT_NE(server.port(), 0u);
    const std::string path = run.root() + "/Documents/up.txt";
    writeFile(path, "uploaded");
    ScriptObject* reference = chosen(path);
    struct Case {
        const char* what;
        std::vector<ScriptAtom> args;
        std::vector<std::string> expected;
    };
    const Case sent[] = {
        {"a 404", {str(server.url("/status/404"))}, {"onOpen", "onHTTPError 404"}},
        {"nobody listening", {str("http://127.0.0.1:9/up")}, {"onOpen", "onIOError"}},
    };
    for (const Case& c : sent) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        EXPECT_EQ(callText(reference, "upload", c.args), "true");
        EXPECT_EQ(withoutProgress(runToTheEnd()), c.expected);
    }
    const size_t heard = server.requests().size();
    const Case refused[] = {
        {"the field name null", {str(server.url("/form")), str("null")}, {}},
        {"an empty field name", {str(server.url("/form")), str("")}, {}},
        {"a null field name", {str(server.url("/form")), ScriptAtom::null()}, {}},
        {"an ftp URL", {str("ftp://127.0.0.1/up")}, {"onIOError"}},
        {"no URL", {str("")}, {"onIOError"}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        EXPECT_EQ(callText(reference, "upload", c.args), "false");
        EXPECT_EQ(log.lines, c.expected) << "reported at once";
        run.serve();
        EXPECT_EQ(log.lines, c.expected);
    }
    log.lines.clear();
    EXPECT_EQ(callText(newReference(), "upload", {str(server.url("/form"))}), "false") << "no file chosen";
    run.serve();
    EXPECT_EQ(server.requests().size(), heard);
    EXPECT_TRUE(log.lines.empty());
}

// cancel drops a running upload: nothing more is reported.
TEST_F(LegacyFiles, CancelEndsTheUploadQuietly)
{
    HttpTestServer server(HTTP_TEST_SERVER, fs::path(run.root()) / "http");
    ASSERT_NE(server.port(), 0u);
    const std::string path = run.root() + "/Documents/up.txt";
    writeFile(path, "uploaded");
    ScriptObject* reference = chosen(path);
    EXPECT_EQ(callText(reference, "upload", {str(server.url("/silent"))}), "true");
    call(reference, "cancel");
    for (int i = 0; i < 20; ++i)
        player().serviceAsyncMessages(10);
    run.serve();
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(FileReferenceManager::of(player()).activeTransfers(), 0u);
    // The record takes the next upload; the echo is the form.
    EXPECT_EQ(callText(reference, "upload", {str(server.url("/open/1"))}), "true");
    const std::vector<std::string> seen = withoutProgress(runToTheEnd());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "onOpen");
    EXPECT_EQ(seen[1], "onComplete");
    EXPECT_EQ(seen[2].rfind("onUploadCompleteData open 1:------------", 0), 0u) << seen[2].substr(0, 60);
}

// This platform offers no downloads: the alert, false, no listener call,
// and the next download is taken again. A URL or name no download could
// use is refused before the alert.
TEST_F(LegacyFiles, DownloadShowsTheAlertAndAnswersFalse)
{
    AlertLog alerts;
    ScriptObject* reference = newReference();
    struct Case {
        const char* what;
        std::vector<ScriptAtom> args;
        size_t alerts;
    };
    const Case cases[] = {
        {"a URL", {str("http://127.0.0.1:9/x.bin")}, 1},
        {"the next one", {str("http://127.0.0.1:9/y.bin"), str("y.bin")}, 1},
        {"a colon in the name", {str("http://127.0.0.1:9/x.bin"), str("a:b")}, 0},
        {"a percent sign in the name", {str("http://127.0.0.1:9/x.bin"), str("100%")}, 0},
        {"an ftp URL", {str("ftp://127.0.0.1/x.bin")}, 0},
        {"no URL", {str("")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = alerts.shown.size();
        EXPECT_EQ(callText(reference, "download", c.args), "false");
        EXPECT_EQ(alerts.shown.size() - before, c.alerts);
        run.serve();
    }
    EXPECT_EQ(alerts.shown.front(), "Download Error | File downloads not supported. | OK");
    EXPECT_TRUE(log.lines.empty());
}

// With the manager that offers downloads, the save dialog chooses the
// target and the response lands in it; a cancelled dialog is onCancel.
TEST_F(LegacyFiles, DownloadIntoTheChosenFile)
{
    HttpTestServer server(HTTP_TEST_SERVER, fs::path(run.root()) / "http");
    ASSERT_NE(server.port(), 0u);
    FileReferenceManager::install(player(), std::make_unique<FileReferenceManager>(player()));
    const std::string target = run.root() + "/Documents/got.bin";
    RecordedAnswers& given = answerDialogs({target});
    ScriptObject* reference = newReference();
    EXPECT_EQ(callText(reference, "download", {str(server.url("/data?size=300000")), str("got.bin")}), "true");
    EXPECT_EQ(callText(newReference(), "browse"), "false") << "the save dialog is the player's one dialog";
    const std::vector<std::string> seen = runToTheEnd();
    EXPECT_EQ(withoutProgress(seen), (std::vector<std::string> {"onSelect", "onOpen", "onComplete"}));
    EXPECT_EQ(seen[seen.size() - 2], "onProgress 300000/300000");
    EXPECT_EQ(given.asked, std::vector<std::string> {"save got.bin"});
    EXPECT_TRUE(fileText(target) == HttpTestServer::pattern(300000)) << "the file differs from the response";
    EXPECT_EQ(text(reference, "name"), "got.bin");

    log.lines.clear();
    answerDialogs({});
    EXPECT_EQ(callText(reference, "download", {str(server.url("/data?size=10"))}), "true");
    EXPECT_EQ(runToTheEnd(), std::vector<std::string> {"onCancel"});
    EXPECT_EQ(answers->names.back(), "data");
}

// FileReferenceList.browse: a new "fileList" with one FileReference per
// chosen path, then onSelect with the list; none chosen, onCancel and an
// empty list.
TEST_F(LegacyFiles, ListBrowseMakesAReferencePerPath)
{
    writeFile(run.root() + "/Documents/one.txt", "1");
    writeFile(run.root() + "/Documents/sub/two.tar.gz", "22");
    RecordedAnswers& given = answerDialogs({run.root() + "/Documents/one.txt", run.root() + "/Documents/sub/two.tar.gz"});
    ScriptObject* list = newObject("FileReferenceList");
    EXPECT_EQ(list->getProto(), global("FileReferenceList")->getMember("prototype").objectValue());
    EXPECT_EQ(callText(list, "browse"), "true");
    EXPECT_EQ(callText(newObject("FileReferenceList"), "browse"), "false") << "a dialog is open";
    run.serve();
    EXPECT_EQ(log.lines, std::vector<std::string> {"onSelect"});
    EXPECT_EQ(given.asked, std::vector<std::string> {"openMultiple "});
    ScriptObject* files = list->getMember("fileList").objectValue();
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->getLength(), 2u);
    const std::pair<const char*, const char*> expected[] = {{"one.txt", "1"}, {"two.tar.gz", "2"}};
    for (uint32_t i = 0; i < 2; ++i) {
        ScriptObject* reference = files->getElement(i).objectValue();
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(reference->kind(), ScriptObject::kFileReferenceKind);
        EXPECT_EQ(reference->getProto(), global("FileReference")->getMember("prototype").objectValue());
        EXPECT_EQ(text(reference, "name"), expected[i].first);
        EXPECT_EQ(text(reference, "size"), expected[i].second);
        EXPECT_EQ(LegacyFileReferenceClasses::transferOf(reference)->accessFlags(), LegacyFileTransfer::kContentsReadable);
    }

    log.lines.clear();
    answerDialogs({});
    EXPECT_EQ(callText(list, "browse"), "true");
    EXPECT_EQ(list->getMember("fileList").objectValue()->getLength(), 0u);
    EXPECT_NE(list->getMember("fileList").objectValue(), files);
    run.serve();
    EXPECT_EQ(log.lines, std::vector<std::string> {"onCancel"});
    EXPECT_EQ(callText(list, "browse", {str("*.txt")}), "false") << "a typelist that is no array";
}

} // namespace
} // namespace coreplayer::test
