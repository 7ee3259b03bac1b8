// Movies a MovieClipLoader brings into clips and levels, served by the
// data server: the loader's events in their order with onLoadInit after
// the frame step, the loaded movie in the place of the clip it replaced
// (name and placement kept, the old content gone), a level above 0 made
// and unloaded, an unloaded clip left empty, a reload replacing the
// first movie, a missing movie heard as an error with no init, and loads
// still running when their owner goes stopped before it.

#include "tests/net/script/legacyloads/LegacyLoadsFixture.h"

#include "net/script/legacyloads/LoadedMovie.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "player/display/list/SObject.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace coreplayer::test {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;
using Texts = std::vector<std::string>;

constexpr uint16_t kPieceSprite = 20;

// Two frames; the first places the sprite "piece" (holding a square).
std::vector<uint8_t> childMovie()
{
    qvx::QvxWriter w(8, { 0, 2000, 0, 2000 }, 12 << 8);
    w.defineShape(kShape, 1, square(100));
    qvx::TagList piece;
    piece.placeObject(placeAt(1, kShape)).showFrame();
    w.defineSprite(kPieceSprite, piece);
    w.placeObject(placeAt(1, kPieceSprite, 0, "piece"));
    w.showFrame();
    w.showFrame();
    w.end();
    return w.movieBytes();
}

const Texts kEvents = { "onLoadStart", "onLoadProgress", "onLoadComplete", "onLoadInit", "onLoadError" };

class LoadedMovies : public LegacyLoadsFixture {
protected:
    void SetUp() override
    {
        LegacyLoadsFixture::SetUp();
        const std::vector<uint8_t> bytes = childMovie();
        std::ofstream(std::filesystem::path(control) / "child.qvx", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        loader = make("MovieClipLoader");
        ScriptObject* listener = heap().makeObject();
        for (size_t i = 0; i < kEvents.size(); ++i)
            listener->setMemberByName(kEvents[i].c_str(), ScriptAtom::object(heap().makeNativeFunction(&log, int32_t(i))));
        loader->getMember("_listeners").objectValue()->pushElement(ScriptAtom::object(listener));
    }

    // The loads run to their end, then the player's frame step.
    void load(const ScriptAtom& target, const std::string& path = "files/child.qvx")
    {
        ASSERT_TRUE(method(loader, "loadClip", { s(url(path)), target }).booleanValue());
        settle();
        loads.dispatchLoadInits();
    }
    void unload(const ScriptAtom& target)
    {
        ASSERT_TRUE(method(loader, "unloadClip", { target }).booleanValue());
        settle();
    }
    // The log with its progress lines folded into one "onLoadProgress: ..."
    // line holding the last figures (the pieces the transfer makes vary).
    Texts events() const
    {
        Texts folded;
        for (const std::string& line : log.calls) {
            if (line.rfind("onLoadProgress", 0) == 0 && !folded.empty() && folded.back().rfind("onLoadProgress", 0) == 0)
                folded.back() = line;
            else
                folded.push_back(line);
        }
        return folded;
    }
    SObject* rootNode() const { return root->displayNode(); }
    long childrenAtDepth(int32_t depth) const
    {
        const std::vector<ChildRecord> children = childrenOf(rootNode());
        return std::count_if(children.begin(), children.end(), [depth](const ChildRecord& c) { return c.depth == depth; });
    }
    static std::string urlOf(SObject* node)
    {
        ScriptThread* timeline = node ? LegacyClips::timelineOf(node) : nullptr;
        return timeline && timeline->movie() ? timeline->movie()->url() : "none";
    }

    ArgumentLog log { &clips, kEvents };
    ScriptObject* loader = nullptr;
    const std::string size = std::to_string(childMovie().size());
};

TEST_F(LoadedMovies, AClipLoadReplacesTheClipAndInitComesAfterTheFrameStep)
{
    SObject* old = childNamed(rootNode(), "clip");
    ASSERT_TRUE(old);
    const render::MATRIX placed = old->matrix();
    ASSERT_TRUE(method(loader, "loadClip", { s(url("files/child.qvx")), s("clip") }).booleanValue());
    settle();
    // The load's own events have come; the init waits for the frame step.
    EXPECT_EQ(events(), (Texts { "onLoadStart: _level0.clip", "onLoadProgress: _level0.clip | " + size + " | " + size,
                            "onLoadComplete: _level0.clip | 200" }));
    loads.dispatchLoadInits();
    EXPECT_EQ(events().back(), "onLoadInit: _level0.clip");
    EXPECT_EQ(events().size(), 4u);
    // Once only.
    loads.dispatchLoadInits();
    EXPECT_EQ(events().size(), 4u);

    // The loaded movie's root holds the clip's place: same depth, name and
    // placement; the old content ("inner") is gone, the new ("piece") there.
    SObject* now = childNamed(rootNode(), "clip");
    ASSERT_TRUE(now);
    EXPECT_NE(now, old);
    EXPECT_EQ(now->depth(), 1);
    EXPECT_EQ(now->matrix().tx, placed.tx);
    EXPECT_EQ(urlOf(now), url("files/child.qvx"));
    // A child movie of the movie holding the clip (exports are found there next).
    EXPECT_EQ(LegacyClips::timelineOf(now)->movie()->parentMovie(), root);
    EXPECT_TRUE(childNamed(now, "piece"));
    EXPECT_FALSE(childNamed(now, "inner"));
    EXPECT_EQ(childrenAtDepth(1), 1);
    // Target paths reach into the loaded movie.
    ScriptThread* piece = LegacyPaths(clips).findMovieForTarget(nullptr, "/clip/piece");
    ASSERT_TRUE(piece);
    EXPECT_EQ(urlOf(piece->displayNode()), url("files/child.qvx"));
}

TEST_F(LoadedMovies, AClipUnloadedOrLoadedAgain)
{
    load(s("clip"));
    ScriptThread* first = LegacyPaths(clips).findMovieForTarget(nullptr, "clip");
    ASSERT_TRUE(first);
    // A second load into the same clip: a new movie in the same place.
    log.calls.clear();
    load(s("clip"));
    EXPECT_EQ(events().front(), "onLoadStart: _level0.clip");
    EXPECT_EQ(events().back(), "onLoadInit: _level0.clip");
    SObject* again = childNamed(rootNode(), "clip");
    ASSERT_TRUE(again);
    EXPECT_TRUE(childNamed(again, "piece"));
    EXPECT_EQ(childrenAtDepth(1), 1);

    // An unload leaves an empty clip of the same name; nothing is heard.
    log.calls.clear();
    unload(s("clip"));
    SObject* empty = childNamed(rootNode(), "clip");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->firstChild());
    EXPECT_EQ(urlOf(empty), root->url());
    loads.dispatchLoadInits();
    EXPECT_EQ(log.calls, Texts {});
    // The empty clip takes a load again.
    load(s("clip"));
    EXPECT_TRUE(childNamed(childNamed(rootNode(), "clip"), "piece"));
}

TEST_F(LoadedMovies, ALevelIsMadeByItsLoadAndGoesWithItsUnload)
{
    ASSERT_FALSE(clips.levelNode(5));
    load(heap().number(5));
    EXPECT_EQ(events(), (Texts { "onLoadStart: _level5", "onLoadProgress: _level5 | " + size + " | " + size,
                            "onLoadComplete: _level5 | 200", "onLoadInit: _level5" }));
    SObject* level = clips.levelNode(5);
    ASSERT_TRUE(level);
    EXPECT_EQ(clips.levelOf(level), 5);
    EXPECT_EQ(urlOf(level), url("files/child.qvx"));
    EXPECT_FALSE(LegacyClips::timelineOf(level)->movie()->parentMovie());
    EXPECT_TRUE(childNamed(level, "piece"));
    // The root's level is untouched.
    EXPECT_EQ(clips.levelNode(0), rootNode());
    EXPECT_TRUE(childNamed(rootNode(), "clip"));

    log.calls.clear();
    unload(heap().number(5));
    EXPECT_FALSE(clips.levelNode(5));
    EXPECT_FALSE(loads.loadedMovie("_level5"));
    EXPECT_EQ(log.calls, Texts {});
    // By its name too.
    load(s("_level5"));
    ASSERT_TRUE(clips.levelNode(5));
    unload(s("_level5"));
    EXPECT_FALSE(clips.levelNode(5));
}

TEST_F(LoadedMovies, AMissingMovieIsAnErrorWithNoInit)
{
    struct Case {
        const char* what;
        ScriptAtom target;
        const char* heard;
    };
    const Case cases[] = {
        { "into a clip", s("clip"), "onLoadError: _level0.clip | URLNotFound | 404" },
        { "into a level", heap().number(7), "onLoadError: _level7 | URLNotFound | 404" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.calls.clear();
        load(c.target, "files/none.qvx");
        EXPECT_EQ(log.calls, Texts { c.heard });
    }
    // The clip stays (empty), in its place.
    SObject* clip = childNamed(rootNode(), "clip");
    ASSERT_TRUE(clip);
    EXPECT_FALSE(childNamed(clip, "inner"));
}

TEST_F(LoadedMovies, LoadsStillRunningWhenTheirOwnerGoesStopBeforeIt)
{
    // A second owner of the loads (as a session's is), torn down while its
    // movies are half loaded: the rest of their bytes must reach nothing.
    auto owner = std::make_unique<LegacyLoads>(*f.tree.player, path, &clips);
    ClipLoadTargets ownerTargets(clips, path, owner.get());
    owner->serveIn(natives.table());
    player().requests().setStreamMovieFactory(owner.get());
    player().requests().setLoadTargets(&ownerTargets);
    for (const ScriptAtom& target : { s("clip"), heap().number(4) })
        ASSERT_TRUE(method(loader, "loadClip", { s(url("slow/child.qvx")), target }).booleanValue());
    // Until both have their first bytes (bounded).
    const auto heard = [&](const char* event) {
        return std::count_if(log.calls.begin(), log.calls.end(), [&](const std::string& line) { return line.rfind(event, 0) == 0; });
    };
    for (int waits = 0; heard("onLoadProgress") < 2 && waits < 5000; ++waits) {
        player().requests().DoURLRequests(false);
        player().tick();
        player().requests().drainLoaderStreams(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(heard("onLoadProgress"), 2);
    ASSERT_EQ(player().requests().activeStreamCount(), 2u);
    owner->withdrawFrom(natives.table());
    player().requests().setStreamMovieFactory(&loads);
    player().requests().setLoadTargets(&targets);
    owner.reset();
    loads.serveIn(natives.table());
    // The streams are gone at the next tick; their later bytes are not delivered.
    const size_t before = log.calls.size();
    settle();
    EXPECT_EQ(player().requests().activeStreamCount(), 0u);
    EXPECT_EQ(log.calls.size(), before);
    EXPECT_EQ(heard("onLoadComplete"), 0);
    EXPECT_FALSE(clips.levelNode(4));
}

} // namespace
} // namespace coreplayer::test
