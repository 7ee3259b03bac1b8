#include "tools/tvx/PoolBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace qorex;
using namespace qorex::tvx;

TEST(PoolBuilder, DeduplicatesEveryPool)
{
    ConstantPool pool;
    PoolBuilder b(pool);
    EXPECT_EQ(b.internString(""), 1u);   // a real entry: index 0 means none
    EXPECT_EQ(b.internString("a"), 2u);
    EXPECT_EQ(b.internString("a"), 2u);
    EXPECT_EQ(b.internInt(-7), 1u);
    EXPECT_EQ(b.internInt(0), 2u);
    EXPECT_EQ(b.internInt(-7), 1u);
    EXPECT_EQ(b.internUInt(0xFFFFFFFF), 1u);
    EXPECT_EQ(b.internUInt(0xFFFFFFFF), 1u);
    uint32_t ns = b.internNamespace(TvxNamespaceKind::Package, "flash.display");
    EXPECT_EQ(b.internNamespace(TvxNamespaceKind::Package, "flash.display"), ns);
    EXPECT_NE(b.internNamespace(TvxNamespaceKind::PackageInternal, "flash.display"), ns);
    uint32_t set = b.internNamespaceSet({ns, 2});
    EXPECT_EQ(b.internNamespaceSet({ns, 2}), set);
    EXPECT_NE(b.internNamespaceSet({2, ns}), set);
    uint32_t sprite = b.internQName(ns, "Sprite");
    EXPECT_EQ(b.internPackageQName("flash.display", "Sprite"), sprite);
    EXPECT_NE(b.internPackageQName("", "Sprite"), sprite);
    EXPECT_EQ(pool.strings, (std::vector<std::string> {"", "a", "flash.display", "Sprite"}));
    EXPECT_EQ(pool.namespaces.size(), 3u);
    EXPECT_EQ(pool.multinames.size(), 2u);
}

TEST(PoolBuilder, DoublesAreEqualByTheirWrittenBits)
{
    ConstantPool pool;
    PoolBuilder b(pool);
    uint32_t zero = b.internDouble(0.0);
    EXPECT_NE(b.internDouble(-0.0), zero);
    uint32_t nan = b.internDouble(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(b.internDouble(-std::numeric_limits<double>::quiet_NaN()), nan);
    EXPECT_EQ(b.internDouble(0.0), zero);
    EXPECT_EQ(pool.doubles.size(), 3u);
    EXPECT_TRUE(std::signbit(pool.doubles[1]));
}

TEST(PoolBuilder, PrivateNamespacesCanBeDistinct)
{
    ConstantPool pool;
    PoolBuilder b(pool);
    uint32_t name = b.internString("Foo");
    uint32_t first = b.internNamespace(Namespace {TvxNamespaceKind::Private, name});
    uint32_t second = b.appendNamespace(Namespace {TvxNamespaceKind::Private, name});
    EXPECT_NE(first, second);
    EXPECT_EQ(b.internNamespace(TvxNamespaceKind::Private, "Foo"), first);
    EXPECT_EQ(pool.namespaces.size(), 2u);
}

TEST(PoolBuilder, FindsEntriesAlreadyInThePool)
{
    ConstantPool pool;
    pool.strings = {"x", "y", "x"};   // a duplicate written on purpose stays
    pool.ints = {42};
    PoolBuilder b(pool);
    EXPECT_EQ(b.internString("x"), 1u);
    EXPECT_EQ(b.internString("y"), 2u);
    EXPECT_EQ(b.internInt(42), 1u);
    EXPECT_EQ(b.internString("z"), 4u);
}
