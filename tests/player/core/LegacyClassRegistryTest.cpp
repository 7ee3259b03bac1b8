// Object.registerClass's registry of one security context and the clip
// property names of the legacy engine.

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptVariable.h"
#include "player/core/legacy/LegacyClassRegistry.h"
#include "player/core/legacy/RegistryClassLookup.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

// Each step looks at the table in both directions, name to constructor and constructor to name,
// because a change to an entry has to keep the two in agreement.
TEST(LegacyClassRegistry, RegisteringReplacingAndRemoving)
{
    legacy::ScriptHeap heap;
    LegacyObject* ball = heap.makeObject();
    LegacyObject* other = heap.makeObject();
    LegacyClassRegistry registry;

    registry.registerClass("Ball", ball);
    EXPECT_EQ(registry.find("Ball", true), ball);
    EXPECT_EQ(registry.find("ball", true), nullptr);   // version-7 rules: exact names
    // Without the version-7 rules the case of the letters is ignored, so "BALL" reaches the entry
    // that "ball" missed above.
    EXPECT_EQ(registry.find("BALL", false), ball);
    EXPECT_EQ(registry.registrationName(ball), "Ball");

    // A new constructor replaces the entry; the old one forgets its name.
    registry.registerClass("Ball", other);
    EXPECT_EQ(registry.find("Ball", true), other);
    EXPECT_EQ(registry.registrationName(ball), "");
    EXPECT_EQ(registry.registrationName(other), "Ball");

    // Null removes the entry.
    registry.registerClass("Ball", nullptr);
    EXPECT_EQ(registry.find("Ball", false), nullptr);
    EXPECT_EQ(registry.registrationName(other), "");
}

TEST(LegacyClassRegistry, EachSecurityContextHasItsOwn)
{
    // The fixture's globals hold the process heap the heap's objects use:
    // the fixture is made first and goes last.
    PlayerFixture fixture;
    legacy::ScriptHeap heap;
    LegacyObject* ball = heap.makeObject();
    TestPlayer* player = fixture.makePlayer();
    SecurityContextTable& table = player->security().securityContexts();
    // The two URLs differ in the host, which is enough to give two contexts with separate tables.
    SecurityContext* first = table.contextForMovieURL("http://a.example/m.qvx", 8);
    SecurityContext* second = table.contextForMovieURL("http://b.example/m.qvx", 8);
    first->getLegacyClassTable().registerClass("Ball", ball);
    EXPECT_EQ(first->getLegacyClassTable().find("Ball", true), ball);
    EXPECT_EQ(second->getLegacyClassTable().find("Ball", true), nullptr);
    // Two movies of one origin share their realm's table.
    SecurityContext* sibling = table.contextForMovieURL("http://a.example/other.qvx", 8);
    EXPECT_EQ(sibling->getLegacyClassTable().find("Ball", true), ball);
    delete player;
}

TEST(LegacyClassRegistry, TypedObjectsOfTheCodecFindTheirClassesInIt)
{
    legacy::ScriptHeap heap;
    // Counts how often the codec runs the registered constructor; the function made from it below
    // is the class "Ball".
    struct Constructed final : legacy::NativeHandler {
        void call(legacy::NativeCall&) override { ++calls; }
        int calls = 0;
    } constructed;
    LegacyObject* ball = heap.makeNativeFunction(&constructed, 0);
    LegacyObject* prototype = heap.makeObject();
    ball->setMemberByName("prototype", legacy::ScriptAtom::object(prototype));
    LegacyClassRegistry registry;
    registry.registerClass("Ball", ball);

    LegacyObject* instance = heap.makeObject();
    // The writer gets from the instance to its class through this member: instance, constructor,
    // then the name the registry holds for that constructor.
    instance->setMemberByName("constructor", legacy::ScriptAtom::object(ball), legacy::ScriptVariable::kDontEnum);
    instance->setMemberByName("r", heap.number(2));
    const RegistryClassLookup exact(registry, true);
    legacy::ScriptAtom value = legacy::ScriptAtom::object(instance);
    legacy::Amf0Writer writer(heap, false, &exact);
    writer.writeTopValue(value);
    const std::vector<uint8_t> bytes = writer.stream().bytes();
    // The typed-object marker with the registered name.
    ASSERT_GE(bytes.size(), 7u);
    // In AMF0 the marker takes one byte and the name's length two, so the four letters of "Ball"
    // sit at offsets 3 to 6. That is why at least 7 bytes are required above.
    EXPECT_EQ(bytes[0], 0x10);
    EXPECT_EQ(std::string(bytes.begin() + 3, bytes.begin() + 7), "Ball");

    // Built over input bytes, the same codec class decodes: writeTopValue then fills the value it
    // is given. The result may be null, so the first caller checks it before use.
    auto read = [&](const std::vector<uint8_t>& input, const RegistryClassLookup& lookup) {
        legacy::Amf0Writer reader(input.data(), input.size(), heap, &lookup);
        legacy::ScriptAtom value;
        reader.writeTopValue(value);
        EXPECT_FALSE(reader.stream().failed());
        return value.objectValue();
    };
    LegacyObject* back = read(bytes, exact);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getProto(), prototype);
    EXPECT_EQ(back->getMember("r").numberValue(), 2);
    // Reading made the object by running the constructor once, besides giving it the registered
    // prototype.
    EXPECT_EQ(constructed.calls, 1);

    // The name as another peer spelled it: found only without the version-7 rules.
    std::vector<uint8_t> lowered = bytes;
    // Offset 3 is the first letter of the name. The length stays the same, so the rest of the
    // encoding still holds.
    lowered[3] = 'b';
    EXPECT_NE(read(lowered, exact)->getProto(), prototype);
    EXPECT_EQ(read(lowered, RegistryClassLookup(registry, false))->getProto(), prototype);
    // The exact lookup found no class for "ball" and ran no constructor; the one that ignores case
    // ran it: 1 + 0 + 1 = 2.
    EXPECT_EQ(constructed.calls, 2);

    // Unregistered, the constructor has no name: a plain object is written.
    registry.registerClass("Ball", nullptr);
    // The lookup was made before the entry was removed and still sees the removal, so it asks the
    // registry at the time of writing. 0x03 is AMF0's marker for an untyped object.
    legacy::Amf0Writer plain(heap, false, &exact);
    plain.writeTopValue(value);
    EXPECT_EQ(plain.stream().bytes()[0], 0x03);
}

TEST(LegacyClassRegistry, ClipPropertyNames)
{
    struct Case {
        int index;
        const char* name;
    };
    for (const Case& c : {Case {0, "_x"}, Case {2, "_xscale"}, Case {11, "_target"}, Case {13, "_name"},
                          Case {19, "_quality"}, Case {21, "_ymouse"}}) {
        ASSERT_NE(clipPropertyName(c.index), nullptr) << c.index;
        EXPECT_STREQ(clipPropertyName(c.index), c.name);
    }
    // Valid indexes run from 0 to 21; one past either end gives null, not a neighbouring name.
    EXPECT_EQ(clipPropertyName(22), nullptr);
    EXPECT_EQ(clipPropertyName(-1), nullptr);
}

} // namespace
} // namespace coreplayer::test
