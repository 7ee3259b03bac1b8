// The player's URL record: every field of parsed and resolved URLs, and the
// helpers the security checks and loaders use around it.

#include "platform/files/CTFileManager.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/url/UrlComparison.h"
#include "player/core/url/UrlConversions.h"
#include "player/core/url/UrlRelative.h"
#include "player/core/url/UrlResolution.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

// One input and the value expected in each field of the parsed record.
struct ParseRow {
    const char* text;
    const char* base;   // null: none
    const char* url;
    const char* host;
    // Differs from host once user information is present. It stays empty in the file, share,
    // application, real-time and ad rows, where only host can carry a name.
    const char* authorityHost;
    const char* path;
    int32_t port;
    // -1 in web rows that write no port. The 80 in file, share, application and ad rows is what a
    // cleared record holds, not something read from the text.
    int32_t explicitPort;
    UrlKind kind;
    // False for text such as "mailto:a" or a plain "a", even though its kind still reads File.
    bool hasRoot;
};

constexpr UrlKind kWeb = UrlKind::Web, kFtp = UrlKind::Ftp, kFile = UrlKind::File, kRealTime = UrlKind::RealTime,
                  kShare = UrlKind::NetworkShare, kApp = UrlKind::Application, kStorage = UrlKind::ApplicationStorage,
                  kAd = UrlKind::Ad;

const ParseRow kParseRows[] = {
    // Web URLs: the scheme's port, no explicit port, the path after the host.
    { "http://www.example.com", nullptr, "http://www.example.com", "www.example.com", "www.example.com", "", 80, -1,
        kWeb, true },
    { "HTTPS://www.example.com/x?q#f", nullptr, "HTTPS://www.example.com/x?q#f", "www.example.com",
        "www.example.com", "/x?q#f", 443, -1, kWeb, true },
    { "https://h.example:8443/a", nullptr, "https://h.example:8443/a", "h.example", "h.example", "/a", 8443, 8443,
        kWeb, true },
    // User information: host is the name before the first ':', the port
    // after it is empty (0) and the path follows; the real host and port
    // are the authority's.
    { "http://user:pw@real.example.com:81/p", nullptr, "http://user:pw@real.example.com:81/p", "user",
        "real.example.com", "pw@real.example.com:81/p", 0, 81, kWeb, true },
    { "ftp://anon@files.example.com/pub", nullptr, "ftp://anon@files.example.com/pub", "anon@files.example.com",
        "files.example.com", "/pub", 80, -1, kFtp, true },
    // An '@' after a '/' or '?', or at the very end, is not user information.
    { "http://h.example/a@b", nullptr, "http://h.example/a@b", "h.example", "h.example", "/a@b", 80, -1, kWeb, true },
    { "http://h.example?x@y", nullptr, "http://h.example?x@y", "h.example?x@y", "h.example?x@y", "", 80, -1, kWeb,
        true },
    // IP address hosts are written in their canonical form ("010" is decimal).
    { "http://010.0.0.1/", nullptr, "http://10.0.0.1/", "10.0.0.1", "10.0.0.1", "/", 80, -1, kWeb, true },
    { "http://[2001:db8::1]:8080/x", nullptr, "http://[2001:db8:0:0:0:0:0:1]:8080/x", "[2001:db8:0:0:0:0:0:1]",
        "[2001:db8:0:0:0:0:0:1]", "/x", 8080, 8080, kWeb, true },
    { "http://[::1/x", nullptr, "http://[::1/x", "[::1/x", "[::1/x", "", 80, -1, kWeb, true },
    // Wrappers, "blob:" with its escaped colon, leading white space.
    { "blob:http%3a//h.example/x", nullptr, "blob:http%3a//h.example/x", "h.example", "h.example", "/x", 80, -1,
        kWeb, true },
    { "jar:feed:https://h.example/x", nullptr, "jar:feed:https://h.example/x", "h.example", "h.example", "/x", 443,
        -1, kWeb, true },
    { " \thttp://h.example/x", nullptr, " \thttp://h.example/x", "h.example", "h.example", "/x", 80, -1, kWeb, true },
    // File URLs: a ':'-separated, decoded path; the host part is not kept.
    { "file:///Users/a%20b/c", nullptr, "file:///Users/a%20b/c", "", "", "Users:a b:c", 80, 80, kFile, true },
    { "file://localhost/Users/a%20b/c", nullptr, "file://localhost/Users/a%20b/c", "", "", "Users:a b:c", 80, 80,
        kFile, true },
    { "file:///C|/x%2", nullptr, "file:///C|/x%2", "", "", "C::x", 80, 80, kFile, true },
    { "file://C:/dir/f", nullptr, "file://C:/dir/f", "", "", "C::dir:f", 80, 80, kFile, true },
    // Unknown schemes keep the file kind (or the base's).
    { "mailto:a", nullptr, "mailto:a", "", "", "mailto:a", 80, 80, kFile, false },
    { "C:\\dir\\f", nullptr, "C:\\dir\\f", "", "", "C:\\dir\\f", 80, 80, kFile, true },
    // Application URLs.
    { "app:/movie.qvx", nullptr, "app:/movie.qvx", "", "", "movie.qvx", -1, 80, kApp, true },
    { "app://other/x", nullptr, "app://other/x", "", "", "other/x", -1, 80, kApp, true },
    { "app://localhost/x", nullptr, "app://localhost/x", "localhost", "", "x", -1, 80, kApp, true },
    { "app:///x", nullptr, "app:///x", "", "", "x", -1, 80, kApp, true },
    { "app-storage:/data/s.txt", nullptr, "app-storage:/data/s.txt", "", "", "data/s.txt", -1, 80, kStorage, true },
    // Real-time and ad URLs.
    { "rtmp://media.example.com/live", nullptr, "rtmp://media.example.com/live", "media.example.com", "", "/live",
        -1, -1, kRealTime, true },
    { "rtmfp://m.example:1935/", nullptr, "rtmfp://m.example:1935/", "m.example", "", "/", 1935, -1, kRealTime, true },
    { "ad://ads.example/x", nullptr, "ad://ads.example/x", "ads.example", "", "/x", -1, 80, kAd, true },
    // Network shares: a named server that is not a private address.
    { "\\\\server.example.com\\share\\f", nullptr, "\\\\server.example.com\\share\\f", "server.example.com", "",
        "\\share\\f", 80, 80, kShare, true },
    { "//8.8.8.8/x", nullptr, "//8.8.8.8/x", "8.8.8.8", "", "/x", 80, 80, kShare, true },
    { "//10.1.2.3/x", nullptr, "//10.1.2.3/x", "", "", "//10.1.2.3/x", 80, 80, kFile, false },
    { "//169.254.0.9/x", nullptr, "//169.254.0.9/x", "", "", "//169.254.0.9/x", 80, 80, kFile, false },
    { "//fileserver/x", nullptr, "//fileserver/x", "", "", "//fileserver/x", 80, 80, kFile, false },
    { "//12345", nullptr, "//12345", "12345", "", "", 80, 80, kShare, true },

    // Against a base.
    { "../c", "http://h.example/a/b/d", "http://h.example/a/c", "h.example", "h.example", "/a/c", 80, -1, kWeb,
        true },
    { "../../../x", "http://h.example/a/", "http://h.example/x", "h.example", "h.example", "/x", 80, -1, kWeb, true },
    { "x?q", "http://h.example/a/b?old", "http://h.example/a/x?q", "h.example", "h.example", "/a/x?q", 80, -1, kWeb,
        true },
    { "/root", "http://h.example/a/b", "http://h.example/root", "h.example", "h.example", "/root", 80, -1, kWeb,
        true },
    { "//h2.example/x", "https://h.example/a", "https://h2.example/x", "h2.example", "h2.example", "/x", 443, -1,
        kWeb, true },
    { "b.qvx", "file:///movies/a.qvx", "file:///movies/b.qvx", "", "", "movies:b.qvx", 80, 80, kFile, true },
    { "b.qvx", "app:/movies/a.qvx", "app:/movies/b.qvx", "", "", "movies/b.qvx", -1, 80, kApp, true },
    { "../x", "app:/movies/a.qvx", "app:/x", "", "", "x", -1, 80, kApp, true },
    // An unknown scheme takes the base's kind.
    { "mailto:z", "http://h.example/", "mailto:z", "", "", "mailto:z", 80, 80, kWeb, false },
    // Without a root the two are joined by a '/'.
    { "b", "a", "a/b", "", "", "a/b", 80, 80, kFile, false },
};

// All eight fields are checked without stopping, so one run shows every field that a change to the
// parser has moved.
TEST(UrlResolution, ParsesAndResolvesEveryField)
{
    for (const ParseRow& row : kParseRows) {
        // The base is parsed by the same code, without a base of its own, and must outlive the
        // call to set below.
        UrlResolution base;
        if (row.base)
            base.set(row.base);
        UrlResolution url;
        url.set(row.text, row.base ? &base : nullptr);
        // Names the row in every failure below, since the field checks themselves print only
        // values.
        SCOPED_TRACE(std::string(row.text) + " against " + (row.base ? row.base : "none"));
        EXPECT_EQ(url.url(), row.url);
        EXPECT_EQ(url.host(), row.host);
        EXPECT_EQ(url.authorityHost(), row.authorityHost);
        EXPECT_EQ(url.path(), row.path);
        EXPECT_EQ(url.port(), row.port);
        EXPECT_EQ(url.explicitPort(), row.explicitPort);
        EXPECT_EQ(url.kind(), row.kind);
        EXPECT_EQ(url.hasRoot(), row.hasRoot);
    }
}

// After user information, host and port hold the pieces around the first ':', here "user" and 0. A
// check that read those fields directly would judge the wrong server, so getHost and getPort must
// answer from the authority.
TEST(UrlResolution, UserInformationNeverHidesTheRealHostAndPort)
{
    // Restricted-port and credential checks read getHost and getPort.
    UrlResolution url("http://user:pw@real.example.com:25/p");
    EXPECT_EQ(url.getHost(), "real.example.com");
    EXPECT_EQ(url.getPort(), 25) << "not the 0 left in port";
    // No port is written after the host, so the default of the scheme comes back.
    EXPECT_EQ(UrlResolution("https://u@h.example/").getPort(), 443);
    EXPECT_EQ(UrlResolution("rtmp://m.example:1935/").getPort(), 1935);
    // Real-time records leave authorityHost empty, so the answer has to come from host.
    EXPECT_EQ(UrlResolution("rtmp://m.example:1935/").getHost(), "m.example");
}

// A record can be used again, so nothing of an earlier URL, its user information and port
// included, may show through.
TEST(UrlResolution, ClearAndSetLeaveNoTraceOfTheLastURL)
{
    UrlResolution url("https://user@h.example:444/x");
    url.clear();
    EXPECT_EQ(url.url(), "");
    EXPECT_EQ(url.getHost(), "");
    // A cleared record is not all zeros: both ports read 80 and the kind is File, the same values
    // the rows for file URLs show.
    EXPECT_EQ(url.port(), 80);
    EXPECT_EQ(url.explicitPort(), 80);
    EXPECT_EQ(url.kind(), UrlKind::File);
    // A record resolved against itself.
    UrlResolution self("http://h.example/a/b");
    // The base is the record being written, so its old text has to be read before it is replaced.
    // "c" takes the place of "b", the last segment.
    self.set("c", &self);
    EXPECT_EQ(self.url(), "http://h.example/a/c");
}

TEST(UrlResolution, PathsBecomeURLs)
{
    struct Row {
        const char* text;
        // With keepQuery "a:b?x=1&y" keeps "?x=1&y" as a query; without it the '?', '=' and '&'
        // are escaped as part of the file name. In a share path, brackets stay only around a real
        // IPv6 address: "[fe80::1]" is kept, while "[bad]" becomes "%5Bbad%5D".
        bool utf8, keepQuery;
        const char* url;
    } rows[] = {
        { "HD:Users:me", false, false, "file:///HD/Users/me" },
        { "/var/x y", false, false, "file:///var/x y" },
        { "http://h.example/x y", false, false, "http://h.example/x y" },
        { "Ms-its:a.chm::/b", false, false, "Ms-its:a.chm::/b" },
        { "C:\\dir\\a b.txt", false, false, "file:///C/%5Cdir%5Ca%20b.txt" },
        { "\\\\server\\share", false, false, "file:///%5Cserver%5Cshare" },
        { "\\\\[fe80::1]\\x", false, false, "file:///%5C[fe80::1]%5Cx" },
        { "\\\\[bad]\\x", false, false, "file:///%5C%5Bbad%5D%5Cx" },
        { "a:b?x=1&y", true, true, "file:///a/b?x=1&y" },
        { "a:b?x=1&y", true, false, "file:///a/b%3Fx%3D1%26y" },
        { "D:\xC3\xA9:\xE2\x82\xAC", true, false, "file:///D/\xC3\xA9/\xE2\x82\xAC" },
        { "D:\xA0-", false, false, "file:///D/\xA0%2D" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(pathOrURLToURL(row.text, row.utf8, row.keepQuery), row.url) << row.text;
    UrlResolution url;
    // Converts first and parses afterwards, so path() shows the ':' form again although url()
    // holds slashes.
    url.setPathOrURL("HD:Users:me", true, false);
    EXPECT_EQ(url.url(), "file:///HD/Users/me");
    EXPECT_EQ(url.path(), "HD:Users:me");
}

TEST(UrlResolution, RelativeReferencesResolveByThePlayersRules)
{
    struct Row {
        const char* base;   // null: none
        const char* reference;
        // Tells whether the base has a root. Without one nothing is cut: "a/b" and "c" give
        // "a/b/c", and "a/" and "c" give "a/c" with no second slash.
        bool root;
        const char* out;
    } rows[] = {
        { "http://h/a/b/d", "../c", true, "http://h/a/c" },
        { "http://h/a/b/d", "//g/x", true, "http://g/x" },
        { "http://h/a/b/d", "\\/g/x", true, "http:\\/g/x" },
        { "file:///a/b", "//g/x", true, "file:////g/x" },
        { "http://h/a", "mailto:x", true, "mailto:x" },
        { "http://h/a", "\\\\srv\\x", true, "http:\\\\srv\\x" },
        { nullptr, "\\\\srv\\x", true, "\\\\srv\\x" },
        { "http://h", "x", true, "http://h/x" },
        { "http://h", "/x", true, "http://h/x" },
        { "http://h/a/b?q=/c/d", "e", true, "http://h/a/e" },
        // Without an authority the scheme and the root '/' after it stay.
        { "app:/lab.qvx", "../../CSV/cdb.csv", true, "app:/CSV/cdb.csv" },
        { "app:/lab/assets/main.qvx", "../../CSV/x.csv", true, "app:/CSV/x.csv" },
        { "app:/dir/a.qvx", "b.png", true, "app:/dir/b.png" },
        { "app:/dir/a.qvx", "/b.png", true, "app:/b.png" },
        { "app:/a.qvx", "../b.png", true, "app:/b.png" },
        { "a/b", "/x", false, "/x" },
        { "a/b", "c", false, "a/b/c" },
        { "a/", "c", false, "a/c" },
        { "a", "c/", false, "ac/" },
        { nullptr, "c", false, "c" },
        { "", "", false, "" },
    };
    for (const Row& row : rows) {
        // A null base and an empty one are different inputs. The string cannot be built from null,
        // so an empty one stands in and the call below passes a null pointer instead.
        std::string base = row.base ? row.base : "";
        EXPECT_EQ(resolveRelativeURL(row.base ? &base : nullptr, row.reference, row.root), row.out)
            << (row.base ? row.base : "(none)") << " + " << row.reference;
    }
}

// In URL mode a single ".." segment is enough, wherever it stands and however its dots or the
// separators around it are escaped, including the two-byte form "%c0%ae" and "%u002E". The segment
// must be exactly two dots, so "..." and "..b" do not count.
TEST(UrlResolution, ParentTraversalInEveryEscapedForm)
{
    struct Row {
        const char* text;
        bool urlMode;
        // Outside URL mode the depth decides, and coming back to 0 already counts as climbing:
        // "a/b/../c" goes 1, 2, 1 and passes, while "a/../b" goes 1, 0 and is reported.
        bool climbs;
    } rows[] = {
        { "a/%2e%2e/b", true, true },
        { "a/%2E%2e/b", true, true },
        { "a/%c0%ae%C0%AE/b", true, true },
        { "a/%u002E./b", true, true },
        { "a%2f..%5cb", true, true },
        { "a\\..\\b", true, true },
        { "..", true, true },
        { "a/.../b", true, false },
        { "a/..b/c", true, false },
        { "a/%2e/b", true, false },
        { "a?x=../b", true, false },
        { "", true, false },
        { "a/b/../c", false, false },
        { "../a", false, true },
        { "./../a", false, true },
        { "a/../b", false, true },
        { "a/b/c/../../..", false, true },
        { "a/b/c/../..", false, false },
        { "a?/../../b", false, true },
    };
    for (const Row& row : rows)
        EXPECT_EQ(hasParentTraversal(row.text, row.urlMode), row.climbs) << row.text << " url mode " << row.urlMode;
}

// The scheme is lower-cased but the host is not, and the query and fragment are cut. A run of
// separators shrinks to one. In a web URL plain backslashes turn into '/', but an escaped
// separator keeps its own kind, and the first of a run wins: "%5C%2f" becomes a single backslash.
// Drive and share paths keep their backslashes.
TEST(UrlResolution, CanonicalFormsForComparison)
{
    struct Row {
        const char* url;
        const char* out;
    } rows[] = {
        { "HTTP://Example.COM//a\\\\b?q#f", "http://Example.COM/a/b" },
        { "http://h/a%2F%2fb%5C/c", "http://h/a/b\\c" },
        { "http://h/a%5C%2fb", "http://h/a\\b" },
        { "FILE:////Server/x", "file:////Server/x" },
        { "File:///C:/a%2F%2fb", "file:///C:/a/b" },
        { "C:\\a\\\\b", "C:\\a\\b" },
        { "c|/A//b", "c|/A/b" },
        { "\\\\Server\\Share\\\\x", "\\\\Server\\Share\\x" },
        { "a%5C%5cb", "a\\b" },
        { "#only", "" },
    };
    for (const Row& row : rows) {
        std::string out;
        EXPECT_TRUE(canonicalizeURLForComparison(row.url, out));
        EXPECT_EQ(out, row.out) << row.url;
    }
    // A null URL fails and must leave the caller's string as it was, which only a value set
    // beforehand can show.
    std::string out = "kept";
    EXPECT_FALSE(canonicalizeURLForComparison(nullptr, out));
    EXPECT_EQ(out, "kept");
}

// Only ".." is resolved, with plain or escaped dots; a "." segment stays, and so does anything
// after the '?'. Climbing above the host fails instead of stopping there, unlike the resolving of
// relative references. Text without "://" fails too.
TEST(UrlResolution, DotDotSegmentsOfPolicyURLs)
{
    struct Row {
        const char* url;
        bool ok;
        const char* out;
    } rows[] = {
        { "http://h/a/b/../c", true, "http://h/a/c" },
        { "http://h/a/%2E%2e/c?x=/../", true, "http://h/c?x=/../" },
        { "http://h/a/./b", true, "http://h/a/./b" },
        { "http://h/../x", false, "" },
        { "http://h/a/../../x", false, "" },
        { "no-marker/../x", false, "" },
    };
    for (const Row& row : rows) {
        std::string out;
        EXPECT_EQ(resolveDotDotSegments(row.url, out), row.ok) << row.url;
        // The output is compared only on success, so the "" in failing rows says nothing about
        // what is left in it.
        if (row.ok) {
            EXPECT_EQ(out, row.out) << row.url;
        }
    }
    // Marks the limit on depth: 98 segments after the host are accepted, and one more makes the
    // call fail.
    std::string deep = "http://h", out;
    for (int i = 0; i < 98; ++i)
        deep += "/a";
    EXPECT_TRUE(resolveDotDotSegments(deep, out));
    EXPECT_FALSE(resolveDotDotSegments(deep + "/a", out)) << "99 separators";
}

TEST(UrlResolution, SmallRewritesBeforeLoadingAndComparing)
{
    struct Row {
        const char* url;
        const char* stripped;
    } ports[] = {
        { "https://h.example:443/x", "https://h.example/x" },
        { "HTTP://h.example:80", "http://h.example" },
        { "https://h.example:8443/x", "https://h.example:8443/x" },
        { "http://h.example:8080/", "http://h.example:8080/" },
        { "http://h.example:443/", "http://h.example:443/" },
        { "https://h.example/x", "https://h.example/x" },
    };
    for (const Row& row : ports)
        EXPECT_EQ(stripDefaultPort(UrlResolution(row.url)), row.stripped) << row.url;

    // White space is cut at both ends, and only the spaces inside become "%20".
    EXPECT_EQ(trimURLAndEscapeSpaces(UrlResolution(" \thttp://h/a b c\r\n")), "http://h/a%20b%20c");
    // A record without a URL gives no value at all, not an empty string.
    EXPECT_EQ(trimURLAndEscapeSpaces(UrlResolution()), std::nullopt);
    // Only the escapes of '.' and '/' are decoded, so "%41" stays as it is.
    EXPECT_EQ(unescapeDotsAndSlashes("a%2E%2e%2Fb%2fc%41"), "a../b/c%41");
    EXPECT_TRUE(hasNonASCIIBeforeQuery("http://h/\xC3\xA9"));
    // The same two bytes are ignored once they come after the '?'.
    EXPECT_FALSE(hasNonASCIIBeforeQuery("http://h/a?\xC3\xA9"));

    UrlResolution origin;
    // The checks below read origin, so a failure has to stop the test here. The origin keeps the
    // user information and the port and ends in '/', with path and query gone.
    ASSERT_TRUE(UrlResolution("http://user@h.example:81/x?y").getOrigin(origin));
    EXPECT_EQ(origin.url(), "http://user@h.example:81/");
    EXPECT_EQ(origin.getHost(), "h.example");
    // FTP has no origin here, nor has a web URL with one slash after the scheme.
    EXPECT_FALSE(UrlResolution("ftp://h.example/x").getOrigin(origin));
    EXPECT_FALSE(UrlResolution("http:/h.example/x").getOrigin(origin));
}

// File URLs map directly to a path, without a closing '/', while application URLs are placed below
// the folder given to the file manager. A path that would climb out of the bundle is refused, as
// is a web URL or empty text.
TEST(UrlResolution, NativePathsOfURLs)
{
    platform::CTFileManager files("/srv/sandbox");
    struct Row {
        const char* url;
        // unescape matters for file URLs only: "m%20x" in the app row is decoded with the flag
        // off. A malformed "%zz" stays as text. lowerCase changes the whole path, so "/TMP/X"
        // becomes "/tmp/x".
        bool lowerCase, unescape, ok;
        const char* path;
    } rows[] = {
        { "file:///tmp/a%20b/", false, true, true, "/tmp/a b" },
        { "file:///tmp/a%20b/", false, false, true, "/tmp/a%20b" },
        { "file://localhost/tmp/x%zz", false, true, true, "/tmp/x%zz" },
        { "FILE:///TMP/X", true, false, true, "/tmp/x" },
        { "app:/movies/m%20x.qvx", false, false, true, "/srv/sandbox/bundle/movies/m x.qvx" },
        { "app-storage:/s.txt", false, false, true, "/srv/sandbox/Library/Application Support/s.txt" },
        { "app:/../../etc/passwd", false, false, false, "" },
        { "http://h.example/x", false, false, false, "" },
        { "", false, false, false, "" },
    };
    for (const Row& row : rows) {
        // A failed conversion must empty the output, so it starts with text that would show if
        // left behind.
        std::string out = "stale";
        EXPECT_EQ(URLToNativePath(files, row.url, out, row.lowerCase, row.unescape), row.ok) << row.url;
        EXPECT_EQ(out, row.path) << row.url;
    }
}

// File kinds, and with them unknown schemes such as "mailto:", all share the name "local". For web
// URLs the name comes from the real host, never from the user information.
TEST(UrlResolution, SecurityDomainNames)
{
    test::PlayerFixture fixture;
    CorePlayer* player = fixture.makePlayer();
    struct Row {
        const char* url;
        bool exact;
        const char* domain;
    } rows[] = {
        { "mailto:a", false, "local" },
        { "file:///x", true, "local" },
        { "http://user:pw@www.example.com:81/", true, "www.example.com" },
        { "http://user:pw@www.example.com:81/", false, "example.com" },
        { "http://010.0.0.1/", false, "10.0.0.1" },
        { "rtmp://media.example.com/x", true, "media.example.com" },
    };
    for (const Row& row : rows) {
        std::string out;
        EXPECT_TRUE(player->security().securityDomainName(UrlResolution(row.url), out, nullptr, row.exact)) << row.url;
        EXPECT_EQ(out, row.domain) << row.url;
    }
    std::string out;
    EXPECT_TRUE(player->security().securityDomainName(UrlResolution(), out, nullptr, true));
    EXPECT_EQ(out, "local") << "a cleared record is of the file kind";
    const UrlResolution web("http://h.example/");
    UrlResolution empty;
    // Empty text takes the kind of its base but not its host, so the record is a web URL without a
    // server. It must get no name, and "local" least of all.
    empty.set("", &web, false);
    EXPECT_EQ(empty.kind(), UrlKind::Web);
    EXPECT_FALSE(player->security().securityDomainName(empty, out, nullptr, true));
    // out still held "local" from the call before, so this shows that a failure clears it.
    EXPECT_EQ(out, "");
    // The test owns the player and deletes it while the fixture still exists.
    delete player;
}

} // namespace
} // namespace coreplayer
