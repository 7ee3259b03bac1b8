// URLLoader, URLStream and URLVariables as a writer-made movie's code uses
// them, run by qvxrun's movie mode in process against nginx on a loopback
// port: the events of each load in order, what the loader's data and the
// stream's buffer hold at the end, the synchronous refusals, and what the
// server received (credentials, GET data after a query).

#include "tools/qvxrun/MovieRun.h"
#include "tests/net/script/movie/UrlBlockMovie.h"
#include "tests/net/urlloading/NginxServer.h"
#include "tests/net/urlloading/HttpTestServer.h"
#include "tests/player/loading/Mp3Fixtures.h"
#include "tests/tools/qvxrun/MovieRunOutput.h"

#include "scriptblocks/urltest/UrltestBlockIds.h"
#include "tools/qvx/Mp3Frames.h"
#include "tools/qvx/QvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <zlib.h>

namespace coreplayer::test {
namespace {

// An ID3v2.3 tag of 4000 bytes (a TIT2 frame, then padding) before 'mp3'.
std::vector<uint8_t> taggedMp3(const std::vector<uint8_t>& mp3)
{
    const std::string title = "Fetched tone";
    std::vector<uint8_t> tag {'I', 'D', '3', 3, 0, 0};
    const uint32_t size = 4000 - 10;
    tag.insert(tag.end(), {uint8_t(size >> 21 & 0x7f), uint8_t(size >> 14 & 0x7f), uint8_t(size >> 7 & 0x7f), uint8_t(size & 0x7f)});
    const uint32_t n = uint32_t(title.size() + 1);
    tag.insert(tag.end(), {'T', 'I', 'T', '2', uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), 0, 0, 0});
    tag.insert(tag.end(), title.begin(), title.end());
    tag.resize(4000, 0);
    tag.insert(tag.end(), mp3.begin(), mp3.end());
    return tag;
}

// The shortest decimal text that reads back as 'v', as script code prints it.
std::string shortest(double v)
{
    char buffer[64];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
        if (std::strtod(buffer, nullptr) == v)
            break;
    }
    return buffer;
}

// The lines of a Sound load of 'size' bytes that arrives in one piece:
// what id3 gave, and what length, url and isURLInaccessible read at the end.
std::vector<std::string> onePieceLoad(const std::string& label, const std::string& size, const std::string& length,
                                      const std::string& id3, const std::string& url, const char* inaccessible)
{
    return {
        label + " load isBuffering=true url=null",
        label + " open",
        label + " progress 0/" + size + " isBuffering=true",
        label + " id3 isBuffering=true id3=" + id3,
        label + " progress " + size + "/" + size + " isBuffering=true",
        label + " complete id3=" + id3 + " length=" + length + " isBuffering=false url=" + url + " inaccessible=" + inaccessible,
    };
}

// One red pixel, as a PNG file.
constexpr unsigned char kRedPixel[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                                       0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                                       0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78,
                                       0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9, 0xfe, 0x92,
                                       0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

class URLLoadingMovie : public ::testing::Test {
protected:
    URLLoadingMovie() : folder(std::filesystem::path(testing::TempDir()) / ("urlmovie-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(folder / "sandbox");
    }
    ~URLLoadingMovie() override
    {
        unsetenv("URLTEST_BASE");
        unsetenv("URLTEST_CASE");
        unsetenv("URLTEST_CHILD");
        unsetenv("URLTEST_ALLOW");
        unsetenv("URLTEST_LABEL");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // The "vm: " lines of a run of the movie in the named case.
    std::vector<std::string> run(const char* name, const std::string& base, const std::string& url, int frames = 120,
                                 uint8_t version = 13)
    {
        setenv("URLTEST_BASE", base.c_str(), 1);
        setenv("URLTEST_CASE", name, 1);
        const std::string path = (folder / "main.qvx").string();
        const std::vector<uint8_t> movie = urlBlockMovie("UrlRoot", version, placedClip);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
        qorex::ScopedCompiledBlock code(&qorex::scriptblocks::urltest::descriptor);
        MovieRunOptions options;
        options.path = path;
        options.url = url;
        options.sandbox = (folder / "sandbox").string();
        options.frames = frames;
        options.hostVariables = hostVariables;
        const MovieRunOutput out = runMovieCapturing(options);
        EXPECT_EQ(out.status, 0) << out.text;
        std::vector<std::string> lines;
        for (const std::string& line : out.lines())
            if (line.rfind("vm: ", 0) == 0)
                lines.push_back(line.substr(4));
        text = out.text;
        return lines;
    }

    // 'bytes' written to 'path'; the path.
    static std::string writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path.string();
    }

    // Half a second of a 44100 Hz lame tone behind the 4000-byte ID3v2.3
    // tag, written as tagged.mp3: its path, its size and the length its
    // Sound reads once loaded, as script code prints them.
    struct TaggedTone {
        std::string file, size, length;
    };
    TaggedTone writeTaggedTone()
    {
        const EncodedMp3 tone = encodeTone(44100, 128, 0.5);
        EXPECT_FALSE(tone.bytes.empty());
        const std::vector<uint8_t> tagged = taggedMp3(tone.bytes);
        return {writeFile(folder / "tagged.mp3", tagged), std::to_string(tagged.size()),
                shortest(qvx::summariseMp3(tone.bytes).samples * 1000.0 / 44100)};
    }

    std::filesystem::path folder;
    std::string text;
    // The movie's timeline places a clip (urlBlockMovie).
    bool placedClip = false;
    // What the host passes to the root movie (MovieRunOptions).
    std::string hostVariables;
};

TEST_F(URLLoadingMovie, LoadsReportInOrderAndLeaveTheirData)
{
    if (!qnet::testing::NginxServer::available())
        GTEST_SKIP() << "nginx is not installed";
    qnet::testing::NginxServer server(folder / "nginx",
                                      "location = /ten { return 200 \"0123456789\"; }\n"
                                      "location = /missing { return 404 \"gone\"; }\n"
                                      "location = /missing.mp3 { return 404 \"no\"; }\n"
                                      "location = /moved { return 302 /ten; }\n"
                                      "location = /query { if ($arg_b = \"\") { return 302 /query?b=2; } return 200 \"q\"; }\n"
                                      "location = /vars { return 200 \"a=1&b=2&a=3\"; }\n"
                                      "location = /empty { return 200 \"\"; }\n"
                                      // Credentials go once the server asks for them.
                                      "location = /auth { if ($http_authorization = \"\") { add_header WWW-Authenticate "
                                      "'Basic realm=\"lab\"' always; return 401; } return 200 \"$http_authorization\"; }\n"
                                      "location = /q { return 200 \"$args\"; }\n"
                                      "location = /headers { add_header X-Lab-One first; add_header X-Lab-Two \"second, too\"; "
                                      "return 200 \"h\"; }\n");
    ASSERT_NE(server.port(), 0u);
    // A UTF-8 body behind a byte-order mark.
    std::ofstream(server.root() / "bom", std::ios::binary) << "\xef\xbb\xbfh\xc3\xa9llo";
    // A lame-made tone behind a tag, for Sound.load.
    const EncodedMp3 tone = encodeTone(44100, 128, 0.5);
    ASSERT_FALSE(tone.bytes.empty());
    const std::vector<uint8_t> tagged = taggedMp3(tone.bytes);
    std::ofstream(server.root() / "tagged.mp3", std::ios::binary).write(reinterpret_cast<const char*>(tagged.data()), std::streamsize(tagged.size()));
    const qvx::Mp3Summary summary = qvx::summariseMp3(tone.bytes);
    const std::string size = std::to_string(tagged.size());
    const std::string base = server.url("");
    // The lab's tables: a file of the bundle, two folders above the movie.
    std::filesystem::create_directories(folder / "sandbox" / "bundle" / "CSV");
    std::ofstream(folder / "sandbox" / "bundle" / "CSV" / "x.csv", std::ios::binary) << "name,mass\nH2O,18\n";
    const std::vector<std::string> lines = run("web", base, "app:/lab/assets/main.qvx");
    const std::vector<std::string> expected = {
        // Before any load: nothing is open; the settings' checks.
        "before load readByte -> IOError #2029 bytesAvailable -> IOError #2029 close -> IOError #2029 connected=false",
        "objectEncoding=1 -> ArgumentError #2008 endian=LITTLEENDIAN -> ArgumentError #2008 endian=null -> TypeError #2007",
        "objectEncoding=0 endian=littleEndian position=0",
        "load null -> TypeError #2007 loader load null -> TypeError #2007",
        // Refused when the load builds the header text; the stream stays closed.
        "long headers -> ArgumentError #2145 connected=false",
        // The pairs before the malformed piece are kept.
        "decode a=1&&b=2 -> Error #2101 a=1 b=undefined",
        "decode empty -> Error #2101",
        "decode null -> TypeError #1009",
        "round trip 320 pairs: ok",
        "ten open",
        "ten progress 10/10",
        "ten httpStatus 200 redirected=false",
        "ten complete data=string:0123456789 loaded=10/10",
        // The mark is not part of the text.
        "bom open",
        "bom progress 9/9",
        "bom httpStatus 200 redirected=false",
        "bom complete data=string:h\xc3\xa9llo loaded=9/9",
        // Content above version 9 gets the error body, and the load still fails.
        "missing open",
        "missing progress 4/4",
        "missing httpStatus 404 redirected=false",
        "missing ioError 2032 text=BASE/missing data=string:gone loaded=4/4",
        // With a listener for the response, the load completes.
        "missing-body open",
        "missing-body httpResponseStatus 404 redirected=false url=BASE/missing headers=",
        "missing-body progress 4/4",
        "missing-body httpStatus 404 redirected=false",
        "missing-body complete data=string:gone loaded=4/4",
        // A redirect to another path; a stream's bytes stay until read, then close twice.
        "moved open",
        "moved progress 10/10",
        "moved httpStatus 200 redirected=true",
        "moved complete available=10 read=0123456789 then=0 connected=true close= again=IOError #2029",
        // A redirect that changes only the query is no redirect.
        "query open",
        "query progress 1/1",
        "query httpStatus 200 redirected=false",
        "query complete available=1 read=q then=0 connected=true close= again=IOError #2029",
        "variables open",
        "variables progress 11/11",
        "variables httpStatus 200 redirected=false",
        "variables complete data=a=1,3(Array) b=2 loaded=11/11",
        // An empty body gives the empty String, not variables.
        "novars open",
        "novars httpStatus 200 redirected=false",
        "novars complete data=string: loaded=0/0",
        "credentials open",
        "credentials progress 22/22",
        "credentials httpStatus 200 redirected=false",
        "credentials complete data=string:Basic dXNlcjpzZWNyZXQ= loaded=22/22",
        "append open",
        "append progress 6/6",
        "append httpStatus 200 redirected=false",
        "append complete data=string:x=1a=1 loaded=6/6",
        // Only the second of two loads in a row is heard.
        "abandon open",
        "abandon progress 9/9",
        "abandon httpStatus 200 redirected=false",
        "abandon complete available=9 read=h\xc3\xa9llo then=0 connected=true close= again=IOError #2029",
        // The first loader again: its byte counts start from its last load's.
        "reused open",
        "reused progress 10/10",
        "reused httpStatus 200 redirected=false",
        "reused complete data=string:0123456789 loaded=10/10",
        // A local file: no HTTP status.
        "csv open",
        "csv progress 17/17",
        "csv httpStatus 0 redirected=false",
        "csv complete data=string:name,mass\\nH2O,18\\n loaded=17/17",
        "unkept open",
        "unkept progress 10/10",
        "unkept httpStatus 200 redirected=false",
        "unkept complete data=string:0123456789 loaded=10/10",
        // The tag's title is there when "id3" is first heard; the length is
        // the sample count of the MP3's frames at 44100 Hz. A sound shorter
        // than its buffer time is no longer buffering once it is complete.
        "sound open",
        "sound progress 0/" + size,
        "sound id3 songName=Fetched tone",
        "sound progress " + size + "/" + size,
        "sound complete bytesLoaded=" + size + " bytesTotal=" + size + " length=" + shortest(summary.samples * 1000.0 / 44100) +
            " isBuffering=false url=BASE/tagged.mp3",
        // The error body reaches the Sound too (content above version 9), then the load fails.
        "sound-missing open",
        "sound-missing progress 0/2",
        "sound-missing progress 2/2",
        "sound-missing ioError 2032 text=Error #2032",
        // The response URL the "moved" load recorded (BASE/ten) gives its origin.
        "redirected open",
        "redirected progress 10/10",
        "redirected httpStatus 200 redirected=false",
        "redirected complete available=10 read=0123456789 then=0 connected=true close= again=IOError #2029",
        // A stream hears the response with its headers as the server sent them.
        "headers open",
        "headers httpResponseStatus 200 redirected=false url=BASE/headers headers=X-Lab-One:first,X-Lab-Two:second, too",
        "headers progress 1/1",
        "headers httpStatus 200 redirected=false",
        "headers complete available=1 read=h then=0 connected=true close= again=IOError #2029",
        "done",
    };
    EXPECT_EQ(lines, expected) << text;
    // What the server saw: the stored credentials went with /auth only.
    const std::string log = server.accessLog();
    EXPECT_NE(log.find("GET /auth 401 "), std::string::npos) << log;
    EXPECT_NE(log.find("GET /auth 200 "), std::string::npos) << log;
    const size_t sent = log.find("auth=\"Basic dXNlcjpzZWNyZXQ=\"");
    EXPECT_NE(sent, std::string::npos) << log;
    EXPECT_EQ(log.find("auth=\"Basic", sent + 1), std::string::npos) << log;
    // Twenty requests: the abandoned first load of a stream was never sent.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 20) << log;
}

// A redirect that would take a custom header to another origin waits for
// that origin's policy: with none there, the header never goes and the
// load ends in "securityError". Within the origin it is followed at once.
// So does a Loader's POST whose body has a file part (2049: before, that
// branch of the Loader's refusal was never reached by a test).
TEST_F(URLLoadingMovie, RedirectsOfCustomHeadersToAnotherOriginAskItsPolicy)
{
    if (!qnet::testing::NginxServer::available())
        GTEST_SKIP() << "nginx is not installed";
    qnet::testing::NginxServer server(folder / "nginx", "location = /ten { return 200 \"0123456789\"; }\n"
                                                        "location = /hop-same { return 302 /ten; }\n"
                                                        "location = /hop-other { return 302 http://localhost:$server_port/ten; }\n");
    ASSERT_NE(server.port(), 0u);
    const std::string base = server.url("");
    const std::string other = "http://localhost:" + std::to_string(server.port());
    setenv("URLTEST_OTHER", other.c_str(), 1);
    const std::vector<std::string> lines = run("remote", base, base + "/main.qvx");
    unsetenv("URLTEST_OTHER");
    const std::vector<std::string> expected = {
        "hop-same open",
        "hop-same progress 10/10",
        "hop-same httpStatus 200 redirected=true",
        "hop-same complete read=0123456789",
        "hop-other httpStatus 302 redirected=false",
        "hop-other securityError 2170 text=Error #2170",
        "plain-other open",
        "plain-other httpStatus 200 redirected=true",
        "plain-other securityError 2048 text=Error #2048",
        // A Loader's body with a file part goes to the other origin only
        // with its policy's consent; it has none, so nothing is sent.
        "upload-other securityError 2049 text=Error #2049",
        "done",
    };
    EXPECT_EQ(lines, expected) << text;
    const std::string log = server.accessLog();
    EXPECT_NE(log.find("GET /crossdomain.xml 404"), std::string::npos) << log;
    EXPECT_EQ(log.find("POST"), std::string::npos) << log;
    // The failed policy fetch is remembered: the last loads ask for none.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6) << "hop-same, ten, hop-other, the policy file, hop-other, ten:\n"
                                                            << log;
}

// A redirect without custom headers is followed at once, and the other
// origin's policy decides the response afterwards. Here that policy file
// is held until the transfer has ended: the decision still reaches the
// held stream, which completes when granted and ends in "securityError"
// when refused. Before, an answer that came after the transfer's end was
// dropped and the stream stayed held with no ending event.
TEST_F(URLLoadingMovie, AResponseDecidedAfterTheTransferEndedStillEndsTheStream)
{
    const std::string file = (folder / "ten.txt").string();
    std::ofstream(file) << "0123456789";
    struct Case {
        bool granted;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {true, {"held open", "held progress 10/10", "held httpStatus 200 redirected=true", "held complete read=0123456789", "done"}},
        {false, {"held open", "held httpStatus 200 redirected=true", "held securityError 2048 text=Error #2048", "done"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.granted ? "granted" : "refused");
        qnet::testing::HttpTestServer server(HTTP_TEST_SERVER, folder / (c.granted ? "granting" : "refusing"));
        ASSERT_NE(server.port(), 0u);
        if (c.granted)
            server.setPolicy("localhost", "<cross-domain-policy><allow-access-from domain=\"127.0.0.1\"/></cross-domain-policy>");
        server.holdPolicy("localhost");
        setenv("URLTEST_FILE", file.c_str(), 1);
        setenv("URLTEST_OTHER", server.url("", "localhost").c_str(), 1);
        setenv("URLTEST_HOLD", (folder / (c.granted ? "granting" : "refusing") / "hold-localhost").c_str(), 1);
        const std::vector<std::string> lines = run("held", server.url(""), server.url("/main.qvx"));
        unsetenv("URLTEST_FILE");
        unsetenv("URLTEST_OTHER");
        unsetenv("URLTEST_HOLD");
        EXPECT_EQ(lines, c.expected) << text;
        const std::vector<std::string> requests = server.requests();
        EXPECT_NE(std::find(requests.begin(), requests.end(), "GET /crossdomain.xml localhost"), requests.end());
    }
}

// A body nobody reads while it loads waits in memory up to the
// administrator's URLStreamMemoryLimit: past it the transfer stops and the
// load ends with the stream's error. The default limit lets the same 3 MB
// through, and so does the 1 MB limit for a script that reads each piece
// as it comes (the limit bounds what is held, not what passes).
TEST_F(URLLoadingMovie, ABodyPastTheMemoryLimitEndsTheLoadWithItsError)
{
    const std::string file = (folder / "three-megabytes.bin").string();
    std::ofstream(file, std::ios::binary) << std::string(3 << 20, 'x');
    struct Case {
        const char* config;
        bool readsAlong;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"URLStreamMemoryLimit = 1\n", false, {"limit open", "limit httpStatus", "limit ioError 2032", "done"}},
        {"", false, {"limit open", "limit httpStatus", "limit complete available=3145728", "done"}},
        {"URLStreamMemoryLimit = 1\n", true,
         {"limit open", "limit httpStatus", "limit complete available=0 read=3145728", "done"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.config) + (c.readsAlong ? " read along" : ""));
        if (c.readsAlong)
            setenv("URLTEST_READ", "1", 1);
        else
            unsetenv("URLTEST_READ");
        qnet::testing::HttpTestServer server(HTTP_TEST_SERVER, folder / "limit");
        ASSERT_NE(server.port(), 0u);
        std::filesystem::create_directories(folder / "sandbox" / "bundle");
        std::ofstream(folder / "sandbox" / "bundle" / "kks.cfg") << c.config;
        setenv("URLTEST_FILE", file.c_str(), 1);
        const std::vector<std::string> lines = run("limit", server.url(""), server.url("/main.qvx"));
        unsetenv("URLTEST_FILE");
        unsetenv("URLTEST_READ");
        EXPECT_EQ(lines, c.expected) << text;
    }
}

// Streams of servers that misbehave end with the stream's error, one after
// another: a redirect to itself at its first repeat (one request), an
// endless chain of redirects after its 20th, a redirect to a file URL by
// the player's own rule (the file is never read), a server that stops after
// its headers once the request's idle time-out passes without a byte, and
// one that drips a byte every 50 ms for a second and then stops: its gaps
// are well within its 1 s time-out, so every byte arrives before the
// silence ends the stream.
TEST_F(URLLoadingMovie, MisbehavingServersEndTheStreamWithItsError)
{
    const std::string file = writeFile(folder / "secret.txt", {'s', 'e', 'c', 'r', 'e', 't'});
    qnet::testing::HttpTestServer server(HTTP_TEST_SERVER, folder / "server");
    ASSERT_NE(server.port(), 0u);
    setenv("URLTEST_FILE", file.c_str(), 1);
    const std::vector<std::string> lines = run("guards", server.url(""), "app:/main.qvx", 600);
    unsetenv("URLTEST_FILE");
    const std::vector<std::string> expected = {
        "self httpStatus 302",
        "self ioError 2032 available=0",
        "hops httpStatus 302",
        "hops ioError 2032 available=0",
        "to-file httpStatus 302",
        "to-file ioError 2032 available=0",
        // The headers came: the stream opened and heard its status.
        "stalled open",
        "stalled httpStatus 200",
        "stalled ioError 2032 available=0",
        "drip open",
        "drip httpStatus 200",
        "drip ioError 2032 available=20",
        "done",
    };
    EXPECT_EQ(lines, expected) << text;
    const std::vector<std::string> requests = server.requests();
    auto asked = [&](const std::string& line) { return std::count(requests.begin(), requests.end(), line); };
    EXPECT_EQ(asked("GET /self 127.0.0.1"), 1);
    EXPECT_EQ(asked("GET /hops 127.0.0.1"), 21) << "the first request and its 20 redirects";
    EXPECT_EQ(asked("GET /redirect 127.0.0.1"), 1);
}

// Content of another host is not led onto this machine by a redirect: the
// loopback server's redirect to its other address is refused before any
// request goes there, though a direct load of the same URL, which that
// address's policy file grants, completes.
TEST_F(URLLoadingMovie, ARedirectOntoThisMachineIsRefusedForContentFromElsewhere)
{
    qnet::testing::HttpTestServer server(HTTP_TEST_SERVER, folder / "server");
    ASSERT_NE(server.port(), 0u);
    const char* everyone = "<cross-domain-policy><allow-access-from domain=\"*\"/></cross-domain-policy>";
    server.setPolicy("127.0.0.1", everyone);
    server.setPolicy("127.0.0.2", everyone);
    setenv("URLTEST_OTHER", server.url("", "127.0.0.2").c_str(), 1);
    const std::vector<std::string> lines = run("guards", server.url(""), "http://movies.example/main.qvx", 600);
    unsetenv("URLTEST_OTHER");
    const std::vector<std::string> expected = {
        "onto-local httpStatus 302",
        "onto-local ioError 2032 available=0",
        "direct open",
        "direct httpStatus 200",
        "direct complete available=10",
        "done",
    };
    EXPECT_EQ(lines, expected) << text;
    const std::vector<std::string> requests = server.requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "GET /data 127.0.0.2"), 1) << "the direct load only";
}

// sendToURL and Loader.load hand their requests over as URLLoader does
// (a Loader's web load runs on the URL stream provider, as URLLoader's):
// the method (a GET's variables go in the query only), the custom headers,
// the user agent, the body and the credentials stored for the host. Before,
// the user agent and the credentials were lost, and a privileged GET with
// variables went as a POST.
TEST_F(URLLoadingMovie, SendsAndLoaderLoadsCarryTheWholeRequest)
{
    if (!qnet::testing::NginxServer::available())
        GTEST_SKIP() << "nginx is not installed";
    // The credentials challenge; the image also wants the custom header.
    const std::string challenge = "if ($http_authorization = \"\") { add_header WWW-Authenticate 'Basic realm=\"lab\"' "
                                  "always; return 401; }";
    qnet::testing::NginxServer server(folder / "nginx", "location = /lab { " + challenge + " return 200 \"ok\"; }\n"
                                                        "location = /lab.png { if ($http_x_lab != \"1\") { return 403; } " +
                                                            challenge + " }\n"
                                                        "location = /missing.png { return 404; }\n"
                                                        "location = /moved.png { return 302 /lab.png; }\n");
    ASSERT_NE(server.port(), 0u);
    std::ofstream(server.root() / "lab.png", std::ios::binary).write(reinterpret_cast<const char*>(kRedPixel), sizeof kRedPixel);
    const std::vector<std::string> lines = run("others", server.url(""), "app:/lab/assets/main.qvx");
    // Each Loader load says its status before it ends; the redirected
    // one's content has the URL it came from. Content of this version
    // receives a 404's body, so that load had opened: 2036.
    const std::vector<std::string> expected = {
        "sent",
        "loader/lab.png open",
        "loader/lab.png httpStatus 200 redirected=false",
        "loader/lab.png complete width=1 url=BASE/lab.png?a=1",
        "loader/missing.png open",
        "loader/missing.png httpStatus 404 redirected=false",
        "loader/missing.png ioError 2036 text=Error #2036",
        "loader/moved.png open",
        "loader/moved.png httpStatus 200 redirected=true",
        "loader/moved.png complete width=1 url=BASE/lab.png?a=1",
        "done",
    };
    EXPECT_EQ(lines, expected) << text;
    const std::string log = server.accessLog();
    const std::string form = "ct=\"application/x-www-form-urlencoded\"";
    const std::string auth = "auth=\"Basic dXNlcjpzZWNyZXQ=\"";
    // The send: a POST of its three bytes, asked for credentials once.
    EXPECT_NE(log.find("POST /lab 401 ua=\"lab-agent/1\""), std::string::npos) << log;
    const size_t posted = log.find("POST /lab 200 ua=\"lab-agent/1\"");
    ASSERT_NE(posted, std::string::npos) << log;
    const std::string postLine = log.substr(posted, log.find('\n', posted) - posted);
    EXPECT_NE(postLine.find(form + " " + auth), std::string::npos) << postLine;
    EXPECT_NE(postLine.find("length=\"3\""), std::string::npos) << postLine;
    // The Loader: a GET without a body.
    EXPECT_NE(log.find("GET /lab.png 401 ua=\"lab-agent/2\""), std::string::npos) << log;
    const size_t got = log.find("GET /lab.png 200 ua=\"lab-agent/2\"");
    ASSERT_NE(got, std::string::npos) << log;
    const std::string getLine = log.substr(got, log.find('\n', got) - got);
    EXPECT_NE(getLine.find(auth), std::string::npos) << getLine;
    EXPECT_NE(getLine.find("length=\"-\""), std::string::npos) << getLine;
    // The redirect keeps the custom header within the origin (else 403).
    EXPECT_NE(log.find("GET /moved.png 302 ua=\"lab-agent/2\""), std::string::npos) << log;
    EXPECT_EQ(log.find("403"), std::string::npos) << log;
    // The send, the image, the missing one, the redirect and the image again.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 8) << log;
}

// Loader loads of another host's image by remote content at BASE (the
// Python server as 127.0.0.1; the other host is the same server named
// "localhost"). With checkPolicyFile the other host's policy file is
// fetched through the player's policy-file manager before the image, and
// its answer decides whether the content's bytes, the Loader's content and
// its pixels may be read; without it the policy files loaded so far
// decide: none yet (2122), then the fetched one, granting or not (2123).
// A load of BASE that a redirect takes to the other host is decided for
// the host it ended at. BASE's own image is always readable, and readable
// content is the image's Bitmap. Before, every load without
// checkPolicyFile read as granted, and the content and its pixels were read
// whatever the policy said; later a readable image's content read null.
TEST_F(URLLoadingMovie, ALoadersContentIsReadAsThePolicyFilesOfItsOriginGrant)
{
    const std::string png = writeFile(folder / "red.png", std::vector<uint8_t>(std::begin(kRedPixel), std::end(kRedPixel)));
    const auto refused = [](const std::string& label, const char* id) {
        return std::vector<std::string> {label + " open", label + " securityError 2121",
                                         label + " complete bytes=null content=SecurityError #" + id + " draw=SecurityError #" + id};
    };
    // Readable bytes are the image movie the PNG became: 131 bytes, the
    // container's signature, the PNG's 69 bytes unchanged at 45. Readable
    // content is the Bitmap of the one red pixel.
    const auto readable = [](const std::string& label) {
        return std::vector<std::string> {label + " open",
                                         label + " complete bytes=131 XVQ image@45 content=Bitmap 1x1 ffff0000 ffff0000 draw=ok"};
    };
    struct Case {
        const char* granted;
        std::vector<std::vector<std::string>> loads;
    };
    const Case cases[] = {
        {"127.0.0.1", {refused("plain", "2122"), refused("redirected", "2122"), readable("same"), readable("checked"), readable("again")}},
        {"example.invalid", {refused("plain", "2122"), refused("redirected", "2122"), readable("same"), refused("checked", "2123"),
                             refused("again", "2123")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.granted);
        qnet::testing::HttpTestServer server(HTTP_TEST_SERVER, folder / ("server-" + std::string(c.granted)));
        ASSERT_NE(server.port(), 0u);
        setenv("URLTEST_FILE", png.c_str(), 1);
        setenv("URLTEST_OTHER", server.url("", "localhost").c_str(), 1);
        server.setPolicy("localhost", std::string("<cross-domain-policy><allow-access-from domain=\"") + c.granted
                                          + "\"/></cross-domain-policy>");
        const std::vector<std::string> lines = run("loaderpolicy", server.url(""), server.url("/main.qvx"), 480);
        unsetenv("URLTEST_FILE");
        unsetenv("URLTEST_OTHER");
        std::vector<std::string> expected;
        for (const std::vector<std::string>& load : c.loads)
            expected.insert(expected.end(), load.begin(), load.end());
        expected.push_back("done");
        EXPECT_EQ(lines, expected) << text;
        // Only the load with checkPolicyFile fetches the policy file.
        const std::vector<std::string> requests = {"GET /pieces localhost", "GET /redirect 127.0.0.1", "GET /pieces localhost",
                                                   "GET /pieces 127.0.0.1", "GET /crossdomain.xml localhost",
                                                   "GET /pieces localhost", "GET /pieces localhost"};
        EXPECT_EQ(server.requests(), requests);
    }
}

// A PNG of 'width' x 'height' 8-bit RGB pixels (rows of 'rgb').
std::vector<uint8_t> pngOf(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> png {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    const auto chunk = [&](const char* type, const std::vector<uint8_t>& body) {
        const uint32_t n = uint32_t(body.size());
        png.insert(png.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        std::vector<uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), body.begin(), body.end());
        const uint32_t crc = uint32_t(crc32(0, typed.data(), uInt(typed.size())));
        png.insert(png.end(), typed.begin(), typed.end());
        png.insert(png.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    };
    chunk("IHDR", {uint8_t(width >> 24), uint8_t(width >> 16), uint8_t(width >> 8), uint8_t(width), uint8_t(height >> 24),
                   uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height), 8, 2, 0, 0, 0});
    std::vector<uint8_t> rows;
    for (uint32_t y = 0; y < height; ++y) {
        rows.push_back(0);   // no filter
        rows.insert(rows.end(), rgb.begin() + y * width * 3, rgb.begin() + (y + 1) * width * 3);
    }
    uLongf packed = compressBound(uLong(rows.size()));
    std::vector<uint8_t> idat(packed);
    EXPECT_EQ(compress(idat.data(), &packed, rows.data(), uLong(rows.size())), Z_OK);
    idat.resize(packed);
    chunk("IDAT", idat);
    chunk("IEND", {});
    return png;
}

// Loader loads by application content of a 3 x 2 PNG from its file URL
// and of a 4 x 2 JPEG of one colour from nginx: each Loader's content
// (and its LoaderInfo's, the same object) is a Bitmap whose bitmapData has
// the image's size and pixels; the JPEG's colour is djpeg's decode of the
// same file. Before, an image's content read null. A load whose
// LoaderContext names a requestedContentParent puts its content there, not
// in the Loader.
TEST_F(URLLoadingMovie, ALoadedImagesContentIsABitmapOfItsPixels)
{
    if (!qnet::testing::NginxServer::available())
        GTEST_SKIP() << "nginx is not installed";
    qnet::testing::NginxServer server(folder / "nginx", "");
    ASSERT_NE(server.port(), 0u);
    // The player holds file URLs to its bundle folder.
    std::filesystem::create_directories(folder / "sandbox" / "bundle");
    const std::string png = writeFile(folder / "sandbox" / "bundle" / "six.png", pngOf(3, 2, {0xff, 0, 0, 0, 0xff, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0, 0,
                                                                       0x12, 0x34, 0x56}));
    // The JPEG: cjpeg of a PPM; its pixel as djpeg decodes it.
    std::string ppm = "P6\n4 2\n255\n";
    for (int i = 0; i < 8; ++i)
        ppm += "\x20\x80\xe0";
    std::ofstream(folder / "tile.ppm", std::ios::binary) << ppm;
    const std::string jpeg = (server.root() / "tile.jpg").string();
    ASSERT_EQ(qx::test::shell(("cjpeg -quality 95 -outfile '" + jpeg + "' '" + (folder / "tile.ppm").string() + "'").c_str()), 0);
    FILE* decoded = qx::test::openToolOutput(("djpeg -pnm '" + jpeg + "'").c_str(), "r");
    ASSERT_NE(decoded, nullptr);
    std::string pnm;
    for (int c; (c = std::fgetc(decoded)) != EOF;)
        pnm += char(c);
    ASSERT_EQ(qx::test::closeToolOutput(decoded), 0);
    ASSERT_EQ(pnm.rfind("P6\n4 2\n255\n", 0), 0u) << pnm.substr(0, 16);
    char colour[9];
    std::snprintf(colour, sizeof colour, "ff%02x%02x%02x", uint8_t(pnm[11]), uint8_t(pnm[12]), uint8_t(pnm[13]));
    // A movie of script content without a document class: a square.
    qvx::Shape square;
    square.bounds = {0, 400, 0, 400};
    square.fills = {{0, 120, 0, 255}};
    square.moveTo(0, 0).fill0(1).lineBy(400, 0).lineBy(0, 400).lineBy(-400, 0).lineBy(0, -400);
    qvx::Placement placed;
    placed.depth = 1;
    placed.character = 1;
    qvx::QvxWriter plain(13, qvx::Rect {0, 2000, 0, 2000}, 24 << 8);
    plain.fileAttributes(0x08);
    plain.defineShape(1, 1, square);
    plain.placeObject(placed);
    plain.showFrame();
    plain.end();
    const std::string movie = writeFile(folder / "sandbox" / "bundle" / "plain.qvx", plain.finish());
    setenv("URLTEST_FILE", png.c_str(), 1);
    setenv("URLTEST_PLAIN", movie.c_str(), 1);
    const std::vector<std::string> lines = run("imagecontent", server.url(""), "app:/main.qvx");
    unsetenv("URLTEST_FILE");
    unsetenv("URLTEST_PLAIN");
    const std::string shown = " info=same parent=loader children=1 root=self loaderInfo=loader's";
    const std::vector<std::string> expected = {
        "png complete content=Bitmap 3x2 ffff0000 ff123456" + shown,
        "jpeg complete content=Bitmap 4x2 " + std::string(colour) + " " + colour + shown,
        "movie complete content=MovieClip" + shown,
        // The content goes to the requested parent, out of the Loader; it
        // stays its own root, with the Loader's LoaderInfo.
        "parented complete content=Bitmap 3x2 ffff0000 ff123456 info=same parent=holder children=0 root=self loaderInfo=loader's",
        "done",
    };
    EXPECT_EQ(lines, expected) << text;
}

// A movie that remote content at BASE (the Python server as 127.0.0.1)
// loads into a Loader from another host (the same server named
// "localhost") runs as its own code in the context of its own URL: its
// constructor and its "enterFrame" listener run as that movie, and the
// Loader's content is refused to the loading code (SecurityError 2193)
// until the loaded movie calls Security.allowDomain("*"). That grant is its
// own context's: the root's context is unchanged, so a movie of a third
// host (the server at 127.0.0.2) that loads the root's own URL is still
// refused that content. LoaderInfo's parentAllowsChild follows the root's
// grant ("localhost": the other host's copies, not the third's) and
// childAllowsParent each copy's own. A movie of BASE itself is readable
// and of the same domain; its class is the root's (a child domain finds
// its parent's class first), so its code runs as the root's. Before, every
// loaded movie's code ran as the root's: the grant went to the root's
// context and every Loader read its content as its own.
// Display lists between the movies keep to the same rules, both ways. The
// root reads a copy's document object (getChildAt of the Loader), a Sprite
// of the copy's making and the clip the copy's timeline placed only where
// that copy allows it (SecurityError 2193 otherwise); the copies of the
// other host hand their placed clip to the root's own document object, and
// there it stays the copy's. A copy reads its parent, the root's Loader,
// and from its placed clip up, only where the root allows the copy's host
// (the root allows "localhost"; SecurityError 2047 otherwise), and the
// Stage's child, the root's document object, likewise (2193). Before, a
// document object was made as whatever code ran outside it, so every
// copy's was readable, and the root's was readable to every copy.
TEST_F(URLLoadingMovie, AMovieOfAnotherOriginIsReadOnlyAsItAllows)
{
    qnet::testing::HttpTestServer server(HTTP_TEST_SERVER, folder / "server");
    ASSERT_NE(server.port(), 0u);
    const std::string movie = (folder / "main.qvx").string();
    setenv("URLTEST_FILE", movie.c_str(), 1);
    setenv("URLTEST_OTHER", server.url("", "localhost").c_str(), 1);
    setenv("URLTEST_THIRD", server.url("", "127.0.0.2").c_str(), 1);
    placedClip = true;
    hostVariables = "who=the+host&size=0";
    // The root plays from the URL the copies of BASE load.
    std::vector<std::string> lines =
        run("moviecontent", server.url(""), server.url("/pieces?file=" + movie + "&size=100000"), 480);
    // The reports of the errors no Loader heard, apart: they come as the
    // frames run.
    std::vector<std::string> reported;
    std::erase_if(lines, [&](const std::string& line) {
        if (line.rfind("Error: ", 0) != 0)
            return false;
        reported.push_back(line);
        return true;
    });
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (std::vector<std::string> {"Error: closed's error", "Error: third's error"})) << text;
    unsetenv("URLTEST_FILE");
    unsetenv("URLTEST_OTHER");
    unsetenv("URLTEST_THIRD");
    const std::vector<std::string> expected = {
        "root parameters=file=FILE,size=100000,who=the host",
        "closed complete content=SecurityError #2193 sameDomain=false parentAllowsChild=true childAllowsParent=false"
        " document=SecurityError #2193 sprite=SecurityError #2193 placed=SecurityError #2193",
        "opened complete content=UrlRoot sameDomain=false parentAllowsChild=true childAllowsParent=true"
        " document=UrlRoot sprite=Sprite placed=MovieClip",
        "same complete content=UrlRoot sameDomain=true parentAllowsChild=true childAllowsParent=true"
        " document=UrlRoot sprite=Sprite placed=MovieClip",
        "third complete content=SecurityError #2193 sameDomain=false parentAllowsChild=false childAllowsParent=false"
        " document=SecurityError #2193 sprite=SecurityError #2193 placed=SecurityError #2193",
        "done",
        "closed: constructed as OTHER parameters=file=FILE,size=100000",
        "closed: frame as OTHER parent=Loader placed up=UrlRoot,Stage stage's child=UrlRoot",
        "opened: constructed as OTHER parameters=file=FILE,size=100000",
        "opened: frame as OTHER parent=Loader placed up=UrlRoot,Stage stage's child=UrlRoot",
        "same: constructed as BASE parameters=file=FILE,size=100000",
        "same: frame as BASE parent=Loader placed up=UrlRoot,Loader stage's child=UrlRoot",
        "third: constructed as THIRD parameters=file=FILE,size=100000",
        "third: frame as THIRD parent=SecurityError #2047 placed up=UrlRoot,SecurityError #2047"
        " stage's child=SecurityError #2193",
        "third: reads BASE content=SecurityError #2193",
        "inner: constructed as BASE parameters=file=FILE,size=100000",
        "inner: frame as BASE parent=SecurityError #2047 placed up=UrlRoot,SecurityError #2047"
        " stage's child=UrlRoot",
        // The closed copy's and the third's errors are kept from the root's
        // Loaders (and so reported); the inner copy's (the root's own
        // origin) reaches the root's Loader of the third copy, though not
        // the third's own.
        "root: a Loader heard inner's error in phase 1",
        "root: a Loader heard inner's error in phase 3",
        "root: a Loader heard opened's error in phase 1",
        "root: a Loader heard opened's error in phase 3",
        "root: a Loader heard same's error in phase 1",
        "root: a Loader heard same's error in phase 3",
    };
    EXPECT_EQ(lines, expected) << text;
}

// A load writes one receive span per block of its body and one close span
// at its end, each carrying the load's id (the same one throughout): a
// 69-byte image sent in pieces of 20 bytes. With a sampler attached, each
// block is delivered in the sampler's "[io]" pseudo-frame; the end is not.
TEST_F(URLLoadingMovie, ALoadsBlocksAndItsEndAreTelemetrySpansCarryingItsId)
{
    const std::string png = writeFile(folder / "red.png", std::vector<uint8_t>(std::begin(kRedPixel), std::end(kRedPixel)));
    qnet::testing::HttpTestServer server(HTTP_TEST_SERVER, folder / "server");
    ASSERT_NE(server.port(), 0u);
    setenv("URLTEST_FILE", png.c_str(), 1);
    const std::vector<std::string> lines = run("spans", server.url(""), server.url("/main.qvx"));
    unsetenv("URLTEST_FILE");
    std::string spans = "spans complete";
    for (size_t at = 0; at < sizeof kRedPixel; at += 20)
        spans += " .network.loader.receive=# in [io]";
    spans += " .network.loader.close=#";
    EXPECT_EQ(lines, (std::vector<std::string> {spans, "done"})) << text;
}

// Sound loads of remote content at BASE (127.0.0.1), against the Python
// server on loopback, which sends the file in pieces when asked to.
TEST_F(URLLoadingMovie, SoundLoadsInPiecesAndFromAnotherHost)
{
    qnet::testing::HttpTestServer server(HTTP_TEST_SERVER, folder / "server");
    ASSERT_NE(server.port(), 0u);
    const TaggedTone tone = writeTaggedTone();
    const std::string& file = tone.file;
    const std::string& size = tone.size;
    const std::string& length = tone.length;
    setenv("URLTEST_FILE", file.c_str(), 1);
    setenv("URLTEST_OTHER", server.url("", "localhost").c_str(), 1);
    server.setPolicy("localhost", "<cross-domain-policy><allow-access-from domain=\"127.0.0.1\"/></cross-domain-policy>");
    const std::vector<std::string> lines = run("sounds", server.url(""), server.url("/main.qvx"), 240);
    unsetenv("URLTEST_FILE");
    unsetenv("URLTEST_OTHER");

    // Pieces of 1000 bytes: "progress" after each; "id3" (with the title)
    // only after the piece that completes the 4000-byte tag. Meanwhile
    // `length` counts the frames whose headers have come, and buffering
    // (100 ms asked for) ends once that length has reached it.
    struct Progress {
        int64_t loaded;
        bool buffering;
        double length;
        std::vector<std::string> id3Before;   // id3's title at each "id3" heard since the previous progress
    };
    std::vector<Progress> progress;
    size_t at = 0;
    ASSERT_GT(lines.size(), 3u) << text;
    EXPECT_EQ(lines[at++], "pieces load isBuffering=true url=null") << text;
    EXPECT_EQ(lines[at++], "pieces open") << text;
    std::vector<std::string> id3Pending;
    for (; at < lines.size() && lines[at].rfind("pieces complete", 0) != 0; ++at) {
        const std::string& line = lines[at];
        if (line.rfind("pieces id3 isBuffering=true id3=", 0) == 0) {
            id3Pending.push_back(line.substr(32));
            continue;
        }
        long long loaded = 0, total = 0;
        char buffering[8] = {};
        double length = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "pieces progress %lld/%lld isBuffering=%5s length=%lf", &loaded, &total, buffering, &length), 4)
            << line << "\n" << text;
        EXPECT_EQ(std::to_string(total), size) << line;
        progress.push_back({loaded, std::string(buffering) == "true", length, id3Pending});
        id3Pending.clear();
    }
    EXPECT_TRUE(id3Pending.empty()) << text;
    ASSERT_GE(progress.size(), 3u) << text;
    EXPECT_EQ(progress.front().loaded, 0) << text;
    EXPECT_EQ(std::to_string(progress.back().loaded), size) << text;
    int piecesBeforeTag = 0, id3Events = 0;
    bool buffered = false;
    for (size_t i = 0; i < progress.size(); ++i) {
        const Progress& p = progress[i];
        SCOPED_TRACE(p.loaded);
        if (i > 0) {
            EXPECT_GT(p.loaded, progress[i - 1].loaded);
            EXPECT_GE(p.length, progress[i - 1].length);
        }
        // The tag holds the frame search back, and "id3" waits for all of
        // it: it comes with the piece that completes the tag, and again
        // with the next one when that piece held no frame header yet. The
        // tags are read once a frame has started the sound's data.
        const bool completesTag = p.loaded >= 4000 && (i == 0 || progress[i - 1].loaded < 4000);
        const bool followsBareTag = i > 0 && progress[i - 1].loaded == 4000;
        if (completesTag || followsBareTag) {
            EXPECT_EQ(p.id3Before, std::vector<std::string>{p.loaded == 4000 ? "null" : "Fetched tone"});
        } else {
            EXPECT_TRUE(p.id3Before.empty());
        }
        id3Events += int(p.id3Before.size());
        if (p.loaded <= 4000) {
            EXPECT_EQ(p.length, 0);
        }
        piecesBeforeTag += p.loaded > 0 && p.loaded < 4000;
        if (!p.buffering && !buffered) {
            buffered = true;
            EXPECT_GE(p.length, 100);
        }
        EXPECT_EQ(p.buffering, !buffered);
        if (p.length < 100) {
            EXPECT_TRUE(p.buffering);
        }
    }
    // The pieces came apart, and buffering ended while the load still ran.
    EXPECT_GE(piecesBeforeTag, 2) << text;
    EXPECT_GE(id3Events, 1) << text;
    EXPECT_TRUE(buffered) << text;
    EXPECT_FALSE(progress[progress.size() - 2].buffering) << text;
    // Same host as the movie: the whole URL, and the sound's tags.
    // A load that arrives in one piece: its lines, with what id3 gave and
    // what url and isURLInaccessible read at the end.
    auto onePiece = [&](const std::string& label, const std::string& id3, const std::string& url, const char* inaccessible) {
        return onePieceLoad(label, size, length, id3, url, inaccessible);
    };
    std::vector<std::string> expectedEnd = {
        "pieces complete id3=Fetched tone length=" + length + " isBuffering=false url=BASE/pieces?file=" + file +
            "&size=1000 inaccessible=false",
    };
    for (const auto& part : {
             // Another host: its tags are refused, though its URL, asked
             // for by the content itself, is not hidden.
             onePiece("other", "SecurityError #2122", "OTHER/pieces?file=" + file + "&size=100000", "false"),
             // Redirected there: only the origin of the URL it ended at.
             onePiece("redirected", "SecurityError #2122", "OTHER/", "true"),
             // With the policy file asked for first, its grant lets the tags be read.
             onePiece("policy", "Fetched tone", "OTHER/pieces?file=" + file + "&size=100001", "false"),
             // The URL a redirect ended at keeps the query of the URL asked for.
             onePiece("query", "Fetched tone", "BASE/pieces?to=BASE/pieces%3Ffile=" + file + "%26size=100002", "false"),
         })
        expectedEnd.insert(expectedEnd.end(), part.begin(), part.end());
    expectedEnd.push_back("done");
    const std::vector<std::string> end(lines.begin() + long(at), lines.end());
    EXPECT_EQ(end, expectedEnd) << text;
    // The policy file was asked for once, by the last load, before its
    // transfer; the refused reads of the tags fetched none.
    const std::vector<std::string> expectedRequests = {
        "GET /pieces 127.0.0.1",  "GET /pieces localhost",          "GET /redirect 127.0.0.1",
        "GET /pieces localhost",  "GET /crossdomain.xml localhost", "GET /pieces localhost",
        "GET /redirect 127.0.0.1", "GET /pieces 127.0.0.1",
    };
    EXPECT_EQ(server.requests(), expectedRequests);
}

// Sound loads that POST to the server: a body that carries a file asks the
// target for upload permission first (its policy grants another domain
// only, so the load ends with "securityError" 2049 and nothing is posted
// there); a form's variables ask nothing; the movie's own host grants it.
// Remote content may post a file only as a user action, which the
// administrator's setting stands for here.
TEST_F(URLLoadingMovie, SoundPostsOfAFileAskTheTargetForUploadPermission)
{
    qnet::testing::HttpTestServer server(HTTP_TEST_SERVER, folder / "server");
    ASSERT_NE(server.port(), 0u);
    const TaggedTone tone = writeTaggedTone();
    const std::string& file = tone.file;
    const std::string& size = tone.size;
    const std::string& length = tone.length;
    std::filesystem::create_directories(folder / "sandbox" / "bundle");
    std::ofstream(folder / "sandbox" / "bundle" / "kks.cfg") << "OverrideUserInvokedActions = 1\n";
    server.setPolicy("localhost", "<cross-domain-policy><allow-access-from domain=\"example.invalid\"/></cross-domain-policy>");
    setenv("URLTEST_FILE", file.c_str(), 1);
    setenv("URLTEST_OTHER", server.url("", "localhost").c_str(), 1);
    const std::vector<std::string> lines = run("soundposts", server.url(""), server.url("/main.qvx"), 240);
    unsetenv("URLTEST_FILE");
    unsetenv("URLTEST_OTHER");

    std::vector<std::string> expected = {
        "upload-other load isBuffering=true url=null",
        "upload-other securityError 2049 text=Error #2049",
    };
    for (const auto& part : {
             // The policy file that refused the upload refuses the tags too.
             onePieceLoad("form-other", size, length, "SecurityError #2123", "OTHER/pieces?file=" + file + "&size=100001", "false"),
             onePieceLoad("upload-same", size, length, "Fetched tone", "BASE/pieces?file=" + file + "&size=100002", "false"),
         })
        expected.insert(expected.end(), part.begin(), part.end());
    expected.push_back("done");
    EXPECT_EQ(lines, expected) << text;
    const std::vector<std::string> expectedRequests = {
        "GET /crossdomain.xml localhost",
        "POST /pieces localhost",
        "POST /pieces 127.0.0.1",
    };
    EXPECT_EQ(server.requests(), expectedRequests);
}

// A Sound load of a local file (of the bundle: the player reads no other):
// local-with-file content, outside the trusted sandboxes, gets a failed
// load ("ioError" 2032) while the player enforces its local sandboxes;
// application content loads the file.
TEST_F(URLLoadingMovie, ASoundOfALocalFileLoadsOnlyForTrustedContent)
{
    const EncodedMp3 tone = encodeTone(44100, 128, 0.5);
    ASSERT_FALSE(tone.bytes.empty());
    const std::string movieFolder = (folder / "local").string();
    std::filesystem::create_directories(movieFolder);
    std::filesystem::create_directories(folder / "sandbox" / "bundle");
    const std::string file = writeFile(folder / "sandbox" / "bundle" / "tone.mp3", tone.bytes);
    const std::string size = std::to_string(tone.bytes.size());
    const std::string length = shortest(qvx::summariseMp3(tone.bytes).samples * 1000.0 / 44100);
    setenv("URLTEST_FILE", file.c_str(), 1);
    const std::vector<std::string> local = run("soundfiles", "", "file://" + movieFolder + "/main.qvx", 60);
    const std::vector<std::string> application = run("soundfiles", "", "app:/main.qvx", 60);
    unsetenv("URLTEST_FILE");
    const std::vector<std::string> refused = {
        "file load isBuffering=true url=null",
        "file ioError 2032 text=Error #2032",
        "done",
    };
    EXPECT_EQ(local, refused) << text;
    const std::vector<std::string> loaded = {
        "file load isBuffering=true url=null",
        "file open",
        "file progress 0/" + size + " isBuffering=true",
        "file progress " + size + "/" + size + " isBuffering=true",
        "file complete id3=null length=" + length + " isBuffering=false url=file://" + file + " inaccessible=false",
        "done",
    };
    EXPECT_EQ(application, loaded) << text;
}

// A load redirected to the movie's own host written as one number
// (2130706433 for 127.0.0.1): the URL it ended at names the address in its
// canonical form (the transfer reports it so), so the content counts as
// the movie's own.
TEST_F(URLLoadingMovie, ARedirectToANumericAddressEndsAtItsCanonicalForm)
{
    qnet::testing::HttpTestServer server(HTTP_TEST_SERVER, folder / "server");
    ASSERT_NE(server.port(), 0u);
    const TaggedTone tone = writeTaggedTone();
    const std::string numeric = server.url("", "2130706433");
    setenv("URLTEST_FILE", tone.file.c_str(), 1);
    setenv("URLTEST_NUMERIC", numeric.c_str(), 1);
    const std::vector<std::string> lines = run("soundhosts", server.url(""), server.url("/main.qvx"), 120);
    unsetenv("URLTEST_FILE");
    unsetenv("URLTEST_NUMERIC");
    std::vector<std::string> expected = onePieceLoad("address", tone.size, tone.length, "Fetched tone",
        "BASE/pieces?to=" + numeric + "/pieces%3Ffile=" + tone.file + "%26size=100000", "false");
    expected.push_back("done");
    EXPECT_EQ(lines, expected) << text;
}

// While a 22050 Hz MP3 loads, its length counts the frames whose headers
// have come: in 44.1 kHz frames / 44.1 for content of version 10 and
// above, and those frames × 1000 / 22050 (twice as long) for version 9.
// Once loaded both give the sound's own length.
TEST_F(URLLoadingMovie, TheLengthOfALoadingSoundFollowsTheContentVersion)
{
    qnet::testing::HttpTestServer server(HTTP_TEST_SERVER, folder / "server");
    ASSERT_NE(server.port(), 0u);
    const EncodedMp3 tone = encodeTone(22050, 64, 0.6);
    ASSERT_FALSE(tone.bytes.empty());
    const qvx::Mp3Summary summary = qvx::summariseMp3(tone.bytes);
    ASSERT_EQ(summary.sampleRate, 22050u);
    const std::string file = writeFile(folder / "tone22.mp3", tone.bytes);
    const std::string size = std::to_string(tone.bytes.size());
    setenv("URLTEST_FILE", file.c_str(), 1);
    // The lengths heard with each piece, and the one at the end.
    auto lengths = [&](uint8_t version, double& end) {
        const std::vector<std::string> lines = run("soundrate", server.url(""), server.url("/main.qvx"), 120, version);
        std::vector<std::pair<long long, double>> heard;
        end = -1;
        for (const std::string& line : lines) {
            long long loaded = 0, total = 0;
            double length = -1;
            char buffering[8] = {};
            if (std::sscanf(line.c_str(), "rate progress %lld/%lld isBuffering=%5s length=%lf", &loaded, &total, buffering, &length) == 4)
                heard.emplace_back(loaded, length);
            const size_t at = line.find(" length=");
            if (line.rfind("rate complete", 0) == 0 && at != std::string::npos)
                end = std::strtod(line.c_str() + at + 8, nullptr);
        }
        EXPECT_FALSE(lines.empty() || lines.back() != "done") << text;
        return heard;
    };
    double end9 = 0, end10 = 0;
    const auto nine = lengths(9, end9);
    const auto ten = lengths(10, end10);
    unsetenv("URLTEST_FILE");
    ASSERT_EQ(nine.size(), ten.size());
    ASSERT_GE(ten.size(), 4u) << text;
    int partial = 0;
    for (size_t i = 0; i < ten.size(); ++i) {
        SCOPED_TRACE(ten[i].first);
        EXPECT_EQ(nine[i].first, ten[i].first);
        const bool loading = ten[i].first > 0 && std::to_string(ten[i].first) != size;
        if (loading && ten[i].second > 0) {
            ++partial;
            // The 44.1 kHz frame count c behind both: c / 44.1 and c × 1000 / 22050.
            const double frames = ten[i].second * 44.1;
            EXPECT_NEAR(frames, std::round(frames), 1e-6);
            EXPECT_DOUBLE_EQ(nine[i].second, std::round(frames) * 1000 / 22050);
        }
    }
    EXPECT_GE(partial, 2) << text;
    const double whole = std::ceil(summary.samples * 44100.0 / 22050) * 1000 / 44100;
    EXPECT_DOUBLE_EQ(end10, whole) << text;
    EXPECT_DOUBLE_EQ(end9, whole) << text;
}

// Refusals of local-with-file content are thrown by load; the listeners
// already on the stream hear nothing in the frames after.
TEST_F(URLLoadingMovie, RefusedLoadsThrowAndDispatchNothing)
{
    const std::string movieFolder = (folder / "local").string();
    std::filesystem::create_directories(movieFolder);
    const std::vector<std::string> lines = run("local", "", "file://" + movieFolder + "/main.qvx", 12);
    const std::vector<std::string> expected = {
        "telnet -> SecurityError #2028",
        "file upload -> SecurityError #2176 connected=false",
    };
    EXPECT_EQ(lines, expected) << text;
}

} // namespace
} // namespace coreplayer::test
