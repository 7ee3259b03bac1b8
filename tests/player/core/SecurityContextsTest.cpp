// Security contexts, realms, the context table, scopes, access decisions,
// local trust and the legacy security commands.

#include "gc/heap/GCAutoEnter.h"
#include "player/core/player/SettingsManager.h"
#include "player/core/security/PlayerSecurity.h"
#include "gc/heap/HeapEnterFrame.h"
#include "player/core/security/CrossDomainRequest.h"
#include "player/core/security/SandboxPolicy.h"
#include "player/core/security/SecurityContextTable.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tests/player/core/URLTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer {
namespace {

using test::PlayerFixture;
using test::RecordingDebugger;

// Gives each test one player whose debugger connection records events, with helpers to make a
// movie's context, run a legacy command as that context and read back the last reported violation.
class SecurityContexts : public ::testing::Test {
protected:
    SecurityContexts()
    {
        player = fixture.makePlayer();
        player->setDebuggerConnection(&debugger);
    }
    // The debugger is a later member than the fixture and so is destroyed before it. Left to the
    // fixture, the player would be deleted with a connection to a debugger that is gone, so it is
    // detached and deleted here.
    ~SecurityContexts() override
    {
        player->setDebuggerConnection(nullptr);
        delete player;
    }

    SecurityContextTable& table() { return player->security().securityContexts(); }

    // The context of a movie loaded from 'url'; requested type 2 asks for network access.
    SecurityContext* movie(const std::string& url, int version, int requestedType = 1)
    {
        return table().getContextForContent(UrlResolution(url), version, version >= 9, requestedType, nullptr, false,
            nullptr, true);
    }

    // Runs a legacy command as 'context' (current and acting).
    LegacySecurityCommand command(SecurityContext* context, int number, std::vector<std::optional<std::string>> arguments)
    {
        // The scope makes the context current and acting for this one call and restores the
        // earlier ones on return, so a grant made in a test leaves no context in force for the
        // checks that follow.
        SecurityContextScope scope(player->security(), context);
        LegacySecurityCommand record;
        record.command = number;
        record.arguments = std::move(arguments);
        // The result is written into the record itself, which is why the record is returned:
        // callers read its result kind, boolean or string.
        runLegacySecurityCommand(player->security(), record);
        return record;
    }

    // The code of the last violation the debugger heard, 0 for none.
    int lastViolation() const
    {
        if (debugger.events.empty())
            return 0;
        const std::string& last = debugger.events.back();
        // A violation is recorded as "3 " followed by its code, so an event starting "3 7" gives
        // 7. Just the last event is looked at: if another kind of event came after a violation,
        // the answer is 0.
        return last.rfind("3 ", 0) == 0 ? std::atoi(last.c_str() + 2) : 0;
    }

    PlayerFixture fixture;
    TestPlayer* player;
    RecordingDebugger debugger;
};

// Each row asks whether `a` may reach `b`, after `b` has made its grant, if it has one. The answer
// is checked with reporting off, with reporting on and through checkAccess, and all three must
// agree.
TEST_F(SecurityContexts, AccessTable)
{
    fixture.settings().authorMode = true;   // newer content's refusals show the notice
    fixture.settings().adminTrustedPaths = { "/trusted" };
    struct Party {
        const char* url;
        int version;
        int requestedType;
    };
    struct Grant {
        int command;        // 0 allowDomain, 1 allowInsecureDomain, -1 none
        const char* domain;
    };
    struct Case {
        const char* name;
        Party a, b;
        Grant grant;        // made by b
        bool allowed;
        int violation;      // reported with the report flag on; 0 none
    };
    const Party remoteA6 { "http://a.example.com/m.qvx", 6, 1 }, remoteB6 { "http://b.example.com/m.qvx", 6, 1 };
    const Party remoteA7 { "http://a.example.com/n.qvx", 7, 1 }, remoteB7 { "http://b.example.com/n.qvx", 7, 1 };
    const Party remote9 { "http://www.example.com/r.qvx", 9, 1 }, otherRemote9 { "http://data.example.org/d.qvx", 9, 1 };
    const Party localFile9 { "file:///home/u/f.qvx", 9, 1 }, localNet9 { "file:///home/u/n.qvx", 9, 2 };
    const Party trusted9 { "file:///trusted/t.qvx", 9, 1 };
    const Party https8 { "https://secure.example.com/s.qvx", 8, 1 }, http9 { "http://secure.example.com/h.qvx", 9, 1 };
    const Party httpWww9 { "http://www.example.com/w.qvx", 9, 1 };
    const Grant none { -1, nullptr };
    // At version 6, a.example.com and b.example.com meet in the superdomain example.com and need
    // no grant; at version 7 the exact hosts count, so the same pair is refused until `b` names
    // a.example.com. Local files depend on the sandbox first: even "*" does not open
    // local-with-file content. For an https grantor, command 0 leaves http callers out and command
    // 1 lets them in.
    const Case cases[] = {
        { "one superdomain at version 6", remoteA6, remoteB6, none, true, 0 },
        { "version 7 needs a permission", remoteA7, remoteB7, none, false, 7 },
        { "version 7 with a permission", remoteA7, remoteB7, { 0, "a.example.com" }, true, 0 },
        { "remote into local-with-file, even granted", remote9, localFile9, { 0, "www.example.com" }, false, 7 },
        { "local-with-file into remote", localFile9, remote9, none, false, 7 },
        { "local-with-network into local-with-file", localNet9, localFile9, { 0, "*" }, false, 7 },
        { "'*' admits remote", otherRemote9, remote9, { 0, "*" }, true, 0 },
        { "'*' admits local", localNet9, remote9, { 0, "*" }, true, 0 },
        { "a named domain admits remote", otherRemote9, remote9, { 0, "data.example.org" }, true, 0 },
        { "a named domain does not admit local", localNet9, remote9, { 0, "data.example.org" }, false, 7 },
        { "local-trusted reaches remote", trusted9, remote9, none, true, 0 },
        { "https reaches http of its host", https8, http9, none, true, 0 },
        { "http does not reach https of its host", http9, https8, none, false, 7 },
        { "https grants a domain: http refused", httpWww9, https8, { 0, "www.example.com" }, false, 7 },
        { "https grants an insecure domain: http admitted", httpWww9, https8, { 1, "www.example.com" }, true, 0 },
    };
    for (const Case& c : cases) {
        // A player per row: permissions, realms and the notice start afresh.
        delete player;
        player = fixture.makePlayer();
        player->setDebuggerConnection(&debugger);
        // The same debugger serves all rows, so an event left from the row before would be taken
        // for this row's violation.
        debugger.events.clear();
        SecurityContext* a = movie(c.a.url, c.a.version, c.a.requestedType);
        SecurityContext* b = movie(c.b.url, c.b.version, c.b.requestedType);
        ASSERT_TRUE(a && b) << c.name;
        if (c.grant.command >= 0) {
            // The grant itself succeeds in each row that has one, also where access is refused
            // afterwards: recording a permission and having it apply are separate steps.
            EXPECT_TRUE(command(b, c.grant.command, { std::string(c.grant.domain) }).booleanResult) << c.name;
        }
        EXPECT_EQ(a->allowsAccess(b, false), c.allowed) << c.name;
        EXPECT_TRUE(debugger.events.empty()) << c.name << ": nothing reported without the flag";
        {
            // The scope turns reporting on just for this check, so the violation read below comes
            // from it and not from the silent check above.
            SecurityViolationReportScope reports(player->security(), true);
            EXPECT_EQ(a->allowsAccess(b, true), c.allowed) << c.name;
        }
        EXPECT_EQ(lastViolation(), c.violation) << c.name;
        // checkAccess answers with a number, 1 for allowed and 2 for refused. Both are non-zero,
        // so the result must not be used as a boolean.
        EXPECT_EQ(a->checkAccess(b), c.allowed ? 1 : 2) << c.name;
    }
}

TEST_F(SecurityContexts, SelfAccessExplicitAccessAndTheSettingsHost)
{
    SecurityContext* a = movie("http://www.example.com/a.qvx", 9);
    SecurityContext* b = movie("http://other.example.org/b.qvx", 9);
    // The explicit value sits on the context being reached, not on the one that asks: 2 refuses
    // others and 1 admits them, here across two unrelated hosts that have made no grants. A
    // context's access to itself is not affected.
    a->explicitAccess = 2;
    EXPECT_TRUE(a->allowsAccess(a, true)) << "a context always reaches itself";
    EXPECT_FALSE(b->allowsAccess(a, true));
    EXPECT_EQ(b->checkAccess(a), 2) << "an explicit deny is returned as it is";
    a->explicitAccess = 1;
    EXPECT_TRUE(b->allowsAccess(a, true));
    // A null target is refused like any other refusal, with 2 or false.
    EXPECT_EQ(b->checkAccess(nullptr), 2);
    EXPECT_FALSE(b->allowsAccess(nullptr, true));

    SecurityContext* host = table().getSettingsHostContext();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host, table().getSettingsHostContext()) << "made once";
    // Access to the settings host goes one way: it reaches ordinary content, but ordinary content
    // is refused and the report carries code 9 instead of the 7 seen in the access table.
    EXPECT_TRUE(host->allowsAccess(b, true));
    SecurityViolationReportScope reports(player->security(), true);
    EXPECT_FALSE(b->allowsAccess(host, true));
    EXPECT_EQ(lastViolation(), 9);
}

TEST_F(SecurityContexts, RefusedLocalAccessShowsOneNotice)
{
    fixture.settings().authorMode = true;
    SecurityContext* local = movie("file:///home/u/f.qvx", 9);
    SecurityContext* remote = movie("http://www.example.com/r.qvx", 9);
    EXPECT_EQ(table().noticeState(), 0);
    // Here the remote side asks, yet the notice still puts the local path first and the remote
    // domain second, so the text does not depend on the direction of the refused access.
    EXPECT_FALSE(remote->allowsAccess(local, true));
    ASSERT_EQ(player->notices.size(), 1u);
    EXPECT_EQ(player->notices[0], "/home/u/f.qvx | www.example.com") << "the local movie's path and the remote domain";
    // The state is kept in the table and not per pair or direction, so the refusal the other way
    // round below finds the notice already shown.
    EXPECT_EQ(table().noticeState(), 2);
    EXPECT_FALSE(local->allowsAccess(remote, true));
    EXPECT_EQ(player->notices.size(), 1u) << "the second refusal shows none";
}

TEST_F(SecurityContexts, TheNoticeOfNewerContentNeedsTheAuthorFlagAndCanOpenTheSettings)
{
    SecurityContext* local = movie("file:///home/u/f.qvx", 9);
    SecurityContext* remote = movie("http://www.example.com/r.qvx", 9);
    // A refusal without the author flag leaves the notice state at 0. The one notice is not used
    // up and can still appear once the flag is set.
    EXPECT_FALSE(local->allowsAccess(remote, true));
    EXPECT_TRUE(player->notices.empty());
    EXPECT_EQ(table().noticeState(), 0);
    fixture.settings().authorMode = true;
    {
        // The same holds for a refusal inside a scope that turns notices off: access is denied as
        // before, and after the block the notice can still be shown.
        LocalSecurityNoticeScope quiet(player->security(), false);
        EXPECT_FALSE(local->allowsAccess(remote, true));
        EXPECT_TRUE(player->notices.empty()) << "not while notices are off";
    }
    // The answer 2 is the one that leads to the settings: the local path and a time are stored,
    // and one page is opened in a new window. The path is stored under the name checked below.
    player->noticeAnswer = 2;
    EXPECT_FALSE(local->allowsAccess(remote, true));
    ASSERT_EQ(player->notices.size(), 1u);
    // Remembered in the player's settings manager.
    SettingsManager& settings = player->settingsManager();
    EXPECT_EQ(settings.getString("localSecPath"), "/home/u/f.qvx");
    EXPECT_TRUE(settings.get(nullptr, "localSecPathTime").isNumber());
    ASSERT_EQ(player->opened.size(), 1u);
    EXPECT_EQ(player->opened[0].url, std::string(CTGlobals::kDefaultSettingsSiteURL) + "/go/settmgr_locsecy_en_author");
    EXPECT_EQ(player->opened[0].target, "_blank");
}

TEST_F(SecurityContexts, OneURLAtTwoVersionsGivesOneContext)
{
    UrlResolution url("http://www.example.com/data.xml");
    // A context asked for by URL alone is marked `urlOnly` and is found again by its URL, not by
    // its version. The second ask raises the existing context from 6 to 9 instead of making
    // another, so pointers held from the first ask see the new version too.
    SecurityContext* first = table().getContextForURL(url, 6);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->urlOnly);
    EXPECT_EQ(first->contentVersion(), 6);
    SecurityContext* second = table().getContextForURL(url, 9);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->contentVersion(), 9);
    EXPECT_TRUE(second->getExactSettings()) << "the exactSettings default follows the version";

    // Under the settings host URL: its context, whatever follows.
    std::string under = std::string(CTGlobals::kDefaultSettingsHostURL) + "any/thing.qvx";
    // Anything below the settings host's URL leads to the one settings host context, so these
    // paths do not get contexts of their own.
    EXPECT_EQ(table().getContextForURL(UrlResolution(under), 9), table().getSettingsHostContext());
}

// A movie's context is asked for on every access check of its code: more
// movies than the table remembers URLs of, asked in turn, each keep their
// one context, two spellings of one URL share it, and a later ask at a
// newer version still raises it.
TEST_F(SecurityContexts, MovieURLsAskedInTurnKeepTheirContexts)
{
    const std::vector<std::string> urls = { "http://a.example.com/m.qvx", "http://b.example.com/m.qvx", "http://c.example.com/m.qvx",
        "http://d.example.com/m.qvx", "http://e.example.com/m.qvx", "http://127.0.0.1/m.qvx" };
    std::vector<SecurityContext*> first;
    for (const std::string& url : urls) {
        first.push_back(table().contextForMovieURL(url, 9));
        ASSERT_NE(first.back(), nullptr) << url;
        EXPECT_EQ(first.back()->identityURL(), url);
    }
    // Each pair is compared, so two hosts that wrongly shared a context would be named in the
    // failure.
    for (size_t i = 0; i < first.size(); ++i)
        for (size_t j = i + 1; j < first.size(); ++j)
            EXPECT_NE(first[i], first[j]) << urls[i] << " and " << urls[j];
    // Taken after each URL has been asked for once. The repeated rounds, the other spelling and
    // the newer version must all leave it unchanged, which shows that nothing is made twice even
    // when the returned pointers look right.
    const uint32_t contexts = table().contextCount();
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < urls.size(); ++i)
            EXPECT_EQ(table().contextForMovieURL(urls[i], 9), first[i]) << urls[i] << " in round " << round;
    EXPECT_EQ(table().contextCount(), contexts);
    // The IP address in another form: the same URL once resolved.
    EXPECT_EQ(table().contextForMovieURL("http://127.000.000.001/m.qvx", 9), first.back());
    EXPECT_EQ(table().contextForMovieURL(urls[0], 10), first[0]);
    EXPECT_EQ(first[0]->contentVersion(), 10);
    EXPECT_EQ(table().contextCount(), contexts);
}

TEST_F(SecurityContexts, LocalFilesWithAndWithoutTheNetworkFlagGetTwoContexts)
{
    UrlResolution url("file:///home/u/m.qvx");
    // The two calls differ in just the fifth argument, the requested type: 1 gives local-with-file
    // and 2 local-with-network. The URL alone is therefore not enough to identify a local context,
    // and reusing one for the other would give a movie the wrong sandbox.
    SecurityContext* file = table().findOrCreateContext(url, 9, true, false, 1, nullptr, false, nullptr, false);
    SecurityContext* network = table().findOrCreateContext(url, 9, true, false, 2, nullptr, false, nullptr, false);
    ASSERT_TRUE(file && network);
    EXPECT_NE(file, network);
    EXPECT_EQ(file->getSandboxType(), SandboxType::LocalWithFile);
    EXPECT_EQ(network->getSandboxType(), SandboxType::LocalWithNetwork);
    EXPECT_EQ(table().findOrCreateContext(url, 9, true, false, 1, nullptr, false, nullptr, false), file)
        << "the oldest match wins";
}

TEST_F(SecurityContexts, ImportAndDynamicIdentities)
{
    SecurityContext* main = movie("http://a.example.com/main.qvx", 9);
    SecurityContext* imported = table().createImportContext(main, UrlResolution("http://b.example.com/lib/y.qvx"),
        false, nullptr);
    ASSERT_NE(imported, nullptr);
    // The identity joins the importer's scheme and host, a marker and the imported path:
    // a.example.com with /lib/y.qvx. This keeps the import apart from the same file loaded as a
    // movie of its own, while the real URL still names b.example.com.
    EXPECT_EQ(imported->identityURL(), "http://a.example.com/[[IMPORT]]/lib/y.qvx");
    EXPECT_TRUE(imported->isImport);
    EXPECT_EQ(imported->exactRealm(), main->exactRealm()) << "it shares the parent's exact realm";
    EXPECT_EQ(imported->superdomainRealm(), nullptr);
    EXPECT_EQ(imported->getRealURL(), "http://b.example.com/lib/y.qvx");
    // Asking again for the same import under the same parent returns the existing context. Dynamic
    // contexts, below, are new on each call.
    EXPECT_EQ(table().createImportContext(main, UrlResolution("http://b.example.com/lib/y.qvx"), false, nullptr), imported);
    EXPECT_EQ(table().createImportContext(main, UrlResolution("y.qvx"), false, nullptr), nullptr)
        << "a URL without scheme and host";

    // Both calls have equal arguments, so the number at the end of the identity is what tells the
    // two contexts apart. Their origin remains the parent's URL.
    SecurityContext* first = table().createDynamicContext(main, false, true, nullptr);
    SecurityContext* second = table().createDynamicContext(main, false, true, nullptr);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->identityURL(), "http://a.example.com/main.qvx/[[DYNAMIC]]/1");
    EXPECT_EQ(second->identityURL(), "http://a.example.com/main.qvx/[[DYNAMIC]]/2");
    EXPECT_EQ(second->parent(), main);
    EXPECT_EQ(second->getOriginUrlResolution().url(), main->identityURL());
    EXPECT_TRUE(main->allowsAccess(second, true)) << "one exact realm";
}

TEST_F(SecurityContexts, HttpsAndHttpRealmsOfOneHost)
{
    SecurityContext* secure = movie("https://www.example.com/a.qvx", 9);
    SecurityContext* plain = movie("http://www.example.com/b.qvx", 9);
    // Exact realms separate https from http at versions 9 and 6 alike. What changes with the
    // version is which realm getSecurityDomain returns: the superdomain realm at 6, shared by both
    // schemes, and the exact realm at 9.
    EXPECT_NE(secure->exactRealm(), plain->exactRealm());
    SecurityContext* secure6 = movie("https://www.example.com/c.qvx", 6);
    SecurityContext* plain6 = movie("http://www.example.com/d.qvx", 6);
    EXPECT_NE(secure6->exactRealm(), plain6->exactRealm());
    EXPECT_EQ(secure6->superdomainRealm(), plain6->superdomainRealm()) << "superdomain realms ignore https";
    EXPECT_EQ(secure6->getSecurityDomain(), secure6->superdomainRealm()) << "old content answers from it";
    EXPECT_EQ(secure->getSecurityDomain(), secure->exactRealm());
}

TEST_F(SecurityContexts, SandboxTypeForURL)
{
    // The trailing slash and the /trustedness row belong together: a trusted path covers what lies
    // below that folder and not a folder whose name merely begins the same way.
    fixture.settings().adminTrustedPaths = { "/trusted/" };
    // With this value a local file of version 7 is trusted, while the same file at version 9 stays
    // local-with-file; the setting reaches older content alone.
    fixture.settings().localFileLegacyAction = 3;
    struct Case {
        const char* url;
        int version;
        int requestedType;
        SandboxType expected;
    };
    const Case cases[] = {
        { "http://www.example.com/m.qvx", 9, 1, SandboxType::Remote },
        { "rtmp://media.example.com/live", 9, 1, SandboxType::Remote },
        { "app:/movies/m.qvx", 9, 1, SandboxType::Application },
        { "app-storage:/m.qvx", 9, 1, SandboxType::LocalWithFile },
        { "file:///home/u/m.qvx", 9, 1, SandboxType::LocalWithFile },
        { "file:///home/u/m.qvx", 9, 2, SandboxType::LocalWithNetwork },
        { "file:///home/u/m.qvx", 7, 1, SandboxType::LocalTrusted },
        { "file:///trusted/m.qvx", 9, 1, SandboxType::LocalTrusted },
        { "file:///trustedness/m.qvx", 9, 1, SandboxType::LocalWithFile },
    };
    for (const Case& c : cases)
        EXPECT_EQ(table().sandboxTypeForURL(UrlResolution(c.url), c.version, c.requestedType), c.expected)
            << c.url << " " << c.version;
    // The record is locked by the first decision.
    fixture.globals->setEnforceLocalSandboxes(false);
    // The rows above have already made decisions, so switching enforcement off now has no effect,
    // and the stored flag keeps its value as well.
    EXPECT_EQ(table().sandboxTypeForURL(UrlResolution("file:///home/u/m.qvx"), 9, 1), SandboxType::LocalWithFile);
    EXPECT_TRUE(fixture.globals->localTrust().enforceLocalSandboxes);
}

TEST(SecurityContextsTrust, EnforcementClearedBeforeTheFirstDecisionTrustsEveryLocalMovie)
{
    PlayerFixture fixture;
    // The order matters here: enforcement is cleared before the player is made and before any
    // sandbox type is asked for. The first decision then fixes it, so the later attempt to turn it
    // on again changes nothing.
    fixture.globals->setEnforceLocalSandboxes(false);
    TestPlayer* player = fixture.makePlayer();
    SecurityContextTable& table = player->security().securityContexts();
    EXPECT_EQ(table.sandboxTypeForURL(UrlResolution("file:///home/u/m.qvx"), 9, 1), SandboxType::LocalTrusted);
    EXPECT_EQ(table.sandboxTypeForURL(UrlResolution("app-storage:/m.qvx"), 9, 1), SandboxType::LocalTrusted);
    // Clearing the enforcement affects local URLs; a remote one is still remote.
    EXPECT_EQ(table.sandboxTypeForURL(UrlResolution("http://www.example.com/m.qvx"), 9, 1), SandboxType::Remote);
    fixture.globals->setEnforceLocalSandboxes(true);
    EXPECT_EQ(table.sandboxTypeForURL(UrlResolution("file:///home/u/m.qvx"), 9, 1), SandboxType::LocalTrusted)
        << "locked";
    delete player;
}

TEST_F(SecurityContexts, AllowDomainRecordsWhereTheVersionSays)
{
    SecurityContext* v9 = movie("http://www.example.com/a.qvx", 9);
    LegacySecurityCommand done = command(v9, 0, { std::string("10.0.0.001"), std::nullopt });
    EXPECT_TRUE(done.booleanResult);
    ASSERT_EQ(v9->permissions().entries().size(), 1u);
    EXPECT_EQ(v9->permissions().entries()[0].url.url(), "http://10.0.0.1");
    EXPECT_FALSE(v9->permissions().entries()[0].insecure);

    SecurityContext* v7 = movie("http://www.example.org/b.qvx", 7);
    command(v7, 0, { std::string("*") });
    ASSERT_EQ(v7->permissions().entries().size(), 1u) << "'*' goes to the context itself";
    EXPECT_TRUE(v7->permissions().entries()[0].any);
    // The context's own list stays at the one "*" entry, because a named domain at version 7 is
    // stored with the exact realm. Code that looks for a grant has to consult both places.
    command(v7, 1, { std::string("data.example.net") });
    EXPECT_EQ(v7->permissions().entries().size(), 1u);
    ASSERT_EQ(v7->exactRealm()->permissions().entries().size(), 1u) << "a named domain goes to the realm at 7";
    EXPECT_TRUE(v7->exactRealm()->permissions().entries()[0].insecure);

    SecurityContext* v6 = movie("http://www.example.net/c.qvx", 6);
    // At version 6 one call is recorded twice, in the exact realm and in the superdomain realm.
    // Command 0 is used, yet the entry is marked insecure, unlike the version 9 grant above.
    command(v6, 0, { std::string("x.example.com") });
    ASSERT_EQ(v6->exactRealm()->permissions().entries().size(), 1u);
    EXPECT_TRUE(v6->exactRealm()->permissions().entries()[0].insecure) << "superdomain content grants insecurely";
    EXPECT_EQ(v6->superdomainRealm()->permissions().entries().size(), 1u);

    EXPECT_FALSE(command(v9, 0, { std::nullopt }).booleanResult) << "nothing processed";
    // This record is run directly, without the helper, so no scope is in force. The result is then
    // Undefined, which differs from the Boolean false of a command that ran and found nothing to
    // process.
    LegacySecurityCommand none;
    runLegacySecurityCommand(player->security(), none);
    EXPECT_EQ(none.resultKind, LegacySecurityCommand::ResultKind::Undefined) << "no acting context";
}

TEST_F(SecurityContexts, OtherLegacyCommands)
{
    SecurityContext* remote = movie("http://www.example.com/a.qvx", 9);
    // An empty string is answered with false and adds no policy file request, so it is not turned
    // into a URL with an empty host.
    LegacySecurityCommand empty = command(remote, 2, { std::string() });
    EXPECT_EQ(empty.resultKind, LegacySecurityCommand::ResultKind::Boolean);
    EXPECT_FALSE(empty.booleanResult);
    EXPECT_TRUE(player->security().requestedPolicyFiles().empty());
    EXPECT_TRUE(command(remote, 2, { std::string("010.0.0.1") }).booleanResult);
    ASSERT_EQ(player->security().requestedPolicyFiles().size(), 1u);
    EXPECT_EQ(player->security().requestedPolicyFiles()[0], "http://10.0.0.1");

    EXPECT_EQ(command(remote, 5, {}).stringResult, "remote");
    EXPECT_EQ(command(movie("file:///home/u/m.qvx", 9), 5, {}).stringResult, "localWithFile");
    // Command 4 depends on the acting context: from ordinary content it has no result at all,
    // while the settings host gets the text back in normal form.
    EXPECT_EQ(command(remote, 4, { std::string("http:[::1]") }).resultKind, LegacySecurityCommand::ResultKind::Undefined)
        << "only settings-host content";
    LegacySecurityCommand host = command(table().getSettingsHostContext(), 4, { std::string("https:[0:0::1]") });
    EXPECT_EQ(host.stringResult, "https:[::1]") << "the canonical IPv6 form";
    // The part before the colon is returned as written, in capitals, and just the rest is escaped:
    // the space becomes %20.
    EXPECT_EQ(command(table().getSettingsHostContext(), 4, { std::string("HTTP:a b") }).stringResult, "HTTP:a%20b");
    EXPECT_EQ(command(remote, 9, { std::string("x") }).resultKind, LegacySecurityCommand::ResultKind::Undefined);
}

TEST_F(SecurityContexts, ScopesRestoreInReverseOrder)
{
    // The nested blocks let each scope end separately, so the checks after a block show what its
    // destructor restored.
    SecurityContext* a = movie("http://www.example.com/a.qvx", 9);
    SecurityContext* b = movie("http://www.example.org/b.qvx", 9);
    {
        SecurityContextScope outer(player->security(), a);
        EXPECT_EQ(player->security().currentSecurityContext(), a);
        EXPECT_EQ(player->security().actingSecurityContext(), a);
        {
            SecurityContextScope inner(player->security(), b);
            EXPECT_EQ(player->security().currentSecurityContext(), b);
            {
                SecurityContextScope same(player->security(), b);
                // A scope for the context already in force changes nothing, and its end must
                // restore nothing either. If it did, the inner scope's context would be lost
                // before that scope ends, which the check after this block would catch.
                EXPECT_FALSE(same.changed()) << "the current context changes nothing";
                {
                    // This scope takes the current context away altogether; when it ends, the one
                    // set by the inner scope comes back.
                    NoSecurityContextScope none(player->security());
                    EXPECT_EQ(player->security().currentSecurityContext(), nullptr);
                }
                EXPECT_EQ(player->security().currentSecurityContext(), b);
            }
            EXPECT_EQ(player->security().currentSecurityContext(), b) << "the inner scope is still in force";
        }
        EXPECT_EQ(player->security().currentSecurityContext(), a);
        EXPECT_EQ(player->security().actingSecurityContext(), a);
        SecurityContext* urlOnly = table().getContextForURL(UrlResolution("http://www.example.net/x.txt"), 9);
        SecurityContextScope ignored(player->security(), urlOnly);
        EXPECT_FALSE(ignored.changed()) << "a URL-only context under a current one";
        // Opened after the ignored scope in the same block. C++ destroys locals in reverse order,
        // so this one is undone first, the ignored one does nothing and the outer one last,
        // leaving both contexts null below.
        SettingsHostScope settings(player->security());
        EXPECT_EQ(player->security().currentSecurityContext(), table().getSettingsHostContext());
    }
    EXPECT_EQ(player->security().currentSecurityContext(), nullptr);
    EXPECT_EQ(player->security().actingSecurityContext(), nullptr);

    // A copy in the realm of the current old content leaves the acting context.
    SecurityContext* old = movie("http://www.example.com/old.qvx", 6);
    // The copy becomes the current context but the acting one stays with the original, so code
    // that needs the acting party must not assume that it equals the current context.
    SecurityContext* copy = table().copyContext(old);
    ASSERT_TRUE(copy && copy->isCopy);
    EXPECT_EQ(copy->copiedFrom(), old);
    SecurityContextScope current(player->security(), old);
    {
        SecurityContextScope copied(player->security(), copy);
        EXPECT_EQ(player->security().currentSecurityContext(), copy);
        EXPECT_EQ(player->security().actingSecurityContext(), old);
    }
    {
        SecurityViolationReportScope on(player->security(), true);
        EXPECT_TRUE(player->security().reportsSecurityViolations());
        // Both scopes end at the closing brace, the later one first: reporting goes from off back
        // to on, and then to the off that held before the block.
        SecurityViolationReportScope off(player->security(), false);
        EXPECT_FALSE(player->security().reportsSecurityViolations());
    }
    EXPECT_FALSE(player->security().reportsSecurityViolations());
}

TEST_F(SecurityContexts, SandboxPolicies)
{
    SecurityContext* app = movie("app:/movies/a.qvx", 9);
    SecurityContext* local = movie("file:///home/u/f.qvx", 9);
    SecurityContext* network = movie("file:///home/u/n.qvx", 9, 2);
    SecurityContext* remote = movie("http://www.example.com/r.qvx", 9);
    ASSERT_EQ(app->getSandboxType(), SandboxType::Application);
    EXPECT_EQ(remote->getRealmPolicy(), nullptr) << "remote realms have none";

    SandboxPolicy* appPolicy = app->getRealmPolicy();
    ASSERT_NE(appPolicy, nullptr);
    SandboxSetting setting;
    // The return value says whether the policy answers for this context, and the setting itself
    // comes back through the last argument, typed by its kind.
    EXPECT_EQ(appPolicy->getSetting(*app, "defaultalways", setting), 1);
    EXPECT_EQ(setting.kind, SandboxSetting::Kind::Boolean);
    EXPECT_TRUE(setting.boolean);
    EXPECT_EQ(appPolicy->getSetting(*app, "klimit", setting), 1);
    EXPECT_EQ(setting.integer, -2);
    // A name the policy does not know still returns 1, with a kind of Null. A caller has to look
    // at the kind as well as the return value before reading a boolean or an integer.
    EXPECT_EQ(appPolicy->getSetting(*app, "unheard", setting), 1);
    EXPECT_EQ(setting.kind, SandboxSetting::Kind::Null);
    // The application policy gives 0 for a context outside its sandbox, so the same name can have
    // an answer for one context and none for another.
    EXPECT_EQ(appPolicy->getSetting(*remote, "allow", setting), 0) << "another sandbox";
    EXPECT_EQ(local->getRealmPolicy()->getSetting(*local, "allow", setting), 0);

    // The check takes the loading context first and the content second. Local-with-file content
    // gets 2140 for local-with-network content but 0 for remote content, and the application may
    // load remote content while the reverse gives 2140.
    EXPECT_EQ(local->getRealmPolicy()->checkLoadOfContent(*local, *network), 2140);
    EXPECT_EQ(local->getRealmPolicy()->checkLoadOfContent(*local, *remote), 0);
    EXPECT_EQ(appPolicy->checkLoadOfContent(*remote, *app), 2140);
    EXPECT_EQ(appPolicy->checkLoadOfContent(*app, *remote), 0);
    // The scheme is compared without regard to case, so APP: belongs to the application's realm.
    EXPECT_TRUE(app->getSecurityDomain()->ownsURL(UrlResolution("APP:/other.qvx"), true));
    EXPECT_FALSE(app->getSecurityDomain()->ownsURL(UrlResolution("http://www.example.com/"), true));

    // The names are set after the contexts and policies were made, so the policies must read them
    // at the time of the call. The host name for shared objects uses the application id, the
    // storage domain the separate identity string.
    table().identity().applicationId = "com.example.lab";
    table().identity().applicationIdentity = "com.example.lab.1";
    EXPECT_EQ(appPolicy->sharedObjectHostName(*app, "prefs").value_or("-"), "#appid/com.example.lab");
    EXPECT_EQ(appPolicy->sharedObjectFolderName(*app, "prefs").value_or("-"), "#SharedObjects");
    EXPECT_EQ(appPolicy->storageDomainName(*app).value_or("-"), "com.example.lab.1");
    EXPECT_FALSE(appPolicy->storageDomainName(*remote).has_value());

    SecurityContext& runtime = table().runtimeContext();
    EXPECT_EQ(runtime.getSandboxType(), SandboxType::Runtime);
    EXPECT_TRUE(runtime.getSecurityDomain()->isRuntimeRealm());
    EXPECT_STREQ(runtime.getSandboxTypeName(), "runtime");
    SandboxPolicy* runtimePolicy = runtime.getRealmPolicy();
    // The name is built from what is known at each call: without an id it is "runtime##runtime",
    // with the id rt it is "runtime#rt", and a second identity is added after a dot.
    EXPECT_EQ(runtimePolicy->storageDomainName(runtime).value_or("-"), "runtime##runtime");
    table().identity().runtimeApplicationId = "rt";
    EXPECT_EQ(runtimePolicy->storageDomainName(runtime).value_or("-"), "runtime#rt");
    table().identity().runtimeSecondIdentity = "two";
    EXPECT_EQ(runtimePolicy->storageDomainName(runtime).value_or("-"), "runtime#rt.two");
    // Access is one-sided for both the runtime and the application: they reach remote content, and
    // remote content does not reach them.
    EXPECT_TRUE(runtime.allowsAccess(remote, true)) << "the runtime reaches everything";
    EXPECT_FALSE(remote->allowsAccess(&runtime, true)) << "nothing reaches the runtime";
    EXPECT_TRUE(app->allowsAccess(remote, true));
    EXPECT_FALSE(remote->allowsAccess(app, true));
}

TEST_F(SecurityContexts, ExactSettingsLockAtTheFirstDomainName)
{
    SecurityContext* v9 = movie("http://www.example.com/a.qvx", 9);
    // Before the lock the value can be changed freely. Working out a domain name below uses it,
    // and from then on a change is refused: setExactSettings returns false and the value stays as
    // it was.
    EXPECT_TRUE(v9->setExactSettings(false));
    EXPECT_FALSE(v9->getExactSettings());
    std::string domain;
    EXPECT_TRUE(player->security().securityDomainName(UrlResolution("http://a.b.example.com/x"), domain, v9, false));
    // With exactSettings off, the first label is dropped: a.b.example.com gives b.example.com.
    EXPECT_EQ(domain, "b.example.com") << "superdomain names while exactSettings is off";
    EXPECT_TRUE(v9->isExactSettingsLocked());
    EXPECT_FALSE(v9->setExactSettings(true));
    EXPECT_FALSE(v9->getExactSettings());

    SecurityContext* v6 = movie("http://www.example.org/b.qvx", 6);
    EXPECT_FALSE(v6->getExactSettings()) << "old content reads its superdomain realm's";
    v6->lockExactSettings();
    // For old content the lock lies in the superdomain realm, so it holds for the other old
    // contexts that share this realm as well.
    EXPECT_TRUE(v6->getSecurityDomain()->exactSettingsLocked) << "and locks it there";
}

TEST_F(SecurityContexts, CompletionRunsAtMostOnceAndNeverAfterShutdown)
{
    SecurityContext* remote = movie("http://www.example.com/a.qvx", 9);
    int calls = 0;
    auto count = [&](CrossDomainRequest&, bool) { ++calls; };
    CrossDomainRequest once(player->security().host(), remote, remote->getRealURL(), "http://x.example.org/", DomainMatch::Exact, count);
    EXPECT_EQ(once.requesterRealUrl, "http://www.example.com/a.qvx");
    EXPECT_TRUE(once.reasonLogPending);
    once.complete(true);
    // The second call has the opposite result and is ignored, so the first completion decides and
    // the callback is not run again.
    once.complete(false);
    EXPECT_EQ(calls, 1);
    CrossDomainRequest late(player->security().host(), remote, remote->getRealURL(), "http://x.example.org/", DomainMatch::Exact, count);
    // The request was made while the player was open; the closing state is looked at when it
    // completes, so a late answer does not call back into a player that is going away.
    player->setClosing(true);
    late.complete(true);
    // Cleared again so that the fixture deletes the player in its ordinary state.
    player->setClosing(false);
    EXPECT_EQ(calls, 1) << "no call once the player shuts down";
}

TEST_F(SecurityContexts, ContextsAndRealmsSurviveCollections)
{
    SecurityContext* a = movie("http://www.example.com/a.qvx", 9);
    SecurityContext* b = movie("http://www.example.com/b.qvx", 6);
    // The grant gives the context data of its own, so the checks after the collections cover its
    // permissions and not just its address.
    command(a, 0, { std::string("data.example.org") });
    uint32_t contexts = table().contextCount();
    uint32_t realms = table().realmCount();
    {
        KKgc::HeapEnterFrame frame;
        KKgc::GCAutoEnter enter(player->gc());
        // The stack is left out of the scan, so the local pointers `a` and `b` do not keep the
        // contexts alive. What survives is held by the player's own structures, and a lost
        // reference there would show up in the checks below.
        player->gc()->collect(KKgc::CollectOptions::kSkipStackScan);
        player->gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    }
    EXPECT_EQ(table().contextCount(), contexts);
    EXPECT_EQ(table().realmCount(), realms);
    // Finding the same context by its URL shows that the table's lookup still leads to the live
    // object, which the counts alone would not prove.
    EXPECT_EQ(table().contextForMovieURL("http://www.example.com/a.qvx", 9), a);
    EXPECT_EQ(a->identityURL(), "http://www.example.com/a.qvx");
    EXPECT_EQ(b->getSecurityDomain(), b->superdomainRealm());
    EXPECT_NE(b->superdomainRealm(), nullptr);
    EXPECT_EQ(a->permissions().entries().size(), 1u);
    EXPECT_EQ(a->getRealmPolicy(), nullptr);
}

} // namespace
} // namespace coreplayer
