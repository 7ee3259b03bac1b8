// The web view's decisions without a web view: the title scan, the scheme
// table, the same-document test, and the controller's answers to the
// navigations, load starts, finishes and failures a web view reports.

#include "services/webview/DocumentTitle.h"
#include "services/webview/NavigationController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer {
namespace {

// Documents are raw bytes and titles are UTF-8. Each byte that does not decode becomes its own
// U+FFFD (the bytes EF BF BD), so the three bytes of the encoded surrogate give three of them. A
// numeric reference to 0, a surrogate or a value above 0x10FFFF gives just one. References that
// cannot be resolved stay as written, while &amp works even without its semicolon.
TEST(DocumentTitle, TheFirstTitleElementWithItsReferencesDecoded)
{
    struct Case {
        std::string document;
        std::string title;
    };
    // The case with a null byte passes an explicit length, since a string built from the bare
    // literal would end at that byte. Its expected title is split in two literals because a hex
    // escape would otherwise take the following b as another digit.
    const Case cases[] = {
        {"<html><head><title>\xc3\x84&amp;b</title></head></html>", "\xc3\x84&b"},
        {"<TITLE>Upper</TiTlE>", "Upper"},
        {"<title lang=\"en\">With attributes</title>", "With attributes"},
        {"<title>  folded \n\t white   space  </title>", "folded white space"},
        {"<title>&#65;&#x42;&#X43;&lt;&gt;&quot;&apos;</title>", "ABC<>\"'"},
        {"<title>&#0;&#xD800;&#x110000;</title>", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"<title>&unknown; & &#; &#x;</title>", "&unknown; & &#; &#x;"},
        {"<title>a&ampb</title>", "a&b"},
        {"<title>bad \xff byte \xc3</title>", "bad \xef\xbf\xbd byte \xef\xbf\xbd"},
        {"<title>\xed\xa0\x80</title>", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},   // an encoded surrogate
        {std::string("<title>a\0b</title>", 17), "a\xef\xbf\xbd" "b"},
        {"<title>one</title><title>two</title>", "one"},
        {"<titles>no</titles><title>yes</title>", "yes"},
        {"<title>never closed", "never closed"},
        {"<title", ""},
        {"<html><body>no title</body></html>", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(documentTitle(c.document), c.title) << c.document;
}

// A scheme can be known and still not be loadable: tel, sms, app and app-storage are recognised,
// yet a web view is not asked to load them. Letter case in the scheme is ignored.
TEST(WebViewSchemes, TenKnownSixLoadableAbsolutePathsAreFiles)
{
    struct Case {
        const char* url;
        WebViewScheme scheme;
        bool loadable;
    };
    const Case cases[] = {
        {"http://127.0.0.1/", WebViewScheme::Http, true},
        {"HTTPS://example.test/", WebViewScheme::Https, true},
        {"file:///tmp/a.html", WebViewScheme::File, true},
        {"data:text/html,x", WebViewScheme::Data, true},
        {"JavaScript:alert(1)", WebViewScheme::Javascript, true},
        {"about:blank", WebViewScheme::About, true},
        {"tel:123", WebViewScheme::Tel, false},
        {"sms:123", WebViewScheme::Sms, false},
        {"app:/index.html", WebViewScheme::App, false},
        {"app-storage:/x", WebViewScheme::AppStorage, false},
        {"ftp://host/", WebViewScheme::Unknown, false},
        {"no scheme at all", WebViewScheme::Unknown, false},
        {"relative/path.html", WebViewScheme::Unknown, false},
        {"abcdefghijklmnopqrstuvwxyzabcdefg:x", WebViewScheme::Unknown, false},   // 33 characters before ':'
        {"", WebViewScheme::Unknown, false},
    };
    // The scheme and the loadable answer are checked separately, because the second cannot be read
    // off the first being known.
    for (const Case& c : cases) {
        EXPECT_EQ(webViewScheme(c.url), c.scheme) << c.url;
        EXPECT_EQ(isLoadableWebViewURL(c.url), c.loadable) << c.url;
    }
    EXPECT_EQ(webViewScheme("/tmp/page.html"), WebViewScheme::Unknown);
    // Only this function maps an absolute path to File; webViewScheme looks for a scheme in the
    // text and finds none in the same path.
    EXPECT_EQ(loadableWebViewScheme("/tmp/page.html"), WebViewScheme::File);
}

TEST(WebViewSchemes, SameDocumentIgnoresTheFragmentAndCase)
{
    struct Case {
        const char* last;
        const char* url;
        bool same;
    };
    const Case cases[] = {
        {"http://h/p", "http://h/p", true},
        {"http://h/p#a", "http://h/p#b", true},
        {"http://h/p", "HTTP://H/P#top", true},
        {"http://h/p#a#b", "http://h/p", true},
        {"http://h/p", "http://h/q", false},
        {"http://h/p?x=1", "http://h/p?x=2", false},
        {"http://h/p#a", "http://h/pa", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSameWebDocument(c.last, c.url), c.same) << c.last << " / " << c.url;
}

// A parent that writes what it is asked into a log, with the flags a web
// view would keep.
class RecordingParent final : public WebNavigationParent {
public:
    bool programmaticNavigation() const override { return programmatic; }
    // Writes the same field that programmaticNavigation() reads, so a test can see whether the
    // controller consumed the flag.
    void clearProgrammaticNavigation() override { programmatic = false; }
    bool pendingStringContent() const override { return stringContent; }
    bool raiseLocationChanging(const std::string& url) override
    {
        // The entry is written before the answer is given, so a navigation that is then prevented
        // still shows up in the log.
        log.push_back("changing " + url);
        // True stops the navigation: shouldStartLoad then returns false.
        return prevent;
    }
    void raiseLocationChange() override { log.push_back("change"); }
    void raiseLoadError(const std::string& description) override { log.push_back("error " + description); }
    void raiseProtocolError(const std::string& url) override { log.push_back("protocol " + url); }
    void finishLoading() override { log.push_back("complete"); }
    void replayStringContent(const std::string& baseURL, const std::string& text, const std::string& mimeType) override
    {
        log.push_back("replay " + baseURL + " " + text + " " + mimeType);
    }

    bool programmatic = false;
    bool stringContent = false;
    bool prevent = false;
    // One list for all callbacks, so comparing it checks the order of the calls and the absence of
    // others, not only that they happened.
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST(WebNavigationController, PageNavigationsRaiseChangingUnlessProgrammaticOrTheSameDocument)
{
    RecordingParent parent;
    WebNavigationController c(parent);
    // The flag marks the next request as the player's own, which is why the log below holds no
    // "changing" entry for it.
    parent.programmatic = true;
    EXPECT_TRUE(c.shouldStartLoad("http://h/a", WebNavigationType::Other, ""));
    EXPECT_FALSE(parent.programmatic) << "consumed by the first request";
    c.didStartLoad("http://h/a");
    c.didFinishLoad("http://h/a");
    EXPECT_EQ(parent.log, (Log {"change", "complete"}));

    parent.log.clear();
    // The flag was consumed above, so from here on the silence comes from the same-document test
    // alone: first a URL that differs by its fragment, then one that differs by case.
    EXPECT_TRUE(c.shouldStartLoad("http://h/a#part", WebNavigationType::LinkClicked, "http://h/a"));
    EXPECT_TRUE(c.shouldStartLoad("HTTP://H/A", WebNavigationType::LinkClicked, "http://h/a"));
    EXPECT_EQ(parent.log, Log {}) << "the same document raises no locationChanging";

    EXPECT_TRUE(c.shouldStartLoad("http://h/b", WebNavigationType::LinkClicked, "http://h/a"));
    EXPECT_EQ(parent.log, (Log {"changing http://h/b"}));
    // A navigation that is let through becomes the last request, with its URL as given.
    EXPECT_EQ(c.lastRequestedURL(), "http://h/b");

    parent.log.clear();
    parent.prevent = true;
    EXPECT_FALSE(c.shouldStartLoad("http://h/c", WebNavigationType::LinkClicked, "http://h/a"));
    EXPECT_EQ(parent.log, (Log {"changing http://h/c"}));
    EXPECT_EQ(c.lastRequestedURL(), "") << "a prevented navigation forgets the request";

    parent.log.clear();
    parent.prevent = false;
    // Prevention is off again, so the refusal comes from the scheme. The URL goes to the protocol
    // error and no locationChanging is raised before it.
    EXPECT_FALSE(c.shouldStartLoad("tel:123", WebNavigationType::LinkClicked, "http://h/a"));
    EXPECT_EQ(parent.log, (Log {"protocol tel:123"}));
}

// Loads are counted: each start adds one and each finish takes one away. Completion is reported
// when the count returns to zero, and the location change is raised once for the whole group.
TEST(WebNavigationController, CompleteComesOnceAfterTheLastOfThePagesLoads)
{
    RecordingParent parent;
    WebNavigationController c(parent);
    parent.programmatic = true;
    ASSERT_TRUE(c.shouldStartLoad("http://h/frames", WebNavigationType::Other, ""));
    for (int frame = 0; frame < 3; ++frame)
        c.didStartLoad("http://h/frames");
    EXPECT_EQ(c.requestCount(), 3);
    // Two of the three loads end here, leaving one open, so the log must still lack "complete".
    c.didFinishLoad("http://h/frames");
    c.didFinishLoad("http://h/frames");
    EXPECT_EQ(parent.log, (Log {"change"}));
    c.didFinishLoad("http://h/frames");
    EXPECT_EQ(parent.log, (Log {"change", "complete"}));
}

// Text loaded as a string is registered under a base URL, with its MIME type. When history leads
// back to that URL, the controller has the parent load the text again instead of letting the web
// view request the URL.
TEST(WebNavigationController, StringContentKeepsItsTextAndIsReplayedOnHistoryMoves)
{
    RecordingParent parent;
    WebNavigationController c(parent);
    const std::string base = "http://s1-1.loadstring.invalid/";
    // The text itself stands as the last request, not the base URL; the check after
    // shouldStartLoad relies on this.
    c.setLastRequestedURL("<p>T</p>");
    c.addString(base, "<p>T</p>", "text/html");
    c.addString(base, "<p>other</p>", "text/plain");
    // The lookup returns a pointer that is null for an unregistered base, so it must be checked
    // before the lines below dereference it.
    ASSERT_NE(c.contentForBaseURL(base), nullptr);
    EXPECT_EQ(*c.contentForBaseURL(base), "<p>T</p>") << "the first registration stays";
    EXPECT_EQ(*c.mimeTypeForBaseURL(base), "text/html");

    // Both flags are needed: the first keeps locationChanging from being raised, the second keeps
    // the base URL from replacing the text as the last request.
    parent.programmatic = parent.stringContent = true;
    EXPECT_TRUE(c.shouldStartLoad(base, WebNavigationType::Other, ""));
    EXPECT_EQ(c.lastRequestedURL(), "<p>T</p>") << "pending string content keeps the text as the request";

    // False here does not mean a refusal: the web view's own load is stopped because the parent
    // has been told to replay the text. stringContent is still true, so a pending string load does
    // not hold back the replay.
    EXPECT_FALSE(c.shouldStartLoad(base, WebNavigationType::BackForward, "http://h/x"));
    EXPECT_FALSE(c.shouldStartLoad(base, WebNavigationType::Reload, "http://h/x"));
    EXPECT_EQ(parent.log, (Log {"replay " + base + " <p>T</p> text/html", "replay " + base + " <p>T</p> text/html"}));

    // Tearing down drops the registered texts and turns away further loads, even of a URL with a
    // loadable scheme.
    c.setTearDown(true);
    EXPECT_EQ(c.contentForBaseURL(base), nullptr);
    EXPECT_FALSE(c.shouldStartLoad("http://h/y", WebNavigationType::Other, ""));
}

TEST(WebNavigationController, FailuresEndTheLoadAndCertificatesAreNeverTrusted)
{
    RecordingParent parent;
    WebNavigationController c(parent);
    parent.programmatic = true;
    ASSERT_TRUE(c.shouldStartLoad("https://h/", WebNavigationType::Other, ""));
    c.didStartLoad("https://h/");
    // A failure closes the open load as a finish would, so the count falls from 1 to 0, but the
    // parent gets the error's description in place of "complete".
    c.didFailLoad("https://h/", {WebLoadFailure::Kind::Certificate, 60, "SSL peer certificate was not OK"});
    EXPECT_EQ(parent.log, (Log {"change", "error SSL peer certificate was not OK"}));
    EXPECT_EQ(c.requestCount(), 0);
    // A certificate failure adds no host to the list of exceptions; the load simply ends with an
    // error.
    EXPECT_EQ(c.trustedHostCount(), 0u);

    parent.log.clear();
    c.didFailLoad("http://elsewhere/", {WebLoadFailure::Kind::Cancelled, 42, "cancelled"});
    EXPECT_EQ(parent.log, Log {}) << "the cancellation of an unrelated request";
    c.didFailLoad("https://h/", {WebLoadFailure::Kind::Cancelled, 42, "cancelled"});
    EXPECT_EQ(parent.log, (Log {"error cancelled"})) << "the cancellation of the last request";
}

} // namespace
} // namespace coreplayer
