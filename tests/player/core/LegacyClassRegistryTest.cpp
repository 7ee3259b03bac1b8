// Object.registerClass's registry of one security context and the clip
// property names of the legacy engine.

#include "legacy/objects/ScriptHeap.h"
#include "player/core/legacy/LegacyClassRegistry.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContextTable.h"
#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace coreplayer::test {
namespace {

TEST(LegacyClassRegistry, RegisteringReplacingAndRemoving)
{
    legacy::ScriptHeap heap;
    LegacyObject* ball = heap.makeObject();
    LegacyObject* other = heap.makeObject();
    LegacyClassRegistry registry;

    registry.registerClass("Ball", ball);
    EXPECT_EQ(registry.find("Ball", true), ball);
    EXPECT_EQ(registry.find("ball", true), nullptr);   // version-7 rules: exact names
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
    EXPECT_EQ(clipPropertyName(22), nullptr);
    EXPECT_EQ(clipPropertyName(-1), nullptr);
}

} // namespace
} // namespace coreplayer::test
