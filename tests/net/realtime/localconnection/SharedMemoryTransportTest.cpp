// The LocalConnection transport over emulated segments and real named
// semaphores. The shared kind's semaphore is system-wide: these tests hold
// a RESOURCE_LOCK on its name, and the per-user cases use user ids made
// from the test's pid so parallel runs meet nowhere.

#include "base/Clock.h"
#include "base/fixedmath/PlatformTimer.h"
#include "net/realtime/localconnection/LinuxSharedMemoryTransport.h"
#include "net/realtime/localconnection/LocalConnectionBlock.h"
#include "platform/sharedmemory/SharedSegments.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace realtime {
namespace {

using platform::SemaphoreKind;

// A per-user id no real account has, different per test process.
uint32_t testUid(uint32_t salt)
{
    return 0x40000000u + uint32_t(getpid()) * 4 + salt;
}

// The semaphore's value, through a handle of our own.
int semaphoreValue(const std::string& name)
{
    // Without O_CREAT only an existing semaphore is opened, so asking for the value never creates
    // one, and -1 means that it could not be opened. On Linux the value reads 0, not a negative
    // number, while threads are waiting.
    sem_t* sem = sem_open(name.c_str(), 0);
    if (sem == SEM_FAILED)
        return -1;
    int value = -1;
    sem_getvalue(sem, &value);
    sem_close(sem);
    return value;
}

TEST(UserHash, AgreesWithAPythonComputation)
{
    const uint32_t uids[] = { 0, 1, 501, 1000, 65534, 0x7fffffffu, 0xffffffffu };
    // Python's integers do not wrap, so M cuts results back to 32 bits where they could outgrow a
    // uint32_t or, after ~, be negative. The factor 16389 is 1 + 4 + 16384, the same as h + (h <<
    // 2) + (h << 14). A hash of 0 is replaced by 1.
    std::string script = "M=0xffffffff\nfor u in [";
    for (uint32_t uid : uids)
        script += std::to_string(uid) + ",";
    script += "]:\n h=(u+(~(u<<15)&M))&M; h^=h>>10; h=(h+(h<<3))&M; h^=h>>6; h=(h*16389)&M; h^=h>>16\n print(h or 1)\n";
    // The script is passed in single quotes, so it must not contain one itself.
    std::string command = "python3 -c '" + script + "'";
    FILE* pipe = qx::test::openToolOutput(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    for (uint32_t uid : uids) {
        unsigned long expected = 0;
        // The script prints one number per id in the order of uids, so each read belongs to the id
        // of this round.
        ASSERT_EQ(fscanf(pipe, "%lu", &expected), 1) << "python3 is needed";
        EXPECT_EQ(platform::userHash(uid), uint32_t(expected)) << uid;
    }
    qx::test::closeToolOutput(pipe);
    // Fixed values that do not depend on the script: one hash serves as the semaphore's name,
    // behind a slash, and as the segment's key.
    EXPECT_EQ(platform::userHash(501), 59918130u);
    EXPECT_EQ(platform::semaphoreName(SemaphoreKind::PerUser, 501), "/59918130");
    EXPECT_EQ(platform::segmentKey(SemaphoreKind::PerUser, 501), 59918130u);
}

TEST(SharedMemoryTransport, TwoTransportsShareOneBlockAndOnlyTheFirstInitialisesIt)
{
    // Held by pointer so that it can be destroyed before the second transport, to show that the
    // block outlives the transport that set it up.
    auto first = std::make_unique<LinuxSharedMemoryTransport>(SemaphoreKind::Shared);
    ASSERT_NE(first->block(), nullptr);
    EXPECT_TRUE(first->isValid());
    auto* words = static_cast<uint32_t*>(first->block());
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 1u);
    words[2] = 77;   // what a listener would have written
    LinuxSharedMemoryTransport second(SemaphoreKind::Shared);
    EXPECT_EQ(second.block(), first->block());
    EXPECT_EQ(second.segmentId(), first->segmentId());
    EXPECT_EQ(words[2], 77u) << "the second transport rewrote the header";

    // While a transport lives its semaphore exists: an exclusive create fails.
    sem_t* exclusive = sem_open("/TessarantaSemaphoreDig", O_CREAT | O_EXCL, 0666, 1);
    EXPECT_EQ(exclusive, SEM_FAILED);
    EXPECT_EQ(errno, EEXIST);

    // The segment goes with its last transport.
    int32_t id = first->segmentId();
    // The second transport is still attached, so the segment stays and its attach count falls to
    // 1.
    first.reset();
    platform::SegmentStatus status;
    EXPECT_EQ(platform::sharedSegmentControl(id, platform::SegmentCommand::Status, &status), 0);
    EXPECT_EQ(status.attachedCount, 1);
}

TEST(SharedMemoryTransport, TheLastTransportRemovesItsSegment)
{
    int32_t id;
    {
        LinuxSharedMemoryTransport only(SemaphoreKind::PerUser, testUid(0));
        ASSERT_NE(only.block(), nullptr);
        // The id is copied out while the transport lives, because it is needed to ask about the
        // segment afterwards.
        id = only.segmentId();
    }
    platform::SegmentStatus status;
    // The id names no segment any more, so both commands fail. The detach below fails as well,
    // because the address of a local variable was never attached.
    EXPECT_EQ(platform::sharedSegmentControl(id, platform::SegmentCommand::Status, &status), -1);
    EXPECT_EQ(platform::sharedSegmentControl(id, platform::SegmentCommand::Set, nullptr), -1);
    EXPECT_EQ(platform::sharedSegmentDetach(&status), -1);
    // A named semaphore lasts until it is unlinked, even when nobody has it open, so the test
    // removes its own name.
    sem_unlink(platform::semaphoreName(SemaphoreKind::PerUser, testUid(0)).c_str());
}

// lock() returns the nesting depth: 1 for the call that takes the semaphore, 2 for a nested one.
// Only the outermost pair moves the semaphore's value, from 1 to 0 and back to 1.
TEST(SharedMemoryTransport, NestedLocksOnOneThreadWaitAndPostOnce)
{
    const uint32_t uid = testUid(1);
    const std::string name = platform::semaphoreName(SemaphoreKind::PerUser, uid);
    {
        LinuxSharedMemoryTransport transport(SemaphoreKind::PerUser, uid);
        ASSERT_NE(transport.block(), nullptr);
        EXPECT_EQ(semaphoreValue(name), 1);
        EXPECT_EQ(transport.lock(), 1);
        EXPECT_EQ(semaphoreValue(name), 0);
        EXPECT_EQ(transport.lock(), 2);
        EXPECT_EQ(semaphoreValue(name), 0);
        transport.unlock();
        EXPECT_EQ(semaphoreValue(name), 0);
        transport.unlock();
        EXPECT_EQ(semaphoreValue(name), 1);
        // An unlock without a lock gives nothing back.
        transport.unlock();
        // A surplus post would raise the value to 2 and let two holders in at the same time.
        EXPECT_EQ(semaphoreValue(name), 1);
    }
    sem_unlink(name.c_str());
}

// The lock's tick count on the platform clock: a message posted at tick
// 1000 is still waiting at 1300 and stale at 1301; a nested lock keeps the
// outer lock's time.
TEST(SharedMemoryTransport, LockTimesAndStaleMessages)
{
    // The first microsecond of each tick.
    auto atTick = [](base::ManualClock& clock, uint64_t tick) { clock.setNanos((tick * 50000 + 2) / 3 * 1000); };
    base::ManualClock clock;
    base::installPlatformClock(&clock);
    const uint32_t uid = testUid(1);
    {
        LinuxSharedMemoryTransport transport(SemaphoreKind::PerUser, uid);
        ASSERT_NE(transport.block(), nullptr);
        EXPECT_EQ(transport.lockTime(), 0u);
        // At 60 ticks a second, 300 ticks are 5 seconds.
        EXPECT_EQ(transport.staleMessageAge(), 300u);
        atTick(clock, 1000);
        ASSERT_EQ(transport.lock(), 1);
        const uint32_t posted = transport.lockTime();
        EXPECT_EQ(posted, 1000u);
        atTick(clock, 1500);
        ASSERT_EQ(transport.lock(), 2);
        EXPECT_EQ(transport.lockTime(), 1000u);
        transport.unlock();
        transport.unlock();
        struct Case { uint64_t tick; bool stale; };
        // Tick 999 lies before the post. The age 999 - 1000 would wrap to 0xffffffff as a plain
        // unsigned number and look stale, so a clock reading behind the message's time must count
        // as not stale.
        for (Case c : { Case { 1300, false }, Case { 1301, true }, Case { 999, false } }) {
            atTick(clock, c.tick);
            ASSERT_EQ(transport.lock(), 1);
            EXPECT_EQ(transport.lockTime(), uint32_t(c.tick));
            EXPECT_EQ(transport.isStaleMessage(posted), c.stale) << c.tick;
            transport.unlock();
        }
        // Across the counter's wrap: read 250 ticks after it.
        atTick(clock, (uint64_t(1) << 32) + 250);
        ASSERT_EQ(transport.lock(), 1);
        // The 32-bit tick count reads 250 here. A message posted 50 ticks before the wrap is 250 +
        // 50 = 300 ticks old and still waiting; one tick earlier makes it 301 and stale.
        EXPECT_FALSE(transport.isStaleMessage(uint32_t(-50)));
        EXPECT_TRUE(transport.isStaleMessage(uint32_t(-51)));
        transport.unlock();
    }
    // The installed clock is a local variable, so it is taken out before the function ends, and
    // after the transport that reads it is gone.
    base::installPlatformClock(nullptr);
    sem_unlink(platform::semaphoreName(SemaphoreKind::PerUser, uid).c_str());
}

// Eight threads each make and destroy 200 transports on one key, so segments are opened and
// removed while other threads do the same. Each of the 1600 must end up with a valid block; one
// that met a half-removed segment would be missing from the count.
TEST(SharedMemoryTransport, TransportsMadeOnManyThreadsAtOnceShareTheSegmentTables)
{
    const uint32_t uid = testUid(3);
    std::atomic<int> withBlock { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                LinuxSharedMemoryTransport transport(SemaphoreKind::PerUser, uid);
                if (transport.block() && transport.isValid())
                    ++withBlock;
                // The transport is new in each round, so a successful lock is always the outermost
                // one and returns 1. The unlock is skipped when the lock was not obtained.
                if (transport.lock() == 1)
                    transport.unlock();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(withBlock.load(), 8 * 200);
    // Every transport is gone, so no segment of the key is left.
    platform::SegmentOpening after = platform::sharedSegmentOpen(int32_t(platform::segmentKey(SemaphoreKind::PerUser, uid)), 16);
    // The probe opens the key itself, so existed tells whether a segment was there before it. What
    // the probe opened is removed again below.
    EXPECT_FALSE(after.existed);
    platform::sharedSegmentRemoveIfUnused(after.id);
    EXPECT_EQ(after.id, 0);
    sem_unlink(platform::semaphoreName(SemaphoreKind::PerUser, uid).c_str());
}

// A semaphore keeps its value when its holder dies. The child takes it from 1 to 0 and is killed,
// so nobody posts it, and the transport's constructor has to give up after its bounded wait. The
// object it leaves has no block and segment id 0, and its lock() returns 0.
TEST(SharedMemoryTransport, ASemaphoreLeftTakenByAKilledProcessFailsAfterTheBoundedWait)
{
    const uint32_t uid = testUid(2);
    const std::string name = platform::semaphoreName(SemaphoreKind::PerUser, uid);
    // O_CREAT ignores the initial value when the semaphore already exists, so a leftover of the
    // same name could start the child at 0 and leave it waiting.
    sem_unlink(name.c_str());
    auto child = qx::test::ChildProcess::fork("a process that dies holding the semaphore", [&] {
        sem_t* sem = sem_open(name.c_str(), O_CREAT, 0600, 1u);
        if (sem == SEM_FAILED || sem_wait(sem) != 0)
            return 2;
        // SIGKILL cannot be caught, so no cleanup in the child can post the semaphore. The return
        // values 2 and 3 stand for a child that did not get this far or survived, and the signal
        // check in the parent rejects both.
        kill(getpid(), SIGKILL);
        return 3;
    });
    ASSERT_TRUE(child->waitForExit(std::chrono::seconds(60))) << child->failure();
    const int status = child->status();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(semaphoreValue(name), 0);

    auto before = std::chrono::steady_clock::now();
    LinuxSharedMemoryTransport transport(SemaphoreKind::PerUser, uid);
    auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(transport.block(), nullptr);
    EXPECT_EQ(transport.segmentId(), 0);
    EXPECT_EQ(transport.lock(), 0);
    // Only the lower bound is checked, since a busy machine may take longer. The wait measured is
    // the constructor's; the failed lock() comes after the clock was read.
    EXPECT_GE(waited, std::chrono::milliseconds(platform::kSemaphoreWaitMillis));
    sem_unlink(name.c_str());
}

// Two players' transports over one block: one listens, the other posts.
TEST(SharedMemoryTransport, PostedMessagesMeetTheirListeners)
{
    using Post = SharedMemoryTransport::Post;
    // A tick is 50000 / 3 microseconds. Adding 2 before the integer division rounds up to the
    // first whole microsecond of the tick: tick 1000 gives 16666667, while rounding down would
    // give 16666666, which is still in tick 999. The factor 1000 comes last and turns microseconds
    // into nanoseconds.
    auto atTick = [](base::ManualClock& clock, uint64_t tick) { clock.setNanos((tick * 50000 + 2) / 3 * 1000); };
    base::ManualClock clock;
    base::installPlatformClock(&clock);
    const uint32_t uid = testUid(5);
    {
        LinuxSharedMemoryTransport listener(SemaphoreKind::PerUser, uid);
        LinuxSharedMemoryTransport sender(SemaphoreKind::PerUser, uid);
        ASSERT_NE(listener.block(), nullptr);
        ASSERT_EQ(listener.block(), sender.block());
        // A direct view of the bytes both transports share, used to look at the message slot and
        // to empty it. It takes no lock, which works here because the whole test runs on one
        // thread.
        LocalConnectionBlock block(static_cast<uint8_t*>(listener.block()));
        ASSERT_TRUE(block.addName("localhost:chat", 0, 0, '3'));
        // 0x0E is 14, the length of LOCALHOST:CHAT; the 0x05 behind it is not part of the name.
        // The target is in upper case and the listener in lower case, so the post also depends on
        // matching without regard to case.
        const std::vector<uint8_t> toChat {0x02, 0x00, 0x0E, 'L', 'O', 'C', 'A', 'L', 'H', 'O', 'S', 'T', ':', 'C', 'H', 'A', 'T', 0x05};
        const std::vector<uint8_t> toNobody {0x02, 0x00, 0x03, 'n', 'o', 'b'};
        const std::vector<uint8_t> number {0x00, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0};
        struct Case {
            const char* what;
            const std::vector<uint8_t>* message;
            // encodedFor is the listener version the message was written for, and sandbox is the
            // sender's class.
            int senderVersion, encodedFor, sandbox;
            Post post;
            // Kept apart from post because a refused message may still be left in the slot.
            bool stillPending;
        };
        // The listener has version 3, so encodedFor 4 is a mismatch. A sender at 8 gets Pending
        // all the same, one at 10 is refused while the message stays in the slot, and one at 11 is
        // refused and the slot is emptied. A message that starts with a number has no target name
        // to look up, so it stays pending.
        const Case cases[] = {
            {"to a visible listener", &toChat, 10, 3, 3, Post::Pending, true},
            {"to a listener a local-with-files sender cannot see", &toChat, 10, 3, 1, Post::Refused, false},
            {"to nobody", &toNobody, 10, 3, 0, Post::Refused, false},
            {"a number first stays pending", &number, 10, 3, 0, Post::Pending, true},
            {"a changed listener version below content 9", &toChat, 8, 4, 0, Post::Pending, true},
            {"a changed listener version at content 10", &toChat, 10, 4, 0, Post::Refused, true},
            {"a changed listener version above content 10", &toChat, 11, 4, 0, Post::Refused, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(sender.postMessage(c.message->data(), c.message->size(), c.senderVersion, c.encodedFor, c.sandbox), c.post);
            EXPECT_EQ(block.messageLength() != 0, c.stillPending);
            // One message at a time.
            if (c.stillPending) {
                EXPECT_EQ(sender.postMessage(toChat.data(), toChat.size(), 10, 3, 3), Post::Failed);
            }
            // Empties the slot for the next row, whose post would otherwise return Failed.
            block.clearMessage();
        }
        const std::vector<uint8_t> tooLong(LocalConnectionBlock::kMessageCapacity + 1, 0);
        // The slot is free at this point, so it is the size alone that makes the post fail.
        EXPECT_EQ(sender.postMessage(tooLong.data(), tooLong.size(), 10, 3, 3), Post::Failed);

        // A message waiting 5 s goes at the next check, with its names.
        atTick(clock, 1000);
        // The post stamps the message with tick 1000, so its age is 300 at the first check, which
        // keeps it, and 301 at the second, which drops it.
        ASSERT_EQ(sender.postMessage(toChat.data(), toChat.size(), 10, 3, 3), Post::Pending);
        atTick(clock, 1300);
        EXPECT_FALSE(listener.checkStaleMessage());
        EXPECT_EQ(block.listenerVersion("localhost:chat", 3), 3);
        atTick(clock, 1301);
        EXPECT_TRUE(listener.checkStaleMessage());
        EXPECT_EQ(block.messageLength(), 0u);
        // The listener's name went with the message, so its version drops from 3 to 0, the value
        // for a name that is not listed.
        EXPECT_EQ(block.listenerVersion("localhost:chat", 3), 0);
        // The slot is empty now, so a further check finds nothing stale and returns false.
        EXPECT_FALSE(listener.checkStaleMessage());
    }
    base::installPlatformClock(nullptr);
    sem_unlink(platform::semaphoreName(SemaphoreKind::PerUser, uid).c_str());
}

} // namespace
} // namespace realtime
