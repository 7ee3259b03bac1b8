// The older content's service classes on a player: the URL permission
// check and its answer on a weakly held object, the platform text hook's
// refusal, and the cross-domain cache's upkeep for the trusted realm only.

#include "tests/player/display/actions/LegacyActionsFixture.h"

#include "gc/collector/GC.h"
#include "gc/collector/ZeroCountTable.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "player/core/player/SettingsManager.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/core/services/CrossDomainCache.h"
#include "player/core/url/UrlResolution.h"
#include "player/display/actions/ActionsCallPath.h"
#include "player/display/actions/LegacyServiceNatives.h"
#include "tests/support/StackScrub.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace coreplayer::test::actions {
namespace {

// One player with a single call path and four native tables built on them, each table bound to its
// own class constant. A test opens a security context, sends a call through invoke and reads the
// result, or the calls a script function heard.
struct ServiceRun {
    ServiceRun()
        : path(f.player())
        , permission(f.player(), path, LegacyServiceNatives::kPermissionClass)
        , platformText(f.player(), path, LegacyServiceNatives::kPlatformTextClass)
        , urlTest(f.player(), path, LegacyServiceNatives::kURLTestClass)
        , cache(f.player(), path, LegacyServiceNatives::kCacheClass)
    {
    }
    // Each call passes the same settings apart from the URL, so contexts made here differ by URL
    // alone. The pointer may be null, so the tests assert it before relying on it.
    SecurityContext* context(const char* url)
    {
        return f.player().security().securityContexts().getContextForContent(UrlResolution(url), 8, false, 1, nullptr, false,
                                                                            nullptr, true);
    }
    // Drives a native directly by index, without running script. The arguments are taken by value
    // so that the vector lives until the native has returned. A native that writes nothing leaves
    // the result as it was constructed.
    legacy::ScriptAtom invoke(LegacyServiceNatives& natives, legacy::ScriptObject* self, int32_t index,
                              std::vector<legacy::ScriptAtom> args)
    {
        legacy::ScriptAtom result;
        legacy::NativeCall call {f.heap(), self, index, args, result, false, nullptr};
        natives.call(call);
        return result;
    }

    // Members are initialised in the order of declaration: the player in f must exist before the
    // path, and both before the natives that take them.
    LegacyActionsFixture f;
    ActionsCallPath path;
    LegacyServiceNatives permission, platformText, urlTest, cache;
};

TEST(LegacyServiceNatives, ThePermissionCheckAnswersOnTheCallingObject)
{
    ServiceRun run;
    legacy::ScriptHeap& heap = run.f.heap();
    struct Heard {
        int32_t id;
        std::string url;
        legacy::ScriptObject* self;
        SecurityContext* context;
    };
    std::vector<Heard> heard;
    // Runs for each script function made by the fixture. The current security context has to be
    // read here, inside the call, because it is only a passing state of the player.
    run.f.natives.body = [&](legacy::NativeCall& call) {
        heard.push_back({call.id, legacy::atomToCString(call.arg(0)), call.thisObject,
                         run.f.player().security().currentSecurityContext()});
    };
    // The root keeps this object alive through the forced collection further down, where an
    // unrooted object is meant to vanish.
    legacy::ScriptObjectRoot asker(heap.makeObject());
    // The function ids tell the handlers apart: hearing 1 means success and hearing 2 means
    // failure.
    asker->setMemberByName("onResolveSuccess", legacy::ScriptAtom::object(run.f.function(1)));
    asker->setMemberByName("onResolveFailure", legacy::ScriptAtom::object(run.f.function(2)));
    SecurityContext* site = run.context("http://a.example/movie.qvx");
    ASSERT_NE(site, nullptr);

    struct Case {
        const char* what;
        SecurityContext* context;
        std::vector<legacy::ScriptAtom> args;
        int32_t heardId;   // 0: nothing heard
    };
    // A refused URL is still answered, through the failure handler. A call with a non-string
    // argument, no argument or no current context gets no answer at all, so neither handler may
    // run.
    const Case cases[] = {
        {"the movie's own site", site, {heap.string("http://a.example/data.txt")}, 1},
        {"a local file from a remote movie", site, {heap.string("file:///etc/hosts")}, 2},
        {"a number", site, {heap.number(1)}, 0},
        {"no argument", site, {}, 0},
        {"no running context", nullptr, {heap.string("http://a.example/data.txt")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        {
            // The answer is expected before invoke returns, as nothing is pumped or awaited
            // between the call and the checks.
            SecurityContextScope scope(run.f.player().security(), c.context);
            run.invoke(run.permission, asker.get(), 0, c.args);
        }
        if (c.heardId == 0) {
            EXPECT_TRUE(heard.empty());
            continue;
        }
        // A fatal check, since the lines below index the first entry.
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].id, c.heardId);
        EXPECT_EQ(heard[0].url, legacy::atomToCString(c.args[0]));
        EXPECT_EQ(heard[0].self, asker.get());
        EXPECT_EQ(heard[0].context, c.context);
    }

    // An object gone before the answer hears nothing.
    legacy::ScriptObjectHandle* handle = heap.makeObject()->getHandle();
    // Shows that the handle worked while the object lived, so the null expected later comes from
    // the collection.
    ASSERT_NE(handle->resolve(), nullptr);
    // Nothing roots the object, but a stale copy of its address on the stack could still hold it.
    // The stack is scrubbed first, then the collection skips the stack scan, and last the zero
    // count table is reaped.
    test_support::clearStackBelow();
    run.f.tree.gc->collect(KKgc::CollectOptions::kSkipStackScan);
    run.f.tree.gc->zeroCountTable().reap(false);
    // The next step is about a handle that resolves to null, so the test stops here if the object
    // survived.
    ASSERT_EQ(handle->resolve(), nullptr);
    heard.clear();
    // The verdict arrives with a dead handle and must be dropped without a call.
    LegacyServiceNatives::permissionChecked(run.f.player(), run.path, site, handle, "http://a.example/", true);
    EXPECT_TRUE(heard.empty());
    // A live one hears the verdict with the check's context current.
    LegacyServiceNatives::permissionChecked(run.f.player(), run.path, site, asker->getHandle(), "http://a.example/", false);
    // No context scope is open at this point, so the context heard must have been made current by
    // permissionChecked itself from its argument. The false verdict selects handler 2.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].id, 2);
    EXPECT_EQ(heard[0].context, site);
}

// All three calls return undefined, so the result cannot tell a refusal from an accepted call. The
// debugger's trace count does: one for the refusal, none otherwise, which is why a debugger is
// connected first.
TEST(LegacyServiceNatives, PlatformTextOfUnprivilegedContentIsRefused)
{
    ServiceRun run;
    run.f.connectDebugger();
    legacy::ScriptHeap& heap = run.f.heap();
    SecurityContext* remote = run.context("http://a.example/movie.qvx");
    SecurityContext* application = run.context("app:/movie.qvx");
    ASSERT_TRUE(remote && application);
    // The cases mean something only if the two contexts really differ in privilege.
    ASSERT_TRUE(run.f.player().security().isPrivilegedContext(application));
    ASSERT_FALSE(run.f.player().security().isPrivilegedContext(remote));
    struct Case {
        const char* what;
        SecurityContext* context;
        std::vector<legacy::ScriptAtom> args;
        size_t traces;
    };
    // The last case uses the same unprivileged context as the first, so its silence comes from the
    // argument count and not from privilege.
    const Case cases[] = {
        {"remote content", remote, {heap.string("hello")}, 1},
        {"application content", application, {heap.string("hello")}, 0},
        {"two arguments", remote, {heap.string("a"), heap.string("b")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The debugger is shared by all cases, so traces of the previous one must go first.
        run.f.debugger.traces.clear();
        SecurityContextScope scope(run.f.player().security(), c.context);
        EXPECT_TRUE(run.invoke(run.platformText, heap.makeObject(), 0, c.args).isUndefined());
        EXPECT_EQ(run.f.debugger.traces.size(), c.traces);
    }
}

TEST(LegacyServiceNatives, TheCacheAndTheURLTestServeTheTrustedRealmOnly)
{
    ServiceRun run;
    legacy::ScriptHeap& heap = run.f.heap();
    SecurityContext* trusted = run.f.player().security().securityContexts().getSettingsHostContext();
    SecurityContext* remote = run.context("http://a.example/movie.qvx");
    ASSERT_TRUE(trusted && remote);
    ASSERT_TRUE(trusted->isVersionIndependentRealm());
    CrossDomainCache& cache = run.f.player().crossDomainCache();
    // With an empty directory the paths below would start at the file system root.
    ASSERT_FALSE(cache.directory().empty());
    {
        // The inner block closes both streams, so their contents are on disk before the cache
        // looks at them. The library and its record share a 40-character name and differ only in
        // extension.
        std::ofstream library(cache.directory() + "/" + std::string(40, 'A') + ".qvz", std::ios::binary);
        library << std::string(5000, 'x');
        AssetUsageRecord record;
        record.name = std::string(40, 'A');
        record.time = 1;
        std::ofstream usage(cache.directory() + "/" + record.name + ".heu", std::ios::binary);
        usage << formatAssetUsageRecord(record);
    }
    legacy::ScriptObject* self = heap.makeObject();
    {
        // Closed before the trusted scope opens. The files already exist here, so undefined is a
        // refusal and not an empty cache.
        SecurityContextScope scope(run.f.player().security(), remote);
        EXPECT_TRUE(run.invoke(run.cache, self, 207, {}).isUndefined());
        EXPECT_TRUE(run.invoke(run.urlTest, self, 101, {}).isUndefined());
    }
    SecurityContextScope scope(run.f.player().security(), trusted);
    // 5000 bytes: one block, one for the tail, one for the record.
    EXPECT_EQ(legacy::atomToNumber(run.invoke(run.cache, self, 207, {})), 3 * 4096.0);
    // Neither call returns a value, so their effect is judged by whether the library file is still
    // there.
    EXPECT_TRUE(run.invoke(run.cache, self, 206, {}).isUndefined());
    EXPECT_TRUE(run.invoke(run.cache, self, 205, {}).isUndefined());
    EXPECT_TRUE(std::filesystem::exists(cache.directory() + "/" + std::string(40, 'A') + ".qvz")) << "within the limit";
    // Nothing may be cached: the trim prunes the library by its record.
    run.f.player().settingsManager().setInt("secureCrossDomainCacheSize", 0);
    // The same call as before, now with a limit of 0. The usage query that follows shows that
    // library and record are both gone.
    run.invoke(run.cache, self, 206, {});
    EXPECT_EQ(legacy::atomToNumber(run.invoke(run.cache, self, 207, {})), 0.0);
    // Within the trusted realm a call without arguments gets a boolean. A number as argument gives
    // undefined even here, so that refusal is about the argument and not the realm.
    EXPECT_TRUE(run.invoke(run.urlTest, self, 101, {}).isBoolean());
    EXPECT_TRUE(run.invoke(run.urlTest, self, 101, {heap.number(1)}).isUndefined());
}

} // namespace
} // namespace coreplayer::test::actions
