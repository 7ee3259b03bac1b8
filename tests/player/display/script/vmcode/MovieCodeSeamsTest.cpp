// Movies whose frames hand compiled blocks and symbol classes to a real VM
// core: class lookups in the movie's domain, the document-class rule, the
// entry scripts held back by a failed binding, and lazy blocks.

#include "player/display/script/vmcode/MovieCodeSeams.h"
#include "tests/player/display/runner/RunnerTestSupport.h"

#include "player/entry/PlayerScopes.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "scriptblocks/playertest/PlayertestBlockIds.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/exec/domainlookup/DomainManager.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <gtest/gtest.h>

#include <cstring>

namespace coreplayer::test {
namespace {

// Each test plays a movie built in memory for one frame against a real core, then judges the
// result from three places: the trace lines collected in `lines`, the initialised state of the
// block's script, and what the seams look up for that movie.
class MovieCodeSeamsTest : public ::testing::Test {
protected:
    MovieCodeSeamsTest()
    {
        // The movie carries only the block's id, so the descriptor has to be registered before a
        // frame refers to it. The destructor takes it out again, keeping the static registry
        // balanced between tests.
        qorex::CompiledBlockRegistry::add(&qorex::scriptblocks::playertest::descriptor);
        core.setHeadlessTraceSink([this](std::string_view line) { lines.emplace_back(line); });
        fixture.host.setSeams(&seams);
    }
    ~MovieCodeSeamsTest() noexcept override
    {
        // Members die in reverse order, which would leave the movies in `fixture` alive after the
        // seams and the core are gone. Clearing them here ends them while both still exist.
        fixture.movies.clear();
        qorex::CompiledBlockRegistry::remove(&qorex::scriptblocks::playertest::descriptor);
    }

    static qvx::CompiledBlockId blockId()
    {
        qvx::CompiledBlockId id;
        std::memcpy(id.data(), qorex::scriptblocks::playertest::descriptor.identifier, id.size());
        return id;
    }
    // A TVX movie: a shape (id 1), the test block, the symbols, one frame.
    ScriptPlayer* run(const qvx::NamedIds& symbols, uint32_t blockFlags = 0)
    {
        qvx::QvxWriter w(10, { 0, 2000, 0, 2000 }, 0x1800);
        w.fileAttributes(0x08).defineShape(1, 1, square());
        // The 20 id bytes start at offset 4 and fill the 24-byte reference exactly; the first four
        // bytes stay zero.
        std::vector<uint8_t> reference(24, 0);
        std::memcpy(reference.data() + 4, blockId().data(), 20);
        // Block and symbols both precede the only showFrame, so a single advance deals with both.
        w.doTvx2(blockFlags, "code", reference).symbolClass(symbols).showFrame().end();
        const std::vector<uint8_t> file = w.finish();
        auto movie = std::make_unique<ScriptPlayer>(fixture.host);
        movie->attachDisplayList(fixture.tree.list.get(), false);
        // Each on a depth of its own, as the root movie of its frame's run.
        movie->setDepth(int32_t(fixture.movies.size()));
        fixture.host.setRootMovie(movie.get());
        movie->pushData(file.data(), int32_t(file.size()));
        fixture.movies.push_back(std::move(movie));
        // `movie` is null after the move, so the pointer is taken again from the stored owner.
        ScriptPlayer* m = fixture.movies.back().get();
        m->advanceFrame();
        return m;
    }
    // The test block's script in the movie's domain, initialised or not; null before the block was handed.
    qorex::ScriptEnv* testScript(ScriptPlayer& movie)
    {
        qorex::Namespace* ns = core.namespaces().internNamespace(
            core.namespaces().newNamespace(core.strings().internStringLatin1("playertest"), qorex::NamespaceKind::Public, qorex::kMaxApiVersion));
        qorex::Multiname name(ns, core.strings().internStringLatin1("marker"), true);
        // The script is found through a name it defines, and the lookup does not initialise it:
        // the tests below still see it uninitialised afterwards.
        return core.builtins()->domains().findScriptEnvByMultiname(seams.scriptMovie(movie).domainEnv(), name);
    }

    // Declaration order matters: the core and the seams are built on this fixture's collector, and
    // the scope enters the core before the seams are constructed.
    RunnerFixture fixture;
    PlayerOxmCore core { fixture.tree.gc, nullptr, false };
    PlayerOxmCoreEnterScope scope { &core };
    MovieCodeSeams seams { fixture.tree.gc, core };
    std::vector<std::string> lines;
};

TEST_F(MovieCodeSeamsTest, BoundCharacterClassLetsTheEntryScriptRun)
{
    ScriptPlayer* movie = run({ { 1, "zolvo.utils.ByteArray" } });
    EXPECT_TRUE(movie->securityContextRunsVm());
    // The streamed `lines.front()` is evaluated only when the check fails, so an empty vector is
    // never read.
    EXPECT_TRUE(lines.empty()) << lines.front();
    EXPECT_EQ(seams.characterForClass(*movie, "zolvo.utils.ByteArray"), movie->dictionary().find(1));
    qorex::ScriptEnv* script = testScript(*movie);
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->initialized());
    EXPECT_EQ(core.deferredInitCount(), 0u);
    // Unloading forgets the movie's bindings.
    movie->resetMovie();
    EXPECT_EQ(seams.characterForClass(*movie, "zolvo.utils.ByteArray"), nullptr);
}

TEST_F(MovieCodeSeamsTest, FailedBindingsReportAndHoldTheEntryScriptsBack)
{
    // Symbol id 0 names the document class, while id 1 is the shape from `run`. ByteArray is
    // therefore accepted for id 1 in the test above but refused for id 0 here.
    const struct {
        const char* name;
        qvx::NamedIds symbols;
        const char* line;
        bool aborts;
    } cases[] = {
        { "unknown class", { { 1, "nowhere.Missing" } }, "ReferenceError: Error #1014", false },
        { "unknown document class", { { 0, "Main" } }, "ReferenceError: Error #1014", false },
        { "document class not a Sprite", { { 0, "zolvo.utils.ByteArray" } }, "TypeError: Error #2023", true },
    };
    // The cases share one player and nothing here resets its aborted state, so the aborting case
    // stays last.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        ScriptPlayer* movie = run(c.symbols);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.line);
        EXPECT_EQ(fixture.tree.player->contentAborted(), c.aborts);
        qorex::ScriptEnv* script = testScript(*movie);
        // The script is present even though the binding failed: the block was loaded, and only its
        // initialisation was held back.
        ASSERT_NE(script, nullptr);
        EXPECT_FALSE(script->initialized());
        EXPECT_EQ(seams.documentClass(*movie), nullptr);
    }
}

TEST_F(MovieCodeSeamsTest, LazyBlockIsParsedButNotRun)
{
    ScriptPlayer* movie = run({}, 0x1);
    qorex::ScriptEnv* script = testScript(*movie);
    ASSERT_NE(script, nullptr);
    EXPECT_FALSE(script->initialized());
    // A count of zero shows that the lazy script is not waiting in the deferred queue either.
    EXPECT_EQ(core.deferredInitCount(), 0u);
}

} // namespace
} // namespace coreplayer::test
