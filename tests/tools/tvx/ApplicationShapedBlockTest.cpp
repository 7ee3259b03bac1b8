/*
 * Builds the block, compares its table sizes with kApplicationBlockShape, checks that code is
 * empty and that just the methods of interface instances lack bodies, then writes it out to pin
 * the leading bytes and that a second build gives the same result.
 */
#include "tools/tvx/ApplicationShapedBlock.h"

#include <gtest/gtest.h>

#include "tools/tvx/TvxBlock.h"
#include "tools/tvx/TvxWriter.h"

using namespace qorex;
using namespace qorex::tvx;

TEST(ApplicationShapedBlock, HasTheApplicationShape)
{
    Block b = makeApplicationShapedBlock();
    const BlockShape& shape = kApplicationBlockShape;
    EXPECT_EQ(b.pool.strings.size(), shape.strings);
    EXPECT_EQ(b.pool.namespaces.size(), shape.namespaces);
    EXPECT_EQ(b.pool.multinames.size(), shape.multinames);
    EXPECT_EQ(b.methods.size(), shape.methods);
    EXPECT_EQ(b.instances.size(), shape.classes);
    EXPECT_EQ(b.classes.size(), shape.classes);
    EXPECT_EQ(b.scripts.size(), shape.scripts);
    EXPECT_EQ(b.bodies.size(), shape.bodies);
    for (const MethodBody& body : b.bodies)
        EXPECT_TRUE(body.code.empty());

    // Interfaces have no bodies for their initializers and methods.
    std::vector<bool> hasBody(b.methods.size());
    // Bodies refer to methods by index, so this turns the list round into one flag per method for
    // the lookups below.
    for (const MethodBody& body : b.bodies)
        hasBody[body.method] = true;
    for (const InstanceInfo& instance : b.instances) {
        bool isInterface = instance.flags & kInstanceInterface;
        EXPECT_EQ(hasBody[instance.iinit], !isInterface);
        for (const Trait& t : instance.traits)
            EXPECT_EQ(hasBody[t.method], !isInterface);
    }

    // Pools are written with entries + 1: ints {402, 403}, no uints or
    // doubles, then string_count 11411.
    std::vector<uint8_t> bytes = writeBlock(b);
    // Numbers are written seven bits at a time, low group first, with the top bit set while more
    // follow. 402 is 3 * 128 + 18, giving 92 03; 11411 is 89 * 128 + 19, giving 93 59.
    const std::vector<uint8_t> head = {0x10, 0x00, 0x2E, 0x00, 0x03, 0x92, 0x03, 0x93, 0x03, 0x00, 0x00, 0x93, 0x59};
    // An assert, because the range built next would run past the end of a shorter result.
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + head.size()), head);
    EXPECT_EQ(bytes, writeBlock(makeApplicationShapedBlock()));   // deterministic
}
