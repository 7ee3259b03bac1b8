// StageWebView loading real documents through script: python3's
// http.server (with a 302 path) and openssl s_server with a self-signed
// certificate on free loopback ports, a closed port, and files on disk.
// The loader's results arrive as player messages, run here until the
// awaited event came (or a bound of rounds passed).

#include "services/webview/StageWebViewNatives.h"
#include "tests/net/sockets/LoopbackPeers.h"
#include "tests/player/display/script/objects/DisplayWorld.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace coreplayer::test {
namespace {

namespace fs = std::filesystem;
using qorex::Atom;
using qorex::kNullObjectAtom;

constexpr const char* kTitledPage = "<html><head><title>\xc3\x84&amp;b</title></head><body>one</body></html>";
constexpr const char* kSecondPage = "<html><head><title>Second</title></head><body>two</body></html>";

fs::path pagesFolder()
{
    static const fs::path folder = [] {
        fs::path made = fs::temp_directory_path() / ("webview-pages-" + std::to_string(getpid()));
        fs::create_directories(made);
        std::ofstream(made / "index.html") << kTitledPage;
        std::ofstream(made / "two.html") << kSecondPage;
        // A name with a percent sign in it, and the name its escape would
        // give if it were decoded twice.
        std::ofstream(made / "pct%20name.html") << "<html><head><title>Escaped</title></head></html>";
        std::ofstream(made / "pct name.html") << "<html><head><title>Decoded twice</title></head></html>";
        return made;
    }();
    return folder;
}

using qnet::testing::SpawnedServer;

std::vector<std::string> pageServerCommand(uint16_t port)
{
    return {"python3", WEB_PAGES_SERVER, std::to_string(port), pagesFolder().string()};
}

// A view with a log of its events: "locationChanging URL",
// "locationChange LOCATION", "complete", "error ID TEXT".
struct LoggedView {
    LoggedView(DisplayWorld& world) : w(world), view(w.make("zolvo.media.StageWebView"))
    {
        w.call(view, "addEventListener", {w.str("locationChanging"), w.listener([this](EventObject* e) {
            log.push_back("locationChanging " + w.text(w.get(e->atom(), "location")));
            if (preventChanging)
                e->preventDefault();
        })});
        w.call(view, "addEventListener", {w.str("locationChange"), w.listener([this](EventObject* e) {
            log.push_back("locationChange " + w.text(w.get(e->atom(), "location")));
        })});
        w.call(view, "addEventListener", {w.str("complete"), w.listener([this](EventObject*) { log.push_back("complete"); })});
        w.call(view, "addEventListener", {w.str("error"), w.listener([this](EventObject* e) {
            log.push_back("error " + w.text(w.get(e->atom(), "errorID")) + " " + w.text(w.get(e->atom(), "text")));
        })});
    }

    void load(const std::string& url) { w.call(view, "loadURL", {w.str(url.c_str())}); }
    std::string get(const char* property) { return w.text(w.get(view, property)); }

    // Runs the player's messages until the log has 'count' entries more
    // than at the call (at most 20000 rounds of up to 1 ms of sleep).
    void await(size_t count)
    {
        const size_t wanted = log.size() + count;
        for (int round = 0; round < 20000 && log.size() < wanted; ++round) {
            w.player->runAsyncMessages(100);
            if (log.size() < wanted)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }

    DisplayWorld& w;
    Atom view;
    bool preventChanging = false;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST(StageWebViewLoading, PagesLoadWithTheirTitlesAndHistoryMovesBothWays)
{
    SpawnedServer server(pageServerCommand);
    ASSERT_NE(server.port(), 0) << "python3 http.server could not be started";
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    DisplayWorld::run([&](DisplayWorld& w) {
        LoggedView v(w);
        EXPECT_EQ(v.get("location"), "about:blank");
        EXPECT_EQ(v.get("isHistoryBackEnabled"), "false");
        v.load(base + "/index.html");
        EXPECT_EQ(v.get("title"), "") << "while loading";
        v.await(2);
        EXPECT_EQ(v.take(), (Log {"locationChange " + base + "/index.html", "complete"}));
        EXPECT_EQ(v.get("title"), "\xc3\x84&b");
        EXPECT_EQ(v.get("location"), base + "/index.html");

        v.load(base + "/two.html");
        v.await(2);
        EXPECT_EQ(v.take(), (Log {"locationChange " + base + "/two.html", "complete"}));
        EXPECT_EQ(v.get("title"), "Second");
        struct Step {
            const char* call;   // "" for none
            const char* location;
            const char* back;
            const char* forward;
        };
        const Step steps[] = {
            {"", "/two.html", "true", "false"},
            {"historyBack", "/index.html", "false", "true"},
            {"historyBack", "/index.html", "false", "true"},   // nothing further back: no load
            {"historyForward", "/two.html", "true", "false"},
            {"reload", "/two.html", "true", "false"},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(std::string(s.call) + " to " + s.location);
            const bool moves = *s.call && !(std::string(s.call) == "historyBack" && v.get("isHistoryBackEnabled") == "false");
            if (*s.call)
                w.call(v.view, s.call);
            if (moves) {
                v.await(2);
                EXPECT_EQ(v.take(), (Log {"locationChange " + base + s.location, "complete"}));
            }
            EXPECT_EQ(v.get("location"), base + s.location);
            EXPECT_EQ(v.get("isHistoryBackEnabled"), s.back);
            EXPECT_EQ(v.get("isHistoryForwardEnabled"), s.forward);
        }
        EXPECT_EQ(v.take(), Log {});

        // A file on disk, by absolute path and by file URL.
        for (const std::string& url : {(pagesFolder() / "index.html").string(), "file://" + (pagesFolder() / "two.html").string()}) {
            v.load(url);
            v.await(2);
            const std::string fileURL = url[0] == '/' ? "file://" + url : url;
            EXPECT_EQ(v.take(), (Log {"locationChange " + fileURL, "complete"})) << url;
        }
        EXPECT_EQ(v.get("title"), "Second");

        // "%2520" names the file "pct%20name.html": decoded once only.
        const std::string escaped = "file://" + pagesFolder().string() + "/pct%2520name.html";
        v.load(escaped);
        v.await(2);
        EXPECT_EQ(v.take(), (Log {"locationChange " + escaped, "complete"}));
        EXPECT_EQ(v.get("title"), "Escaped");
    });
}

TEST(StageWebViewLoading, ARedirectIsANavigationThatListenersMayStop)
{
    SpawnedServer server(pageServerCommand);
    ASSERT_NE(server.port(), 0) << "python3 http.server could not be started";
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    DisplayWorld::run([&](DisplayWorld& w) {
        LoggedView v(w);
        v.load(base + "/redirect?to=/two.html");
        v.await(4);
        EXPECT_EQ(v.take(), (Log {"locationChange " + base + "/redirect?to=/two.html", "locationChanging " + base + "/two.html",
                                  "locationChange " + base + "/two.html", "complete"}));
        EXPECT_EQ(v.get("location"), base + "/two.html");
        EXPECT_EQ(v.get("title"), "Second");

        v.preventChanging = true;
        v.load(base + "/redirect?to=/index.html");
        v.await(2);
        // The stopped load ends there; a string load queued after it
        // completes with nothing of the stopped one in between.
        w.call(v.view, "loadString", {w.str("<p>after</p>")});
        v.await(2);
        EXPECT_EQ(v.take(), (Log {"locationChange " + base + "/redirect?to=/index.html",
                                  "locationChanging " + base + "/index.html", "locationChange <p>after</p>", "complete"}));
    });
}

TEST(StageWebViewLoading, FailuresAndUnsupportedSchemesRaiseErrorEvents)
{
    const uint16_t closed = qnet::testing::freePort("127.0.0.1");
    ASSERT_NE(closed, 0);
    DisplayWorld::run([&](DisplayWorld& w) {
        LoggedView v(w);
        const std::string url = "http://127.0.0.1:" + std::to_string(closed) + "/";
        v.load(url);
        v.await(2);
        EXPECT_EQ(v.take(), (Log {"locationChange " + url, std::string("error 3228 ") + curl_easy_strerror(CURLE_COULDNT_CONNECT)}));
        EXPECT_EQ(v.get("title"), "");
        EXPECT_EQ(v.get("location"), url);

        struct Case {
            const char* url;
            const char* heard;   // at once, during loadURL
        };
        const Case cases[] = {
            {"tel:123", "error 3229 The protocol is not supported.: tel:123"},
            {"app-storage:/x.html", "error 3229 The protocol is not supported.: app-storage:/x.html"},
            {"no-scheme.html", "error 3229 The protocol is not supported.: no-scheme.html"},
            {"javascript:document.title='x'", ""},
        };
        for (const Case& c : cases) {
            v.load(c.url);
            EXPECT_EQ(v.take(), *c.heard ? Log {c.heard} : Log {}) << c.url;
        }
        v.load("http://[::1/");
        v.await(2);
        EXPECT_EQ(v.take(), (Log {"locationChange http://[::1/", "error 3229 The protocol is not supported.: http://[::1/"}))
            << "a URL the loader cannot read";
        v.load((pagesFolder() / "missing.html").string());
        v.await(2);
        const Log log = v.take();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[1].rfind("error 3228 " + (pagesFolder() / "missing.html").string() + ": ", 0), 0u) << log[1];
    });
}

// String content answers its text as the location while loading and
// after, and history comes back to it by replaying the text.
TEST(StageWebViewLoading, StringContentIsItsOwnLocationAndIsReplayedFromHistory)
{
    SpawnedServer server(pageServerCommand);
    ASSERT_NE(server.port(), 0) << "python3 http.server could not be started";
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    DisplayWorld::run([&](DisplayWorld& w) {
        LoggedView v(w);
        const std::string text = "<title>From &lt;string&gt;</title><p>T</p>";
        w.call(v.view, "loadString", {w.str(text.c_str())});
        EXPECT_EQ(v.get("location"), text) << "while loading";
        v.await(2);
        EXPECT_EQ(v.take(), (Log {"locationChange " + text, "complete"}));
        EXPECT_EQ(v.get("location"), text) << "after completion";
        EXPECT_EQ(v.get("title"), "From <string>");

        v.load(base + "/index.html");
        v.await(2);
        v.take();
        w.call(v.view, "historyBack");
        v.await(2);
        EXPECT_EQ(v.take(), (Log {"locationChange " + text, "complete"}));
        EXPECT_EQ(v.get("location"), text);
        EXPECT_EQ(v.get("isHistoryForwardEnabled"), "true");
        w.call(v.view, "historyForward");
        v.await(2);
        EXPECT_EQ(v.take(), (Log {"locationChange " + base + "/index.html", "complete"}));
    });
}

// openssl s_server -WWW serving the pages with a self-signed certificate:
// untrusted, the load ends in error 3228 with the loader's description;
// with that certificate in the loader's trust store, it completes.
TEST(StageWebViewLoading, AnUntrustedCertificateEndsTheLoadAndATrustedOneCompletes)
{
    const fs::path folder = pagesFolder();
    const std::string cert = (folder / "self.pem").string(), key = (folder / "self.key").string();
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '"
        + key + "' -out '" + cert + "' >/dev/null 2>&1";
    ASSERT_EQ(qx::test::shell(make.c_str()), 0) << "openssl could not make the certificate";
    SpawnedServer server([&](uint16_t port) {
        return std::vector<std::string> {"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", cert,
                                         "-key", key, "-WWW", "-quiet"};
    }, folder.string());
    ASSERT_NE(server.port(), 0) << "openssl s_server could not be started";
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/index.html";
    DisplayWorld::run([&](DisplayWorld& w) {
        {
            LoggedView v(w);
            v.load(url);
            v.await(2);
            EXPECT_EQ(v.take(), (Log {"locationChange " + url, std::string("error 3228 ") + curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION)}));
            EXPECT_EQ(v.get("title"), "");
            w.call(v.view, "dispose");
        }
        auto* cls = static_cast<StageWebViewClass*>(w.playerClass("zolvo.media.StageWebView"));
        cls->setLoaderSettings(platform::UrlLoaderSettings {cert});
        LoggedView trusted(w);
        trusted.load(url);
        trusted.await(2);
        EXPECT_EQ(trusted.take(), (Log {"locationChange " + url, "complete"}));
        EXPECT_EQ(trusted.get("title"), "\xc3\x84&b");
    });
}

} // namespace
} // namespace coreplayer::test
