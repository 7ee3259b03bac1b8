// MovieClipLoader on the clip fixture movie: what the constructor makes by
// version, the level-load test refusing levels to content of another
// domain, the refusals that queue nothing, a failed load told to the
// listeners, and the progress of a target (a total of -1 as 0).

#include "tests/net/script/legacyloads/LegacyLoadsFixture.h"

#include "legacy/objects/ScriptVariable.h"
#include "net/script/legacyloads/ClipLoaderNatives.h"

namespace coreplayer::test {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;
using Texts = std::vector<std::string>;

// Adds the two helpers these tests use to name a target by reference. A loader target may be a
// level number, a path string or a clip value; clipRef makes the last kind from a timeline, and
// clipTimeline finds the timeline of the root's child "clip".
class ClipLoader : public LegacyLoadsFixture {
protected:
    ScriptAtom clipRef(ScriptThread* timeline)
    {
        ScriptAtom clip;
        clip.setMovieClip(heap(), *timeline);
        return clip;
    }
    ScriptThread* clipTimeline() { return timelineOf(childNamed(root->displayNode(), "clip")); }
};

TEST_F(ClipLoader, TheConstructorMakesALoaderThatListensToItselfAndAsksForPolicyFilesFromVersion9)
{
    for (const int32_t contentVersion : { 8, 9 }) {
        SCOPED_TRACE(contentVersion);
        // The constructor looks at the heap's content version while it runs, so the version is set
        // before make. It is put back before the first ASSERT, so a failure that leaves the test
        // early can't leave the changed version behind.
        heap().setContentVersion(contentVersion);
        ScriptObject* loader = make("MovieClipLoader");
        heap().setContentVersion(version());
        ASSERT_TRUE(loader);
        EXPECT_EQ(loader->kind(), ClipLoaderNatives::kLoaderKind);
        ScriptObject* listeners = loader->getMember("_listeners").objectValue();
        ASSERT_TRUE(listeners);
        // The loader is its own first listener, which lets handlers set on the loader itself be
        // called. Listeners that other tests push come after it.
        EXPECT_EQ(listeners->getLength(), 1u);
        EXPECT_EQ(listeners->getElement(0).objectValue(), loader);
        EXPECT_TRUE(loader->findVariable("_listeners")->flags() & legacy::ScriptVariable::kDontEnum);
        // The variable is looked up, not just its value read, because version 8 must have no such
        // member at all, while version 9 must have one that holds false.
        const legacy::ScriptVariable* check = loader->findVariable("checkPolicyFile");
        if (contentVersion == 8) {
            EXPECT_FALSE(check);
        } else {
            ASSERT_TRUE(check);
            EXPECT_TRUE(check->value.plain().isBoolean());
            EXPECT_FALSE(check->value.plain().booleanValue());
        }
    }
}

TEST_F(ClipLoader, LevelTargetsNeedTheLevelLoadTest)
{
    // The level test needs a root context to compare with the requester, so one is set here and
    // taken away again at the end of the test.
    player().security().setRootSecurityContext(context);
    SecurityContext* other = player().security().securityContexts().makeContext(
        "http://127.0.0.2:" + std::to_string(server->port()) + "/movie.qvx", SandboxType::Remote, version());
    ScriptObject* loader = make("MovieClipLoader");
    struct Case {
        const char* what;
        ScriptAtom target;
        bool isLevel;
    };
    // A level can be named in four ways, by number, by name, by the root path or by its root clip,
    // and the test must catch each of them. The two clip rows show that it leaves ordinary targets
    // alone.
    const Case cases[] = {
        { "a level number", heap().number(3), true },
        { "a level name", s("_level2"), true },
        { "the root", s("/"), true },
        { "a level's root clip", clipRef(root), true },
        { "a clip", clipRef(clipTimeline()), false },
        { "a clip by its path", s("clip"), false },
    };
    for (SecurityContext* requester : { other, context }) {
        player().security().setCurrentSecurityContext(requester);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (requester == other ? " from another domain" : " from the root's"));
            // Only a level target asked for by the other domain is refused: of the twelve
            // combinations four fail and eight queue a load.
            const bool allowed = !c.isLevel || requester == context;
            EXPECT_EQ(method(loader, "loadClip", { s(url("movie2.qvx")), c.target }).booleanValue(), allowed);
            EXPECT_EQ(player().requests().queuedURLRequests(), allowed ? 1u : 0u);
            // Empties the queue, so that the count of one expected for the next allowed row is
            // that row's own request.
            player().requests().DoURLRequests(true);
        }
    }
    player().security().setCurrentSecurityContext(context);
    player().security().setRootSecurityContext(nullptr);
}

TEST_F(ClipLoader, CallsThatLoadNothing)
{
    ScriptObject* loader = make("MovieClipLoader");
    struct Case {
        const char* what;
        std::vector<ScriptAtom> args;
        // Tells two kinds of refusal apart. A call with a URL string and some target answers false
        // when it can't be carried out; a call with no target, or with a URL that is not a string,
        // answers undefined.
        bool undefinedResult;
    };
    const Case cases[] = {
        { "the script-call scheme", { s("TVFunction:go"), s("clip") }, false },
        { "a target path naming nothing", { s(url("m.qvx")), s("nowhere") }, false },
        { "a target of another type", { s(url("m.qvx")), ScriptAtom::boolean(true) }, false },
        { "no target", { s(url("m.qvx")) }, true },
        { "a URL that is no string", { heap().number(1), s("clip") }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptAtom result = method(loader, "loadClip", c.args);
        if (c.undefinedResult) {
            EXPECT_TRUE(result.isUndefined());
        } else {
            // The type is checked as well as the value, so that an undefined answer can't pass for
            // false.
            EXPECT_TRUE(result.isBoolean());
            EXPECT_FALSE(result.booleanValue());
        }
        EXPECT_EQ(player().requests().queuedURLRequests(), 0u);
    }
    // Not a loader: nothing happens.
    ScriptObject* plain = heap().makeObject();
    ScriptAtom result;
    // The method is taken from a real loader but called with a plain object as its "this".
    legacy::callFunction(loader->getMember("loadClip").objectValue(), plain, std::vector<ScriptAtom> { s(url("m.qvx")), s("clip") }, result);
    EXPECT_TRUE(result.isUndefined());
    EXPECT_EQ(player().requests().queuedURLRequests(), 0u);
}

TEST_F(ClipLoader, AFailedLoadIsToldToTheListenersWithTheTargetClip)
{
    ScriptObject* loader = make("MovieClipLoader");
    ArgumentLog log(&clips);
    ScriptObject* listener = heap().makeObject();
    listener->setMemberByName("onLoadError", ScriptAtom::object(heap().makeNativeFunction(&log, 0)));
    // The start handler writes to the same log, so a start told for a load that never opened would
    // show up as an extra entry and fail the comparison.
    listener->setMemberByName("onLoadStart", ScriptAtom::object(heap().makeNativeFunction(&log, 1)));
    loader->getMember("_listeners").objectValue()->pushElement(ScriptAtom::object(listener));
    struct Case {
        const char* what;
        std::string address;
        const char* heard;
    };
    const Case cases[] = {
        // A port nothing listens on: the load fails before it opens.
        { "a failed load", "http://127.0.0.1:" + std::to_string(qx::test::freePort("127.0.0.1")) + "/m.qvx",
            "_level0.clip | URLNotFound | 0" },
        // Port 9 is one that content may not reach.
        { "a refused load", "http://127.0.0.1:9/m.qvx", "_level0.clip | IllegalRequest | 0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.calls.clear();
        // loadClip answers true in both rows, even for the refused port: the answer says only that
        // the load was taken on. The failure reaches the listeners later, so the log is read after
        // settle.
        EXPECT_TRUE(method(loader, "loadClip", { s(c.address), s("clip") }).booleanValue());
        settle();
        EXPECT_EQ(log.calls, Texts { c.heard });
    }
}

TEST_F(ClipLoader, ProgressOfATargetCountsAMissingTotalAsZero)
{
    ScriptObject* loader = make("MovieClipLoader");
    // Gives "loaded/total", or "none" when getProgress answers no object, which keeps a refused
    // target apart from an object whose counts are undefined.
    const auto progress = [&](const ScriptAtom& target) {
        ScriptObject* answer = method(loader, "getProgress", { target }).objectValue();
        return answer ? text(answer->getMember("bytesLoaded")) + "/" + text(answer->getMember("bytesTotal")) : "none";
    };
    const std::string whole = std::to_string(root->totalLength());
    EXPECT_EQ(progress(clipRef(clipTimeline())), std::to_string(root->bytesAvailable()) + "/" + whole);
    // Level 0, given as a number, and the clip, given by its path, both report the root movie's
    // full length as loaded and as total, so the movie must have arrived whole by now.
    EXPECT_EQ(progress(heap().number(0)), whole + "/" + whole);
    EXPECT_EQ(progress(s("clip")), whole + "/" + whole);
    // A target that names no movie: an object without counts.
    EXPECT_EQ(progress(s("nowhere")), "undefined/undefined");
    EXPECT_EQ(progress(ScriptAtom::boolean(true)), "none");
}

TEST_F(ClipLoader, TheLoadRecordTellsTheListenersAndCountsAMissingTotalAsZero)
{
    ScriptObject* loader = make("MovieClipLoader");
    ArgumentLog log(&clips);
    ScriptObject* listener = heap().makeObject();
    // The four handlers share one log and one number, so the log shows the order and arguments of
    // the calls but not which handler was called.
    for (const char* name : { "onLoadStart", "onLoadProgress", "onLoadComplete", "onLoadError" })
        listener->setMemberByName(name, ScriptAtom::object(heap().makeNativeFunction(&log, 0)));
    loader->getMember("_listeners").objectValue()->pushElement(ScriptAtom::object(listener));
    // The record is driven by hand, with no request behind it, so the test decides the order of
    // the events and their values.
    ClipLoaderListener record(loads, loader, "/clip", -1);
    EXPECT_EQ(record.targetPath(), "/clip");
    EXPECT_FALSE(record.started());
    record.onLoadStart(clipTimeline());
    EXPECT_TRUE(record.started());
    // A total of -1 reaches the listener as 0, while the known total 9 in the next call passes
    // unchanged.
    record.onLoadProgress(clipTimeline(), 5, -1);
    record.onLoadProgress(clipTimeline(), 7, 9);
    EXPECT_FALSE(record.completed());
    record.onLoadComplete(clipTimeline(), 200);
    EXPECT_TRUE(record.completed());
    // With no clip to hand over, the listener gets undefined as its first argument. The error is
    // still told although the record has already completed.
    record.onLoadError(nullptr, "LoadNeverCompleted", 500);
    EXPECT_EQ(log.calls, (Texts { "_level0.clip", "_level0.clip | 5 | 0", "_level0.clip | 7 | 9", "_level0.clip | 200",
                             "undefined | LoadNeverCompleted | 500" }));
}

} // namespace
} // namespace coreplayer::test
