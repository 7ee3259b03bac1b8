// The debugger agent over an assembled program stopped at its lines: the
// frame's variables, members and their shown names, evaluations under the
// stuck-script guard, assignments, watches, breakpoints and stepping, the
// exception report, and ids from the tool that name nothing.

#include "tests/player/vm/debugger/AgentTestSupport.h"
#include "player/core/services/ScriptTime.h"

#include "player/vm/debugger/ValueRecords.h"
#include "vm/core/debugger/SourceFile.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;

// Loads an assembled program into a debugged player and checks what the debugger agent answers
// while that program is stopped. A test sets a breakpoint, puts its requests into the peer's
// onStop, then calls a script function through inEntry; when a line stops, the peer's suspended
// loop runs onStop with the stop's index, and the script goes on after it returns. The handlers
// copy records and results into locals, and most checks follow once the entry has ended. Ids
// belong to one stop, so handlers look the object up again at each stop. The last two tests need
// no player: they check the parsing of ids and the writing of strings.
std::vector<std::string> namesOf(const std::vector<Record>& records)
{
    std::vector<std::string> names;
    for (const Record& r : records)
        names.push_back(r.name);
    return names;
}

// Lower-case hex without a prefix or leading zeros, the form in which ids appear in names and
// debug texts: 27 gives "1b". A 64-bit value needs at most 16 digits and the terminator, so 24
// characters suffice.
std::string hexText(uintptr_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

// Every test gets its own player with the lab program already loaded and no breakpoint set. The
// helpers that read variables look at the current frame, so they belong inside onStop, while
// scripts are called inside inEntry.
class AgentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loading happens in an entry of its own. A failing ASSERT here leaves just the lambda,
        // not SetUp.
        debugged.bound.enter([&] { ASSERT_TRUE(debugged.bound.load(kLabProgram)); });
    }
    VmDebuggerAgent& agent() { return *debugged.agent; }
    TestPeer& peer() { return debugged.peer; }
    BoundPlayer& bound() { return debugged.bound; }
    // Runs 'body' in an entry of the player.
    void inEntry(const std::function<void()>& body) { EXPECT_EQ(bound().enter(body), EntryResult::Ran); }
    // The records of getValue.
    std::vector<Record> get(uint32_t parent, const std::string& name, uint32_t flags)
    {
        legacy::ByteBuffer out;
        agent().getValue(out, parent, name, flags);
        return recordsOf(out);
    }
    // The records of writeFrame after its two words (frame index, 0).
    std::vector<Record> frameVariables(int32_t index)
    {
        legacy::ByteBuffer out;
        agent().writeFrame(out, index);
        RecordReader reader(out);
        // The two words must be taken off first: the same reader then continues with the records
        // from byte 8, and would otherwise read the index as a parent id.
        EXPECT_EQ(reader.u32(), uint32_t(index));
        EXPECT_EQ(reader.u32(), 0u);
        return reader.records();
    }
    // The id of the frame-0 variable 'name' (0 when it is no object).
    uint32_t frameObjectId(const std::string& name)
    {
        // The vector must stay in a local, because findRecord returns a pointer into it.
        std::vector<Record> records = frameVariables(0);
        const Record* r = findRecord(records, name);
        return r && r->type == kObjectType ? r->id : 0;
    }
    // Runs script, so it is called inside an entry. Each call constructs a new Holder, which lets
    // a test tell a second run's object from the first one's.
    Atom make() { return bound().call("make"); }

    // The fixture is declared before the player that is built on it, so it is constructed first
    // and destroyed last.
    PlayerFixture fixture;
    DebuggedPlayer debugged {fixture};
};

TEST_F(AgentTest, TheProgramsSourceIsOneModuleAndItsLinesTakeBreakpoints)
{
    ASSERT_EQ(agent().moduleCount(), 1);
    ASSERT_FALSE(peer().announced.empty());
    EXPECT_TRUE(peer().announced[0].fullList);
    EXPECT_EQ(peer().announced[0].count, 1);
    EXPECT_EQ(utf8Text(agent().moduleSource(1)->name()), "lab.as");
    struct Case {
        int32_t module;
        int32_t line;
        int32_t answer;
    };
    for (Case c : std::vector<Case> {{1, 11, 1}, {1, 14, 0}, {0, 11, 0}, {2, 11, 0}, {-1, 11, 0}}) {
        EXPECT_EQ(agent().setBreakpoint(c.module, c.line), c.answer) << c.module << ":" << c.line;
        EXPECT_EQ(agent().clearBreakpoint(c.module, c.line), c.answer) << c.module << ":" << c.line;
    }
}

TEST_F(AgentTest, ABreakpointInALoopStopsOncePerPassAndTheFrameListsItsVariables)
{
    ASSERT_EQ(agent().setBreakpoint(1, 11), 1);
    std::vector<std::vector<Record>> frames;
    // Kept as a number so that its hex text can be searched for in what the agent tells the tool.
    uintptr_t globalAddress = uintptr_t(bound().global());
    peer().onStop = [&](int) {
        // The variables have to be read while the script is suspended; the records are copies and
        // can be compared after it has ended.
        frames.push_back(frameVariables(0));
        // A frame that does not exist is one word.
        for (int32_t index : {1, -1, 1000}) {
            legacy::ByteBuffer none;
            agent().writeFrame(none, index);
            EXPECT_EQ(none.bytes(), (std::vector<uint8_t> {0xFF, 0xFF, 0xFF, 0xFF})) << index;
        }
    };
    inEntry([&] {
        // The loop adds b three times, starting from 0: 3 * 1.5 = 4.5. The first argument takes no
        // part in the sum.
        EXPECT_EQ(numberAtomValue(bound().call("sum", {makeIntegerAtom(2), bound().core()->doubleToAtom(1.5)})), 4.5);
    });
    ASSERT_EQ(peer().stops.size(), 3u) << "one stop per pass of line 11";
    for (const std::vector<StopFrame>& stop : peer().stops) {
        ASSERT_EQ(stop.size(), 1u);
        EXPECT_EQ(stop[0].moduleId, 1);
        EXPECT_EQ(stop[0].line, 11);
        // The line sits in the upper 16 bits and the module in the lower: 11 * 65536 + 1 = 720897.
        EXPECT_EQ(stop[0].word, uint32_t(11) << 16 | 1);
        EXPECT_EQ(stop[0].method, "global/sum");
    }
    ASSERT_EQ(frames.size(), 3u);
    const std::vector<Record>& first = frames[0];
    // The order is part of the check: the frame's own record, the receiver, the locals named by
    // the debug instructions, the arguments after their count, then the scope chain with its
    // entries named by index.
    EXPECT_EQ(namesOf(first), (std::vector<std::string> {"frame", "this", "total", "i", "$arguments", "a", "b",
                                                          "$scopechain", "0"}));
    EXPECT_EQ(first[0].type, kStringType);
    EXPECT_EQ(first[0].text, "0");
    // The frame has an id too, and its variables carry it as their parent, the frame's own record
    // included.
    uint32_t frameId = first[0].parent;
    EXPECT_NE(frameId, 0u);
    for (const Record& r : first)
        EXPECT_EQ(r.parent, frameId) << r.name;
    EXPECT_EQ(first[1].type, kObjectType);
    EXPECT_EQ(findRecord(first, "$arguments")->text, "2");
    EXPECT_EQ(findRecord(first, "a")->text, "2");
    EXPECT_EQ(findRecord(first, "b")->text, "1.5");
    EXPECT_EQ(findRecord(first, "$scopechain")->text, "0");
    EXPECT_EQ(findRecord(first, "0")->id, first[1].id) << "the scope chain holds the global, the receiver";
    // The running total at each stop.
    std::vector<std::string> totals;
    for (const auto& frame : frames)
        totals.push_back(findRecord(frame, "total")->text);
    EXPECT_EQ(totals, (std::vector<std::string> {"0", "1.5", "3"}));
    // Ids, never addresses: the global's debug text names its id.
    EXPECT_EQ(first[1].text.find(hexText(globalAddress)), std::string::npos) << first[1].text;
    EXPECT_NE(first[1].text.find("@" + hexText(first[1].id)), std::string::npos) << first[1].text;
}

TEST_F(AgentTest, MembersCarryTheirFlagsAndAPrivateOneIsFoundByItsShownName)
{
    ASSERT_EQ(agent().setBreakpoint(1, 21), 1);
    std::vector<Record> members;
    std::string secretName;
    std::vector<Record> secret, answer, unevaluated, receiver;
    peer().onStop = [&](int) {
        uint32_t h = frameObjectId("h");
        ASSERT_NE(h, 0u);
        std::vector<Record> all = get(h, "", GetValueFlag::kMembers);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all[0].id, h);
        // The first record describes the object itself, so the members start at the second.
        members.assign(all.begin() + 1, all.end());
        // The shown name contains a namespace id that is not known beforehand, so the member is
        // found by its ending and the full name is kept for the request that follows.
        for (const Record& r : members)
            if (r.name.find("::secret") != std::string::npos)
                secretName = r.name;
        secret = get(h, secretName, GetValueFlag::kEvaluate);
        answer = get(h, "answer", GetValueFlag::kEvaluate);
        // The same name as before but with no flag, to show that the getter's 7 comes from asking
        // for evaluation.
        unevaluated = get(h, "answer", 0);
        // Parent 0 is the current frame, and the receiver is found there although its name is
        // given in capitals.
        receiver = get(0, "THIS", 0);
    };
    inEntry([&] { bound().call("visit", {make()}); });
    ASSERT_EQ(peer().stops.size(), 1u);

    const Record* level = findRecord(members, "level");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->type, kNumberType);
    EXPECT_EQ(level->text, "1.5");
    const Record* when = findRecord(members, "when");
    ASSERT_NE(when, nullptr);
    EXPECT_EQ(when->type, kNullType);
    const Record* getter = findRecord(members, "answer");
    ASSERT_NE(getter, nullptr);
    EXPECT_TRUE(getter->flags & MemberFlag::kGetter);

    // "uri@<namespace id>::name", private, and found again by that name.
    ASSERT_FALSE(secretName.empty());
    const Record* listed = findRecord(members, secretName);
    EXPECT_TRUE(listed->flags & MemberFlag::kPrivate);
    EXPECT_EQ(listed->text, "42");
    size_t at = secretName.find('@');
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(secretName.substr(0, at), "Holder");
    // Takes the digits between '@' and "::". In a name like "Holder@1b::secret", '@' is at 6 and
    // "::" at 9, so 9 - 6 - 1 = 2 digits are read as 0x1b = 27.
    uint64_t nsId = std::stoull(secretName.substr(at + 1, secretName.find("::") - at - 1), nullptr, 16);
    // The low three bits of an id tell its kind. With 27 they are 3, because 27 = 3 * 8 + 3.
    EXPECT_EQ(nsId & 7, 3u) << "a namespace handle";
    ASSERT_EQ(secret.size(), 1u);
    EXPECT_EQ(secret[0].type, kNumberType);
    EXPECT_EQ(secret[0].text, "42");

    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].text, "7");
    ASSERT_EQ(unevaluated.size(), 1u);
    EXPECT_EQ(unevaluated[0].type, kUndefinedType) << "a name without the evaluate flag";
    ASSERT_EQ(receiver.size(), 1u);
    EXPECT_EQ(receiver[0].type, kObjectType);
}

TEST_F(AgentTest, AGetterThatLoopsIsEndedByTheTimeoutAndTheScriptGoesOn)
{
    // The stop gives a live Holder whose two endless getters can be evaluated while visit itself
    // waits.
    ASSERT_EQ(agent().setBreakpoint(1, 21), 1);
    std::vector<Record> spin, stubborn;
    ScriptWatchdog::State before, after;
    int32_t timeoutBefore = -1;
    peer().onStop = [&](int) {
        uint32_t h = frameObjectId("h");
        // State and time-out are taken before the evaluations, so that the checks can show the
        // guard put both back.
        before = bound().core()->watchdog()->state();
        timeoutBefore = bound().player()->scriptTime().budget();
        {
            // The block ends the driver's life before the state is read again below.
            ClockDriver driver(fixture, bound().core()->watchdog());
            // "spin" has no handler, so the first time-out error, 1502, ends it and becomes the
            // record's text.
            spin = get(h, "spin", GetValueFlag::kEvaluate);
            // "stubborn" catches 1502 and loops again in its handler, so it takes the second
            // error, 1503, to end it. Members are requested too, to show that a throw leaves a
            // single record.
            stubborn = get(h, "stubborn", GetValueFlag::kEvaluate | GetValueFlag::kMembers);
        }
        after = bound().core()->watchdog()->state();
        EXPECT_FALSE(bound().player()->scriptTime().timeoutHold()) << "the entry's hold is back";
    };
    Thrown visit;
    // callRaising hands back a thrown value instead of losing it, so the test can tell whether the
    // time-outs leaked into the stopped script.
    inEntry([&] { visit = bound().callRaising("visit", {make()}); });
    ASSERT_EQ(peer().stops.size(), 1u);
    ASSERT_EQ(spin.size(), 1u);
    EXPECT_EQ(spin[0].type, kStringType);
    EXPECT_EQ(spin[0].flags, MemberFlag::kThrew);
    EXPECT_NE(spin[0].text.find("1502"), std::string::npos) << spin[0].text;
    ASSERT_EQ(stubborn.size(), 1u) << "no members after a throw";
    EXPECT_EQ(stubborn[0].flags, MemberFlag::kThrew);
    EXPECT_NE(stubborn[0].text.find("1503"), std::string::npos) << "caught 1502, ended by " << stubborn[0].text;

    // The stopped run's deadline is as it was: frozen, and not overrun.
    EXPECT_TRUE(before.suspended);
    EXPECT_EQ(after.deadline, before.deadline);
    EXPECT_EQ(after.suspended, before.suspended);
    EXPECT_EQ(after.secondOverrun, before.secondOverrun);
    EXPECT_FALSE(visit.raised) << "the stopped script ran on to its end";
    EXPECT_EQ(bound().player()->scriptTime().budget(), timeoutBefore) << "the player's time-out is back";
    EXPECT_EQ(timeoutBefore, 15000) << "the entry armed the watchdog with the platform's default";
    inEntry([&] { EXPECT_EQ(numberAtomValue(bound().call("sum", {makeIntegerAtom(1), makeIntegerAtom(1)})), 3); });
}

TEST_F(AgentTest, AssignmentsCoerceToTheDeclaredTypeOrLeaveTheValue)
{
    ASSERT_EQ(agent().setBreakpoint(1, 11), 1);
    std::vector<SetValueResult> results;
    std::vector<std::string> afterwards;
    // The breakpoint stops three times, but the assignments are made at the first stop alone,
    // before b has been added even once.
    peer().onStop = [&](int stop) {
        if (stop != 0)
            return;
        // Frame variables: a typed parameter takes the coerced value.
        results.push_back(agent().setValue(0, "b", {"Number", "10"}));
        // The parameter a is an int, so the text "7.9" becomes 7 and not 7.9.
        results.push_back(agent().setValue(0, "a", {"String", "7.9"}));
        // An unknown name is refused without a throw, unlike a value that a declared type rejects.
        results.push_back(agent().setValue(0, "nothing", {"Number", "1"}));
        results.push_back(agent().setValue(0, "b", {"String", "undefined"}));
        std::vector<Record> frame = frameVariables(0);
        afterwards = {findRecord(frame, "a")->text, findRecord(frame, "b")->text};
    };
    inEntry([&] {
        // All three passes add the assigned 10 instead of the 1.5 passed in, which shows that the
        // running code reads the changed parameter.
        EXPECT_EQ(numberAtomValue(bound().call("sum", {makeIntegerAtom(2), bound().core()->doubleToAtom(1.5)})),
                  3 * 10.0)
            << "the first stop comes before the first addition";
    });
    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(results[0].assigned);
    EXPECT_TRUE(results[1].assigned);
    EXPECT_FALSE(results[2].assigned);
    EXPECT_FALSE(results[2].threw);
    EXPECT_FALSE(results[3].assigned) << "a value whose text is \"undefined\" is not stored";
    EXPECT_EQ(afterwards, (std::vector<std::string> {"7", "10"}));

    // Slots and parameters whose type refuses the value: TypeError 1034, nothing stored.
    agent().clearBreakpoint(1, 11);
    ASSERT_EQ(agent().setBreakpoint(1, 21), 1);
    SetValueResult date, level, param;
    std::vector<Record> when, levelAfter;
    // The new handler has to be in place before visit runs, since the old one would look for
    // variables of sum.
    peer().onStop = [&](int) {
        uint32_t h = frameObjectId("h");
        date = agent().setValue(h, "when", {"String", "today"});
        // Read back at once, in the same stop, to show that the refused text left the Date slot at
        // null.
        when = get(h, "when", GetValueFlag::kEvaluate);
        level = agent().setValue(h, "level", {"Number", "8.25"});
        levelAfter = get(h, "level", GetValueFlag::kEvaluate);
        param = agent().setValue(0, "h", {"String", "x"});
        // Equal ids mean that h still holds the same object, as one object keeps its id within a
        // stop.
        EXPECT_EQ(frameObjectId("h"), h);
    };
    inEntry([&] { bound().call("visit", {make()}); });
    EXPECT_FALSE(date.assigned);
    EXPECT_TRUE(date.threw);
    EXPECT_NE(date.thrownText.find("1034"), std::string::npos) << date.thrownText;
    ASSERT_EQ(when.size(), 1u);
    EXPECT_EQ(when[0].type, kNullType);
    EXPECT_TRUE(level.assigned);
    EXPECT_EQ(levelAfter[0].text, "8.25");
    EXPECT_TRUE(param.threw);
    EXPECT_NE(param.thrownText.find("1034"), std::string::npos) << param.thrownText;
}

TEST_F(AgentTest, AWatchStopsWhenItsSlotChangesAndSteppingOverACallStaysAtItsDepth)
{
    ASSERT_EQ(agent().setBreakpoint(1, 21), 1);
    std::vector<WatchResult> watches;
    // The index separates the two kinds of request: watches are set at the breakpoint, and the
    // step is asked for at the next stop, which is the watch's.
    peer().onStop = [&](int stop) {
        if (stop == 0) {
            uint32_t h = frameObjectId("h");
            watches.push_back(agent().setWatch(h, "level", 2, 7));
            watches.push_back(agent().setWatch(h, "answer", 2, 8));   // a getter
            watches.push_back(agent().setWatch(h, "level", 3, 9));    // bit 0 set
            watches.push_back(agent().setWatch(h, "nothing", 0, 0));  // no such watch
            // Adding 8 keeps the low three bits and moves on to the next index, so this looks like
            // an object's id but has not been handed out.
            watches.push_back(agent().setWatch(h + 8, "level", 2, 9));   // no such object
        }
        if (stop == 1)
            agent().stepOver();
    };
    inEntry([&] { bound().call("visit", {make()}); });
    // 21: the breakpoint; 22 is not a stop (the same 1.5 was stored); 23:
    // 2.5 was stored; 24: the step over helper, whose lines 30 and 31 pass.
    std::vector<int32_t> lines;
    // The topmost frame's line is enough to tell where each stop happened.
    for (const auto& stop : peer().stops)
        lines.push_back(stop[0].line);
    EXPECT_EQ(lines, (std::vector<int32_t> {21, 23, 24}));
    ASSERT_EQ(watches.size(), 5u);
    EXPECT_TRUE(watches[0].success);
    EXPECT_EQ(watches[0].previousKind, 0);
    // Just the first request names a plain slot of a held object with an accepted kind; the
    // getter, kind 3, the removal of nothing and the unknown object are refused.
    for (size_t i = 1; i < watches.size(); ++i)
        EXPECT_FALSE(watches[i].success) << i;

    // Removal answers the removed watch's id once.
    peer().onStop = [&](int stop) {
        // This run's Holder is a new object, so the first run's watch with id 7 does not count as
        // its previous one.
        uint32_t h = frameObjectId("h");
        WatchResult again = agent().setWatch(h, "level", 2, 11);
        EXPECT_TRUE(again.success);
        EXPECT_EQ(again.previousId, 0) << "a watch of another object";
        WatchResult removed = agent().setWatch(h, "level", 0, 0);
        EXPECT_TRUE(removed.success);
        EXPECT_EQ(removed.previousKind, 2);
        EXPECT_EQ(removed.previousId, 11);
        EXPECT_FALSE(agent().setWatch(h, "level", 0, 0).success);
    };
    // The earlier run's stops have to go, as the count below is meant for this run alone.
    peer().stops.clear();
    inEntry([&] { bound().call("visit", {make()}); });
    EXPECT_EQ(peer().stops.size(), 1u) << "21 only: the watch left is of the first object, which stays";
}

TEST_F(AgentTest, ThrownValuesAreReportedWithARecordAndStopsDoNotNest)
{
    Thrown thrown;
    inEntry([&] { thrown = bound().callRaising("fail"); });
    EXPECT_TRUE(thrown.raised);
    ASSERT_EQ(peer().exceptions.size(), 1u);
    // Just the beginning is compared, as the text may go on after the thrown value.
    EXPECT_EQ(peer().exceptions[0].text.substr(0, 4), "boom");
    legacy::ByteBuffer bytes;
    for (uint8_t b : peer().exceptions[0].bytes)
        bytes.writeU8(b);
    ASSERT_FALSE(bytes.bytes().empty());
    EXPECT_EQ(bytes.bytes()[0], 0) << "not caught";
    legacy::ByteBuffer records;
    // Byte 0 is the caught flag and not part of a record, so the record bytes are copied from
    // index 1 into a buffer of their own.
    for (size_t i = 1; i < bytes.length(); ++i)
        records.writeU8(bytes.bytes()[i]);
    std::vector<Record> value = recordsOf(records);
    ASSERT_EQ(value.size(), 1u);
    EXPECT_EQ(value[0].type, kStringType);
    EXPECT_EQ(value[0].text, "boom");

    // A request's script code that reaches a breakpoint does not stop again.
    ASSERT_EQ(agent().setBreakpoint(1, 11), 1);
    int stops = 0;
    peer().onStop = [&](int) {
        ++stops;
        EXPECT_TRUE(agent().inDebugger());
        legacy::ByteBuffer out;
        // The argument vector is a temporary that lasts until this statement ends, which covers
        // the call. The 2 after it is its length and must match. The result is 3 * 2 = 6.
        agent().callFunction(out, 0, {"null", ""}, "sum", std::vector<TypedValue> {{"Number", "1"}, {"Number", "2"}}.data(),
                             2, false);
        std::vector<Record> result = recordsOf(out);
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].text, "6");
    };
    inEntry([&] { bound().call("sum", {makeIntegerAtom(1), makeIntegerAtom(1)}); });
    EXPECT_EQ(stops, 3);
}

TEST_F(AgentTest, IdsTheTableDoesNotHoldAreNoObject)
{
    ASSERT_EQ(agent().setBreakpoint(1, 21), 1);
    // Both are declared outside the handler because the second run's stop compares against what
    // the first one saw.
    uint32_t earlier = 0;
    Atom earlierObject = kUndefinedAtom;
    peer().onStop = [&](int stop) {
        if (stop == 1) {
            // The table was emptied when the script resumed: the old id no
            // longer names the old object.
            EXPECT_NE(earlier, 0u);
            // The id may name nothing or a newer object by now, so the check merely demands that
            // it is not the old one.
            EXPECT_NE(agent().valueOfId(earlier), earlierObject);
            return;
        }
        uint32_t h = frameObjectId("h");
        ASSERT_NE(h, 0u);
        Atom object = agent().valueOfId(h);
        earlier = h;
        earlierObject = object;
        ASSERT_TRUE(isObjectAtom(object));
        // (Parent 0 is frame 0, not an id.)
        std::vector<uint64_t> words = {1,
                                       h + 8,
                                       uint64_t(h) + 1000 * 8,
                                       uint64_t(h) << 32 | h,
                                       uint64_t(object),
                                       uint64_t(object) + 8,
                                       uint64_t(object) - 1,
                                       h & ~uint64_t(7),
                                       (h & ~uint64_t(7)) | 2,
                                       uint64_t(agent().exportedObjects().count() + 1) << 3 | 1,
                                       ~uint64_t(0)};
        // Random words join the chosen near misses: neighbouring indexes, the id without its tag
        // or with another one, raw object values, an index beyond the count. The fixed seed makes
        // a failing word come back on the next run.
        std::mt19937_64 random(76);
        for (int i = 0; i < 2000; ++i)
            words.push_back(random());
        uint32_t held = agent().exportedObjects().count();
        for (uint64_t word : words) {
            // The real id is valid, so it is left out should the generator produce it.
            if (word == h)
                continue;
            EXPECT_EQ(agent().exportedObjects().valueOf(word), kUndefinedAtom) << std::hex << word;
            // A parent id has 32 bits. A wider word would be cut: h repeated in both halves would
            // become h itself and name the held object. Such words are tried just where 64 bits
            // are accepted.
            if (word <= UINT32_MAX) {
                EXPECT_EQ(agent().valueOfId(uint32_t(word)), kUndefinedAtom) << std::hex << word;
                std::vector<Record> r = get(uint32_t(word), "level", GetValueFlag::kEvaluate | GetValueFlag::kMembers);
                ASSERT_EQ(r.size(), 1u) << std::hex << word;
                EXPECT_EQ(r[0].type, kUndefinedType);
                EXPECT_FALSE(agent().setValue(uint32_t(word), "level", {"Number", "3"}).assigned);
                EXPECT_FALSE(agent().setWatch(uint32_t(word), "level", 2, 1).success);
            }
            TypedValue asText {"object", std::to_string(word)};
            EXPECT_EQ(agent().parseTypedValue(asText), kUndefinedAtom) << word;
        }
        // Looking up a wrong id must not add entries, or later probes could meet an index that had
        // become valid.
        EXPECT_EQ(agent().exportedObjects().count(), held) << "nothing new was exported for them";
        // The real id is accepted with either spelling of the type, in decimal or as prefixed hex,
        // so the refusals above are due to the ids and not to the form of the text.
        EXPECT_EQ(agent().parseTypedValue({"Object", std::to_string(h)}), object);
        EXPECT_EQ(agent().parseTypedValue({"object", "0x" + hexText(h)}), object);
    };
    inEntry([&] { bound().call("visit", {make()}); });
    // A second entry, so that the script has resumed and finished between the two stops; its stop
    // has index 1.
    inEntry([&] { bound().call("visit", {make()}); });
    EXPECT_EQ(peer().stops.size(), 2u);
}

TEST(AgentIds, ObjectIdTextsAreShortHexOrDecimalWithATag)
{
    struct Case {
        const char* text;
        int radix;
        std::optional<uint64_t> id;
    };
    // 505 is 0x1F9, or 63 * 8 + 1, so its low bits are 1. A 0x prefix overrides the radix passed
    // in. "1F" in radix 10 gives 1 * 10 + 15 = 25, whose low bits are also 1. Length is limited to
    // 32 characters, not by value: 32 f's wrap around to all ones, while one more is refused.
    const std::vector<Case> cases = {
        {"505", 10, 505},
        {"0x1F9", 10, 505},
        {"0X1f9", 10, 505},
        {"1f9", 16, 505},
        {"1F", 10, 25},   // hex digits accumulate in the radix given
        {"", 10, std::nullopt},
        {"0x", 10, std::nullopt},
        {"8", 10, std::nullopt},   // low bits 0: no tag
        {"-9", 10, std::nullopt},
        {"12 ", 10, std::nullopt},
        {"ffffffffffffffffffffffffffffffff", 16, ~uint64_t(0)},   // 32 characters, wrapping
        {"fffffffffffffffffffffffffffffffff", 16, std::nullopt},  // 33
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseObjectId(c.text, c.radix), c.id) << '"' << c.text << '"';
}

TEST(AgentRecords, AZeroByteCannotShiftTheFieldsAfterIt)
{
    legacy::ByteBuffer out;
    // The length 5 is given because a view made from the literal alone would end at its zero byte.
    // Were the bytes after the zero written, a reader that ends text at the first zero would take
    // 'c' and 'd' as the start of the number.
    out.writeCString(std::string_view("ab\0cd", 5));
    out.writeU32LE(0x01020304);
    EXPECT_EQ(out.bytes(), (std::vector<uint8_t> {'a', 'b', 0, 4, 3, 2, 1}));
}

} // namespace
} // namespace coreplayer::test
