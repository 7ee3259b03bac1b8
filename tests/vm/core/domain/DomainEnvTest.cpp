// Domain environments: chains, the Toplevel along the chain, and domain
// memory over the default block or a subscribed byte array.

#include "gc/containers/WeakRefList.h"
#include "gc/roots/GCRoot.h"
#include "tests/vm/support/DomainBlocks.h"
#include "tests/vm/support/ScriptErrorExpect.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/telemetry/Telemetry.h"

#include <string>
#include <vector>

namespace qorex::test {
namespace {

class DomainEnvTest : public DomainTestBase {
protected:
    DomainEnv* newEnv(DomainEnv* base = nullptr)
    {
        Domain* domain = Domain::create(core(), base ? base->domain() : nullptr);
        return DomainEnv::create(core(), domain, base);
    }
    ByteArray* bytesOfLength(uint32_t length)
    {
        ByteArray* bytes = ByteArray::create(core());
        bytes->setLength(length);
        return bytes;
    }
    static bool allZero(const DomainEnv* env)
    {
        for (uint32_t i = 0; i < env->memorySize(); ++i) {
            if (env->memoryBase()[i] != 0)
                return false;
        }
        return true;
    }
};

TEST_P(DomainEnvTest, ChainAndToplevelFollowTheBases)
{
    DomainEnv* root = newEnv();
    DomainEnv* child = newEnv(root);
    DomainEnv* grandchild = newEnv(child);
    ASSERT_EQ(grandchild->chainLength(), 3);
    EXPECT_EQ(grandchild->chainAt(0), grandchild);
    EXPECT_EQ(grandchild->chainAt(1), child);
    EXPECT_EQ(grandchild->chainAt(2), root);
    EXPECT_EQ(grandchild->domain()->base(), child->domain());

    EXPECT_EQ(grandchild->toplevel(), nullptr);
    // Stand-ins for two Toplevels: only their identity matters here.
    auto* rootToplevel = static_cast<Toplevel*>(gc()->alloc(16, KKgc::GC::kZero));
    auto* childToplevel = static_cast<Toplevel*>(gc()->alloc(16, KKgc::GC::kZero));
    root->setToplevel(rootToplevel);
    EXPECT_EQ(grandchild->toplevel(), rootToplevel);
    child->setToplevel(childToplevel);
    EXPECT_EQ(grandchild->toplevel(), childToplevel);
    EXPECT_EQ(root->toplevel(), rootToplevel);
}

TEST_P(DomainEnvTest, ByteArrayBecomesTheMemoryAndFollowsItsResizing)
{
    DomainEnv* env = newEnv();
    EXPECT_EQ(env->memorySize(), kDefaultDomainMemorySize);
    EXPECT_TRUE(allZero(env));
    uint8_t* defaultBlock = env->memoryBase();

    ByteArray* bytes = bytesOfLength(2048);
    ASSERT_TRUE(env->setDomainMemory(bytes));
    EXPECT_EQ(env->memoryObject(), bytes);
    EXPECT_EQ(env->memoryBase(), bytes->buffer().getData());
    EXPECT_EQ(env->memorySize(), 2048u);

    // Growing moves the bytes: the range follows both.
    bytes->setLength(1 << 20);
    EXPECT_EQ(env->memoryBase(), bytes->buffer().getData());
    EXPECT_EQ(env->memorySize(), 1u << 20);
    bytes->setLength(4096);
    EXPECT_EQ(env->memorySize(), 4096u);
    EXPECT_TRUE(env->memoryRangeFits(4092, 4));
    EXPECT_FALSE(env->memoryRangeFits(4093, 4));

    // A subscribed array may not shrink below the default block's size.
    expectScriptError(core(), [&] { bytes->setLength(100); }, BuiltinClassId::RangeError, 1506);
    EXPECT_EQ(env->memorySize(), 4096u);

    // Clearing restores the zero-filled default block, whatever the array held.
    bytes->setIndex(0, 0x5A);
    ASSERT_TRUE(env->setDomainMemory(nullptr));
    EXPECT_EQ(env->memoryObject(), nullptr);
    EXPECT_EQ(env->memoryBase(), defaultBlock);
    EXPECT_EQ(env->memorySize(), kDefaultDomainMemorySize);
    EXPECT_TRUE(allZero(env));
    // Unsubscribed: the array may shrink, and the environment no longer follows it.
    bytes->setLength(100);
    bytes->setLength(8192);
    EXPECT_EQ(env->memoryBase(), defaultBlock);
}

TEST_P(DomainEnvTest, ShortArrayIsRefusedAndChangesNothing)
{
    DomainEnv* env = newEnv();
    ByteArray* first = bytesOfLength(2048);
    ASSERT_TRUE(env->setDomainMemory(first));
    EXPECT_FALSE(env->setDomainMemory(bytesOfLength(100)));
    EXPECT_EQ(env->memoryObject(), first);
    EXPECT_EQ(env->memoryBase(), first->buffer().getData());
    EXPECT_EQ(env->memorySize(), 2048u);

    // Switching to another array leaves the first free to shrink.
    ByteArray* second = bytesOfLength(3072);
    ASSERT_TRUE(env->setDomainMemory(second));
    first->setLength(10);
    EXPECT_EQ(env->memoryBase(), second->buffer().getData());
    EXPECT_EQ(env->memorySize(), 3072u);
}

TEST_P(DomainEnvTest, MemoryRangesBelowTheDefaultSizeOrAboveTheLimit)
{
    DomainEnv* env = newEnv();
    uint8_t* defaultBlock = env->memoryBase();
    uint8_t outside[2048] = {};
    env->setMemoryRange(outside, 2048);
    EXPECT_EQ(env->memoryBase(), outside);
    env->setMemoryRange(outside, 1023);   // a shrunken array falls back to the default block
    EXPECT_EQ(env->memoryBase(), defaultBlock);
    EXPECT_EQ(env->memorySize(), kDefaultDomainMemorySize);
    // Only the size is kept for a range beyond the limit; nothing is read.
    env->setMemoryRange(outside, 0xFFFFFFFFu);
    EXPECT_EQ(env->memorySize(), kMaxDomainMemorySize);
}

// The access at size - width is the last that fits; one byte further is
// refused, also where 32-bit address + width would wrap past 2^32.
TEST_P(DomainEnvTest, RangeChecksAcceptTheLastFittingAddressOnly)
{
    DomainEnv* env = newEnv();
    uint8_t outside[1] = {};
    struct Case {
        uint32_t size;
        uint32_t address;
        uint32_t width;
        bool fits;
    };
    constexpr uint32_t kMax = kMaxDomainMemorySize;
    const Case cases[] = {
        {1024, 1023, 1, true},        {1024, 1024, 1, false},
        {1024, 1022, 2, true},        {1024, 1023, 2, false},
        {1024, 1020, 4, true},        {1024, 1021, 4, false},
        {1024, 1016, 8, true},        {1024, 1017, 8, false},
        {1024, 0, 0, true},           {1024, 1025, 0, false},
        {kMax, kMax - 4, 4, true},    {kMax, kMax - 3, 4, false},
        {kMax, kMax - 8, 8, true},    {kMax, kMax - 7, 8, false},
        {kMax, 0xFFFFFFFCu, 4, false}, {kMax, 0xFFFFFFFFu, 1, false},
        {kMax, 0xFFFFFFF9u, 8, false}, {kMax, 0x80000000u, 1, false},
    };
    for (const Case& c : cases) {
        env->setMemoryRange(outside, c.size);
        EXPECT_EQ(env->memoryRangeFits(c.address, c.width), c.fits)
            << "size " << c.size << " address " << c.address << " width " << c.width;
    }
}

TEST_P(DomainEnvTest, CoreListsItsEnvironmentsWeakly)
{
    DomainEnv* kept[1] = {newEnv()};
    KKgc::GCRoot root(gc(), kept, sizeof kept);
    newEnv(kept[0]);   // dropped at once
    KKgc::WeakRefList<DomainEnv>& envs = core()->domainEnvs();
    ASSERT_EQ(envs.length(), 2u);
    EXPECT_EQ(envs.get(0), kept[0]);
    EXPECT_NE(envs.get(1), nullptr);

    KKgc::test::clearStackBelow();
    gc()->collect(KKgc::CollectOptions::kSkipStackScan);
    envs.removeCollected();
    ASSERT_EQ(envs.length(), 1u);
    EXPECT_EQ(envs.get(0), kept[0]);
}

class RecordingTelemetry final : public Telemetry {
public:
    bool isActive() const override { return active; }
    void writeText(const char*, const char*, int32_t) override { }
    void writeValue(const char* label, int64_t value) override
    {
        records.push_back(std::string(label) + "=" + std::to_string(value));
    }
    bool active = true;
    std::vector<std::string> records;
};

TEST_P(DomainEnvTest, MemorySizeIsRecordedInKilobytesWhileTelemetryIsActive)
{
    RecordingTelemetry telemetry;
    core()->setTelemetry(&telemetry);
    // Rooted: nothing else keeps the domain alive, and the greedy collector runs at each allocation.
    DomainEnv* env[1] = {newEnv()};
    KKgc::GCRoot root(gc(), env, sizeof env);
    ByteArray* bytes = bytesOfLength(2048);
    ASSERT_TRUE(env[0]->setDomainMemory(bytes));
    bytes->setLength(10 * 1024 + 1000);
    telemetry.active = false;
    bytes->setLength(64 * 1024);
    core()->setTelemetry(nullptr);
    EXPECT_EQ(telemetry.records,
              (std::vector<std::string> {".mem.bytearray.cinnabar=2", ".mem.bytearray.cinnabar=10"}));
}

QX_CORE_TEST_MODES(DomainEnvTest);

} // namespace
} // namespace qorex::test
