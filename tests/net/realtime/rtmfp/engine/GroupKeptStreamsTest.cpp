// Streams a group specifier asks the group to keep: after the join, each
// description becomes a stream of the member's group that the handles are
// told of and that never ends for lack of traffic, while a stream the
// same member only heard offered ends once it has been quiet too long.

#include "tests/net/realtime/rtmfp/base/LibraryHeap.h"
#include "tests/net/realtime/rtmfp/engine/StreamTrio.h"

#include "net/realtime/rtmfp/base/RtmfpBuffer.h"
#include "net/realtime/rtmfp/base/RtmfpEncoding.h"
#include "net/realtime/rtmfp/engine/RtmfpGroupStreams.h"
#include "net/realtime/rtmfp/group/GroupMediaPublisher.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using RtmfpGroupKeptStreamsTest = RtmfpHeapTest;
using namespace rtmfpgroup;

// "G:", the given options before the marker, each value kept as option 33.
std::string specifierKeeping(const std::string& before, const std::vector<GroupBytes>& kept)
{
    RtmfpBuffer options;
    for (const GroupBytes& value : kept)
        EXPECT_TRUE(appendOption(33, value.data(), value.size(), &options));
    RtmfpBuffer text;
    EXPECT_TRUE(text.appendHex(&options));
    return "G:" + before + std::string(reinterpret_cast<const char*>(text.data()), text.length()) + "00";
}

// Longer than the longest idle time a stream may announce, and the close
// that follows it.
constexpr int32_t kPastAnyIdleTime = 600000;

// A publisher's two stream descriptions, and members that join with them.
struct KeptStreams : EngineMembers {
    KeptStreams() : EngineMembers(3, 2771)
    {
        if (!ready() || !(*this)[0].join(kMulticast))
            return;
        GroupCore* core = (*this)[0].handles[0]->core();
        for (const char* name : { "live", "other" }) {
            GroupMediaPublisher* p = core->createPublisherSwarm(GroupBytes(name, name + std::string(name).size()));
            if (!p)
                return;
            descriptions.push_back(p->announcement());
            ids.push_back(p->swarmId());
            publishers.push_back(p);
        }
    }
    ~KeptStreams()
    {
        for (GroupMediaPublisher* p : publishers)
            p->release();
    }
    bool described() const { return descriptions.size() == 2; }
    void runTimers(size_t member) { (*this)[member].instance->runTimers(); }
    std::vector<GroupBytes> descriptions, ids;
    std::vector<GroupMediaPublisher*> publishers;
};

TEST_F(RtmfpGroupKeptStreamsTest, KeptStreamsAreTakenAfterTheJoinAndNeverEndForQuiet)
{
    KeptStreams m;
    ASSERT_TRUE(m.described());
    // Member 1 keeps both streams; member 2 only hears the first offered.
    RtmfpGroupHandle* keeper = m[1].join(specifierKeeping("0101", m.descriptions));
    RtmfpGroupHandle* hearer = m[2].join(kMulticast);
    ASSERT_TRUE(keeper && hearer);
    EXPECT_EQ(keeper->group()->keptStreamsWaiting(), 2u);
    // Nothing is taken before the join's timers run.
    EXPECT_EQ(keeper->core()->findSwarm(m.ids[0]), nullptr);
    m.runTimers(1);
    EXPECT_EQ(keeper->group()->keptStreamsWaiting(), 0u);
    for (const GroupBytes& id : m.ids) {
        MulticastSwarm* stream = keeper->core()->findSwarm(id);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->settings().idleTimeout, 0u);
        EXPECT_TRUE(keeper->group()->streams().tracked(stream));
    }
    const std::vector<std::string> notices = m[1].listener.lines('N');
    EXPECT_EQ(std::set<std::string>(notices.begin(), notices.end()), (std::set<std::string> { "N live", "N other" }));
    EXPECT_EQ(notices.size(), 2u);

    MulticastSwarm* heard = hearer->core()->streamFor(m.descriptions[0].data(), m.descriptions[0].size());
    ASSERT_NE(heard, nullptr);
    EXPECT_GT(heard->settings().idleTimeout, 0u);

    // Nobody sends a fragment: the offered stream ends, the kept ones stay.
    m.advance(kPastAnyIdleTime, 10000);
    EXPECT_EQ(hearer->core()->findSwarm(m.ids[0]), nullptr);
    EXPECT_EQ(m[2].listener.streamLines(), (std::vector<std::string> { "N live", "U live" }));
    for (const GroupBytes& id : m.ids) {
        MulticastSwarm* stream = keeper->core()->findSwarm(id);
        ASSERT_NE(stream, nullptr);
        EXPECT_FALSE(stream->closed());
    }
    EXPECT_EQ(keeper->group()->streams().streamCount(), 2u);
    EXPECT_TRUE(m[1].listener.lines('U').empty());
}

// Kept streams are the group's, from its first join: joining it again
// (before its timer ran, or after) queues none of them again, and every
// handle hears each name once.
TEST_F(RtmfpGroupKeptStreamsTest, JoiningTheGroupAgainKeepsNoStreamTwice)
{
    KeptStreams m;
    ASSERT_TRUE(m.described());
    const std::string text = specifierKeeping("0101", m.descriptions);
    LoggingListener heard[3];
    RtmfpGroupHandle* first = m[1].join(text, &heard[0]);
    // The same identity, then a bootstrap peer after the marker.
    RtmfpGroupHandle* second = m[1].join(text + "030b1234", &heard[1]);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->group(), second->group());
    EXPECT_EQ(first->group()->keptStreamsWaiting(), 2u);
    m.runTimers(1);
    EXPECT_EQ(first->group()->keptStreamsWaiting(), 0u);
    RtmfpGroupHandle* third = m[1].join(text, &heard[2]);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->group()->keptStreamsWaiting(), 0u);
    m.runTimers(1);
    EXPECT_EQ(first->core()->swarms().size(), 2u);
    EXPECT_EQ(first->group()->streams().streamCount(), 2u);
    for (const LoggingListener& listener : heard) {
        const std::vector<std::string> notices = listener.lines('N');
        EXPECT_EQ(std::multiset<std::string>(notices.begin(), notices.end()), (std::multiset<std::string> { "N live", "N other" }));
    }
}

TEST_F(RtmfpGroupKeptStreamsTest, KeptStreamsThatCannotBeTakenLeaveNoStream)
{
    KeptStreams m;
    ASSERT_TRUE(m.described());
    struct Row {
        const char* what;
        std::string before;              // options before the kept ones
        std::vector<GroupBytes> kept;
        size_t streams;                  // streams the group then tracks
    };
    const GroupBytes unreadable { 0x21, 0x05, 0x01 };
    const std::vector<Row> rows = {
        { "a group without multicast", "", { m.descriptions[0] }, 0 },
        { "a description that does not read", "0101", { unreadable }, 0 },
        { "one that does not read beside one that does", "0101", { unreadable, m.descriptions[1] }, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EngineMember member(2790);
        ASSERT_TRUE(member.bound && member.engine);
        RtmfpGroupHandle* handle = member.join(specifierKeeping(row.before, row.kept));
        ASSERT_NE(handle, nullptr);
        member.instance->runTimers();
        EXPECT_EQ(handle->group()->keptStreamsWaiting(), 0u);
        EXPECT_EQ(handle->group()->streams().streamCount(), row.streams);
        EXPECT_EQ(handle->core()->swarms().size(), row.streams);
    }

    // A group closed before its timers run takes nothing (its timer goes
    // with it).
    EngineMember member(2791);
    ASSERT_TRUE(member.bound && member.engine);
    RtmfpGroupHandle* handle = member.join(specifierKeeping("0101", m.descriptions));
    ASSERT_NE(handle, nullptr);
    handle->close();
    member.instance->runTimers();
    EXPECT_TRUE(member.listener.streamLines().empty());
}

} // namespace
