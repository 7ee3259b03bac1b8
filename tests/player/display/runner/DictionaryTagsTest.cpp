// The definition tags and the movie-setting tags of writer movies: what
// the dictionary records, freed characters, scenes, telemetry, script
// limits, exports and imports, init actions and video frames.

#include "tests/player/display/runner/RunnerTestSupport.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/services/ScriptTime.h"
#include "player/display/runner/SceneData.h"
#include "tools/qvx/Mp3Frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace coreplayer;
using namespace coreplayer::test;

namespace {

qvx::QvxWriter movieOf(uint8_t version = 10) { return qvx::QvxWriter(version, { 0, 4000, 0, 3000 }, 12 << 8); }

// Runs the first frame (the definitions before the first ShowFrame).
ScriptPlayer* runFirstFrame(RunnerFixture& f, qvx::QvxWriter& w)
{
    // Closes the writer for the caller, so all tags must be added before this call and none after
    // it.
    w.showFrame().end();
    // A refused load gives null, which is passed on, so callers assert the result where it
    // matters.
    ScriptPlayer* movie = f.load(w);
    if (movie)
        movie->advanceFrame();
    return movie;
}

// The offset of 'needle' in the movie buffer of 'movie' (the spans point into it).
int32_t offsetIn(const ScriptPlayer& movie, const uint8_t* at) { return int32_t(at - movie.parser().data()); }

TEST(DictionaryTags, DefinitionsRecordTheirSpansAndTheFirstDefinitionOfAnIdWins)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf();
    // The two shapes share id 1 but differ in size, 100 against 900, so the bounds show which
    // definition was kept.
    w.defineShape(3, 1, square(100)).defineShape(3, 1, square(900));
    const std::vector<uint8_t> blob { 9, 8, 7, 6, 5 };
    w.defineBinaryData(2, blob);
    qvx::TagList inner;
    inner.showFrame().showFrame().showFrame();
    w.defineSprite(3, inner);
    qvx::ButtonRecord up;
    up.character = 1;
    w.defineButton2(4, true, { up });
    // This tag and the next have the same layout: a two-byte id, a format byte, a four-byte sample
    // count and one data byte. The last bytes, 0xaa and 0xbb, tell them apart.
    w.raw(14, std::vector<uint8_t> { 5, 0, 0x3f, 1, 0, 0, 0, 0xaa });
    w.raw(1022, std::vector<uint8_t> { 6, 0, 0x3f, 1, 0, 0, 0, 0xbb });
    qvx::LosslessBitmap bitmap;
    bitmap.width = 1;
    bitmap.height = 1;
    bitmap.rows = { 255, 1, 2, 3 };
    w.defineBitsLossless(7, true, bitmap);
    ScriptPlayer* movie = runFirstFrame(f, w);
    ASSERT_TRUE(movie);
    const CharacterDictionary& d = movie->dictionary();

    SCharacter* shape = d.find(1);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->kind, kCharShape);
    EXPECT_EQ(shape->bounds, (render::SRECT { 0, 100, 0, 100 })) << "the second DefineShape of id 1 is ignored";
    EXPECT_TRUE(d.find(ScriptThread::kRootCharacterId));
    EXPECT_EQ(d.count(), 8) << "seven definitions and the root node's character";

    SCharacter* data = d.find(2);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->kind, kCharBinaryData);
    // The span holds just the written bytes, without the id in front of them.
    EXPECT_EQ(std::vector<uint8_t>(data->data, data->data + data->dataLength), blob);

    auto* sprite = d.entry(3);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->kind, kCharSprite);
    // Counted from the three ShowFrame tags inside the sprite.
    EXPECT_EQ(sprite->spriteFrames, 3);

    SCharacter* button = d.find(4);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->kind, kCharButton);
    EXPECT_EQ(button->button().trackFlags, 1);

    MovieCharacter* sound = d.entry(5);
    MovieCharacter* synthetic = d.entry(6);
    ASSERT_TRUE(sound && synthetic);
    EXPECT_EQ(sound->kind, kCharSound);
    EXPECT_EQ(sound->soundFlags, 0);
    // Tags 14 and 1022 both define a sound; this flag is what keeps them apart afterwards.
    EXPECT_EQ(synthetic->soundFlags, MovieCharacter::kSyntheticSound);
    EXPECT_EQ(sound->data[sound->dataLength - 1], 0xaa) << "a sound's span is the rest of its tag";

    // A bitmap's span starts at its tag header: code 36 in the top ten bits.
    SCharacter* bits = d.find(7);
    ASSERT_TRUE(bits);
    EXPECT_EQ(bits->kind, kCharBitmap);
    const uint16_t header = uint16_t(bits->data[0] | bits->data[1] << 8);
    EXPECT_EQ(header >> 6, 36);
    // The recorded position is an offset from the start of the movie buffer to the tag header, not
    // to the bitmap's fields.
    EXPECT_EQ(bits->position, offsetIn(*movie, bits->data));
}

// The writer's MP3 sound tag: the sound's span holds its format byte, sample
// count, seek and the whole frames. A tag cut inside its fields, or one whose
// length runs past the file, defines nothing and never reads past its bytes.
TEST(DictionaryTags, Mp3SoundTagsWholeCutAndPastTheFile)
{
    std::vector<uint8_t> frames = qvx::silentMp3(2);
    // Nine bytes fewer leave the second frame incomplete, so only the first may be written and
    // counted.
    frames.resize(frames.size() - 9);   // the second frame cut
    {
        RunnerFixture f;
        qvx::QvxWriter w = movieOf();
        w.defineSoundMp3(5, frames, 1105);
        ScriptPlayer* movie = runFirstFrame(f, w);
        ASSERT_TRUE(movie);
        MovieCharacter* sound = movie->dictionary().entry(5);
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->kind, kCharSound);
        const std::vector<uint8_t> fields(sound->data, sound->data + 7);
        // Numbers are stored low byte first: 1152 is 0x0480, written 80 04 00 00, and 1105 is
        // 0x0451, written 51 04.
        EXPECT_EQ(fields, (std::vector<uint8_t> { 0x2e, 0x80, 0x04, 0, 0, 0x51, 0x04 })) << "1152 samples, seek 1105";
        // The 7 bytes are one for the format, four for the sample count and two for the seek; the
        // one whole frame takes 208.
        EXPECT_EQ(sound->dataLength, 7 + 208) << "only the whole frame is kept";
    }
    {
        RunnerFixture f;
        qvx::QvxWriter w = movieOf();
        // An id takes two bytes and this tag has one.
        w.raw(14, std::vector<uint8_t> { 6 });
        ScriptPlayer* movie = runFirstFrame(f, w);
        ASSERT_TRUE(movie);
        EXPECT_FALSE(movie->dictionary().entry(6)) << "a tag shorter than its id";
    }
    {
        RunnerFixture f;
        qvx::QvxWriter w = movieOf();
        // Ends frame 0 before the broken tag, so the movie has a whole frame and the tag is met on
        // the way to frame 1.
        w.showFrame();
        // A long DefineSound header announcing 5000 bytes, then 20.
        w.rawBytes(std::vector<uint8_t> { 0xbf, 0x03, 0x88, 0x13, 0, 0, 7, 0, 0x2e, 1, 0, 0, 0 });
        // With the seven bytes after the header this makes 27 of the announced 5000, so the tag
        // ends well past the file.
        w.rawBytes(std::vector<uint8_t>(20, 0xff));
        ScriptPlayer* movie = f.load(w);
        ASSERT_TRUE(movie);
        movie->runToFrame(1);
        EXPECT_FALSE(movie->dictionary().entry(7)) << "a tag past the file is never defined";
    }
}

TEST(DictionaryTags, AFreedCharacterStaysShownAndItsIdCanBeDefinedAgain)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf();
    w.defineShape(1, 1, square(100)).placeObject(placeAt(1, 1)).showFrame();
    // The second frame frees id 1, defines it again with another size and places the new shape at
    // depth 2, leaving the node at depth 1 alone.
    w.freeCharacter(1).defineShape(1, 1, square(500)).placeObject(placeAt(2, 1)).showFrame().end();
    ScriptPlayer* movie = f.load(w);
    movie->clearFlag(ScriptThread::kLoop);
    movie->advanceFrame();
    SObject* first = movie->displayNode()->firstChild();
    ASSERT_TRUE(first);
    // Kept for comparison after the character is freed. The pointer stays good because the
    // dictionary moves the entry to its freed list instead of destroying it.
    SCharacter* old = first->character();
    movie->advanceFrame();

    ASSERT_EQ(movie->dictionary().freed().size(), 1u);
    // It must be the very same object, since the node at depth 1 still points to it.
    EXPECT_EQ(movie->dictionary().freed()[0].get(), old);
    // The entry loses its old id, so a lookup of 1 can only find the new shape.
    EXPECT_EQ(old->id, CharacterDictionary::kFreedId);
    EXPECT_EQ(old->bounds, (render::SRECT { 0, 100, 0, 100 }));
    const std::vector<ChildRecord> children = childrenOf(movie->displayNode());
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].character, CharacterDictionary::kFreedId) << "the node keeps showing the freed entry";
    EXPECT_EQ(children[1].character, 1);
    EXPECT_EQ(movie->dictionary().find(1)->bounds, (render::SRECT { 0, 500, 0, 500 }));
}

TEST(DictionaryTags, SceneDataCountsEachScenesFramesUpToTheNextOrTheEnd)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf();
    // The header announces 40 frames although one is written. The last scene is measured against
    // this number.
    w.setFrameCount(40);
    w.sceneAndFrameLabelData({ { 0, "Intro" }, { 10, "Main" }, { 25, "Ende \xc3\xa9" } }, { { 3, "loop" }, { 30, "out" } });
    ScriptPlayer* movie = runFirstFrame(f, w);
    const SceneData* scenes = movie->sceneData();
    ASSERT_TRUE(scenes);
    ASSERT_EQ(scenes->scenes.size(), 3u);
    const std::vector<int64_t> counts { scenes->scenes[0].frameCount, scenes->scenes[1].frameCount, scenes->scenes[2].frameCount };
    // Each count is the next start minus its own: 10 - 0, 25 - 10 and, for the last scene, 40 -
    // 25.
    EXPECT_EQ(counts, (std::vector<int64_t> { 10, 15, 15 }));
    // The name's UTF-8 bytes come through unchanged.
    EXPECT_EQ(scenes->scenes[2].name, "Ende \xc3\xa9");
    ASSERT_EQ(scenes->labels.size(), 2u);
    EXPECT_EQ(scenes->labels[1].frame, 30u);
    EXPECT_EQ(scenes->labels[1].name, "out");
}

TEST(DictionaryTags, SceneDataWithACountPastItsTagAbortsTheContent)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf();
    // 200 scenes (encoded 0xc8 0x01) in a tag of five bytes.
    w.raw(86, std::vector<uint8_t> { 0xc8, 0x01, 0, 'a', 0 });
    w.showFrame().end();
    ScriptPlayer* movie = f.load(w);
    // The five bytes hold the count and a single scene, offset 0 named "a", so the second scene
    // already runs out of data.
    EXPECT_EQ(movie->runToFrame(0), ScriptThread::Result::Closing);
    // The scene that was read whole is not kept either: the movie has no scene data at all.
    EXPECT_FALSE(movie->sceneData());
    EXPECT_EQ(movie->doTags(), ScriptThread::Result::Closing) << "every later tag loop refuses";
}

TEST(DictionaryTags, EnableTelemetryOnlyFromTheRootMovieAndOnlyWithNoOrAFullDigest)
{
    const std::string digest(32, 'd');
    // The child member says which of the two movies carries the tag; handed is what the seam must
    // receive, with "none" standing for an absent digest.
    struct Case {
        const char* name;
        std::vector<uint8_t> digest;
        bool child;
        std::vector<std::string> handed;
        size_t errors;
    };
    const std::vector<Case> cases = {
        { "no digest", {}, false, { "none" }, 0 },
        { "a 32-byte digest", std::vector<uint8_t>(digest.begin(), digest.end()), false, { digest }, 0 },
        { "a 16-byte digest is ignored", std::vector<uint8_t>(16, 'x'), false, {}, 0 },
        { "a child movie's tag is reported and ignored", {}, true, {}, 1 },
    };
    for (const Case& c : cases) {
        RunnerFixture f;
        qvx::QvxWriter root = movieOf();
        qvx::QvxWriter child = movieOf();
        (c.child ? child : root).enableTelemetry(c.digest);
        // The order matters: the movie loaded first becomes the host's root, and the second is
        // then a child.
        ScriptPlayer* rootMovie = runFirstFrame(f, root);
        ScriptPlayer* childMovie = runFirstFrame(f, child);
        ASSERT_TRUE(rootMovie && childMovie);
        EXPECT_EQ(f.host.rootMovie(), rootMovie);
        EXPECT_EQ(f.seams.telemetry, c.handed) << c.name;
        // Asserted, not just expected, because the text of the first error is read below.
        ASSERT_EQ(f.seams.telemetryErrors.size(), c.errors) << c.name;
        if (c.errors) {
            EXPECT_EQ(f.seams.telemetryErrors[0], ".tlm.detailedMetrics.error: EnableTelemetry tag on child QVX was ignored");
        }
    }
}

// The root's first frame is read again each time it loops back to it.
TEST(DictionaryTags, ALoopingRootAsksForDetailedMetricsOnce)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf();
    w.enableTelemetry({});
    w.showFrame().showFrame().end();
    ScriptPlayer* movie = f.load(w);
    ASSERT_TRUE(movie);
    std::vector<int32_t> frames;
    // Five advances over two frames enter frame 0 three times, and the request must still go out
    // once.
    for (int i = 0; i < 5; ++i) {
        movie->advanceFrame();
        frames.push_back(movie->currentFrame());
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{ 0, 1, 0, 1, 0 }));
    EXPECT_EQ(f.seams.telemetry, std::vector<std::string>{ "none" });
}

TEST(DictionaryTags, ScriptLimitsSetTheRecursionLimitAndTheTimeout)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf();
    w.scriptLimits(400, 7);
    runFirstFrame(f, w);
    EXPECT_EQ(f.host.scriptRecursionLimit, 400);
    // The tag gives seconds and the budget is kept in milliseconds, so 7 becomes 7000.
    EXPECT_EQ(f.tree.player->scriptTime().budget(), 7000);
}

TEST(DictionaryTags, ExportsNameCharactersIgnoringCaseAndAReusedNameMoves)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf();
    w.defineShape(1, 1, square()).defineShape(1, 2, square());
    // Id 9 is not defined, so its name is not recorded. The second tag gives "thing" to shape 2,
    // and as this equals "Thing" when case is ignored, shape 1 loses it.
    w.exportAssets({ { 1, "Thing" }, { 9, "Missing" } }).exportAssets({ { 2, "thing" } });
    ScriptPlayer* movie = runFirstFrame(f, w);
    const CharacterDictionary& d = movie->dictionary();
    ASSERT_TRUE(d.exported("THING"));
    EXPECT_EQ(d.exported("THING")->id, 2);
    EXPECT_EQ(d.entry(1)->exportName, nullptr) << "the first holder lost the name";
    EXPECT_STREQ(d.entry(2)->exportName, "thing");
    EXPECT_FALSE(d.exported("Missing"));
}

// A symbol by name: the movie's own exports, then its parent movies',
// each movie matching the letter case exactly below version 6.
TEST(DictionaryTags, ExportedSymbolsAreFoundInTheMovieThenItsParentsByEachMoviesCaseRule)
{
    struct Case {
        uint8_t childVersion;
        uint8_t parentVersion;
        const char* name;
        int found;   // the id found, 0 for none
    };
    // The child's version rules the search in the child and the parent's version the search in the
    // parent. "both" from a version 5 child misses its own "Both" by case and goes on to find id 3
    // in the version 8 parent.
    const Case cases[] = {
        { 5, 5, "Own", 1 },
        { 5, 5, "own", 0 },
        { 6, 5, "own", 1 },
        { 5, 5, "Shared", 2 },
        { 5, 5, "SHARED", 0 },
        { 5, 8, "SHARED", 2 },
        { 8, 5, "shared", 0 },
        // The movie's own export of a name hides its parent's.
        { 8, 8, "Both", 1 },
        { 5, 8, "both", 3 },
        { 8, 8, "Nothing", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from a version " + std::to_string(c.childVersion) + " movie in a version "
            + std::to_string(c.parentVersion) + " one");
        RunnerFixture f;
        qvx::QvxWriter parent = movieOf(c.parentVersion);
        parent.defineShape(1, 2, square()).defineShape(1, 3, square());
        parent.exportAssets({ { 2, "Shared" }, { 3, "both" } });
        qvx::QvxWriter child = movieOf(c.childVersion);
        child.defineShape(1, 1, square());
        // One shape is exported under two names, and a lookup by either must find it.
        child.exportAssets({ { 1, "Own" } }).exportAssets({ { 1, "Both" } });
        ScriptPlayer* parentMovie = runFirstFrame(f, parent);
        ScriptPlayer* childMovie = runFirstFrame(f, child);
        ASSERT_TRUE(parentMovie && childMovie);
        // Links the movies before the lookup, since the search goes on from the child to its
        // parent through this link.
        parentMovie->addChildMovie(childMovie);
        const MovieCharacter* found = childMovie->findExportedSymbol(c.name);
        EXPECT_EQ(found ? int(found->id) : 0, c.found);
    }
}

TEST(DictionaryTags, InitActionsOfASpriteAreQueuedOnceAndOnlyForSprites)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf(8);
    qvx::TagList inner;
    inner.showFrame();
    w.defineSprite(3, inner).defineShape(1, 4, square());
    // Two init actions for the same sprite, then one for a shape: only the very first may be
    // queued.
    w.doInitAction(3, std::vector<uint8_t> { 0x07, 0 }).doInitAction(3, std::vector<uint8_t> { 0x08, 0 });
    w.doInitAction(4, std::vector<uint8_t> { 0x09, 0 });
    ScriptPlayer* movie = runFirstFrame(f, w);
    const ActionList& init = f.registry().queues[TimelineRegistry::kInitQueue];
    ASSERT_EQ(init.size(), 1u);
    // 0x07 is the first byte of the first tag, so the earlier of the two was kept.
    EXPECT_EQ(init.at(0).actionData[0], 0x07);
    EXPECT_EQ(init.at(0).character, movie->dictionary().find(3));
    EXPECT_EQ(init.at(0).length, movie->dataLength() - offsetIn(*movie, init.at(0).actionData))
        << "the length runs to the end of the loaded data";
}

TEST(DictionaryTags, VideoFramesFillTheirSlotModuloTheStreamsFrameCount)
{
    RunnerFixture f;
    qvx::QvxWriter w = movieOf();
    // A stream with 3 slots. All three low flag bits are set, so the one that gets cleared shows:
    // 0x07 becomes 0x06.
    w.defineVideoStream(5, 3, 160, 120, 0x07, 2);
    w.videoFrame(5, 1, std::vector<uint8_t> { 0x11 }).videoFrame(5, 5, std::vector<uint8_t> { 0x55 });
    // No stream has id 9, so this frame has nowhere to go and must not disturb the others.
    w.videoFrame(9, 0, std::vector<uint8_t> { 0x99 });
    ScriptPlayer* movie = runFirstFrame(f, w);
    MovieCharacter* video = movie->dictionary().entry(5);
    ASSERT_TRUE(video && video->videoDefinitionIfAny());
    const VideoDefinition& v = *video->videoDefinitionIfAny();
    // The bounds carry the written width and height as they are, 160 and 120, with no scaling.
    EXPECT_EQ(video->bounds, (render::SRECT { 0, 160, 0, 120 }));
    EXPECT_EQ(video->videoFlags, 0x06) << "the deblocking bits reach the display byte, the smoothing bit is cleared";
    EXPECT_EQ(v.codec, 2);
    ASSERT_EQ(v.frames.size(), 3u);
    // No tag filled slot 0, and an unfilled slot stays empty instead of being dropped.
    EXPECT_TRUE(v.frames[0].empty());
    ASSERT_FALSE(v.frames[1].empty());
    EXPECT_EQ(v.frames[1].data[0], 0x11);
    ASSERT_FALSE(v.frames[2].empty()) << "frame 5 of 3 lands in slot 2";
    EXPECT_EQ(v.frames[2].data[0], 0x55);
}

// ---- Imports ----

// Frame 0: an action, then an import from 'url'; frame 1: an action.
qvx::QvxWriter importer(const std::string& url)
{
    qvx::QvxWriter w = movieOf(8);
    w.doAction(std::vector<uint8_t> { 1, 0 }).importAssets2(url, { { 1, "shared" } }).showFrame();
    w.doAction(std::vector<uint8_t> { 2, 0 }).showFrame().end();
    return w;
}

// Counts only entries that belong to the timeline and have action bytes, so handler calls and
// other movies' entries are left out.
size_t actionsOf(const ActionList& list, const ScriptThread* timeline)
{
    size_t n = 0;
    for (size_t i = 0; i < list.size(); ++i)
        n += list.at(i).timeline == timeline && list.at(i).actionData;
    return n;
}

TEST(DictionaryTags, AnImportHoldsTheImportersActionsUntilItsSourceIsLoadedAndAllowed)
{
    RunnerFixture f;
    qvx::QvxWriter source = movieOf(8);
    source.defineShape(1, 1, square()).exportAssets({ { 1, "shared" } }).showFrame().end();
    const std::vector<uint8_t> sourceBytes = source.movieBytes();
    // Two bytes short of its length, so the source counts as still loading.
    ScriptPlayer* lib = f.load(source, int32_t(sourceBytes.size()) - 2);
    ASSERT_TRUE(lib && !lib->fullyLoaded());
    // The seam answers the import's load request with this id, which ties the importer to the
    // source.
    f.seams.importSourceAnswer = lib->movieId();
    ScriptPlayer* movie = f.load(importer("lib.qvx"));

    movie->advanceFrame();
    EXPECT_EQ(f.seams.importLoads, std::vector<std::string> { "lib.qvx" });
    EXPECT_EQ(movie->importSourceId(), lib->movieId());
    EXPECT_EQ(f.host.importsRunning(), 1);
    EXPECT_EQ(actionsOf(f.actions(), movie), 0u) << "the frame's action is held";
    EXPECT_EQ(movie->currentFrame(), -1) << "the frame stops at its import tag";
    movie->advanceFrame();
    EXPECT_EQ(movie->currentFrame(), -1) << "the importer waits for its source";

    // The last bytes arrive. Nothing happens for the importer until its own next advance notices
    // that the source is loaded.
    lib->setAvailable(int32_t(sourceBytes.size()));
    movie->advanceFrame();
    EXPECT_TRUE(movie->importCheckRunning()) << "both movies have security contexts: the cross-movie check runs";
    // Being loaded is not enough: nothing is bound until the permission answer arrives.
    EXPECT_TRUE(f.seams.bound.empty());
    // The test gives the answer itself. A granted permission binds the importer to its source,
    // lowers the count of running imports and releases the held action.
    movie->onImportPermission(*lib, true);
    ASSERT_EQ(f.seams.bound.size(), 1u);
    EXPECT_EQ(f.seams.bound[0], std::make_pair(movie, lib));
    EXPECT_EQ(f.host.importsRunning(), 0);
    EXPECT_EQ(actionsOf(f.actions(), movie), 1u) << "the held action is back";
    // Frame 0 can now go on past its import tag to its end. Its action was already put back and is
    // not queued again, so the total after frame 1 is two.
    movie->advanceFrame();
    EXPECT_EQ(movie->currentFrame(), 0);
    movie->advanceFrame();
    EXPECT_EQ(movie->currentFrame(), 1);
    EXPECT_EQ(actionsOf(f.actions(), movie), 2u);
}

TEST(DictionaryTags, ImportsThatWaitOnEachOtherNeverBecomeReady)
{
    RunnerFixture f;
    // Both still loading when they read their import tags.
    const int32_t length = int32_t(importer("a.qvx").movieBytes().size());
    // One length serves both movies, because their addresses are equally long and nothing else in
    // them differs. Each stops two bytes short.
    ScriptPlayer* a = f.load(importer("b.qvx"), length - 2);
    ScriptPlayer* b = f.load(importer("a.qvx"), length - 2);
    // Each address leads to the other movie, which closes the circle.
    f.seams.moviesByUrl = { { "a.qvx", a }, { "b.qvx", b } };
    a->advanceFrame();
    b->advanceFrame();
    EXPECT_EQ(a->importSourceId(), b->movieId());
    EXPECT_EQ(b->importSourceId(), a->movieId());
    a->setAvailable(length);
    b->setAvailable(length);
    // Both are now fully loaded, yet each source is itself waiting for an import, so neither
    // counts as ready.
    EXPECT_FALSE(a->importReady());
    EXPECT_FALSE(b->importReady());
    a->advanceFrame();
    EXPECT_EQ(a->currentFrame(), -1);
    EXPECT_TRUE(f.seams.bound.empty());
}

TEST(DictionaryTags, AnImportPastThirtyTwoRunningIsIgnored)
{
    RunnerFixture f;
    // Raises the count to its limit without finishing any import, so the next one is over it.
    for (int i = 0; i < TimelineHost::kMaxNestedImports; ++i)
        f.host.importStarted();
    // A request would get this id, so an empty request list shows that the seam was not even
    // asked.
    f.seams.importSourceAnswer = 77;
    ScriptPlayer* movie = f.load(importer("far.qvx"));
    movie->advanceFrame();
    EXPECT_TRUE(f.seams.importLoads.empty());
    EXPECT_EQ(movie->importSourceId(), ScriptPlayer::kNoImport);
    // With no import to wait for, the action is not held, and the second advance below reaches
    // frame 1 as in an ordinary movie.
    EXPECT_EQ(actionsOf(f.actions(), movie), 1u);
    movie->advanceFrame();
    EXPECT_EQ(movie->currentFrame(), 1);
}

TEST(DictionaryTags, TheOldImportTagIsReadOnlyByVersionSevenMovies)
{
    for (const uint8_t version : { uint8_t(7), uint8_t(8) }) {
        RunnerFixture f;
        // Both versions would get an answer if they asked, so the number of requests shows which
        // of them read the tag.
        f.seams.importSourceAnswer = 77;
        qvx::QvxWriter w = movieOf(version);
        w.importAssets("old.qvx", { { 1, "x" } });
        runFirstFrame(f, w);
        EXPECT_EQ(f.seams.importLoads.size(), version == 7 ? 1u : 0u) << "version " << int(version);
    }
}

} // namespace
