// A player's movies as its debugger lists them: debug-information files
// written by hand registering movies (their modules, breakpoints and kept
// bytes), the movie information of message 42 with an unloaded movie's
// empty slot, a second file for a movie, breakpoints placed in a movie's
// lines and refused ones, the wide form, and a movie's removal.

#include "player/vm/debugger/PlayerDebuggerAgent.h"
#include "services/debugger/player/PlayerDebugger.h"
#include "tests/services/debugger/DebugInfoWriter.h"
#include "tests/services/debugger/TestDebugger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace services::debugger {
namespace {

using testing::Debugger;
using testing::fieldText;
using testing::FileWriter;
using testing::Host;

// The id the player gives to the first module it registers; later modules count on from it.
constexpr uint32_t kFirst = DebuggerMovies::kFirstModuleId;

// The narrow form of a location, the line in the high 16 bits and the module in the low 16:
// packed(3, 8) is 0x00080003. The module must stay below 65536 or it would run into the line.
uint32_t packed(uint32_t module, uint32_t line) { return line << 16 | module; }

// One module (file id 3) with code on lines 7 and 8, and a breakpoint on 8.
std::vector<uint8_t> movieFile(const std::string& text)
{
    // Each record starts with its kind: 0 for the module with its name and source, 1 for a line
    // that has code, 2 for a breakpoint. The id 3 counts inside the file only; the player gives
    // the module an id of its own.
    FileWriter w;
    w.u32(0).u32(3).u32(0x11).text("Main.qs").text(text);
    w.u32(1).u32(3).u32(7).u32(40);
    w.u32(1).u32(3).u32(8).u32(52);
    w.u32(2).u32(packed(3, 8));
    return w.bytes;
}

class Movies : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.settings.localhost = false;
        host.settings.machine = "127.0.0.1";
        // The player connects to the port the test debugger listens on. The system completes a
        // connection to a listening socket by itself, so isConnected() can be true before accept()
        // is called and one thread can play both ends.
        player = std::make_unique<PlayerDebugger>(host, std::make_shared<coreplayer::PlayerDebuggerAgent>(), true,
                                                  debugger.port(), "127.0.0.1");
        player->allowHostConnect();
        player->setPassword("pw");
        ASSERT_TRUE(player->isConnected());
        ASSERT_TRUE(debugger.accept());
        // Reads the greeting up to its closing 15, so a test's first next() gets the answer to
        // what the test did.
        ASSERT_EQ(debugger.typesUntil(15).back(), 15u);
    }
    void pump() { player->processEvents(); }
    // The player runs on the test's own thread and answers only in processEvents(), so it is
    // driven while the debugger waits for a message.
    Message next() { return debugger.next([&] { pump(); }); }
    std::vector<uint32_t> types(size_t count)
    {
        std::vector<uint32_t> out;
        for (size_t i = 0; i < count; ++i)
            out.push_back(next().type);
        return out;
    }
    bool load(const void* movie, const std::vector<uint8_t>& file)
    {
        // Movies are told apart by the pointer; the URL is the same for each of them.
        return player->loadDebugInfo(movie, "app:/movie.qvx", file.data(), file.size());
    }
    void setOption(const std::string& name)
    {
        debugger.send(28, { Field::ofText(name), Field::ofText("on") });
        // Takes the very next message as the answer, so nothing else may be waiting to be read
        // when an option is set.
        const Message m = next();
        EXPECT_EQ(m.type, 32u);
        EXPECT_EQ(fieldText(m, 1), "true") << name;
    }

    // Declared before the player and so destroyed after it: the player uses the host and the
    // connection until its own end.
    Debugger debugger;
    Host host;
    std::unique_ptr<PlayerDebugger> player;
    // Only the addresses matter: each stands for one movie.
    int movies[3] = {};
};

TEST_F(Movies, ARegisteredMovieIsAnnouncedAndItsInformationListsAnUnloadedMovieAsAnEmptySlot)
{
    // A file the player ignores registers nothing.
    const std::vector<uint8_t> old = { 'X', 'D', 'Q', 5, 0, 0, 0, 0 };
    EXPECT_FALSE(load(&movies[0], old));
    EXPECT_EQ(player->movies().size(), 0u);

    for (int& movie : movies) {
        ASSERT_TRUE(load(&movie, movieFile("trace(1)")));
        const Message modules = next();
        ASSERT_EQ(modules.type, 20u);
        // Field 0 is the number of modules, field 1 the movie's index, which each module message
        // repeats.
        EXPECT_EQ(modules.fields[0].number, 1u);
        const Message module = next();
        ASSERT_EQ(module.type, 14u);
        EXPECT_EQ(fieldText(module, 2), "Main.qs");
        EXPECT_EQ(fieldText(module, 3), "trace(1)");
        EXPECT_EQ(module.fields[4].number, modules.fields[1].number) << "the movie's index";
        const Message breakpoints = next();
        ASSERT_EQ(breakpoints.type, 19u);
        ASSERT_EQ(breakpoints.fields[0].records.size(), 1u);
        // The file's breakpoint says module 3, but the debugger hears of it under the player's
        // module id. The line, 8, is kept.
        EXPECT_EQ(breakpoints.fields[0].records[0][0].number, packed(uint32_t(module.fields[0].number), 8));
        EXPECT_EQ(next().type, 15u);
    }
    // Module ids count on from the first; indexes follow registration.
    EXPECT_EQ(player->movies().size(), 3u);

    // The second goes: its module (21) and its breakpoint (22).
    player->movieRemoved(&movies[1]);
    Message removed = next();
    ASSERT_EQ(removed.type, 21u);
    // The second movie's only module has the second id.
    EXPECT_EQ(removed.fields[0].number, kFirst + 1);
    removed = next();
    ASSERT_EQ(removed.type, 22u);
    ASSERT_EQ(removed.fields[0].records.size(), 1u);
    EXPECT_EQ(removed.fields[0].records[0][0].number, packed(kFirst + 1, 8));
    // A second removal of the same movie must send nothing. The next message read being the 42
    // asked for below shows it.
    player->movieRemoved(&movies[1]);

    // 0xFFFF asks for every movie; a smaller number is taken as one movie's index, as further
    // down.
    debugger.send(38, { Field::of(0xFFFF), Field::of(0) });
    const Message info = next();
    ASSERT_EQ(info.type, 42u);
    const std::vector<Record>& records = info.fields[0].records;
    ASSERT_EQ(records.size(), 3u);
    // Two fields where a loaded movie has 15. The slot stays in the list so that the movie behind
    // it keeps index 2.
    EXPECT_EQ(records[1], (Record { Field::of(1), Field::of(0) })) << "an empty slot: identity 0 ends the record";
    for (size_t i : { 0u, 2u }) {
        ASSERT_EQ(records[i].size(), 15u) << i;
        EXPECT_EQ(records[i][0].number, i);
        EXPECT_NE(records[i][1].number, 0u) << "identity";
        EXPECT_EQ(records[i][2].number, 0u) << "it has debug information";
        EXPECT_EQ(records[i][3].number, 0u) << "not script-VM content";
        EXPECT_EQ(records[i][6].number, movieFile("trace(1)").size());
        EXPECT_EQ(records[i][11].text, "app:/movie.qvx");
    }
    // The same file and URL were loaded for both movies, and still their identities differ.
    EXPECT_NE(records[0][1].number, records[2][1].number);
    // One movie by its index.
    debugger.send(38, { Field::of(2), Field::of(0) });
    const Message one = next();
    ASSERT_EQ(one.fields[0].records.size(), 1u);
    EXPECT_EQ(one.fields[0].records[0], records[2]);
}

TEST_F(Movies, ASecondFileForAMovieReplacesItsBytesAndSendsNoSecondInformation)
{
    // With this option on, a movie's first file also sends the movie information, 42, ahead of its
    // modules.
    setOption("qvx_load_messages");
    const std::vector<uint8_t> first = movieFile("trace(1)");
    const std::vector<uint8_t> second = movieFile("trace(2) // longer");
    ASSERT_TRUE(load(&movies[0], first));
    EXPECT_EQ(types(5), (std::vector<uint32_t> { 42, 20, 14, 19, 15 }));
    ASSERT_TRUE(load(&movies[0], second));
    // A 20 straight away: no 42 comes for a movie that is already known.
    EXPECT_EQ(next().type, 20u);
    const Message module = next();
    ASSERT_EQ(module.type, 14u);
    EXPECT_EQ(module.fields[0].number, kFirst) << "the module keeps its id";
    EXPECT_EQ(fieldText(module, 3), "trace(2) // longer");
    EXPECT_EQ(types(2), (std::vector<uint32_t> { 19, 15 }));
    EXPECT_EQ(player->movies().size(), 1u);

    debugger.send(33, { Field::of(0) });
    Message bytes = next();
    ASSERT_EQ(bytes.type, 35u);
    // The answer holds the second file byte for byte, header included, and nothing of the first.
    EXPECT_EQ(bytes.fields[0].raw, second);
    debugger.send(33, { Field::of(7) });
    bytes = next();
    ASSERT_EQ(bytes.type, 35u);
    EXPECT_TRUE(bytes.fields[0].raw.empty()) << "no movie at 7";
    // 33 asks for the debug file and 32 for the movie itself. Both are answered even when there is
    // nothing to give, with empty bytes.
    debugger.send(32, { Field::of(0) });
    bytes = next();
    ASSERT_EQ(bytes.type, 34u);
    EXPECT_TRUE(bytes.fields[0].raw.empty()) << "no movie bytes are held";
}

TEST_F(Movies, BreakpointsArePlacedOnAMoviesLinesAndARefusalIsAnsweredOnlyWhenAskedFor)
{
    ASSERT_TRUE(load(&movies[0], movieFile("x")));
    // Reads away the 20, 14, 19 and 15 that the load sends.
    types(4);
    // Line 7 has code: placed. Line 9 has none, module 5 is no movie's: no answer.
    debugger.send(17, { Field::of(1), Field::of(packed(kFirst, 7)) });
    Message placed = next();
    ASSERT_EQ(placed.type, 19u);
    ASSERT_EQ(placed.fields[0].records.size(), 1u);
    EXPECT_EQ(placed.fields[0].records[0][0].number, packed(kFirst, 7));
    debugger.send(17, { Field::of(1), Field::of(packed(kFirst, 9)) });
    debugger.send(17, { Field::of(1), Field::of(packed(5, 7)) });
    // Silence cannot be waited for, so an option is asked for after the two refused requests.
    // Requests are handled in order, so a 32 as the next message means neither refusal was
    // answered.
    debugger.send(27, { Field::ofText("notify_on_failure") });
    EXPECT_EQ(next().type, 32u) << "no answer to a refusal";
    setOption("notify_on_failure");
    debugger.send(17, { Field::of(1), Field::of(packed(kFirst, 9)) });
    Message refused = next();
    ASSERT_EQ(refused.type, 19u);
    // A refusal has the same type as a placement and is told from it by its empty list.
    EXPECT_TRUE(refused.fields[0].records.empty());

    // 18 removes one: the removal lists what is left (the file's 8).
    debugger.send(18, { Field::of(1), Field::of(packed(kFirst, 7)) });
    debugger.send(27, { Field::ofText("trace") });
    next();
    player->movieRemoved(&movies[0]);
    EXPECT_EQ(next().type, 21u);
    Message left = next();
    ASSERT_EQ(left.type, 22u);
    ASSERT_EQ(left.fields[0].records.size(), 1u);
    EXPECT_EQ(left.fields[0].records[0][0].number, packed(kFirst, 8));
}

TEST_F(Movies, WideLocationsSendTwoWordsForEachBreakpoint)
{
    setOption("wide_line_debugger");
    // The option's answer has been read, so the player has switched. The debugger has to follow
    // before the load, or it would read the wide locations of 19 as narrow ones.
    debugger.setForm(LocationForm::Wide);
    ASSERT_TRUE(load(&movies[0], movieFile("x")));
    EXPECT_EQ(next().type, 20u);
    EXPECT_EQ(next().type, 14u);
    const Message breakpoints = next();
    ASSERT_EQ(breakpoints.type, 19u);
    ASSERT_EQ(breakpoints.fields[0].records.size(), 1u);
    EXPECT_EQ(breakpoints.fields[0].records[0], (Record { Field::of(kFirst), Field::of(8) })) << "module, then line";
    EXPECT_EQ(next().type, 15u);
    // Count 1, then module and line as a word each; the narrow form sends both packed into one.
    debugger.send(17, { Field::of(1), Field::of(kFirst), Field::of(7) });
    const Message placed = next();
    ASSERT_EQ(placed.type, 19u);
    ASSERT_EQ(placed.fields[0].records.size(), 1u);
    EXPECT_EQ(placed.fields[0].records[0], (Record { Field::of(kFirst), Field::of(7) }));
}

} // namespace
} // namespace services::debugger
