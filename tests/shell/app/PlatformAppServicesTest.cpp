// The application services of a VM core: permissions by sandbox, and the
// "app:" and "app-storage:" URLs.

#include "shell/app/PlatformAppServices.h"
#include "player/core/security/PlayerSecurity.h"

#include "platform/files/CTFileManager.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/url/UrlResolution.h"
#include "player/vm/oxmcore/AppServices.h"
#include "tests/player/display/script/objects/DisplayWorld.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

using coreplayer::SandboxType;
using coreplayer::test::DisplayWorld;

// A permission check answers with an error object or null and leaves throwing to its caller. The
// rows cover the three sandboxes and a missing domain, which is refused.
TEST(PlatformAppServices, PermissionsBySandbox)
{
    DisplayWorld::run([](DisplayWorld& w) {
        // These services are used directly and are not installed in the core, so the test sees
        // their answers alone.
        PlatformAppServices services(w.core, *w.top);
        auto domain = [&](const char* url, SandboxType type) {
            return w.player->security().securityContexts().findOrCreateSecurityDomain(coreplayer::UrlResolution(url), type, false, nullptr,
                false, nullptr);
        };
        coreplayer::SecurityDomain* application = domain("app:/main.qvx", SandboxType::Application);
        coreplayer::SecurityDomain* remote = domain("http://example.com/a.qvx", SandboxType::Remote);
        coreplayer::SecurityDomain* runtime = domain("app:/runtime.qvx", SandboxType::Runtime);
        const struct {
            const char* permission;
            coreplayer::SecurityDomain* domain;
            // The application sandbox gets "window", "file" and "screen" but not "clipboard"; the
            // runtime sandbox gets even the made-up name "anything", so its answer does not depend
            // on the name.
            bool allowed;
        } cases[] = {
            { "window", application, true }, { "file", application, true }, { "screen", application, true },
            { "clipboard", application, false }, { "file", remote, false }, { "window", remote, false },
            { "file", runtime, true }, { "clipboard", runtime, true }, { "anything", runtime, true },
            { "file", nullptr, false },
        };
        for (const auto& c : cases) {
            qorex::OxmObject* refusal = services.checkPermission(c.permission, c.domain);
            EXPECT_EQ(refusal == nullptr, c.allowed) << c.permission;
            if (refusal) {
                // The message is just the name of the permission, for example "clipboard"; the
                // kind of error is carried by the name property.
                EXPECT_EQ(w.text(w.get(refusal->atom(), "message")), c.permission);
                EXPECT_EQ(w.text(w.get(refusal->atom(), "name")), "SecurityError");
            }
        }
        // Sharing the main domain lets the root content's domain through, and no other.
        coreplayer::SecurityDomain* other = domain("http://example.org/b.qvx", SandboxType::Remote);
        // The remote domain was refused "file" in the table above, so the change comes from this
        // call alone.
        services.setSharesMainDomain(true, remote);
        EXPECT_EQ(services.checkPermission("file", remote), nullptr);
        EXPECT_NE(services.checkPermission("file", other), nullptr);
    });
}

TEST(PlatformAppServices, TheApplicationsIdentity)
{
    DisplayWorld::run([](DisplayWorld& w) {
        PlatformAppServices services(w.core, *w.top);
        EXPECT_EQ(services.applicationID(), "");
        // The services were made before the identity was set and still report it afterwards, so
        // they have to read it when asked and not keep a copy from their construction.
        PlatformAppServices::setupApplication(w.core, *w.top, "com.example.hello");
        EXPECT_EQ(services.applicationID(), "com.example.hello");
        EXPECT_EQ(services.publisherID(), "");
        // Script code sees the same one object, with autoExit on (the phone
        // gives the application no choice: a write changes nothing).
        qorex::Atom cls = w.playerClass("zolvo.desktop.NativeApplication")->atom();
        qorex::Atom application = w.get(cls, "nativeApplication");
        EXPECT_EQ(w.get(cls, "nativeApplication"), application);
        EXPECT_EQ(w.text(w.get(application, "applicationID")), "com.example.hello");
        EXPECT_EQ(w.get(application, "autoExit"), qorex::kTrueAtom);
        w.set(application, "autoExit", qorex::kFalseAtom);
        EXPECT_EQ(w.get(application, "autoExit"), qorex::kTrueAtom);

        // The descriptor: null until set, then the parsed application.xml
        // and its version; a text that does not parse changes neither.
        EXPECT_EQ(w.get(application, "applicationDescriptor"), qorex::kNullObjectAtom);
        // The root has two child elements, id and versionNumber, which is the 2 expected for the
        // children's length below.
        const char* xml = "<application xmlns=\"http://ns.mirel.com/qri/application/3.9\"><id>com.example.hello</id>"
                          "<versionNumber>1.2</versionNumber></application>";
        EXPECT_EQ(w.raised([&] { PlatformAppServices::setApplicationDescriptor(w.core, *w.top, xml, "1.2"); }), "");
        const qorex::Atom descriptor = w.keep(w.get(application, "applicationDescriptor"));
        EXPECT_EQ(w.text(w.call(descriptor, "localName")), "application");
        EXPECT_EQ(w.text(w.call(w.call(descriptor, "children"), "length")), "2");
        EXPECT_EQ(w.text(w.call(descriptor, "namespace")), "http://ns.mirel.com/qri/application/3.9");
        EXPECT_EQ(services.applicationVersion(), "1.2");
        // Three ways to be malformed: elements left open, a closing tag that does not match, and
        // two roots.
        for (const char* bad : { "<application><id>", "<application><id>x</application>", "<a/><b/>" }) {
            // A search from position 0 that has to answer 0 is a test for the prefix: the error
            // must be a TypeError with a number, whichever number it is.
            EXPECT_EQ(w.raised([&] { PlatformAppServices::setApplicationDescriptor(w.core, *w.top, bad, "9"); }).rfind("TypeError #", 0), 0u)
                << bad;
        }
        // Compares with the atom kept earlier, so a failed call must leave the same descriptor
        // object in place. The version "9" that came with the bad texts must not be stored either,
        // which means that parsing has to succeed before anything is changed.
        EXPECT_EQ(w.get(application, "applicationDescriptor"), descriptor);
        EXPECT_EQ(services.applicationVersion(), "1.2");
    });
}

TEST(PlatformAppServices, AppUrls)
{
    DisplayWorld::run([](DisplayWorld& w) {
        PlatformAppServices services(w.core, *w.top);
        // Canonical forms come from File's own rules and keep the scheme:
        // never above the folder it names, never its native file's URL.
        const struct {
            // Escapes are decoded before the dots are resolved: "app:/a/..%2f..%2fx" is read as
            // a/../../x, climbs no higher than the root and becomes "app:/x". The query and
            // fragment are left as they are, so "b=.." survives. A host, a broken escape or a
            // foreign scheme gives no result.
            const char* url;
            const char* canonical;   // null: none
        } canonical[] = {
            { "app:/dir/../b.png", "app:/b.png" },
            { "app:/a/./b//c.png", "app:/a/b/c.png" },
            { "APP:/assets/a b.png", "app:/assets/a%20b.png" },
            { "app-storage:/x/../../y", "app-storage:/y" },
            { "app:/../Documents/secret.txt", "app:/Documents/secret.txt" },
            { "app:/%2e%2e/%2E%2E/etc/passwd", "app:/etc/passwd" },
            { "app:/a/..%2f..%2fx", "app:/x" },
            { "app:/main.qvx?a=1&b=..#f", "app:/main.qvx?a=1&b=..#f" },
            { "app:/", "app:/" },
            { "app://elsewhere/x", nullptr },
            { "app:/%zz", nullptr },
            { "http://example.com/a.png", nullptr },
            { "file:///tmp/a", nullptr },
        };
        for (const auto& c : canonical) {
            const std::optional<std::string> made = services.canonicalizeAppURL(c.url);
            // The placeholder stands for "no result" on both sides, so the missing and the present
            // case compare as plain text.
            EXPECT_EQ(made.value_or("(none)"), c.canonical ? c.canonical : "(none)") << c.url;
        }
        // The scheme matches in upper or lower case and needs the slash after the colon:
        // "app:a.png" in the next list is refused, and so is "application:/a", which merely begins
        // like it.
        for (const char* url : { "app:/a.png", "APP:/assets/a.png", "app-storage:/x", "App-Storage:/" })
            EXPECT_TRUE(services.matchesAppScheme(url)) << url;
        for (const char* url : { "app:a.png", "http://x/app:/", "file:///a", "application:/a", "" })
            EXPECT_FALSE(services.matchesAppScheme(url)) << url;
        // The last part of the base is dropped first: "../c/b.png" against "/dir/a.qvx" starts in
        // "/dir/", goes up to the root and gives "/c/b.png". The slash in "?x=1/2" is not part of
        // the path.
        const struct {
            const char* relative;
            const char* base;
            const char* resolved;   // null: not resolved here
        } cases[] = {
            { "b.png", "app:/dir/a.qvx", "app:/dir/b.png" },
            { "/b.png", "app:/dir/a.qvx", "app:/b.png" },
            { "../c/b.png?x=1/2", "app:/dir/a.qvx", "app:/c/b.png?x=1/2" },
            { "./sub/./b.png", "app-storage:/dir/", "app-storage:/dir/sub/b.png" },
            { "mailto:x", "app:/dir/a.qvx", nullptr },
            { "b.png", "http://example.com/dir/a.qvx", nullptr },
        };
        for (const auto& c : cases) {
            const std::optional<std::string> resolved = services.resolveAppURL(c.relative, c.base);
            // Presence is compared on its own first; the texts are compared just when both exist,
            // so an empty optional is not dereferenced.
            EXPECT_EQ(resolved.has_value(), c.resolved != nullptr) << c.relative;
            if (resolved && c.resolved) {
                EXPECT_EQ(*resolved, c.resolved) << c.relative;
            }
        }
    });
    // The folder lies below the root of the file manager that is passed in, so it needs no core
    // and is checked outside the world.
    EXPECT_EQ(PlatformAppServices::runtimeDataFolder(platform::CTFileManager("/sandbox")),
        "/sandbox/Library/Application Support/Mirel/QRI");
}

// The player's URL resolution asks the core's services for the
// application's URLs while code of the core runs, and keeps its own
// resolution for other URLs, for a core without services and when no code
// runs: then "app:/dir/../b c.png" stays as written (the bundle's stream
// still serves nothing outside the bundle).
TEST(PlatformAppServices, ThePlayersResolutionAsksForTheApplicationsURLs)
{
    DisplayWorld::run([](DisplayWorld& w) {
        coreplayer::SecurityContext* context =
            w.player->security().securityContexts().makeContext("app:/dir/main.qvx", SandboxType::Application, 10);
        ASSERT_NE(context, nullptr);
        // Runs the player's own entry point with the application's context as the base, so the
        // same call can be compared with and without services installed.
        auto resolve = [&](const char* url) {
            coreplayer::UrlResolution out;
            w.player->resolveURL(out, url, context);
            return out.url();
        };
        const struct {
            const char* url;
            // With services, a relative URL is resolved and made canonical, so its space becomes
            // "%20". Without them the player joins the texts and leaves "sub/.." and escapes such
            // as "%2e%2e" as written. Web and mailto URLs come out the same both ways.
            const char* withServices;
            const char* without;
        } cases[] = {
            { "b c.png", "app:/dir/b%20c.png", "app:/dir/b c.png" },
            { "sub/../b.png?x=1", "app:/dir/b.png?x=1", "app:/dir/sub/../b.png?x=1" },
            { "/top.png", "app:/top.png", "app:/top.png" },
            { "../../../x.png", "app:/x.png", "app:/x.png" },
            { "app:/%2e%2e/Documents/secret.txt", "app:/Documents/secret.txt", "app:/%2e%2e/Documents/secret.txt" },
            { "app-storage:/a/../../b", "app-storage:/b", "app-storage:/a/../../b" },
            { "http://example.com/a/../b", "http://example.com/a/../b", "http://example.com/a/../b" },
            { "mailto:x", "mailto:x", "mailto:x" },
        };
        ASSERT_NE(w.core.currentMethodFrame(), nullptr) << "the world runs as its movie's code";
        // This pass has to come before the services are installed, as it records what the player
        // does by itself.
        for (const auto& c : cases)
            EXPECT_EQ(resolve(c.url), c.without) << c.url;
        // The core takes ownership of the services; from here on resolution goes through them.
        coreplayer::setAppServices(w.core, std::make_unique<PlatformAppServices>(w.core, *w.top));
        for (const auto& c : cases)
            EXPECT_EQ(resolve(c.url), c.withServices) << c.url;
        // A web movie's relative URLs are not the application's.
        coreplayer::SecurityContext* web = w.player->security().securityContexts().makeContext("http://example.com/d/m.qvx", SandboxType::Remote, 10);
        coreplayer::UrlResolution out;
        w.player->resolveURL(out, "b c.png", web);
        EXPECT_EQ(out.url(), "http://example.com/d/b c.png");
        // Removes the services while the core and the top level they were built on still exist.
        coreplayer::setAppServices(w.core, nullptr);
    });
}

} // namespace
} // namespace shell
