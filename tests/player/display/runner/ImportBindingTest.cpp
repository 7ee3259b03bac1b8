// The binding step of an allowed import, on movies from the movie writer:
// an exported shape bound by name under the importer's id, ids the
// importer defines and names the source does not export passed over, the
// source's init actions queued once for the importer from version 6, the
// table of imported names, a refused check and a source of the other
// engine binding nothing, and a list that runs past its tag.

#include "player/display/runner/ImportBinding.h"
#include "tests/player/display/runner/RunnerTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

constexpr uint16_t kSourceShape = 1;
constexpr uint16_t kSourceSprite = 2;

qvx::QvxWriter movieOf(uint8_t version) { return qvx::QvxWriter(version, { 0, 4000, 0, 3000 }, 12 << 8); }

// Exports a shape as "shared" in its first frame; its second holds init
// actions for its sprite (not reached when the import binds).
qvx::QvxWriter sourceMovie()
{
    qvx::QvxWriter w = movieOf(8);
    qvx::TagList empty;
    empty.showFrame();
    w.defineShape(1, kSourceShape, square()).defineSprite(kSourceSprite, empty);
    w.exportAssets({ { kSourceShape, "shared" }, { kSourceSprite, "sprite" } });
    w.showFrame();
    w.doInitAction(kSourceSprite, std::vector<uint8_t> { 7, 0 });
    w.showFrame().end();
    return w;
}

// An import of 'names' from "lib.qvx" (with the tag the version reads),
// after its own shape 3 when 'ownShape'.
qvx::QvxWriter importerOf(uint8_t version, const qvx::NamedIds& names, bool ownShape)
{
    qvx::QvxWriter w = movieOf(version);
    if (ownShape)
        w.defineShape(1, 3, square(50));
    if (version > 7)
        w.importAssets2("lib.qvx", names);
    else
        w.importAssets("lib.qvx", names);
    w.showFrame().end();
    return w;
}

// Its own shape 3, then an import of (3, 5, 6).
qvx::QvxWriter importerMovie(uint8_t version)
{
    return importerOf(version, { { 3, "shared" }, { 5, "shared" }, { 6, "missing" } }, true);
}

size_t initEntriesOf(RunnerFixture& f, const ScriptThread* timeline)
{
    const ActionList& queue = f.registry().queues[TimelineRegistry::kInitQueue];
    size_t n = 0;
    for (size_t i = 0; i < queue.size(); ++i)
        n += queue.at(i).timeline == timeline && queue.at(i).actionData;
    return n;
}

struct Imported {
    ScriptPlayer* lib = nullptr;
    ScriptPlayer* movie = nullptr;
};

// The importer reads its import tag and its check is answered.
Imported importAndAnswer(RunnerFixture& f, uint8_t version, bool granted)
{
    Imported out;
    out.lib = f.load(sourceMovie());
    out.lib->advanceFrame();
    f.seams.moviesByUrl["lib.qvx"] = out.lib;
    out.movie = f.load(importerMovie(version));
    out.movie->advanceFrame();
    if (out.movie->importCheckRunning())
        out.movie->onImportPermission(*out.lib, granted);
    return out;
}

TEST(ImportBinding, ExportedNamesBindUnderTheImportersIdsAndInitActionsAreQueuedOnce)
{
    RunnerFixture f;
    const Imported first = importAndAnswer(f, 8, true);
    ASSERT_EQ(f.seams.bound.size(), 1u);
    const ImportBindingCounts counts = bindImportedNames(*first.movie, *first.lib, &f.registry());
    EXPECT_EQ(counts.bound, 1);
    MovieCharacter* placeholder = first.movie->dictionary().entry(5);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->kind, kCharPlaceholder);
    EXPECT_EQ(placeholder->tagCode, 71);
    EXPECT_EQ(first.movie->dictionary().find(5), first.lib->dictionary().entry(kSourceShape));
    // The importer's own id 3 is kept; a name the source does not export binds nothing.
    EXPECT_EQ(first.movie->dictionary().find(3)->kind, kCharShape);
    EXPECT_NE(first.movie->dictionary().find(3), first.lib->dictionary().entry(kSourceShape));
    EXPECT_FALSE(first.movie->dictionary().entry(6));
    EXPECT_EQ(counts.initActionsQueued, 1);
    EXPECT_EQ(initEntriesOf(f, first.movie), 1u);
    // A second import of the same source queues its init actions no more.
    qvx::QvxWriter again = importerMovie(8);
    ScriptPlayer* second = f.load(again);
    second->advanceFrame();
    second->onImportPermission(*first.lib, true);
    const ImportBindingCounts secondCounts = bindImportedNames(*second, *first.lib, &f.registry());
    EXPECT_EQ(secondCounts.bound, 1);
    EXPECT_EQ(secondCounts.initActionsQueued, 0);
    EXPECT_EQ(initEntriesOf(f, second), 0u);
    // Nor does the source itself when it reaches them.
    first.lib->advanceFrame();
    EXPECT_EQ(first.lib->currentFrame(), 1);
    EXPECT_EQ(initEntriesOf(f, first.lib), 0u);
}

TEST(ImportBinding, AVersion5ImporterBindsWithoutTheSourcesInitActions)
{
    RunnerFixture f;
    const Imported imported = importAndAnswer(f, 5, true);
    const ImportBindingCounts counts = bindImportedNames(*imported.movie, *imported.lib, &f.registry());
    EXPECT_EQ(counts.bound, 1);
    EXPECT_EQ(imported.movie->dictionary().entry(5)->tagCode, 57);
    EXPECT_EQ(counts.initActionsQueued, 0);
    EXPECT_EQ(initEntriesOf(f, imported.movie), 0u);
}

// From version 6 the placeholders carry their names in the importer's
// table: of two imports of one name the later owns it, the earlier keeps
// its character. A version-5 importer names nothing.
TEST(ImportBinding, ImportedNamesGoToTheTableFromVersion6AndTheLaterImportOwnsAName)
{
    for (const uint8_t version : { 5, 6, 8 }) {
        SCOPED_TRACE(int(version));
        RunnerFixture f;
        ScriptPlayer* lib = f.load(sourceMovie());
        lib->advanceFrame();
        f.seams.moviesByUrl["lib.qvx"] = lib;
        ScriptPlayer* movie = f.load(importerOf(version, { { 5, "shared" }, { 7, "SHARED" }, { 8, "sprite" } }, false));
        movie->advanceFrame();
        ASSERT_TRUE(movie->importCheckRunning() || version < 6);
        if (movie->importCheckRunning())
            movie->onImportPermission(*lib, true);
        ASSERT_EQ(bindImportedNames(*movie, *lib, &f.registry()).bound, 3);
        const CharacterDictionary& d = movie->dictionary();
        MovieCharacter* earlier = d.entry(5);
        MovieCharacter* later = d.entry(7);
        ASSERT_TRUE(earlier && later);
        EXPECT_EQ(earlier->standsFor, lib->dictionary().entry(kSourceShape));
        EXPECT_EQ(later->standsFor, lib->dictionary().entry(kSourceShape));
        if (version < 6) {
            EXPECT_FALSE(d.imported("shared"));
            EXPECT_EQ(later->exportName, nullptr);
            continue;
        }
        EXPECT_EQ(d.imported("shared"), later);
        EXPECT_STREQ(later->exportName, "SHARED");
        EXPECT_EQ(earlier->exportName, nullptr) << "the earlier placeholder lost the name";
        EXPECT_EQ(d.imported("Sprite"), d.entry(8));
        // Imported names are not exports of the importer.
        EXPECT_FALSE(d.exported("shared"));
    }
}

// The importer's own frame actions queued before its import tag wait with
// it, and go back to the player's queue once its check is answered,
// whether it allowed the binding or not.
TEST(ImportBinding, TheImportersHeldActionsAreReleasedWhenItsCheckIsAnswered)
{
    const std::vector<uint8_t> actions { 7, 0 };
    for (const bool granted : { true, false }) {
        SCOPED_TRACE(granted ? "allowed" : "refused");
        RunnerFixture f;
        ScriptPlayer* lib = f.load(sourceMovie());
        lib->advanceFrame();
        f.seams.moviesByUrl["lib.qvx"] = lib;
        qvx::QvxWriter w = movieOf(8);
        w.doAction(actions);
        w.importAssets2("lib.qvx", { { 5, "shared" } });
        w.showFrame().end();
        ScriptPlayer* movie = f.load(w);
        const auto queued = [&] {
            const ActionList& queue = f.registry().queues[TimelineRegistry::kActionQueue];
            size_t n = 0;
            for (size_t i = 0; i < queue.size(); ++i)
                n += queue.at(i).timeline == movie && !queue.at(i).isClear();
            return n;
        };
        movie->advanceFrame();
        ASSERT_TRUE(movie->importCheckRunning());
        EXPECT_EQ(queued(), 0u) << "held while the import waits";
        movie->onImportPermission(*lib, granted);
        EXPECT_EQ(queued(), 1u);
        EXPECT_EQ(f.host.importsRunning(), 0);
        EXPECT_EQ(f.seams.bound.size(), granted ? 1u : 0u) << "bound only when allowed";
    }
}

TEST(ImportBinding, ARefusedCheckBindsNothing)
{
    RunnerFixture f;
    const Imported imported = importAndAnswer(f, 8, false);
    EXPECT_TRUE(f.seams.bound.empty());
    EXPECT_FALSE(imported.movie->dictionary().entry(5));
    EXPECT_EQ(initEntriesOf(f, imported.movie), 0u);
    EXPECT_EQ(f.host.importsRunning(), 0) << "the importer no longer waits";
}

// Between content of the two engines nothing binds, and the import stays
// pending without asking again.
TEST(ImportBinding, ASourceRunningTheOtherEngineBindsNothingAndTheImportStays)
{
    RunnerFixture f;
    ScriptPlayer* lib = f.load(sourceMovie(), -1, true);
    lib->advanceFrame();
    f.seams.moviesByUrl["lib.qvx"] = lib;
    ScriptPlayer* movie = f.load(importerMovie(8));
    movie->advanceFrame();
    ASSERT_TRUE(movie->importCheckRunning());
    movie->onImportPermission(*lib, true);
    EXPECT_TRUE(movie->importRefused());
    EXPECT_TRUE(f.seams.bound.empty());
    EXPECT_FALSE(movie->dictionary().entry(5));
    EXPECT_NE(movie->importSourceId(), ScriptPlayer::kNoImport);
    EXPECT_EQ(f.host.importsRunning(), 1) << "the importer still waits";
    EXPECT_FALSE(movie->importReady());
    EXPECT_FALSE(movie->importCheckRunning()) << "no second check";
}

TEST(ImportBinding, AListRunningPastItsTagAbortsTheContent)
{
    RunnerFixture f;
    const Imported imported = importAndAnswer(f, 8, true);
    // The list ends within the count's first entry.
    imported.movie->setImportList(imported.movie->importListStart(), imported.movie->importListStart() + 5);
    const ImportBindingCounts counts = bindImportedNames(*imported.movie, *imported.lib, &f.registry());
    EXPECT_EQ(counts.bound, 0);
    EXPECT_TRUE(f.tree.player->contentAborted());
}

} // namespace
} // namespace coreplayer::test
