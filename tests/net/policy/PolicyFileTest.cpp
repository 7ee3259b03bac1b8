// The policy-file grammar: documents with their validity and entries, the
// port and header lists, the matching of requests, and the meta-policies
// of site-control and the response header. The log ids each case writes
// are part of its row.

#include "player/core/security/SecurityContext.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "net/policy/PolicyFile.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer {
namespace {

using test::PlayerFixture;

// Collects what a PolicyFile reports to its host. One log call adds to lines and ids at the same
// index; a request for a TLS counterpart adds the plain file's finalUrl. The lists only grow, so a
// test that compares ids for a second document clears them first.
class RecordingHost final : public PolicyFileHost {
public:
    explicit RecordingHost(KKgc::GC* gc) : m_gc(gc) { }
    KKgc::GC* collector() const override { return m_gc; }
    void log(int level, int id, std::initializer_list<std::string> arguments) override
    {
        std::string line = std::to_string(level) + ":" + std::to_string(id);
        for (const std::string& argument : arguments)
            line += " " + argument;
        lines.push_back(line);
        ids.push_back(id);
    }
    void addTlsSocketFile(PolicyFile& plain) override { tlsFrom.push_back(plain.finalUrl); }

    std::vector<std::string> lines;
    std::vector<int> ids;
    std::vector<std::string> tlsFrom;

private:
    KKgc::GC* m_gc;
};

class PolicyGrammar : public ::testing::Test {
protected:
    PolicyGrammar() : player(fixture.makePlayer()), host(player->gc()) { }
    // The body runs before the members are destroyed, so the player goes while the fixture that
    // made it still exists.
    ~PolicyGrammar() override { delete player; }

    // The port is set after construction because the constructor takes none, and it must be there
    // before parse: the low-port rule of socket files depends on it.
    std::unique_ptr<PolicyFile> file(const std::string& url, bool socket = false, int32_t port = 0)
    {
        auto made = std::make_unique<PolicyFile>(host, nullptr, url, socket);
        made->port = port;
        return made;
    }
    // Flattens both lists into one comparable string, access entries first whatever the document's
    // order. Ports 80 and 1024 to 2048 for "*" give "A * 80-80 1024-2048;", a single port being a
    // range with equal ends.
    static std::string entries(const PolicyFile& file)
    {
        std::string out;
        for (const PolicyEntry& entry : file.accessEntries) {
            out += "A " + entry.domain + (entry.allowsInsecure ? "" : " secure");
            for (const PortRange& range : entry.ports)
                out += range.any ? " *" : " " + std::to_string(range.low) + "-" + std::to_string(range.high);
            out += ";";
        }
        for (const PolicyEntry& entry : file.headerEntries) {
            out += "H " + entry.domain + (entry.allowsInsecure ? "" : " secure");
            for (const std::string& header : entry.headers)
                out += " " + header;
            out += ";";
        }
        return out;
    }

    // Members are initialised in this order: the player comes from the fixture, and the host takes
    // its collector from the player.
    PlayerFixture fixture;
    TestPlayer* player;
    RecordingHost host;
};

TEST_F(PolicyGrammar, DocumentsTheirValidityAndEntries)
{
    // The row "root never closed" holds a complete entry before the parse fails and still expects
    // no entries, so a refused document must leave no grants behind.
    struct Case {
        const char* name;
        std::string text;
        bool valid;
        std::string entries;
        std::vector<int> logged;
    };
    const std::string root = "<cross-domain-policy>";
    const std::string end = "</cross-domain-policy>";
    // A broken structure, such as text in the root or a stray tag, refuses the whole document; a
    // bad domain or header list drops its own entry with 86 and leaves the others in force. In
    // "header lists" three of five entries go: one for the space after the comma, one for a star
    // that is not at the end, one for the empty name after the last comma.
    const Case cases[] = {
        { "empty root", "<cross-domain-policy/>", true, "", {} },
        { "declaration, doctype, comment, trailing line",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE cross-domain-policy SYSTEM \"x.dtd\">\n<!-- c -->\n" + root
                + "<allow-access-from domain=\"*\"/>" + end + "\n",
            true, "A *;", {} },
        { "byte-order mark", "\xEF\xBB\xBF \n" + root + "<allow-access-from domain=\"a.example\"/>" + end, true,
            "A a.example;", {} },
        { "text inside the root", root + "hello" + end, false, "", {} },
        { "CDATA inside the root", root + "<![CDATA[x]]>" + end, false, "", {} },
        { "text inside an unknown element is skipped",
            root + "<note>words <b>and</b> more</note><allow-access-from domain=\"*\"/>" + end, true, "A *;", {} },
        { "declaration after the root", root + end + "<?xml version=\"1.0\"?>", false, "", {} },
        { "element after the root", root + end + "<cross-domain-policy/>", false, "", {} },
        { "no root", "<allow-access-from domain=\"*\"/>", false, "", {} },
        { "root never closed", root + "<allow-access-from domain=\"*\"/>", false, "", {} },
        { "nested root", root + "<cross-domain-policy/>" + end, false, "", {} },
        { "entry with a separate end tag", root + "<allow-access-from domain=\"*\"></allow-access-from>" + end, true,
            "A *;", {} },
        { "entry inside an entry",
            root + "<allow-access-from domain=\"*\"><allow-access-from domain=\"b\"/></allow-access-from>" + end,
            false, "", {} },
        { "stray end tag", root + "<allow-access-from domain=\"*\"></other>" + end, false, "", {} },
        { "second site-control",
            root + "<site-control permitted-cross-domain-policies=\"all\"/><site-control/>" + end, false, "", { 72 } },
        // (This file is not its host's master: its site-control only logs 72.)
        { "site-control with an end tag", root + "<site-control></site-control>" + end, false, "", {} },
        { "tokenizer error", root + "<allow-access-from domain=\"*" + end, false, "", {} },
        { "entry without a domain", root + "<allow-access-from/><allow-access-from domain=\"x.example\"/>" + end,
            true, "A x.example;", { 86 } },
        { "bad domains dropped", root + "<allow-access-from domain=\"a..b\"/><allow-access-from domain=\"[::1\"/>"
                + "<allow-access-from domain=\"*.example.com\"/>" + end,
            true, "A *.example.com;", { 86, 86 } },
        { "IPv4 with a leading zero is stored canonical", root + "<allow-access-from domain=\"010.0.0.1\"/>" + end,
            true, "A 10.0.0.1;", {} },
        { "secure in an http file is ignored", root + "<allow-access-from domain=\"*\" secure=\"true\"/>" + end,
            true, "A *;", { 91 } },
        { "header lists", root + "<allow-http-request-headers-from domain=\"*\" headers=\"X-A,X-B*\"/>"
                + "<allow-http-request-headers-from domain=\"*\" headers=\"*\"/>"
                + "<allow-http-request-headers-from domain=\"*\" headers=\"X-A, X-B\"/>"
                + "<allow-http-request-headers-from domain=\"*\" headers=\"X*Y\"/>"
                + "<allow-http-request-headers-from domain=\"*\" headers=\"X-A,\"/>" + end,
            true, "H * X-A X-B*;H * *;", { 86, 86, 86 } },
    };
    for (const Case& c : cases) {
        host.ids.clear();
        auto policy = file("http://h.example/crossdomain.xml");
        EXPECT_EQ(policy->parse(c.text), c.valid) << c.name;
        EXPECT_EQ(entries(*policy), c.entries) << c.name;
        EXPECT_EQ(host.ids, c.logged) << c.name;
    }
}

TEST_F(PolicyGrammar, HttpsFilesServeHttpRequestersOnlyWhenSecureIsFalse)
{
    // Without a secure attribute an entry of an https file is secure. "false" opens it to http
    // requesters, and "maybe" is neither value, so the entry for c.example is dropped with 86.
    auto policy = file("https://h.example/crossdomain.xml");
    ASSERT_TRUE(policy->parse("<cross-domain-policy><allow-access-from domain=\"a.example\"/>"
                              "<allow-access-from domain=\"b.example\" secure=\"false\"/>"
                              "<allow-access-from domain=\"c.example\" secure=\"maybe\"/></cross-domain-policy>"));
    EXPECT_EQ(entries(*policy), "A a.example secure;A b.example;");
    EXPECT_EQ(host.ids, (std::vector<int> { 86 }));
    // The third argument tells whether the requester is insecure. The first picks the list, 0 for
    // access entries and 1 for header entries; the last is the target port, 0 when no socket is
    // asked for.
    EXPECT_FALSE(policy->grants(0, "a.example", true, nullptr, 0));
    EXPECT_TRUE(policy->grants(0, "a.example", false, nullptr, 0));
    EXPECT_TRUE(policy->grants(0, "b.example", true, nullptr, 0));
}

TEST_F(PolicyGrammar, SocketPortListsAreCutOrDropped)
{
    // "b" and "c" have malformed lists and lose their entry, including b's valid 3000. "e" is well
    // formed but both numbers lie outside the port range, so it logs 85 twice and then 86 because
    // no port is left. The header entry has no place in a socket file and logs the last 86.
    const std::string document = "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"80,1024-2048\"/>"
                                 "<allow-access-from domain=\"a\" to-ports=\"500-2000\"/>"
                                 "<allow-access-from domain=\"b\" to-ports=\"x,3000\"/>"
                                 "<allow-access-from domain=\"c\" to-ports=\"3000-\"/>"
                                 "<allow-access-from domain=\"d\" to-ports=\"*\"/>"
                                 "<allow-access-from domain=\"e\" to-ports=\"70000,0\"/>"
                                 "<allow-http-request-headers-from domain=\"*\" headers=\"*\"/>"
                                 "</cross-domain-policy>";
    auto master = file("xmlsocket://h.example:843", true, 843);
    ASSERT_TRUE(master->parse(document));
    EXPECT_EQ(entries(*master), "A * 80-80 1024-2048;A a 500-2000;A d *;");
    EXPECT_EQ(host.ids, (std::vector<int> { 86, 86, 85, 85, 86, 86 }));

    host.ids.clear();
    auto high = file("xmlsocket://h.example:5000", true, 5000);
    ASSERT_TRUE(high->parse(document));
    // Port 5000 lies above 1023, so the entries lose what is below 1024: 80 disappears, 500-2000
    // becomes 1024-2000, and one more 85 leads the ids.
    EXPECT_EQ(entries(*high), "A * 1024-2048;A a 1024-2000;A d *;");
    EXPECT_EQ(host.ids, (std::vector<int> { 85, 86, 86, 85, 85, 86, 86 }));
    // A file above 1023 grants no port below 1024, even through "*".
    EXPECT_FALSE(high->grants(0, "d", true, nullptr, 80));
    EXPECT_TRUE(high->grants(0, "d", true, nullptr, 1500));
    EXPECT_TRUE(master->grants(0, "z", true, nullptr, 80));
    // "z" matches only the "*" entry, whose ranges 80-80 and 1024-2048 leave 81 out; the entry for
    // "d" would take any port.
    EXPECT_FALSE(master->grants(0, "z", true, nullptr, 81));
}

TEST_F(PolicyGrammar, TlsRequiredMakesAPlainSocketFileInvalid)
{
    const char* document = "<cross-domain-policy><tls-required/><allow-access-from domain=\"*\" to-ports=\"*\"/>"
                           "</cross-domain-policy>";
    auto plain = file("xmlsocket://h.example:843", true, 843);
    // The entry would grant everything, yet the document is refused as a whole; the host only
    // learns through addTlsSocketFile which file asked for TLS.
    EXPECT_FALSE(plain->parse(document));
    EXPECT_EQ(host.tlsFrom, (std::vector<std::string> { "xmlsocket://h.example:843" }));
    auto tls = file("tlssocket://h.example:843", true, 843);
    EXPECT_TRUE(tls->parse(document));
    auto http = file("http://h.example/crossdomain.xml");
    EXPECT_TRUE(http->parse("<cross-domain-policy><tls-required/></cross-domain-policy>"));
    // Still one: the tlssocket file already meets the demand, and an http file with the element
    // stays valid without reporting itself.
    EXPECT_EQ(host.tlsFrom.size(), 1u);
}

TEST_F(PolicyGrammar, MatchingDomainsAndHeaders)
{
    auto policy = file("http://h.example/crossdomain.xml");
    ASSERT_TRUE(policy->parse("<cross-domain-policy><allow-access-from domain=\"*.example.com\"/>"
                              "<allow-access-from domain=\"Exact.Org\"/>"
                              "<allow-http-request-headers-from domain=\"*\" headers=\"X-Token*,Accept\"/>"
                              "</cross-domain-policy>"));
    struct Case {
        const char* requester;
        bool granted;
    };
    // The star of "*.example.com" covers whole labels, none included, so example.com and
    // a.b.example.com match while badexample.com does not. A domain without a star matches itself
    // only. Case is ignored on both sides, and a requester called "*" is plain text, not a
    // pattern.
    for (Case c : { Case { "example.com", true }, Case { "www.example.com", true }, Case { "a.b.EXAMPLE.com", true },
             Case { "badexample.com", false }, Case { "exact.org", true }, Case { "www.exact.org", false },
             Case { "*", false } })
        EXPECT_EQ(policy->grants(0, c.requester, true, nullptr, 0), c.granted) << c.requester;
    // One header outside the list refuses the whole request. "x-token-id" fits the prefix
    // "X-Token*" and "ACCEPT" equals "Accept" without case; "X-Other" fits neither and takes the
    // second list down with it.
    std::vector<std::string> prefixed { "x-token-id", "ACCEPT" };
    std::vector<std::string> other { "x-token-id", "X-Other" };
    EXPECT_TRUE(policy->grants(1, "anyone", true, &prefixed, 0));
    EXPECT_FALSE(policy->grants(1, "anyone", true, &other, 0));
    EXPECT_FALSE(policy->grants(0, "x", true, nullptr, 843)) << "a port asks a socket file only";
}

TEST_F(PolicyGrammar, LooksLikePolicy)
{
    auto policy = file("xmlsocket://h.example:843", true, 843);
    // This check is looser than parse: an empty text does not yet speak against a policy, and a
    // root that is still open is enough, while parse refuses such a document.
    EXPECT_TRUE(policy->looksLikePolicy(""));
    EXPECT_TRUE(policy->looksLikePolicy("\xEF\xBB\xBF<?xml version=\"1.0\"?><cross-domain-policy>"));
    EXPECT_FALSE(policy->looksLikePolicy("HTTP/1.1 200 OK"));
    EXPECT_FALSE(policy->looksLikePolicy("<html>"));
}

TEST_F(PolicyGrammar, MetaPolicyHeadersAndSiteControl)
{
    SecurityDomain* realm = player->security().securityContexts().realmForHost("http://h.example/");
    ASSERT_NE(realm, nullptr);
    struct Case {
        const char* header;
        MetaPolicy stored;
        std::vector<int> logged;
        bool noneThisResponse;
    };
    // Rank settles a header with several values, not position: "all ,none" stores its last value,
    // "master-only, all" its first. Spaces around the comma are accepted, unlike in a headers
    // attribute. "none-this-response" sets the out parameter alone and leaves the realm untouched.
    const Case cases[] = {
        { "master-only, all", MetaPolicy::MasterOnly, { 69 }, false },
        { "all ,none", MetaPolicy::NoneAtAll, { 67 }, false },
        { "none-this-response", MetaPolicy::NotSet, {}, true },
        { "by-ftp-filename,by-content-type", MetaPolicy::ByContentType, { 68 }, false },
    };
    for (const Case& c : cases) {
        realm->httpMetaPolicy = MetaPolicy::NotSet;
        realm->httpMetaPolicySource = MetaPolicySource::NotSet;
        host.ids.clear();
        PolicyFile policy(host, realm, "http://h.example/crossdomain.xml", false);
        bool none = false;
        policy.applyMetaPolicyHeader(c.header, none);
        EXPECT_EQ(realm->httpMetaPolicy, c.stored) << c.header;
        EXPECT_EQ(realm->httpMetaPolicySource, c.stored != MetaPolicy::NotSet ? MetaPolicySource::Header : MetaPolicySource::NotSet) << c.header;
        EXPECT_EQ(host.ids, c.logged) << c.header;
        EXPECT_EQ(none, c.noneThisResponse) << c.header;
    }
    // A second header of another value: a lower one does not replace a
    // header's value, a higher one does; both log 70.
    host.ids.clear();
    PolicyFile policy(host, realm, "http://h.example/crossdomain.xml", false);
    bool none = false;
    // Sets up the realm as if a first header had stored master-only. The two calls below build on
    // each other, so their order counts.
    realm->httpMetaPolicy = MetaPolicy::MasterOnly;
    realm->httpMetaPolicySource = MetaPolicySource::Header;
    policy.applyMetaPolicyHeader("all", none);
    EXPECT_EQ(realm->httpMetaPolicy, MetaPolicy::MasterOnly);
    policy.applyMetaPolicyHeader("none", none);
    EXPECT_EQ(realm->httpMetaPolicy, MetaPolicy::NoneAtAll);
    EXPECT_EQ(host.ids, (std::vector<int> { 70, 70 }));

    // site-control: only the master sets it; a header's value stays (77).
    host.ids.clear();
    realm->httpMetaPolicy = MetaPolicy::NotSet;
    realm->httpMetaPolicySource = MetaPolicySource::NotSet;
    // Outside the master, site-control only logs 72 and the parse still succeeds. The same object
    // then parses three more documents with one site-control each, so the limit of one applies to
    // a document, not to the object.
    policy.isMaster = false;
    ASSERT_TRUE(policy.parse("<cross-domain-policy><site-control permitted-cross-domain-policies=\"all\"/>"
                             "</cross-domain-policy>"));
    EXPECT_EQ(realm->httpMetaPolicy, MetaPolicy::NotSet);
    policy.isMaster = true;
    ASSERT_TRUE(policy.parse("<cross-domain-policy><site-control permitted-cross-domain-policies=\"by-content-type\"/>"
                             "</cross-domain-policy>"));
    EXPECT_EQ(realm->httpMetaPolicy, MetaPolicy::ByContentType);
    EXPECT_EQ(realm->httpMetaPolicySource, MetaPolicySource::Master);
    // Only the source changes here; the value is still by-content-type from the master. A header's
    // value now holds even against the stricter "none".
    realm->httpMetaPolicySource = MetaPolicySource::Header;
    ASSERT_TRUE(policy.parse("<cross-domain-policy><site-control permitted-cross-domain-policies=\"none\"/>"
                             "</cross-domain-policy>"));
    EXPECT_EQ(realm->httpMetaPolicy, MetaPolicy::ByContentType);
    ASSERT_TRUE(policy.parse("<cross-domain-policy><site-control permitted-cross-domain-policies=\"by-ftp-filename\"/>"
                             "</cross-domain-policy>"));
    EXPECT_EQ(host.ids, (std::vector<int> { 72, 77, 74 }));
}

TEST_F(PolicyGrammar, ScopesAndCoverage)
{
    // policyMasterURL keeps scheme, host and port and replaces path and query; a text that is no
    // URL comes back as it was. policyDirectory cuts the query before it looks for the last slash,
    // or "?q=/x" would supply a false one, and counts an encoded slash as a real one.
    EXPECT_EQ(policyMasterURL("http://h.example:8080/a/b.xml?x"), "http://h.example:8080/crossdomain.xml");
    EXPECT_EQ(policyMasterURL("nothing"), "nothing");
    EXPECT_EQ(policyDirectory("http://h.example/a/crossdomain.xml?q=/x"), "http://h.example/a/");
    EXPECT_EQ(policyDirectory("http://h.example/a%2fb/c.xml"), "http://h.example/a/b/");
    EXPECT_EQ(policyDirectory("http://h.example?q"), "http://h.example/");
    EXPECT_EQ(policyDirectory("http://h.example"), "http://h.example/");

    PolicyFile policy(host, nullptr, "http://h.example/a/crossdomain.xml", false);
    policy.setScopeFrom(policy.policyUrl);
    EXPECT_TRUE(policy.covers("http://h.example/a/b/data.txt"));
    EXPECT_TRUE(policy.covers("HTTP://H.EXAMPLE:80/a/data.txt")) << "case and the default port";
    EXPECT_FALSE(policy.covers("http://h.example/b/data.txt"));
    EXPECT_FALSE(policy.covers("http://h.example/a/../b/data.txt")) << "dot segments are resolved first";
    // Decoded, the path is /a/../../b/x, which resolves to /b/x, outside /a/. Resolving before
    // decoding would find no dot segments.
    EXPECT_FALSE(policy.covers("http://h.example/a%2f..%2f..%2fb/x"));
}

} // namespace
} // namespace coreplayer
