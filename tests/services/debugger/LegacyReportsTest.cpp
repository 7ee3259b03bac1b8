// The legacy engine's objects as a connected debugger on 127.0.0.1 hears of
// them: member stores and deletions under squelch and "enumerate_override",
// the ids of the objects reported, and the getter properties' reports,
// which leave a property hidden from the running version as it was.

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/PropertyRecord.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"
#include "player/vm/debugger/PlayerDebuggerAgent.h"
#include "services/debugger/player/PlayerDebugger.h"

#include "tests/services/debugger/ConnectedPlayer.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace services::debugger {
namespace {

using testing::fieldText;

// Getter i answers 10 * i + the number of calls so far.
class Getters final : public legacy::NativeHandler {
public:
    void call(legacy::NativeCall& call) override
    {
        // Counted before the answer, so the first call already adds 1. The count is shared by the
        // properties that use this handler: getter 2, called third, answers 10 * 2 + 3 = 23.
        ++calls;
        call.result = call.heap.number(10.0 * call.id + calls);
    }
    int calls = 0;
};

using Connected = testing::ConnectedPlayer;

std::vector<std::string> reportedNames(const std::vector<Message>& sent)
{
    std::vector<std::string> names;
    for (const Message& m : sent)
        names.push_back(std::to_string(m.type) + " " + fieldText(m, 1));
    return names;
}

TEST(LegacyReports, SquelchAndEnumerateOverrideDecideWhatAStoreReports)
{
    struct Case {
        const char* what;
        bool squelch;
        bool enumerateOverride;
        std::vector<std::string> reported;   // "<type> <name>"
    };
    // Numbers and booleans are reported by message 28, strings by 10, a deletion by 11. The order
    // is that of the calls below, with the new object's 3 ahead of its first member.
    const Case cases[] = {
        { "squelched: only $version", true, false, { "10 $version" } },
        { "squelched with the override: still only $version", true, true, { "10 $version" } },
        { "unsquelched: the new object, every enumerable member and the deletion", false, false,
          { "3 <none>", "28 a", "10 $version", "28 b", "11 b" } },
        { "with the override the DontEnum one too", false, true, { "3 <none>", "28 a", "10 $version", "28 b", "28 hidden", "11 b" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connected t;
        ASSERT_TRUE(t.player->isConnected());
        // Both settings have to stand before the object is made, because its creation and each
        // store are reported as they happen.
        t.setSquelch(c.squelch);
        t.setOption("enumerate_override", c.enumerateOverride ? "on" : "off");
        legacy::ScriptObject* object = t.heap.makeObject();
        object->setNumberMemberByName("a", 1.5);
        object->setStringMemberByName("$version", "LNX 1,0");
        object->setBooleanMemberByName("b", true);
        // DontEnum keeps this store out of the reports unless the override is on.
        object->setMemberByName("hidden", t.heap.number(2), legacy::ScriptVariable::kDontEnum);
        EXPECT_TRUE(object->deleteVariable("b"));
        // sentUntilMark gathers what the player sent for this case, so the comparison also catches
        // reports that should not have come.
        EXPECT_EQ(reportedNames(t.sentUntilMark()), c.reported);
    }
}

TEST(LegacyReports, ClipsRegisterEvenSquelchedWhileNewAndRemovedObjectsAreSquelched)
{
    // legacy content, squelch -> what a clip's placement, a new object and
    // a removal send: "<type> <id of the clip (c) or the new object (o)>
    // [text]".
    struct Case {
        const char* what;
        bool legacyContent;
        bool squelch;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        { "squelched: the clip's 13 and its $version only", true, true, { "13 c /ball", "10 c $version" } },
        { "unsquelched: 13, its members, 3 for the new object, 4",
          true, false, { "13 c /ball", "28 c n", "10 c $version", "3 o", "4 c" } },
        { "a script-VM root: nothing of the clip, still the object's 3", false, false, { "3 o" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connected t;
        t.host.legacy = c.legacyContent;
        t.setSquelch(c.squelch);
        // The clip gets its members before it is placed. What that sends is read away below, so a
        // later 28 or 10 for the clip comes from the placement itself.
        legacy::ScriptObject* clip = t.heap.makeObject();
        clip->setNumberMemberByName("n", 2);
        clip->setStringMemberByName("$version", "LNX 1,0");
        (void)t.sentUntilMark();
        t.player->clipPlaced(*clip, "/ball");
        // The ids are compared, not written out: the test asks for them and turns them into
        // letters further down.
        const uint32_t clipId = t.player->legacyReports()->idOf(clip);
        legacy::ScriptObject* made = t.heap.makeObject();
        const uint32_t madeId = t.player->legacyReports()->idOf(made);
        t.player->objectRemoved(*clip);
        std::vector<std::string> sent;
        for (const Message& m : t.sentUntilMark()) {
            const uint32_t id = uint32_t(m.fields.at(0).number);
            // An id that belongs to neither object becomes "?", which no expected list contains,
            // so a report about some other object fails the case.
            std::string line = std::to_string(m.type) + (id == clipId ? " c" : id == madeId ? " o" : " ?");
            // Messages 3 and 4 carry the id alone and have no text to add.
            if (m.fields.size() > 1)
                line += " " + fieldText(m, 1);
            sent.push_back(line);
        }
        EXPECT_EQ(sent, c.sent);
    }
}

// The fields of a watch answer (33 or 55) as numbers, the name last.
std::vector<std::string> watchAnswer(const Message& m)
{
    // The answer reads: accepted or not, old flags, old tag, new flags, new tag, the object's id,
    // the name. A first watch with flags 2 and tag 7 gives 1, 0, 0, 2, 7, id, "hp". The message
    // must have at least one field, since the last is taken as text.
    std::vector<std::string> fields;
    for (size_t i = 0; i + 1 < m.fields.size(); ++i)
        fields.push_back(std::to_string(m.fields[i].number));
    fields.push_back(fieldText(m, m.fields.size() - 1));
    return fields;
}

TEST(LegacyReports, AStoreIntoAMemberWatchedForWritesIsAWatchStop)
{
    // watch flags on "hp" -> whether a store into it makes break reason 2
    const std::pair<uint16_t, bool> cases[] = { { 2, true }, { 1, false }, { 3, true } };
    // Only the bit of value 2 matters for a store: 2 and 3 contain it and stop, 1 does not.
    for (const auto& [flags, hit] : cases) {
        SCOPED_TRACE(flags);
        Connected t;
        legacy::ScriptObject* object = t.heap.makeObject();
        object->setNumberMemberByName("hp", 1);
        // The watch request names its object by this id, so the object needs one before message 29
        // is sent.
        const uint32_t id = t.player->legacyReports()->idOf(object);
        const Message set = t.ask(29, { Field::of(id), Field::ofText("hp"), Field::of(flags), Field::of(7) }, 33);
        // Answer 33 has room for the low 16 bits of the id only, so the expected id is masked.
        EXPECT_EQ(watchAnswer(set), (std::vector<std::string> { "1", "0", "0", std::to_string(flags), "7",
                                                                 std::to_string(id & 0xFFFF), "hp" }));
        object->setNumberMemberByName("hp", 2);
        // Request 35 is answered by 40, whose first field is the break reason: 2 after a watch
        // hit, 0 when nothing stopped.
        EXPECT_EQ(t.ask(35, {}, 40).fields.at(0).number, hit ? 2u : 0u);
    }
}

// Follows one watch from setting to removal through its answers, then tries two requests that must
// be refused. The answers show the old and the new watch side by side, so a removal has 0 and 0 as
// the new flags and tag.
TEST(LegacyReports, AWatchRemovedAnswersTheOldOneAndAMissingMemberOrObjectIsRefused)
{
    Connected t;
    legacy::ScriptObject* object = t.heap.makeObject();
    object->setNumberMemberByName("hp", 1);
    const uint32_t id = t.player->legacyReports()->idOf(object);
    // Wide: the whole id, answered by 55.
    const Message set = t.ask(49, { Field::of(id), Field::ofText("hp"), Field::of(2), Field::of(9) }, 55);
    EXPECT_EQ(watchAnswer(set), (std::vector<std::string> { "1", "0", "0", "2", "9", std::to_string(id), "hp" }));
    // watched() is asked by name, not by object. It must turn false again once the last watch on
    // that name is gone.
    EXPECT_TRUE(t.player->legacyReports()->watched("hp"));
    const Message removed = t.ask(30, { Field::of(id), Field::ofText("hp") }, 33);
    EXPECT_EQ(watchAnswer(removed), (std::vector<std::string> { "1", "2", "9", "0", "0", std::to_string(id & 0xFFFF), "hp" }));
    EXPECT_FALSE(t.player->legacyReports()->watched("hp"));
    // The same store stops in the test above while the watch is set; here it must not, since the
    // watch is gone.
    object->setNumberMemberByName("hp", 2);
    EXPECT_EQ(t.ask(35, {}, 40).fields.at(0).number, 0u) << "a removed watch never stops";
    // A member that is not there, and a legacy id never handed out.
    const uint32_t unknown = 999u << 3 | LegacyReports::kIdTag;
    for (const auto& [target, name] : { std::pair { id, "mp" }, std::pair { unknown, "hp" } }) {
        SCOPED_TRACE(name);
        const Message refused = t.ask(29, { Field::of(target), Field::ofText(name), Field::of(2), Field::of(1) }, 33);
        EXPECT_EQ(refused.fields.at(0).number, 0u);
        // A refused request must not leave the name marked as watched.
        EXPECT_FALSE(t.player->legacyReports()->watched(name));
    }
}

// Storing into an heir makes a new member there and leaves the prototype's untouched. The watch is
// therefore not yet in the new slot: it has to be found by looking the name up through the
// prototype and copied over.
TEST(LegacyReports, ANewMemberOfAWatchedNameTakesTheWatchOfTheMemberTheLookupFinds)
{
    // Watch "hp" on a prototype (write bit, tag 7); then a new member is
    // made: where and under which name, whether its store stops with reason
    // 2, and the watch words its slot keeps.
    struct Case {
        const char* what;
        bool onTheHeir;   // else on an object unrelated to the prototype
        const char* name;
        bool watchRemovedFirst;
        bool hit;
    };
    const Case cases[] = {
        { "on an object inheriting the watched member", true, "hp", false, true },
        { "on an object that finds no such member", false, "hp", false, false },
        { "another name", true, "mp", false, false },
        { "after the watch was removed", true, "hp", true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connected t;
        legacy::ScriptObject* prototype = t.heap.makeObject();
        prototype->setNumberMemberByName("hp", 1);
        // "mp" exists on the prototype too but has no watch, so the "another name" case tests the
        // watch and not a failed lookup.
        prototype->setNumberMemberByName("mp", 1);
        legacy::ScriptObject* heir = t.heap.makeObject();
        // Without this link the lookup from the heir would not reach the watched member.
        heir->setProto(prototype);
        const uint32_t id = t.player->legacyReports()->idOf(prototype);
        EXPECT_EQ(t.ask(29, { Field::of(id), Field::ofText("hp"), Field::of(2), Field::of(7) }, 33).fields.at(0).number, 1u);
        if (c.watchRemovedFirst) {
            EXPECT_EQ(t.ask(30, { Field::of(id), Field::ofText("hp") }, 33).fields.at(0).number, 1u);
        }
        // The other object gets no link to the prototype. Its "hp" has the watched name, yet the
        // name alone must not be enough.
        legacy::ScriptObject* holder = c.onTheHeir ? heir : t.heap.makeObject();
        // The holder has no member of this name yet, so this store creates it and is at the same
        // time the one that may stop.
        holder->setNumberMemberByName(c.name, 2);
        EXPECT_EQ(t.ask(35, {}, 40).fields.at(0).number, c.hit ? 2u : 0u);
        // The slot keeps the tag in the high 16 bits and the flags in the low ones: 7 << 16 | 2 =
        // 458754. Without a watch the word is 0.
        EXPECT_EQ(holder->findVariable(c.name)->annotation, c.hit ? (7u << 16 | 2u) : 0u);
    }
}

TEST(LegacyReports, AReconnectedToolHearsTheTablesObjectsAgainUnderTheirIdsAndTheOtherContextsGlobals)
{
    Connected t;
    t.host.legacy = true;
    // Another context's global object, made while squelched: no id yet.
    legacy::ScriptObject* otherGlobal = t.heap.makeObject();
    otherGlobal->setNumberMemberByName("m", 2);
    // The host lists this object as a global of another context, which is how the player comes to
    // report it on reconnecting.
    t.host.contextGlobals = { otherGlobal };
    t.setSquelch(false);
    legacy::ScriptObject* kept = t.heap.makeObject();
    kept->setNumberMemberByName("n", 1);
    LegacyReports& reports = *t.player->legacyReports();
    // Taken before the connection ends, so the comparison below shows that the object keeps its id
    // across the two connections.
    const uint32_t keptId = reports.idOf(kept);
    (void)t.sentUntilMark();
    // The tool goes and comes back; squelch stays off.
    t.debugger.send(13, { Field::of(0) });
    // The player notices the closed connection only while it processes events, so the wait has to
    // keep driving it. Connecting again before that would meet the old connection.
    ASSERT_TRUE(qx::test::waitFor([&] {
        t.player->processEvents();
        return !t.agent->connectionUp();
    }, std::chrono::milliseconds(testing::Debugger::kBoundMs), "the connection's end"));
    // Reads up the end of the first connection, which next() gives as type 998, so that the loop
    // below starts with the new greeting.
    EXPECT_EQ(t.debugger.next().type, 998u);
    t.player->allowHostConnect();
    ASSERT_TRUE(t.player->connect(true));
    ASSERT_TRUE(t.debugger.accept());
    std::vector<std::string> greeting;
    // The greeting ends with 15. Types from 998 up end the loop as well, so a lost connection
    // fails the comparison and does not loop on. Other types are skipped, as only objects, clips
    // and members matter here.
    for (Message m = t.debugger.next(); m.type != 15 && m.type < 998; m = t.debugger.next())
        if (m.type == 3 || m.type == 13 || m.type == 28)
            greeting.push_back(std::to_string(m.type) + " " + std::to_string(m.fields.at(0).number)
                               + (m.type == 3 ? "" : " " + fieldText(m, 1)));
    // Asked only after the greeting. Asking sooner could give the object its id before the player
    // had reported it, and the test would no longer cover that case.
    const uint32_t otherId = reports.idOf(otherGlobal);
    // The kept object is announced again by a 3 and its member. The other context's global has no
    // 3, only its member and then the 13 that names it "_global" under 4294967294, which is
    // 0xFFFFFFFE.
    const std::vector<std::string> expected = { "3 " + std::to_string(keptId), "28 " + std::to_string(keptId) + " n",
                                                "28 " + std::to_string(otherId) + " m", "13 4294967294 _global" };
    EXPECT_EQ(greeting, expected);
}

TEST(LegacyReports, AReportCarriesTheValueByItsTypeAndTheObjectsId)
{
    Connected t;
    t.setSquelch(false);
    legacy::ScriptObject* object = t.heap.makeObject();
    legacy::ScriptObject* inner = t.heap.makeObject();
    object->setNumberMemberByName("n", -2.25);
    object->setBooleanMemberByName("yes", true);
    object->setMemberByName("child", legacy::ScriptAtom::object(inner));
    object->setMemberByName("nothing", legacy::ScriptAtom::null());
    object->setStringMemberByName("s", "text");
    std::vector<Message> sent = t.sentUntilMark();
    // Two messages 3 for the two objects and one report for each of the five stores.
    ASSERT_EQ(sent.size(), 7u);
    const uint32_t id = t.player->legacyReports()->idOf(object);
    const uint32_t innerId = t.player->legacyReports()->idOf(inner);
    EXPECT_NE(id, innerId);
    // Each new object first: message 3 with its id.
    for (const auto& [made, madeId] : { std::pair { 0, id }, std::pair { 1, innerId } }) {
        // Both objects were made before the first store, so their messages are the first two, in
        // the order of making.
        EXPECT_EQ(sent[made].type, 3u);
        EXPECT_EQ(sent[made].fields.at(0).number, madeId);
    }
    // With the two messages 3 gone, sent[i] is the report of store i.
    sent.erase(sent.begin(), sent.begin() + 2);
    // The low three bits of an id are the tag that marks it as a legacy object's.
    EXPECT_EQ(id & 7, LegacyReports::kIdTag);
    // Field 0 names the object that holds the member, for "child" too; the inner object's id
    // appears only as the value.
    for (const Message& m : sent)
        EXPECT_EQ(m.fields.at(0).number, id) << fieldText(m, 1);
    // Number: type 0 and the double.
    EXPECT_EQ(sent[0].fields.at(2).number, 0u);
    // Field 2 holds the value's type and field 4 the value itself.
    EXPECT_EQ(sent[0].fields.at(4).real, -2.25);
    // Boolean: type 1 and one byte.
    EXPECT_EQ(sent[1].fields.at(2).number, 1u);
    EXPECT_EQ(sent[1].fields.at(4).number, 1u);
    // Object: type 3 and the object's id.
    EXPECT_EQ(sent[2].fields.at(2).number, 3u);
    EXPECT_EQ(sent[2].fields.at(4).number, innerId);
    // Null: type 5, no value.
    EXPECT_EQ(sent[3].fields.at(2).number, 5u);
    // Fields 0 to 3 only: field 4, where a value would be, is absent.
    EXPECT_EQ(sent[3].fields.size(), 4u);
    // String: message 10 with the text.
    EXPECT_EQ(sent[4].type, 10u);
    EXPECT_EQ(fieldText(sent[4], 4), "text");
}

TEST(LegacyReports, AnIdResolvesOnlyWhileItsObjectLivesAndOnlyAsHandedOut)
{
    Connected t;
    LegacyReports& reports = *t.player->legacyReports();
    legacy::ScriptObject* object = t.heap.makeObject();
    // The index sits above the three tag bits. Adding 1 to the id therefore changes the tag, and
    // adding 8 gives the next index under the same tag; neither was handed out.
    const uint32_t id = reports.idOf(object);
    // Asking again gives the same id and does not use up another index.
    EXPECT_EQ(reports.idOf(object), id);
    EXPECT_EQ(reports.objectOf(id), object);
    // Never handed out: another tag, the next index, index 0, beyond 32 bits.
    for (const uint64_t word : { uint64_t(id) + 1, uint64_t(id) + 8, uint64_t(LegacyReports::kIdTag), uint64_t(id) | (uint64_t(1) << 32) })
        EXPECT_EQ(reports.objectOf(word), nullptr) << word;
    EXPECT_EQ(reports.idOf(nullptr), 0u);
}

TEST(LegacyReports, AGetterReportLeavesAPropertyHiddenFromTheRunningVersionInPlace)
{
    Connected t;
    t.setSquelch(false);
    Getters getters;
    legacy::ScriptObject* prototype = t.heap.makeObject();
    legacy::ScriptObject* object = t.heap.makeObject();
    object->setProto(prototype);
    // The three properties share one handler and differ by the id given here, 1 to 3, which the
    // handler sees as call.id.
    object->addNativePropertyByName("seen", &getters, 1);
    object->addNativePropertyByName("hidden7", &getters, 2, legacy::ScriptObject::kNoSetter, legacy::ScriptVariable::kHiddenIn7);
    prototype->addNativePropertyByName("inherited", &getters, 3);
    // Reads away what the set-up sent, so that the list below holds the accessor reports alone.
    t.sentUntilMark();

    // Version-7 code runs: the hidden one is skipped, the others are read.
    t.heap.setContentVersion(7);
    // The result lists the names that were passed over because the running version cannot see
    // them.
    EXPECT_EQ(t.player->legacyReports()->reportAccessors(*object), (std::vector<std::string> { "hidden7" }));
    const std::vector<Message> sent = t.sentUntilMark();
    // The walk goes on into the prototype: the object's own "seen" comes first, then "inherited".
    // Both are reported by 28, as the getters answer numbers.
    EXPECT_EQ(reportedNames(sent), (std::vector<std::string> { "28 seen", "28 inherited" }));
    // One call for each reported property and none for the hidden one.
    EXPECT_EQ(getters.calls, 2);
    // Its getter is still there, and answers code that sees it.
    legacy::ScriptVariable* slot = object->findVariable("hidden7");
    ASSERT_NE(slot, nullptr);
    // The getter is kept in a property record that is looked up by the slot's interned name. If
    // the report had replaced the property by a plain value, no getter would be found here.
    const legacy::PropertyRecord* record = object->findWatch(legacy::ScriptAtom::interned(slot->name));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->getter.isObject());
    t.heap.setContentVersion(8);
    // Getter 2, called third: 10 * 2 + 3 = 23. Any other number would mean an extra call or a lost
    // one.
    EXPECT_EQ(object->getMember("hidden7").numberValue(), 23.0);

    // Squelched, nothing is read at all.
    t.setSquelch(true);
    // Getters run script-visible code, so with nothing to report the count has to stay where it
    // is.
    const int before = getters.calls;
    EXPECT_TRUE(t.player->legacyReports()->reportAccessors(*object).empty());
    EXPECT_EQ(getters.calls, before);
}

} // namespace
} // namespace services::debugger
