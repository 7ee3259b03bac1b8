// A frame's bytecode blocks and symbol classes reach the VM at ShowFrame:
// compiled blocks (reference forms) only, blocks before bindings, each tag
// once, entry scripts only when every binding held.

#include "tests/player/display/runner/RunnerTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace coreplayer::test {
namespace {

// Turns every call from the player into one line of text, in call order, so a test can compare
// order, arguments and number of calls with a single vector comparison. A name listed in failing
// is still logged before its binding answers false, so a failed attempt shows in the log as well.
class HandOffSeams : public RecordingSeams {
public:
    void handleBytecodeBlock(ScriptPlayer&, const DataSpan& block, bool run) override
    {
        // Byte 4 of a reference form is the first byte of the block's id, so id 0 logs as A and id
        // 1 as B. The index is not checked against the length, so a block needs at least five
        // bytes.
        log.push_back(std::string("block ") + char('A' + block.data[4]) + (run ? " run" : " lazy") + " " + std::to_string(block.length));
    }
    bool bindSymbolClass(ScriptPlayer&, const char* name, SCharacter* character) override
    {
        // A null character logs as "document", which covers id 0 and also an id that the movie
        // does not define.
        log.push_back(std::string("bind ") + name + " " + (character ? std::to_string(character->id) : "document"));
        return failing.count(name) == 0;
    }
    void runQueuedScripts(ScriptPlayer&) override { log.push_back("run queued"); }

    std::vector<std::string> log;
    std::set<std::string> failing;
};

// The reference form naming block 'n' (its first id byte).
qvx::CompiledBlockId blockId(uint8_t n)
{
    qvx::CompiledBlockId id {};
    id[0] = n;
    return id;
}

// Builds by hand the bytes that doTvx2 carries for a lazy block. Byte 4 holds n, the byte the log
// turns into a letter, so n = 1 gives "block B lazy 24".
std::vector<uint8_t> referenceForm(uint8_t n)
{
    std::vector<uint8_t> bytes(24, 0);
    bytes[4] = n;
    return bytes;
}

class BytecodeHandOffTest : public ::testing::Test {
protected:
    // The seams go in before a test loads a movie, so no hand-off is missed.
    BytecodeHandOffTest() { fixture.host.setSeams(&seams); }

    // Sets the security context after loading and before the first advance. A movie loaded without
    // this step hands nothing over, as the last test shows.
    ScriptPlayer* load(const qvx::QvxWriter& w)
    {
        ScriptPlayer* movie = fixture.load(w, -1, true);
        movie->setMovieSecurityContext(&fixture.securityContext, true);
        return movie;
    }
    // The writer is returned open, so each test adds its own tags and closes with end().
    static qvx::QvxWriter movie()
    {
        qvx::QvxWriter w(10, { 0, 2000, 0, 2000 }, 0x1800);
        w.fileAttributes(0x08);
        return w;
    }

    // Before the fixture: its movies tell the seams when they go.
    HandOffSeams seams;
    RunnerFixture fixture;
};

TEST_F(BytecodeHandOffTest, BlocksOfAFrameGoBeforeItsBindings)
{
    qvx::QvxWriter w = movie();
    const std::vector<uint8_t> lazy = referenceForm(1);
    w.defineShape(1, 5, square());
    // The lazy block is written after the symbol class on purpose: the log must still show it
    // before the first binding. Id 9 has no definition, so "Nowhere" is bound with a null
    // character.
    w.doTvxReference(blockId(0)).symbolClass({ { 0, "Main" }, { 5, "Box" }, { 9, "Nowhere" } }).doTvx2(0x1, "lazy", lazy);
    w.showFrame().end();
    ScriptPlayer* m = load(w);
    m->advanceFrame();
    EXPECT_EQ(seams.log, (std::vector<std::string> { "block A run 24", "block B lazy 24", "bind Main document", "bind Box 5",
                             "bind Nowhere document", "run queued" }));
    // With the frame shown, no bytecode tag is left waiting.
    EXPECT_EQ(m->pendingBytecodeTag(), -1);
}

TEST_F(BytecodeHandOffTest, UncompiledBytecodeNeverReachesTheVmAndAlertsOnce)
{
    // A block in the plain form: a version word, then its pools.
    const std::vector<uint8_t> plain { 0x10, 0x00, 0x2e, 0x00, 0, 0, 0, 0 };
    testing::internal::CaptureStderr();
    // Two movies with two plain blocks each give four chances to alert, and a single line is
    // expected over all of them.
    for (int i = 0; i < 2; ++i) {
        qvx::QvxWriter w = movie();
        w.doTvxBytes(plain).doTvx2(0, "plain", plain).doTvxReference(blockId(2)).showFrame().end();
        load(w)->advanceFrame();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // The reference form beside the plain blocks still goes through, so refusing a plain block
    // does not stop the rest of the frame.
    EXPECT_EQ(seams.log, (std::vector<std::string> { "block C run 24", "run queued", "block C run 24", "run queued" }));
    size_t lines = 0;
    for (size_t at = 0; (at = err.find("Uncompiled Tavola: Your application is attempting to run uncompiled Tavola", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 1u) << err;
}

TEST_F(BytecodeHandOffTest, FailedBindingKeepsTheEntryScriptsFromRunning)
{
    qvx::QvxWriter w = movie();
    w.doTvxReference(blockId(0)).symbolClass({ { 0, "Missing" }, { 0, "Main" } }).showFrame().end();
    // "Main" comes after the failing name and is still tried. Only the final "run queued" is
    // dropped.
    seams.failing = { "Missing" };
    load(w)->advanceFrame();
    EXPECT_EQ(seams.log, (std::vector<std::string> { "block A run 24", "bind Missing document", "bind Main document" }));
}

TEST_F(BytecodeHandOffTest, TruncatedSymbolClassAbortsTheContent)
{
    qvx::QvxWriter w = movie();
    // The first entry, id 0 with the name M, is whole and is bound before the lone byte of the
    // second entry aborts the content.
    const uint8_t body[] = { 2, 0, 0, 0, 'M', 0, 1 };   // two entries, the second cut short
    w.doTvxReference(blockId(0)).raw(qvx::tag::SymbolClass, body).showFrame().end();
    load(w)->advanceFrame();
    EXPECT_TRUE(fixture.tree.player->contentAborted());
    EXPECT_EQ(seams.log, (std::vector<std::string> { "block A run 24", "bind M document" }));
}

TEST_F(BytecodeHandOffTest, BackwardGotoDoesNotHandTheFrameAgain)
{
    qvx::QvxWriter w = movie();
    w.doTvxReference(blockId(0)).symbolClass({ { 0, "Main" } }).showFrame();
    w.doTvxReference(blockId(1)).showFrame().end();
    ScriptPlayer* m = load(w);
    m->advanceFrame();
    m->advanceFrame();
    // Frame 0 is entered three times in this test: at the start, by this goto and by the loop at
    // the end. Its block and binding must be logged once.
    m->gotoFrame(0);
    EXPECT_EQ(m->currentFrame(), 0);
    // On to frame 1, then looping to frame 0 again.
    m->advanceFrame();
    m->advanceFrame();
    EXPECT_EQ(m->currentFrame(), 0);
    // The number of script runs is not under test here, so those lines are taken out before
    // comparing.
    std::erase(seams.log, "run queued");
    EXPECT_EQ(seams.log, (std::vector<std::string> { "block A run 24", "bind Main document", "block B run 24" }));
}

TEST_F(BytecodeHandOffTest, MovieWhoseContextRunsNoVmCodeHandsNothing)
{
    qvx::QvxWriter w = movie();
    w.doTvxReference(blockId(0)).symbolClass({ { 0, "Main" } }).showFrame().end();
    // Calls the fixture directly instead of load(), so the movie gets no security context from
    // this test.
    ScriptPlayer* m = fixture.load(w, -1, true);
    m->advanceFrame();
    EXPECT_TRUE(seams.log.empty());
}

} // namespace
} // namespace coreplayer::test
