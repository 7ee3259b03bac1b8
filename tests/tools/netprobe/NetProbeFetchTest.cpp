// netprobe fetch against an nginx on a loopback port: the headers a load
// sends, the redirect rules, credentials, the status rules and cookies.

#include "tests/net/urlloading/HttpTestServer.h"
#include "tests/net/urlloading/NginxServer.h"
#include "tests/tools/support/ToolCommandTest.h"
#include "tests/support/ChildProcess.h"

#include <sstream>
#include <vector>

#include <sys/resource.h>

using qnet::testing::NginxServer;
using qorex::test::readFile;
using qorex::test::writeFile;

namespace {

// Each location gives the tests one fixed behaviour of the server. The regular expression answers
// /hop with /hopx, that with /hopxx and so on, so no URL of the chain repeats and a check for
// loops alone would not end it. /loop-b names /loop-a? because an exact location is matched
// without the query: the same location serves a URL that is spelled differently. /tolocal takes
// its port from $server_port, as the port is not known when this text is written.
const char* kLocations = R"conf(
    location = /echo { return 200 "echo\n"; }
    location = /r302 { return 302 /echo; }
    location = /r307 { return 307 /echo; }
    location = /script { absolute_redirect off; return 302 "javascript:alert(1)"; }
    location = /self { return 302 /self; }
    location = /loop-a { return 302 /loop-b; }
    location = /loop-b { return 302 /loop-a?; }
    location ~ ^/hop(x*)$ { return 302 /hop$1x; }
    location = /tofile { absolute_redirect off; return 302 "file:///etc/hostname"; }
    location = /tolocal { return 302 http://127.0.0.1:$server_port/echo; }
    location = /cookie { add_header Set-Cookie "flavour=mint; Path=/"; return 302 /echo; }
    location = /s204 { return 204; }
    location = /s304 { return 304; }
    location = /s404 { return 404 "missing\n"; }
    location /private/ { auth_basic "lab"; auth_basic_user_file htpasswd; }
)conf";

// Every test gets its own server and so its own access log, which lets the tests count requests
// and address them by index. A test of this fixture needs nginx even if it never asks the server
// for anything: without nginx, SetUp skips it.
class NetProbeFetch : public qorex::test::ToolCommandTest {
protected:
    NetProbeFetch() : ToolCommandTest("NETPROBE") {}

    void SetUp() override
    {
        ToolCommandTest::SetUp();
        // A failed ASSERT returns only from the base class's SetUp and not from this one, so it
        // has to be asked for here before m_dir is relied on.
        if (HasFatalFailure())
            return;
        if (!NginxServer::available())
            GTEST_SKIP() << "nginx is not installed";
        server = std::make_unique<NginxServer>(m_dir / "nginx", kLocations);
        ASSERT_NE(server->port(), 0) << readFile(m_dir / "nginx" / "error.log");
        // The files may follow the start of the server, because nginx opens them when a request
        // needs them, the password file included. Their sizes show up in the tests: "hello" is the
        // 5 of "open 5", and the private text with its newline is 12 bytes.
        writeFile(server->root() / "file.txt", "hello");
        std::filesystem::create_directories(server->root() / "private");
        writeFile(server->root() / "private" / "p.txt", "secret text\n");
        writeFile(m_dir / "nginx" / "htpasswd", "lab:{PLAIN}secret\n");
    }
    void TearDown() override
    {
        // Destroyed before the base class's teardown, since its directory lies under m_dir. After
        // a skip or a failed setup the pointer may still be null, and then reset does nothing.
        server.reset();
        ToolCommandTest::TearDown();
    }

    // The exit status; standard output in 'out'.
    int fetch(const std::string& path, const std::string& options, std::string& out)
    {
        std::string err;
        // The URL is quoted for the shell, while the options go in bare so that the shell splits
        // them into words; an option with a space in it must bring its own quotes, as 'Range:
        // bytes=1-2' does. Each call overwrites out.txt, so 'out' holds the last load alone.
        int status = run("fetch '" + server->url(path) + "' " + options + " >'" + (m_dir / "out.txt").string() + "'", err);
        out = readFile(m_dir / "out.txt");
        return status;
    }
    // The access log's lines.
    std::vector<std::string> log() const
    {
        // The log grows over the whole test and is read from its start on each call. A followed
        // redirect or an answered challenge adds a line of its own, so indexes count requests and
        // not calls of fetch.
        std::vector<std::string> lines;
        std::istringstream in(server->accessLog());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::string url(const std::string& path) const { return server->url(path); }

    std::unique_ptr<NginxServer> server;
};

TEST_F(NetProbeFetch, AGetSendsTheUserAgentAndTheVersionAndNoContentType)
{
    std::string out;
    ASSERT_EQ(fetch("/file.txt", "", out), 0);
    EXPECT_EQ(out, "response 200 " + url("/file.txt") + "\nopen 5\ndata 5\ncomplete\n");
    ASSERT_EQ(log().size(), 1u);
    // The line is compared whole, so a header that is newly sent shows up as well as one that
    // changes. nginx logs "-" for a header the request did not carry.
    EXPECT_EQ(log()[0],
        "GET /file.txt 200 ua=\"Mozilla/5.0 (iOS; U; en) AppleWebKit/533.19.4 (KHTML, like Gecko) MirelQRI/21.0\" "
        "ver=\"21,0,0,157\" ct=\"-\" auth=\"-\" range=\"-\" length=\"-\" referer=\"-\" cookie=\"-\" accept=\"-\"");
}

TEST_F(NetProbeFetch, RequestBodiesHeadersAndReferers)
{
    std::string out;
    EXPECT_EQ(fetch("/echo", "--method POST --body abc --remoting", out), 0);
    // A text body: GET up to version 7, POST from 8 on.
    EXPECT_EQ(fetch("/echo", "--method POST --body a=1 --version 7", out), 0);
    EXPECT_EQ(fetch("/echo", "--method POST --body a=1 --version 8", out), 0);
    // The header text's first line is the content type; "Range" goes as given.
    EXPECT_EQ(fetch("/file.txt", "--header text/plain --header 'Range: bytes=1-2'", out), 0);
    // Bytes 1 to 2 of "hello", both ends included, are "el": two bytes, so open and data both say
    // 2.
    EXPECT_EQ(out, "response 206 " + url("/file.txt") + "\nopen 2\ndata 2\ncomplete\n");
    EXPECT_EQ(fetch("/file.txt", "--referer http://page.example/index.html", out), 0);
    EXPECT_EQ(fetch("/file.txt", "--referer https://page.example/index.html", out), 0);
    std::vector<std::string> lines = log();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[0].find("POST /echo 200 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("ct=\"application/x-amf\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("length=\"3\""), std::string::npos) << lines[0];
    // With a start of 0, rfind can match only at the very beginning, so a result of 0 means that
    // the line starts with this text.
    EXPECT_EQ(lines[1].rfind("GET /echo 200 ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("length=\"-\""), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].rfind("POST /echo 200 ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("ct=\"application/x-www-form-urlencoded\""), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("ct=\"-\" auth=\"-\" range=\"bytes=1-2\""), std::string::npos)
        << "no body: no content type; " << lines[3];
    EXPECT_NE(lines[4].find("referer=\"http://page.example/index.html\""), std::string::npos) << lines[4];
    EXPECT_NE(lines[5].find("referer=\"-\""), std::string::npos) << "an https page is not named to http; " << lines[5];
}

TEST_F(NetProbeFetch, Redirects)
{
    std::string out;
    // Version 9 makes the text body go out as a POST. Up to version 7 it would be a GET from the
    // start and show nothing about how a 302 changes the method.
    ASSERT_EQ(fetch("/r302", "--method POST --body x=1 --version 9", out), 0);
    EXPECT_EQ(out, "response 302 " + url("/r302") + "\nredirect 302 " + url("/echo") + "\nresponse 200 " + url("/echo")
            + "\nopen 5\ndata 5\ncomplete\n");
    ASSERT_EQ(fetch("/r307", "--method POST --body x=1 --version 9", out), 0);
    // A PUT is not turned into a GET: the load ends at the 302 and /echo is never asked. The next
    // log line is therefore already that of the --no-follow load.
    EXPECT_EQ(fetch("/r302", "--method PUT --body x=1", out), 1);
    EXPECT_EQ(out, "response 302 " + url("/r302") + "\nerror refused-redirect method\n");
    EXPECT_EQ(fetch("/r302", "--no-follow", out), 1);
    // The body is nginx's own page for a 302, whose size is not fixed here, so only the start and
    // the end of the output are compared. "error 302" with its newline makes the last 10
    // characters.
    EXPECT_EQ(out.rfind("response 302 " + url("/r302") + "\nopen ", 0), 0u) << out;
    EXPECT_EQ(out.substr(out.size() - 10), "error 302\n") << out;
    for (const char* kind : { "2", "4" }) {
        EXPECT_EQ(fetch("/script", std::string("--check-kind ") + kind, out), 1);
        EXPECT_EQ(out, "response 302 " + url("/script") + "\nerror refused-redirect refused-scheme\n") << kind;
    }
    // Other kinds refuse it too, by the player's own rule (not an http or
    // https URL) rather than curl's want of the scheme; so does file:.
    EXPECT_EQ(fetch("/script", "--check-kind 1", out), 1);
    EXPECT_EQ(out, "response 302 " + url("/script") + "\nerror refused-redirect not-web\n");
    EXPECT_EQ(fetch("/tofile", "", out), 1);
    EXPECT_EQ(out, "response 302 " + url("/tofile") + "\nerror refused-redirect not-web\n");

    std::vector<std::string> lines = log();
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0].rfind("POST /r302 302 ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("GET /echo 200 ", 0), 0u) << "302 of a POST: a GET without body; " << lines[1];
    EXPECT_NE(lines[1].find("length=\"-\""), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].rfind("POST /r307 307 ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("POST /echo 200 ", 0), 0u) << "307 keeps the POST; " << lines[3];
    EXPECT_NE(lines[3].find("length=\"3\""), std::string::npos) << "and its body; " << lines[3];
    EXPECT_EQ(lines[4].rfind("PUT /r302 302 ", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5].rfind("GET /r302 302 ", 0), 0u) << "not followed; " << lines[5];
}

// The review's reproducer (a redirect to itself) and its kin: a loop ends
// at its first repeat, a chain of new URLs after its 20th redirect, and
// content from elsewhere is not led onto this machine.
TEST_F(NetProbeFetch, RedirectLoopsChainsAndLocalTargetsEndTheLoad)
{
    std::string out;
    EXPECT_EQ(fetch("/self", "", out), 1);
    EXPECT_EQ(out, "response 302 " + url("/self") + "\nerror refused-redirect loop\n");
    EXPECT_EQ(fetch("/loop-a", "", out), 1);
    EXPECT_EQ(out, "response 302 " + url("/loop-a") + "\nredirect 302 " + url("/loop-b") + "\nresponse 302 "
            + url("/loop-b") + "\nredirect 302 " + url("/loop-a?") + "\nresponse 302 " + url("/loop-a")
            + "\nerror refused-redirect loop\n")
        << "an empty query makes another URL to ask for (curl reports it without the \"?\"), whose redirect "
           "to /loop-b is the repeat";
    // One request for /self and three for the loop: /loop-a, /loop-b and /loop-a?. The repeat is
    // refused before it is sent, so there is no fifth.
    EXPECT_EQ(log().size(), 4u);

    EXPECT_EQ(fetch("/hop", "", out), 1);
    size_t followed = 0;
    for (size_t at = out.find("\nredirect 302 "); at != std::string::npos; at = out.find("\nredirect 302 ", at + 1))
        ++followed;
    EXPECT_EQ(followed, 20u) << out;
    // Takes the last line: the search begins before the final newline, so it finds the one that
    // ends the line above.
    EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), "error refused-redirect too-many\n");
    // The first request and 20 followed redirects make 21. The redirect in the 21st answer is
    // refused and sends nothing.
    EXPECT_EQ(log().size(), 4u + 21u);

    // The referer tells where the asking content comes from: the redirect refused for a remote one
    // is followed below without any. The first request still reaches the server, hence the 302 in
    // the output.
    EXPECT_EQ(fetch("/tolocal", "--referer http://remote.example/movie.swf", out), 1);
    EXPECT_EQ(out, "response 302 " + url("/tolocal") + "\nerror refused-redirect into-local-network\n");
    EXPECT_EQ(fetch("/tolocal", "", out), 0) << "content on this machine may go there; " << out;
}

TEST_F(NetProbeFetch, CredentialsAnswerOneChallenge)
{
    std::string out;
    ASSERT_EQ(fetch("/private/p.txt", "--user lab:secret", out), 0);
    // The 401 that was answered with the credentials is left out of the output; only the log shows
    // that two requests were made.
    EXPECT_EQ(out, "response 200 " + url("/private/p.txt") + "\nopen 12\ndata 12\ncomplete\n");
    std::vector<std::string> lines = log();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" 401 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("auth=\"-\""), std::string::npos) << "the first request carries none; " << lines[0];
    EXPECT_NE(lines[1].find(" 200 "), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("auth=\"Basic "), std::string::npos) << lines[1];

    EXPECT_EQ(fetch("/private/p.txt", "--user lab:wrong", out), 1);
    EXPECT_EQ(out, "response 401 " + url("/private/p.txt") + "\nerror 401\n");
    lines = log();
    ASSERT_EQ(lines.size(), 4u) << "one answer, no second try";
    EXPECT_NE(lines[3].find(" 401 "), std::string::npos) << lines[3];
    EXPECT_NE(lines[3].find("auth=\"Basic "), std::string::npos) << lines[3];
    EXPECT_EQ(fetch("/private/p.txt", "", out), 1);
    EXPECT_EQ(out, "response 401 " + url("/private/p.txt") + "\nerror 401\n") << "no credentials";
}

TEST_F(NetProbeFetch, StatusRules)
{
    struct Case {
        const char* path;
        const char* options;
        int status;
        std::string out;
    };
    // The three rows for /s404 show one answer treated in three ways: no body and an error; the 8
    // bytes of "missing" and its newline, then the error; the same bytes as a success with exit
    // status 0. The 204 opens with -1 and completes without data, while the 304 opens with 0 and
    // still fails.
    const Case cases[] = {
        { "/s204", "", 0, "response 204 " + url("/s204") + "\nopen -1\ncomplete\n" },
        { "/s304", "", 1, "response 304 " + url("/s304") + "\nopen 0\nerror 304\n" },
        { "/s404", "", 1, "response 404 " + url("/s404") + "\nerror 404\n" },
        { "/s404", "--version 10", 1, "response 404 " + url("/s404") + "\nopen 8\ndata 8\nerror 404\n" },
        { "/s404", "--error-bodies", 0, "response 404 " + url("/s404") + "\nopen 8\ndata 8\ncomplete\n" },
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(fetch(c.path, c.options, out), c.status) << c.path << " " << c.options;
        EXPECT_EQ(out, c.out) << c.path << " " << c.options;
    }
}

TEST_F(NetProbeFetch, CookiesStayInTheLoadersShare)
{
    std::string out;
    ASSERT_EQ(fetch("/cookie", "", out), 0);
    ASSERT_EQ(fetch("/cookie", "--no-cookies", out), 0);
    std::vector<std::string> lines = log();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[1].find("cookie=\"flavour=mint\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[3].find("cookie=\"-\""), std::string::npos) << lines[3];
}

// A private CA made for the test, a server certificate for 127.0.0.1 signed
// by it, and nginx serving over TLS with that certificate.
TEST_F(NetProbeFetch, HttpsTrustsTheGivenCAFile)
{
    if (access("/usr/bin/openssl", X_OK) != 0)
        GTEST_SKIP() << "openssl is not installed";
    std::filesystem::path tls = m_dir / "tls";
    std::filesystem::create_directories(tls);
    writeFile(tls / "ext.cnf", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
    std::string d = quoted(tls);
    std::string make = "cd " + d + " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2"
        " -subj /CN=NetProbeTestCA 2>/dev/null && openssl req -newkey rsa:2048 -nodes -keyout server.key"
        " -out server.csr -subj /CN=127.0.0.1 2>/dev/null && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key"
        " -CAcreateserial -out server.pem -days 2 -extfile ext.cnf 2>/dev/null";
    ASSERT_EQ(qx::test::shell(make.c_str()), 0);
    NginxServer secure(m_dir / "nginx-tls", kLocations, (tls / "server.pem").string(), (tls / "server.key").string());
    ASSERT_NE(secure.port(), 0) << readFile(m_dir / "nginx-tls" / "error.log");
    writeFile(secure.root() / "file.txt", "hello");
    std::string out, err;
    std::string target = "fetch '" + secure.url("/file.txt") + "'";
    EXPECT_EQ(run(target + " --ca-file " + quoted(tls / "ca.pem") + " >" + quoted(m_dir / "out.txt"), err), 0) << err;
    EXPECT_EQ(readFile(m_dir / "out.txt"), "response 200 " + secure.url("/file.txt") + "\nopen 5\ndata 5\ncomplete\n");
    // The same URL without the CA file: the load stops at the certificate check, so there is no
    // response line, only curl's error number.
    EXPECT_EQ(run(target + " >" + quoted(m_dir / "out.txt"), err), 1);
    EXPECT_EQ(readFile(m_dir / "out.txt"), "failure 60\n") << "a certificate the system store does not trust";
}

// Status 2 stands for a command line that cannot be used, status 1 for a well-formed one whose URL
// is refused.
TEST_F(NetProbeFetch, BadArguments)
{
    std::string out, err;
    EXPECT_EQ(run("fetch", err), 2);
    EXPECT_EQ(run("fetch http://127.0.0.1:1/ --version", err), 2);
    EXPECT_EQ(run("fetch http://127.0.0.1:1/ --frobnicate", err), 2);
    EXPECT_EQ(run("fetch http://127.0.0.1:1/ --idle-timeout soon", err), 2);
    EXPECT_NE(err.find("netprobe: --idle-timeout: 'soon' is not a whole number"), std::string::npos) << err;
    EXPECT_EQ(run("fetch file:///etc/hostname", err), 1);
    EXPECT_NE(err.find("not an http or https URL"), std::string::npos) << err;
}

// A server whose body never ends: the load ends with its error once the
// body passes the bound (by default what a load keeps in memory), having
// printed exactly the bytes within it, and the probe never holds the body:
// its largest resident size stays far below the 256 MB it took in. A body
// that is not delivered (an error status's) is bounded alike.
class NetProbeEndless : public qorex::test::ToolCommandTest {
protected:
    NetProbeEndless() : ToolCommandTest("NETPROBE") {}
};

TEST_F(NetProbeEndless, AnEndlessBodyEndsWithTheErrorAtItsBound)
{
    qnet::testing::HttpTestServer server(HTTP_TEST_SERVER, m_dir / "server");
    ASSERT_NE(server.port(), 0u);
    const std::string url = server.url("/endless");
    struct Case {
        const char* options;
        const char* data;
    };
    // The first bound is given, the second is the default: 256 * 1024 * 1024 = 268435456. In both
    // the data count equals the bound exactly, so bytes that arrive beyond it are not delivered.
    for (const Case& c : {Case {"--max-body 1000000", "1000000"}, Case {"", "268435456"}}) {
        SCOPED_TRACE(c.options);
        std::string err;
        EXPECT_EQ(run("fetch '" + url + "' " + c.options + " >" + quoted(m_dir / "out.txt"), err), 1) << err;
        EXPECT_EQ(readFile(m_dir / "out.txt"),
                  "response 200 " + url + "\nopen -1\ndata " + c.data + "\nerror body-limit\n");
    }
    // The body of 2000000 bytes is over the bound, but it belongs to an error status, so neither
    // open nor data is printed. The bound is reported in place of "error 500".
    const std::string failed = server.url("/status/500?size=2000000");
    std::string err;
    EXPECT_EQ(run("fetch '" + failed + "' --max-body 1000000 >" + quoted(m_dir / "out.txt"), err), 1) << err;
    EXPECT_EQ(readFile(m_dir / "out.txt"), "response 500 " + failed + "\nerror body-limit\n");
    // RUSAGE_CHILDREN covers children that have ended and been waited for, so this has to come
    // after the runs. It counts for the whole test process: a large child of an earlier test in
    // the same process would raise the figure too. The limit is 100 MB, well under the 256 MB of
    // the second case.
    rusage children {};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &children), 0);
    EXPECT_LT(children.ru_maxrss, 100 * 1024) << "kilobytes, the largest of the probe's runs";
}

} // namespace
