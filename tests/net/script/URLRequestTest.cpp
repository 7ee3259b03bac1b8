// URLRequest and URLRequestDefaults as movie code sees them, in application
// content (privileged requests) and in remote content, and what loads make
// of a request: the URL with GET data, the body, the header text and the
// stored credentials.

#include "net/script/requests/URLRequestNatives.h"
#include "net/script/requests/URLRequestOperations.h"
#include "tests/player/vm/AnsweringAppServices.h"
#include "tests/net/script/NetScriptRun.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/toplevel/Toplevel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace coreplayer::test {
namespace {

using namespace qorex;

constexpr const char* kApplication = "app:/lab.qvx";
constexpr const char* kRemote = "http://example.com/lab.qvx";

qorex::URLRequestObject* native(Atom request) { return atomPointer<qorex::URLRequestObject>(request); }

TEST(URLRequest, ANewRequest)
{
    NetScriptRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom r = run.make();
        EXPECT_EQ(run.get(r, "url"), "null");
        EXPECT_EQ(run.get(r, "method"), "GET");
        EXPECT_EQ(run.get(r, "requestHeaders"), "");
        EXPECT_EQ(run.show(run.bound.toplevel()->getPublicProperty(run.bound.call("get", {r, run.text("requestHeaders")}), run.bound.core()->strings().internStringLatin1("length"))), "0");
        EXPECT_EQ(run.get(r, "data"), "null");
        EXPECT_EQ(run.get(r, "digest"), "null");
        EXPECT_EQ(run.get(run.make("lab/position"), "url"), "lab/position");
        EXPECT_EQ(run.get(r, "contentType"), "null");
    });
}

// What a property set gives in each sandbox: "" when it is stored (then read back).
TEST(URLRequest, PrivilegedMembersBySandbox)
{
    struct Case {
        const char* property;
        const char* value;   // null: the null value; "-1" and "5" are numbers
        const char* application;
        const char* remote;
    };
    const Case cases[] = {
        {"method", "PUT", "PUT", "#2008"},
        {"method", "Post", "Post", "#2008"},
        {"method", "post", "post", "post"},
        {"method", "GE T", "#2004", "#2004"},
        {"method", "it's", "#2004", "#2004"},
        {"method", "", "#2004", "#2004"},
        {"method", nullptr, "#2007", "#2007"},
        {"followRedirects", "false", "false", "#3205"},
        {"useCache", "false", "false", "#3205"},
        {"cacheResponse", "false", "false", "#3205"},
        {"manageCookies", "false", "false", "#3205"},
        {"authenticate", "false", "false", "#3205"},
        {"userAgent", "agent", "agent", "#3205"},
        {"idleTimeout", "-1", "#2006", "#2006"},
        {"idleTimeout", "5", "5", "#3205"},
    };
    for (const char* url : {kApplication, kRemote}) {
        NetScriptRun run(url);
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(url) + " " + c.property + " = " + (c.value ? c.value : "null"));
                Atom r = run.make("x");
                Atom value = run.text(c.value);
                if (c.value && (std::string(c.value) == "-1" || std::string(c.value) == "5"))
                    value = run.bound.core()->doubleToAtom(std::stod(c.value));
                else if (c.value && std::string(c.value) == "false")
                    value = kFalseAtom;
                std::string set = run.put(r, c.property, value);
                const std::string expected = url == kApplication ? c.application : c.remote;
                EXPECT_EQ(set.empty() ? run.get(r, c.property) : set, expected);
            }
            // Reading a transport option is refused as well.
            Atom r = run.make("x");
            EXPECT_EQ(run.get(r, "followRedirects"), url == kApplication ? "true" : "#3205");
            // A null user agent is the built-in one.
            if (url == kApplication) {
                EXPECT_EQ(run.put(r, "userAgent", kNullObjectAtom), "");
                EXPECT_EQ(run.get(r, "userAgent").rfind("Mozilla/5.0 (iOS; U; ", 0), 0u);
            }
        });
    }
}

// With application services in the core, "httpAll" is theirs to give: a
// request is privileged when they allow it, whatever the sandbox.
TEST(URLRequest, TheCoresApplicationServicesDecideWhetherARequestIsPrivileged)
{
    for (const char* url : {kApplication, kRemote}) {
        SCOPED_TRACE(url);
        const bool allow = url == kRemote;
        NetScriptRun run(url);
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            auto services = std::make_unique<AnsweringAppServices>(allow);
            const AnsweringAppServices* installed = services.get();
            setAppServices(*run.bound.core(), std::move(services));
            Atom r = run.make("x");
            ASSERT_EQ(installed->asked.size(), 1u);
            EXPECT_EQ(installed->asked[0], std::make_pair(std::string("httpAll"), std::string(allow ? "remote" : "application")));
            const std::string set = run.put(r, "method", run.text("PUT"));
            EXPECT_EQ(set.empty() ? run.get(r, "method") : set, allow ? "PUT" : "#2008");
            setAppServices(*run.bound.core(), nullptr);
        });
    }
}

TEST(URLRequest, AUserAgentHeaderBecomesTheUserAgentOfAPrivilegedRequest)
{
    for (const char* url : {kApplication, kRemote}) {
        SCOPED_TRACE(url);
        NetScriptRun run(url);
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            Atom r = run.make("http://example.com/a");
            Atom header = run.header("User-Agent", "x");
            Atom headers = run.bound.toplevel()->newArray(&header, 1)->atom();
            ASSERT_EQ(run.put(r, "requestHeaders", headers), "");
            OxmObject* kept = native(r)->requestHeaders();
            ASSERT_NE(kept, nullptr);
            Thrown thrown = run.bound.raisedBy([&] { requestHeaderText(native(r)); });
            if (url == kApplication) {
                EXPECT_EQ(kept->getLengthProperty(), 0u);
                EXPECT_EQ(run.get(r, "userAgent"), "x");
                EXPECT_FALSE(thrown.raised);
            } else {
                EXPECT_EQ(kept->getLengthProperty(), 1u);
                EXPECT_EQ(thrown.id, 2096);
            }
        });
    }
}

TEST(URLRequest, TheURLALoadUses)
{
    struct Case {
        const char* url;
        const char* method;
        const char* data;
        const char* loaded;
    };
    const Case cases[] = {
        {"http://h/p?x=1", "GET", "a=1", "http://h/p?x=1a=1"},
        {"http://h/p", "GET", "a=1", "http://h/p?a=1"},
        {"http://h/p", "get", "a=1", "http://h/p?a=1"},
        {"http://h/p", "POST", "a=1", "http://h/p"},
        {"http://h/p", "GET", nullptr, "http://h/p"},
    };
    NetScriptRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.url) + " " + c.method);
            Atom r = run.make(c.url);
            ASSERT_EQ(run.put(r, "method", run.text(c.method)), "");
            ASSERT_EQ(run.put(r, "data", run.text(c.data)), "");
            EXPECT_EQ(effectiveURL(native(r)), c.loaded);
        }
        Atom r = run.make();
        EXPECT_EQ(run.bound.raisedBy([&] { effectiveURL(native(r)); }).id, 2007);
    });
}

TEST(URLRequest, TheBodyOfARequest)
{
    struct Case {
        const char* sandbox;
        const char* method;
        bool body;
    };
    const Case cases[] = {
        {kApplication, "POST", true}, {kApplication, "GET", true}, {kRemote, "post", true}, {kRemote, "GET", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sandbox) + " " + c.method);
        NetScriptRun run(c.sandbox);
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            Atom r = run.make("http://h/p");
            ASSERT_EQ(run.put(r, "method", run.text(c.method)), "");
            ASSERT_EQ(run.put(r, "data", run.text("é=1")), "");
            std::vector<uint8_t> body;
            EXPECT_EQ(requestBody(native(r), body), c.body);
            if (c.body) {
                EXPECT_EQ(std::string(body.begin(), body.end()), "é=1");
            }
        });
    }
}

TEST(URLRequest, TheHeaderTextOfARequest)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> headers;
        const char* contentType;
        const char* text;   // "#id" for a refusal
    };
    const std::string longValue(8200, 'v');
    const Case cases[] = {
        {{}, nullptr, "application/x-www-form-urlencoded"},
        {{}, "text/xml", "text/xml"},
        {{{"X-One", "1"}, {"X-Two", "2"}}, nullptr, "application/x-www-form-urlencoded\r\nX-Two: 2\r\nX-One: 1"},
        {{{"X-One", "1"}, {"x-one", "3"}}, nullptr, "application/x-www-form-urlencoded\r\nX-One: 3"},
        // Tested as "my-name", sent as given.
        {{{"my_name", "1"}}, nullptr, "application/x-www-form-urlencoded\r\nmy_name: 1"},
        {{{"Content-Type", "text/plain"}}, nullptr, "text/plain"},
        {{{"X-Empty", ""}}, nullptr, "application/x-www-form-urlencoded\r\nX-Empty: \"\""},
        {{{"X-Bad", "é"}}, nullptr, "#2096"},
        {{{"a b", "1"}}, nullptr, "#2096"},
        {{{"a:b", "1"}}, nullptr, "#2096"},
        {{{"Referer", "1"}}, nullptr, "#2096"},
        {{{"sec-fetch", "1"}}, nullptr, "#2096"},
        {{}, "tëxt", "#2096"},
        {{{"X-Long", longValue.c_str()}}, nullptr, "#2145"},
    };
    NetScriptRun run(kRemote);
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            Atom r = run.make("http://h/p");
            // Rooted before the headers are made: a collection may run meanwhile.
            KKgc::GCRoot holdRequest(run.bound.core()->gc(), &r, sizeof r);
            std::vector<Atom> items(c.headers.size(), qorex::kUndefinedAtom);
            KKgc::GCRoot hold(run.bound.core()->gc(), items.data(), items.size() * sizeof(Atom));
            for (size_t i = 0; i < c.headers.size(); ++i)
                items[i] = run.header(c.headers[i].first, c.headers[i].second);
            ASSERT_EQ(run.put(r, "requestHeaders", run.bound.toplevel()->newArray(items.data(), uint32_t(items.size()))->atom()), "");
            if (c.contentType) {
                ASSERT_EQ(run.put(r, "contentType", run.text(c.contentType)), "");
            }
            RequestHeaderText text;
            Thrown thrown = run.bound.raisedBy([&] { text = requestHeaderText(native(r)); });
            EXPECT_EQ(thrown.raised ? "#" + std::to_string(thrown.id) : text.text, c.text);
        }
        // Without an Array there is no header text at all.
        Atom r = run.make("http://h/p");
        ASSERT_EQ(run.put(r, "requestHeaders", kNullObjectAtom), "");
        EXPECT_FALSE(requestHeaderText(native(r)).present);
    });
}

TEST(URLRequest, Digests)
{
    const std::string lower = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    std::string upper = lower;
    for (char& c : upper)
        c = char(std::toupper(uint8_t(c)));
    struct Case {
        std::string value;
        std::string read;
    };
    const Case cases[] = {
        {lower, upper},
        {lower.substr(1), "#2034"},
        {"g" + lower.substr(1), "#2034"},
        {lower + "0", "#2034"},
    };
    NetScriptRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.value);
            Atom r = run.make("x");
            const std::string set = run.put(r, "digest", run.text(c.value.c_str()));
            EXPECT_EQ(set.empty() ? run.get(r, "digest") : set, c.read);
        }
        // A refused digest leaves the old one; null removes it.
        Atom r = run.make("x");
        ASSERT_EQ(run.put(r, "digest", run.text(lower.c_str())), "");
        EXPECT_EQ(run.put(r, "digest", run.text("0")), "#2034");
        EXPECT_EQ(run.get(r, "digest"), upper);
        ASSERT_EQ(run.put(r, "digest", kNullObjectAtom), "");
        EXPECT_EQ(run.get(r, "digest"), "null");
    });
}

TEST(URLRequest, RedirectedURLs)
{
    NetScriptRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom r = run.make("http://target.example/dir/file.txt?q=1");
        Atom source = run.make("http://source.example/a");
        // No status reported yet.
        EXPECT_EQ(run.attempt("call1", {r, run.text("useRedirectedURL"), source}), "#2037");
        EXPECT_EQ(run.attempt("call1", {run.make(), run.text("useRedirectedURL"), source}), "#2007");
        native(source)->setResponseURL("https://moved.example/x/y/z.qvx?k=v");
        // The response's origin and the path of the URL to load: everything
        // after its host and port, the query included.
        ASSERT_EQ(run.attempt("call1", {r, run.text("useRedirectedURL"), source}), "undefined");
        EXPECT_EQ(native(r)->redirectedURL(), "http://moved.example/dir/file.txt?q=1");
        EXPECT_EQ(effectiveURL(native(r)), "http://moved.example/dir/file.txt?q=1");
        // The whole URL: the response's folder, then the last part of the URL
        // to load (itself the redirected one, once there is one).
        Atom fresh = run.make("http://target.example/dir/file.txt?q=1");
        ASSERT_EQ(run.attempt("call2", {fresh, run.text("useRedirectedURL"), source, kTrueAtom}), "undefined");
        EXPECT_EQ(native(fresh)->redirectedURL(), "https://moved.example/x/y/file.txt?q=1");
        ASSERT_EQ(run.attempt("call2", {r, run.text("useRedirectedURL"), source, kTrueAtom}), "undefined");
        EXPECT_EQ(native(r)->redirectedURL(), "https://moved.example/x/y/file.txt?q=1");
        ASSERT_EQ(run.attempt("call1", {r, run.text("useRedirectedURL"), kNullObjectAtom}), "undefined");
        EXPECT_EQ(native(r)->redirectedURL(), "");
        // Both https: the response's origin as it is, its port kept; the
        // folder of the response ends before its query, and a response
        // without a path has its host as the folder. Then the String replace, with a String
        // pattern (the first match) or a global RegExp (every match).
        struct Case {
            const char* response;
            const char* target;
            bool wholeURL;
            const char* pattern;   // "/source/flags" for a RegExp
            const char* replace;
            const char* redirected;
        };
        const Case cases[] = {
            {"https://moved.example:8443/x/y?k=v", "https://target.example/p/q.txt", false, nullptr, nullptr, "https://moved.example:8443/p/q.txt"},
            {"https://moved.example/x?k=a/b", "https://target.example/p/q.txt", true, nullptr, nullptr, "https://moved.example/q.txt"},
            {"https://moved.example", "https://target.example/p/q.txt", true, nullptr, nullptr, "https://moved.example/q.txt"},
            {"http://moved.example/x/y/z", "http://t.example/a/b.txt", true, "x", "xx", "http://moved.exxample/x/y/b.txt"},
            {"http://moved.example/x/y/z", "http://t.example/a/b.txt", true, "/x/g", "w", "http://moved.ewample/w/y/b.twt"},
            {"http://moved.example/x/y/z", "http://t.example/a/b.txt", true, "x", nullptr, "http://moved.example/x/y/b.txt"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.response);
            Atom src = run.make("http://source.example/");
            native(src)->setResponseURL(c.response);
            Atom to = run.make(c.target);
            Atom pattern = run.text(c.pattern);
            if (c.pattern && c.pattern[0] == '/') {
                const std::string p = c.pattern;
                const size_t flags = p.rfind('/');
                ClassClosure* regExp = run.bound.toplevel()->getBuiltinClass(BuiltinClassId::RegExp);
                Atom argv[3] = {regExp->atom(), run.text(p.substr(1, flags - 1).c_str()), run.text(p.substr(flags + 1).c_str())};
                pattern = regExp->construct(2, argv);
            }
            ASSERT_EQ(run.attempt("call4", {to, run.text("useRedirectedURL"), src, c.wholeURL ? kTrueAtom : kFalseAtom, pattern,
                                            run.text(c.replace)}),
                      "undefined");
            EXPECT_EQ(native(to)->redirectedURL(), c.redirected);
        }
    });
}

TEST(URLRequest, DefaultsAreApplicationOnlyAndCopiedAtConstruction)
{
    {
        NetScriptRun run(kRemote);
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            for (const char* name : {"userAgent", "useCache", "idleTimeout", "followRedirects"})
                EXPECT_EQ(run.get(run.defaults(), name), "#3205") << name;
            EXPECT_EQ(run.put(run.defaults(), "useCache", kFalseAtom), "#3205");
        });
    }
    NetScriptRun run;
    run.bound.enter([&] {
        ASSERT_TRUE(run.load());
        Atom defaults = run.defaults();
        EXPECT_EQ(run.get(defaults, "userAgent").rfind("Mozilla/5.0 (iOS; U; ", 0), 0u);
        EXPECT_EQ(run.get(defaults, "useCache"), "true");
        EXPECT_EQ(run.put(defaults, "idleTimeout", run.bound.core()->doubleToAtom(-1)), "#2006");
        Atom before = run.make("x");
        ASSERT_EQ(run.put(defaults, "useCache", kFalseAtom), "");
        ASSERT_EQ(run.put(defaults, "userAgent", run.text("lab")), "");
        Atom after = run.make("x");
        EXPECT_EQ(run.get(before, "useCache"), "true");
        EXPECT_EQ(run.get(after, "useCache"), "false");
        EXPECT_EQ(run.get(after, "userAgent"), "lab");
        // An empty user agent reads as the built-in one.
        ASSERT_EQ(run.put(defaults, "userAgent", run.text("")), "");
        EXPECT_EQ(run.get(defaults, "userAgent").rfind("Mozilla/5.0", 0), 0u);
    });
}

TEST(URLRequest, StoredCredentialsByHost)
{
    struct Case {
        const char* host;
        const char* url;
        const char* user;   // empty: nothing found
    };
    const Case cases[] = {
        {"lab.example:8080", "http://lab.example:8080/a", "by-port"},
        {"lab.example", "http://lab.example/a", "by-host"},
        {"lab.example", "https://lab.example/a", "by-host"},
        {"lab.example", "http://lab.example:81/a", ""},
        {"lab.example", "file:///a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        NetScriptRun run;
        run.bound.enter([&] {
            ASSERT_TRUE(run.load());
            const char* user = *c.user ? c.user : "someone";
            ASSERT_EQ(run.attempt("call3", {run.defaults(), run.text("setLoginCredentialsForHost"), run.text(c.host), run.text(user), run.text("secret")}), "undefined");
            std::string foundUser, foundPassword;
            const bool found = lookupHostCredentials(run.bound.toplevel(), UrlResolution(c.url), foundUser, foundPassword);
            EXPECT_EQ(found, *c.user != 0);
            EXPECT_EQ(foundUser, c.user);
            EXPECT_EQ(foundPassword, *c.user ? "secret" : "");
        });
    }
    NetScriptRun remote(kRemote);
    remote.bound.enter([&] {
        ASSERT_TRUE(remote.load());
        EXPECT_EQ(remote.attempt("call3", {remote.defaults(), remote.text("setLoginCredentialsForHost"), remote.text("h"), remote.text("u"), remote.text("p")}), "#3205");
    });
}

} // namespace
} // namespace coreplayer::test
