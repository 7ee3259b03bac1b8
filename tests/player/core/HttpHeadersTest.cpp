// Header texts, the simple-header rule, and the request and delivery rules
// of URL streams.

#include "player/core/streams/HttpHeaders.h"
#include "player/core/streams/RedirectChain.h"
#include "player/core/streams/URLStreamRules.h"
#include "player/core/url/UrlResolution.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

TEST(HttpHeaders, FormsAndValues)
{
    struct Case {
        const char* text;
        int form;
        bool has;
        const char* made;
    };
    // A line end is added where it is missing and not doubled where it is there. The
    // after-first-line form drops "text/plain" and keeps the A and B lines; with a single line
    // nothing remains, so there are no headers. An unknown form such as 7 gives none either,
    // rather than passing the text through.
    const Case cases[] = {
        { "A: 1", HttpHeaders::kAsGiven, true, "A: 1\r\n" },
        { "A: 1\r\n", HttpHeaders::kAsGiven, true, "A: 1\r\n" },
        { "text/plain", HttpHeaders::kContentType, true, "Content-Type: text/plain\r\n" },
        { "text/plain\r\nA: 1\r\nB: 2", HttpHeaders::kAfterFirstLine, true, "A: 1\r\nB: 2\r\n" },
        { "text/plain", HttpHeaders::kAfterFirstLine, false, "" },
        { "", HttpHeaders::kAsGiven, false, "" },
        { "A: 1", 7, false, "" },
    };
    for (const Case& c : cases) {
        HttpHeaders headers(c.text, c.form);
        EXPECT_EQ(headers.hasHeaders(), c.has) << c.text << " form " << c.form;
        EXPECT_EQ(headers.text(), c.made) << c.text << " form " << c.form;
    }

    // The two cookie lines differ in case and in the blank or tab after the colon. Both are found
    // under one name, and their values are joined without that space.
    HttpHeaders twice("Set-Cookie: a=1\r\nX: y\r\nset-cookie:\t b=2\r\n", HttpHeaders::kAsGiven);
    std::string value;
    EXPECT_TRUE(twice.getValue("Set-Cookie", value));
    EXPECT_EQ(value, "a=1, b=2") << "every value, joined";
    value = "kept";
    EXPECT_TRUE(twice.getValue("X", value));
    EXPECT_EQ(value, "kept, y") << "appended to what the string held";
    value.clear();
    // "Set" is merely the beginning of "Set-Cookie", so it must not match.
    EXPECT_FALSE(twice.getValue("Set", value)) << "a name is matched up to its colon";
    ASSERT_TRUE(twice.getNames().has_value());
    // Names are listed as written: the two spellings stay apart here, although getValue treats
    // them as one name.
    EXPECT_EQ(*twice.getNames(), (std::vector<std::string> { "Set-Cookie", "X", "set-cookie" }));
    // An object without headers gives no list at all, which differs from an empty list.
    EXPECT_FALSE(HttpHeaders().getNames().has_value());
}

TEST(HttpHeaders, SimpleHeaders)
{
    struct Case {
        const char* text;
        bool simple;
        bool multipart;
    };
    // A content type is compared as a whole up to its parameters: "text/plain; charset=utf-8"
    // passes and "text/plainx" does not. A single header outside the rule is enough to fail the
    // text, as "X-Custom" does after a permitted "Accept". An empty text passes.
    const Case cases[] = {
        { "", true, false },
        { "Content-Type: text/plain; charset=utf-8", true, false },
        { "Content-Type: text/plainx", false, false },
        { "Content-Type: text/plain", true, false },
        { "content-type:  multipart/form-data; boundary=x", true, true },
        { "Content-Type: application/x-www-form-urlencoded\r\nAccept: */*\r\nAccept-Language: en", true, false },
        { "Content-Type: application/json", false, false },
        { "X-Custom: 1", false, false },
        { "Accept: */*\r\nX-Custom: 1", false, false },
        { "Content-Language: de", true, false },
    };
    for (const Case& c : cases) {
        // An output of the call, separate from the verdict: it tells that the content type is
        // multipart/form-data. Fresh for each case, so a true from one row cannot carry over.
        bool multipart = false;
        EXPECT_EQ(HttpHeaders(c.text, HttpHeaders::kAsGiven).hasOnlySimpleHeaders(multipart), c.simple) << c.text;
        EXPECT_EQ(multipart, c.multipart) << c.text;
    }
}

TEST(URLStreamRules, MethodsAndRedirects)
{
    EXPECT_EQ(requestMethod("POST", false, 7), "GET") << "a text-body POST stays GET up to version 7";
    EXPECT_EQ(requestMethod("POST", false, 8), "POST");
    EXPECT_EQ(requestMethod("", true, 5), "POST") << "any binary body";
    // The version rule concerns POST with a text body; PUT passes unchanged even at version 5, and
    // no method without a binary body means GET.
    EXPECT_EQ(requestMethod("PUT", false, 5), "PUT");
    EXPECT_EQ(requestMethod("", false, 9), "GET");

    struct Case {
        const char* method;
        int status;
        bool allowed;
        const char* after;
        bool keepsBody;
    };
    // 302 and 303 turn a POST into a GET without a body, while 307 keeps both. PUT and DELETE are
    // refused, and a refusal leaves method and body as they were. GET and HEAD keep their method
    // but still lose the body.
    const Case cases[] = {
        { "POST", 302, true, "GET", false },
        { "POST", 303, true, "GET", false },
        { "POST", 307, true, "POST", true },
        { "PUT", 302, false, "PUT", true },
        { "DELETE", 307, false, "DELETE", true },
        { "GET", 301, true, "GET", false },
        { "HEAD", 302, true, "HEAD", false },
    };
    for (const Case& c : cases) {
        std::string method = c.method, body = "x=1";
        // Method, body and flag are changed in place, so each case starts from its own copies. The
        // flag is set even for GET and HEAD, which lets the table show that the body is dropped
        // there.
        bool hasBody = true;
        EXPECT_EQ(rewriteMethodForRedirect(c.status, method, body, hasBody), c.allowed)
            << c.method << " " << c.status;
        EXPECT_EQ(method, c.after) << c.method << " " << c.status;
        // The body counts as kept when the flag is still set and the text is unchanged; losing
        // either one counts as dropped.
        EXPECT_EQ(hasBody && body == "x=1", c.keepsBody) << c.method << " " << c.status;
    }
    // Schemes are compared without case, and a refused scheme nested behind "feed:" is found as
    // well.
    for (const char* url : { "javascript:alert(1)", "JavaScript:x", "vbscript:x", "data:text/html,x",
             "feed:javascript:x", "didareruv:call" })
        EXPECT_TRUE(isRefusedRedirectScheme(url)) << url;
    // "script" and "data" occur here in a path or a mail address, not as the scheme, so a plain
    // search of the text would be wrong.
    for (const char* url : { "http://a.example/", "https://a.example/script", "scripts/x", "mailto:data@x" })
        EXPECT_FALSE(isRefusedRedirectScheme(url)) << url;
}

TEST(RedirectChain, LocalNetworkHosts)
{
    for (const char* host : { "localhost", "LocalHost.", "a.localhost", "127.0.0.1", "127.9.8.7", "0.0.0.0",
             "10.1.2.3", "172.16.0.1", "172.31.255.255", "192.168.0.10", "169.254.1.1", "[::1]", "::1", "[::]",
             "[fe80::1]", "[fd12:3456::1]", "[::ffff:127.0.0.1]", "[::ffff:10.0.0.1]" })
        EXPECT_TRUE(isLocalNetworkHost(host)) << host;
    for (const char* host : { "", "example.com", "notlocalhost", "localhost.example", "8.8.8.8", "172.32.0.1",
             "192.169.0.1", "[2001:db8::1]", "[::ffff:8.8.8.8]" })
        EXPECT_FALSE(isLocalNetworkHost(host)) << host;
}

// Each redirect of a load by the chain's verdicts, in order.
TEST(RedirectChain, VerdictsInOrder)
{
    // The starting URL counts as visited from the beginning, so the redirect back to /a is a loop
    // although no redirect has led there yet.
    const UrlResolution first("http://site.example/a");
    RedirectChain chain(first, UrlResolution());
    EXPECT_EQ(chain.admit(UrlResolution("http://site.example/b"), false), RedirectVerdict::Follow);
    EXPECT_EQ(chain.admit(UrlResolution("http://site.example/a"), false), RedirectVerdict::Loop);
    EXPECT_EQ(chain.admit(UrlResolution("http://site.example/b"), false), RedirectVerdict::Loop);
    EXPECT_EQ(chain.admit(UrlResolution("file:///etc/passwd"), false), RedirectVerdict::NotWeb);
    EXPECT_EQ(chain.admit(UrlResolution("javascript:x"), true), RedirectVerdict::RefusedScheme);
    // An unknown scheme resolved against a web URL takes its kind; its scheme still refuses it.
    EXPECT_EQ(chain.admit(UrlResolution("javascript:x", &first), false), RedirectVerdict::NotWeb);
    EXPECT_EQ(chain.admit(UrlResolution("gopher://site.example/", &first), false), RedirectVerdict::NotWeb);
    // The load started at a public host and its context is empty, so nothing allows the step to an
    // address of this machine. The port does not matter.
    EXPECT_EQ(chain.admit(UrlResolution("http://127.0.0.1/"), false), RedirectVerdict::IntoLocalNetwork);
    EXPECT_EQ(chain.admit(UrlResolution("http://[::1]:8080/"), false), RedirectVerdict::IntoLocalNetwork);
    EXPECT_EQ(chain.followed(), 1u) << "refusals are not recorded";
    // The counter starts at the 1 redirect already followed, so this fills the chain exactly to
    // its limit. The number in each path keeps the URLs distinct; a repeated one would be answered
    // with Loop.
    for (uint32_t i = chain.followed(); i < RedirectChain::kMaxRedirects; ++i)
        EXPECT_EQ(chain.admit(UrlResolution("https://site.example/" + std::to_string(i)), false), RedirectVerdict::Follow);
    // Again a new URL on the same host, so the limit is what refuses it.
    EXPECT_EQ(chain.admit(UrlResolution("https://site.example/last"), false), RedirectVerdict::TooMany);

    // Content on this machine (a local file, or a page on loopback) may.
    RedirectChain local(first, UrlResolution("file:///movies/m.swf"));
    EXPECT_EQ(local.admit(UrlResolution("http://127.0.0.1/"), false), RedirectVerdict::Follow);
    // Starting on loopback is enough, even with an empty context, and opens other local addresses
    // too, here 192.168.1.1.
    RedirectChain onLoopback(UrlResolution("http://127.0.0.1:8000/a"), UrlResolution());
    EXPECT_EQ(onLoopback.admit(UrlResolution("http://192.168.1.1/"), false), RedirectVerdict::Follow);
}

TEST(URLStreamRules, RequestHeaders)
{
    // With nothing set there is no body, so no content type is sent, and no context URL, so no
    // referrer.
    RequestHeaderInput get;
    RequestHeaders plain = requestHeaders(get);
    EXPECT_EQ(plain.lines, (std::vector<std::string> { std::string("User-Agent: ") + kDefaultUserAgent,
                               "x-zolvo-version: 21,0,0,157" }));

    RequestHeaderInput remoting;
    remoting.hasBody = true;
    remoting.loadFlags = kRemotingLoad;
    // The content type is the first line whenever there is a body. Without the remoting flag and
    // without a type of its own, a body is labelled as form data.
    EXPECT_EQ(requestHeaders(remoting).lines.front(), "Content-Type: application/x-amf");
    remoting.loadFlags = 0;
    EXPECT_EQ(requestHeaders(remoting).lines.front(), "Content-Type: application/x-www-form-urlencoded");

    RequestHeaderInput ranged;
    // The first line is the content type, left out below because there is no body. The chosen
    // Referer is dropped as well, since explicitRefererAllowed is not set, while the repeated X-A
    // lines both stay, in order.
    ranged.headerText = "text/plain\r\nRange: bytes=0-9\r\nReferer: http://chosen.example/\r\nX-A: 1\r\nX-A: 2";
    ranged.requestURL = "http://data.example/x";
    ranged.contextURL = "http://movie.example/m.qvx";
    RequestHeaders made = requestHeaders(ranged);
    EXPECT_FALSE(made.useCache) << "a Range header turns the cache off";
    EXPECT_EQ(made.lines, (std::vector<std::string> { "Range: bytes=0-9", "X-A: 1", "X-A: 2",
                              std::string("User-Agent: ") + kDefaultUserAgent, "Referer: http://movie.example/m.qvx",
                              "x-zolvo-version: 21,0,0,157" }))
        << "no body: no content type; the context's URL as referrer";
    ranged.explicitRefererAllowed = true;
    ranged.userAgent = "Probe/1";
    made = requestHeaders(ranged);
    // The three lines of the content, Range and two X-A, come first, so the user agent is at index
    // 3 and the referrer at 4.
    EXPECT_EQ(made.lines[3], "User-Agent: Probe/1");
    EXPECT_EQ(made.lines[4], "Referer: http://chosen.example/");

    EXPECT_TRUE(sendReferer("https://a.example/", "https://b.example/"));
    // The request goes first, the referrer second. What is held back is a secure referrer on a
    // plain request; the opposite direction and equal schemes are sent. A file URL is held back
    // too, an app URL is not.
    EXPECT_FALSE(sendReferer("http://a.example/", "https://b.example/"));
    EXPECT_TRUE(sendReferer("https://a.example/", "http://b.example/"));
    EXPECT_TRUE(sendReferer("http://a.example/", "app:/m.qvx"));
    EXPECT_FALSE(sendReferer("http://a.example/", "file:///m.qvx"));
}

TEST(URLStreamRules, StatusRules)
{
    struct Case {
        int status;
        bool ok;
    };
    // Status 0 counts as success along with 200 to 299; 304 does not, and 199 and 404 do not
    // either. With a second argument of true, endCompletes accepts each of these statuses.
    for (Case c : { Case { 0, true }, Case { 200, true }, Case { 204, true }, Case { 299, true }, Case { 304, false },
             Case { 404, false }, Case { 199, false } }) {
        EXPECT_EQ(isStatusOK(c.status), c.ok) << c.status;
        EXPECT_EQ(endCompletes(c.status, false), c.ok) << c.status;
        EXPECT_TRUE(endCompletes(c.status, true)) << c.status;
    }
    // Opening is more lenient than isStatusOK: 399 opens in version 9. A 404 needs version 10 or a
    // second argument of true, and in version 9 the delivery of data follows the same line.
    EXPECT_TRUE(responseOpens(399, false, 9));
    EXPECT_FALSE(responseOpens(404, false, 9));
    EXPECT_TRUE(responseOpens(404, false, 10));
    EXPECT_TRUE(responseOpens(404, true, 9));
    EXPECT_FALSE(dataDelivered(404, false, 9));
    EXPECT_TRUE(dataDelivered(404, true, 9));
}

// A movie load at the root movie's path on another host is refused unless
// the content is of the root's host; hosts compare without case, paths
// with it.
TEST(URLStreamRules, TheRootsPathOnAnotherHost)
{
    struct Case {
        const char* url;
        const char* root;
        const char* context;
        bool refused;
    };
    // The first three rows are refused: a query, another scheme or another port does not make the
    // path a different one. The next two pass because the context or the target is on the root's
    // host, compared without case. "/GAME/" is a different path. A file URL on either side, or an
    // empty root, has no host to compare and is not refused.
    const Case cases[] = {
        { "http://b.example/game/main.qvx", "http://a.example/game/main.qvx", "http://c.example/m.qvx", true },
        { "http://b.example/game/main.qvx?x=1", "http://a.example/game/main.qvx", "http://c.example/m.qvx", true },
        { "https://b.example:8443/game/main.qvx", "http://a.example/game/main.qvx", "http://c.example/m.qvx", true },
        { "http://b.example/game/main.qvx", "http://a.example/game/main.qvx", "http://A.example/other.qvx", false },
        { "http://A.EXAMPLE/game/main.qvx", "http://a.example/game/main.qvx", "http://c.example/m.qvx", false },
        { "http://b.example/game/other.qvx", "http://a.example/game/main.qvx", "http://c.example/m.qvx", false },
        { "http://b.example/GAME/main.qvx", "http://a.example/game/main.qvx", "http://c.example/m.qvx", false },
        { "file:///game/main.qvx", "http://a.example/game/main.qvx", "http://c.example/m.qvx", false },
        { "http://b.example/game/main.qvx", "file:///game/main.qvx", "http://c.example/m.qvx", false },
        { "http://b.example/game/main.qvx", "", "http://c.example/m.qvx", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusedAsRootElsewhere(UrlResolution(c.url), UrlResolution(c.root), UrlResolution(c.context)), c.refused)
            << c.url << " root " << c.root << " from " << c.context;
    }
}

} // namespace
} // namespace coreplayer
