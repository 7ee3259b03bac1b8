// The registry's lookups of cancelled objects, cancelAll, the Iterator that
// holds the (recursive) lock while code it runs uses the manager, the
// objects the manager owns and deletes, the shutdown of a player's objects
// on the manual clock, and messages posted from many threads.

#include "tests/player/core/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include "player/core/async/ASyncStream.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

namespace coreplayer {
namespace {

using test::CountingMessage;
using test::Target;

// Counts the calls of the hook, so a test can tell a cancel that runs onCancel from one that
// merely changes the state. Its tests pass a null player, which leaves the registry free of any
// queue or clock.
struct CancelCounter final : ASyncObject {
    explicit CancelCounter(CorePlayer* player) : ASyncObject(player) { }
    void onCancel() override { ++cancels; }
    int cancels = 0;
};

TEST(AsyncManager, CancelledObjectsAreFoundOnlyAsCancelled)
{
    ASyncManager manager;
    CancelCounter a(nullptr), b(nullptr);
    int32_t ida = manager.add(&a), idb = manager.add(&b);
    // Cancelling by id moves the object to the cancelled lookup but does not call onCancel, which
    // is why a.cancels is still 0 below, while cancelAll brings b.cancels to 1.
    manager.cancel(ida);
    EXPECT_EQ(manager.findActive(ida), nullptr);
    EXPECT_EQ(manager.findCancelled(ida), &a);
    EXPECT_EQ(manager.findActive(idb), &b);
    EXPECT_EQ(manager.findCancelled(idb), nullptr);
    EXPECT_EQ(manager.findCancelled(999), nullptr);
    // cancelAll reaches only the objects still active, once each.
    manager.cancelAll();
    // The repeat finds b already cancelled, so its count must stay at 1.
    manager.cancelAll();
    EXPECT_EQ(a.cancels, 0);
    EXPECT_EQ(b.cancels, 1);
    EXPECT_EQ(manager.findCancelled(idb), &b);
    EXPECT_TRUE(a.idle()) << "objects start idle";
    // Both objects are locals that were added, not adopted, so the test takes them out itself.
    manager.remove(&a);
    manager.remove(&b);
}

// An object leaves the manager it was added to, and only while that
// manager is there: one that goes first (the process globals before the
// collector's last collection finalizes the objects) forgets its objects,
// so their destructors never reach its memory, here overwritten.
TEST(AsyncManager, AnObjectLeavesItsManagerOnlyWhileTheManagerIsThere)
{
    // Raw storage lets the manager be destroyed by hand while its bytes stay writable; with a heap
    // object the overwrite below would touch freed memory.
    alignas(ASyncManager) unsigned char storage[sizeof(ASyncManager)];
    auto* manager = new (storage) ASyncManager;
    // Three cases: kept is still registered when the manager goes, left has left before that, and
    // never was not added at all.
    CancelCounter kept(nullptr), left(nullptr), never(nullptr);
    const int32_t keptId = manager->add(&kept), leftId = manager->add(&left);
    left.leaveManager();
    EXPECT_EQ(manager->findActive(leftId), nullptr);
    EXPECT_EQ(manager->findActive(keptId), &kept);
    // Leaving a second time, or without having been added, must do nothing.
    left.leaveManager();
    never.leaveManager();
    // Placement new needs an explicit destructor call. The byte array has no destructor of its
    // own, so nothing destroys the manager twice.
    manager->~ASyncManager();
    // With every byte 0xff, a stale pointer or lock read from here would hold garbage instead of
    // plausible old values.
    std::memset(storage, 0xff, sizeof storage);
    kept.leaveManager();
    // The id outlives the manager, since it is read from the object itself.
    EXPECT_EQ(kept.id(), keptId);
}

TEST(AsyncManager, IteratorWalksOnePlayerAndAllowsReentry)
{
    test::PlayerFixture fixture;
    CorePlayer* first = fixture.makePlayer();
    CorePlayer* second = fixture.makePlayer();
    ASyncManager manager;
    Target a(first), b(second), c(first);
    manager.add(&a);
    manager.add(&b);
    manager.add(&c);
    std::vector<ASyncObject*> seen;
    // Declared ahead of the walk so that it outlives the iterator, but registered only from inside
    // it.
    Target late(first);
    {
        // The block bounds the iterator's life and with it the time the lock is held. Passing
        // first keeps b out of the walk.
        ASyncManager::Iterator it(manager, first);
        while (ASyncObject* object = it.next()) {
            seen.push_back(object);
            // The registry is changed on the first visit only; a wrong second visit is merely
            // recorded, for the assertion on the size to report.
            if (seen.size() > 1)
                continue;
            // What a poll's script may do on this thread: register, cancel,
            // look up and remove objects under the held lock. The other
            // object of the player goes before the walk reaches it.
            ASyncObject* other = object == &a ? static_cast<ASyncObject*>(&c) : &a;
            manager.add(&late);
            manager.cancel(other->id());
            // The lookup takes the lock that the iterator already holds on this thread; without a
            // recursive lock it would hang here.
            EXPECT_EQ(manager.findActive(other->id()), nullptr);
            manager.remove(other);
        }
    }
    ASSERT_EQ(seen.size(), 1u) << "removed during the walk: skipped; registered during it: not visited";
    // The test does not rely on the order of the walk: if a comes first, c is removed, and the
    // other way round.
    EXPECT_TRUE(seen[0] == &a || seen[0] == &c);
    size_t all = 0;
    {
        // A null player selects the objects of all players: one of a and c, plus b and late, makes
        // 3.
        ASyncManager::Iterator it(manager, nullptr);
        while (it.next())
            ++all;
    }
    EXPECT_EQ(all, 3u) << "the one kept, b and late";
    // One of a and c already left during the walk, so remove must accept an object that is no
    // longer registered.
    manager.remove(&a);
    manager.remove(&b);
    manager.remove(&c);
    manager.remove(&late);
    delete first;
    delete second;
}

TEST(AsyncManager, IteratorHoldsTheLockAgainstOtherThreads)
{
    ASyncManager manager;
    Target a(nullptr);
    int32_t id = manager.add(&a);
    // Atomic because the other thread writes it while this one reads it.
    std::atomic<bool> found { false };
    // Declared outside the block so that the join can follow the iterator's end. Joining while the
    // lock is held would deadlock, as the thread waits for that lock.
    std::thread other;
    {
        // No call of next is made: constructing the iterator is enough to take the lock.
        ASyncManager::Iterator it(manager, nullptr);
        other = std::thread([&] { found = manager.findActive(id) == &a; });
        // Gives the thread time to reach the lock. A late start cannot fail the test, since found
        // is still false then.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(found) << "the lookup waits for the walk";
    }
    other.join();
    EXPECT_TRUE(found);
    manager.remove(&a);
}

// An object the manager may own: it tells when it is deleted, records what
// the manager asks of it and may carry a URL load.
struct Probe final : ASyncObject, ASyncStreamCallback {
    // A probe on the stack passes null for deleted. The into pointer serves as an identity and is
    // not dereferenced here.
    Probe(CorePlayer* player, bool* deleted, bool isLoad = false, const void* into = nullptr,
        bool levelZero = false)
        : ASyncObject(player)
        , deleted(deleted)
        , isLoad(isLoad)
        , into(into)
        , levelZero(levelZero)
    {
    }
    ~Probe() override
    {
        // Writes to a flag outside the object, so the test can still read it after the deletion;
        // the flag must outlive the probe.
        if (deleted)
            *deleted = true;
    }
    // A non-null callback is what makes the probe a load; the others return null and get no
    // onError.
    ASyncStreamCallback* streamCallback() override { return isLoad ? this : nullptr; }
    void onError() override { ++errors; }
    const void* loadTarget() const override { return into; }
    bool replacesLevelZero() const override { return levelZero; }
    void onCancel() override { ++cancels; }
    void abort() override { ++aborts; }
    void requestShutdown(int64_t remaining, int64_t total) override
    {
        // The request is recorded and counted before the idle check, so the request that turns the
        // probe idle is included in both counts.
        shutdownRequests.push_back({ remaining, total });
        if (requestsSeen)
            ++*requestsSeen;
        // The size is at least 1 here, so the default becomesIdleAfter of 0 matches no request and
        // the probe stays busy until the test calls setIdle.
        if (becomesIdleAfter && shutdownRequests.size() == size_t(becomesIdleAfter))
            setIdle(true);
    }

    bool* deleted;
    bool isLoad;
    const void* into;
    bool levelZero;
    int errors = 0, cancels = 0, aborts = 0;
    int becomesIdleAfter = 0;
    size_t* requestsSeen = nullptr;   // counted outside, for a probe the manager deletes
    std::vector<std::pair<int64_t, int64_t>> shutdownRequests;
};

// A socket-like stream that only records the state changes it is told of.
struct QuietStream final : ASyncStream {
    explicit QuietStream(CorePlayer* player, int32_t state) : ASyncStream(player, state) { }
    bool connect(const std::string&, int32_t) override { return false; }
    bool connectAddress(const qnet::SocketAddress&, const std::string&, int32_t) override { return false; }
    void onConnect(bool) override { }
    void onClose() override { ++closeReports; }
    void onData(int32_t, const uint8_t*, uint32_t) override { }
    std::string getHost() const override { return {}; }
    int32_t getPort() const override { return 0; }
    const qnet::SocketAddress* getAddress() const override { return nullptr; }
    int32_t send(const uint8_t*, uint32_t length) override { return int32_t(length); }
    void close() override { ++closes; }
    ASyncStream* getSocketStream() override { return this; }
    int closeReports = 0, closes = 0;
};

TEST(AsyncManager, AMessageForAnObjectCancelledBeforeItRunsIsDisposedUnrun)
{
    test::PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    ASyncManager& manager = fixture.asyncManager();
    Target target(player);
    manager.add(&target);
    std::atomic<int> runs { 0 }, destroyed { 0 };
    // The message passes to the object with the call; from here the test sees it only through the
    // two counters.
    target.postMessage(new CountingMessage(0, &runs, &destroyed));
    EXPECT_EQ(player->queuedAsyncMessages(), 1u) << "queued under the object's id";
    // Cancelling leaves the message already queued where it is: the queue still holds 1 below, and
    // that message is disposed of when its turn comes.
    target.cancelAndRelease();
    target.postMessage(new CountingMessage(0, &runs, &destroyed));
    EXPECT_EQ(destroyed, 1) << "a cancelled object disposes of a new message at once";
    EXPECT_EQ(player->queuedAsyncMessages(), 1u);
    // This pass takes the first message out, finds its object cancelled and destroys it unrun,
    // which brings destroyed from 1 to 2.
    player->runAsyncMessages(1000);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(destroyed, 2);
    manager.remove(&target);
    delete player;
}

TEST(AsyncManager, PurgeDeletesOnlyIdleCancelledAdoptedObjectsOfThePlayer)
{
    test::PlayerFixture fixture;
    TestPlayer* first = fixture.makePlayer();
    TestPlayer* second = fixture.makePlayer();
    ASyncManager& manager = fixture.asyncManager();
    bool done = false, busy = false, active = false, foreign = false, orphan = false;
    // Hands the probe over and keeps a raw pointer, which is valid only until a purge or a
    // deletion of finished objects takes the probe.
    auto adopt = [&](CorePlayer* player, bool* deleted) {
        auto probe = std::make_unique<Probe>(player, deleted);
        Probe* raw = probe.get();
        manager.adopt(std::move(probe));
        return raw;
    };
    adopt(first, &done)->cancelAndRelease();
    Probe* working = adopt(first, &busy);
    // Marked busy before the cancel, so that being busy is the one thing that keeps it from the
    // first purge.
    working->setIdle(false);
    working->cancelAndRelease();
    Probe* running = adopt(first, &active);
    adopt(second, &foreign)->cancelAndRelease();
    adopt(nullptr, &orphan)->cancelAndRelease();
    Target owned(first);
    manager.add(&owned);
    // Cancelled like the adopted ones, but a local variable: deleting it would free stack memory,
    // so add and adopt must stay distinct.
    manager.cancel(owned.id());

    manager.purge(first);
    EXPECT_TRUE(done);
    EXPECT_TRUE(orphan) << "objects without a player go with any purge";
    EXPECT_FALSE(busy) << "a thread still works on it";
    EXPECT_FALSE(active);
    EXPECT_FALSE(foreign) << "another player's";
    EXPECT_EQ(manager.findCancelled(owned.id()), &owned) << "an object its owner keeps is never deleted";

    working->setIdle(true);
    // A null player purges for all players, so this reaches both working, idle by now, and the
    // probe of second. The active one stays.
    manager.purge(nullptr);
    EXPECT_TRUE(busy);
    EXPECT_TRUE(foreign);
    EXPECT_FALSE(active);
    EXPECT_EQ(manager.findActive(running->id()), running);

    // Objects of a closing player are not deleted while active, but their
    // loads are told of an error at every purge.
    bool loadDeleted = false;
    // The fourth argument in effect here is isLoad, true, so this probe can be told of errors; it
    // stays active until the end of the test.
    auto load = std::make_unique<Probe>(second, &loadDeleted, true);
    Probe* loadProbe = load.get();
    manager.adopt(std::move(load));
    manager.purge(nullptr);
    EXPECT_EQ(loadProbe->errors, 0);
    // Closing is what makes the difference: the purge before it reported nothing to the same load,
    // the one after it reports once.
    second->setClosing(true);
    manager.deleteFinished(nullptr);
    EXPECT_EQ(loadProbe->errors, 0) << "the per-tick deletion reports nothing";
    manager.purge(nullptr);
    EXPECT_EQ(loadProbe->errors, 1);
    EXPECT_FALSE(loadDeleted);
    // Once both are cancelled and idle, the next purge may delete them; loadProbe and running
    // dangle after it.
    running->cancelAndRelease();
    loadProbe->cancelAndRelease();
    manager.purge(nullptr);
    EXPECT_TRUE(active);
    EXPECT_TRUE(loadDeleted);
    manager.remove(&owned);
    second->setClosing(false);
    delete first;
    delete second;
}

TEST(AsyncManager, ShuttingDownAPlayerWaitsForItsBusyObjectOnThePlayersClock)
{
    test::PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    ASyncManager& manager = fixture.asyncManager();
    bool deleted = false, idleDeleted = false;
    auto connecting = std::make_unique<Probe>(player, &deleted, true);
    Probe* probe = connecting.get();
    // Busy, with becomesIdleAfter left at 0, so the shutdown has to run into its time limit.
    probe->setIdle(false);
    manager.adopt(std::move(connecting));
    manager.adopt(std::make_unique<Probe>(player, &idleDeleted));
    std::atomic<int> runs { 0 }, destroyed { 0 };
    probe->postMessage(new CountingMessage(0, &runs, &destroyed));

    // Moves the clock off its starting point, so that a wait measured from zero instead of from
    // the call would give other numbers below.
    fixture.clock.advanceMillis(1000);
    int64_t start = player->clock().nowMs();
    int sleeps = 0;
    // Stands in for a real sleep. The manual clock moves only here, so without the advance the
    // wait would not reach its limit.
    manager.shutdownPlayer(*player, [&](int32_t ms) {
        EXPECT_EQ(ms, 20);
        ++sleeps;
        fixture.clock.advanceMillis(uint64_t(ms));
    });
    EXPECT_EQ(probe->aborts, 1);
    EXPECT_EQ(destroyed, 1) << "the player's queued messages are dropped";
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(probe->errors, 1) << "its load is told of the end once";
    EXPECT_EQ(probe->cancels, 1);
    // The pointer to the player is cleared because the probe outlives the shutdown, yet the object
    // still knows that it had one.
    EXPECT_EQ(probe->player(), nullptr);
    EXPECT_TRUE(probe->hasPlayer());
    // Asked every 20 ms with the time left, until 60 s have passed.
    ASSERT_EQ(probe->shutdownRequests.size(), 3000u);
    for (size_t i = 0; i < probe->shutdownRequests.size(); ++i) {
        // The first request has 60000 ms left and the last, at i = 2999, has 60000 - 59980 = 20.
        // No request is made with 0 left.
        ASSERT_EQ(probe->shutdownRequests[i].first, 60000 - 20 * int64_t(i)) << i;
        ASSERT_EQ(probe->shutdownRequests[i].second, 60000);
    }
    EXPECT_EQ(sleeps, 3000);
    EXPECT_EQ(player->clock().nowMs() - start, 60000);
    EXPECT_TRUE(idleDeleted) << "cancelled with the rest and purged at the end";
    EXPECT_FALSE(deleted) << "still busy";
    probe->setIdle(true);
    // The probe has lost its player pointer, but a purge for all players still finds it now that
    // it is idle.
    manager.purge(nullptr);
    EXPECT_TRUE(deleted);
    delete player;
}

TEST(AsyncManager, ShutdownEndsAsSoonAsNoObjectIsBusy)
{
    test::PlayerFixture fixture;
    ASyncManager& manager = fixture.asyncManager();
    // An object idle from the start gets no request; one that turns idle at request n gets exactly
    // n.
    struct Row {
        bool busy;
        int idleAfter;
        size_t requests;
    } rows[] = { { false, 0, 0 }, { true, 1, 1 }, { true, 5, 5 } };
    for (const Row& row : rows) {
        TestPlayer* player = fixture.makePlayer();
        bool deleted = false;
        auto owned = std::make_unique<Probe>(player, &deleted, true);
        // Kept outside the probe, which the purge at the end of the shutdown deletes before the
        // checks read the count.
        size_t requests = 0;
        owned->setIdle(!row.busy);
        owned->becomesIdleAfter = row.idleAfter;
        owned->requestsSeen = &requests;
        manager.adopt(std::move(owned));
        std::vector<size_t> requestsAtSleep;
        manager.shutdownPlayer(*player, [&](int32_t ms) {
            requestsAtSleep.push_back(requests);
            fixture.clock.advanceMillis(uint64_t(ms));
        });
        EXPECT_TRUE(deleted) << "idle and cancelled: purged";
        EXPECT_EQ(requests, row.requests);
        // No pause after the round in which the object went idle.
        EXPECT_EQ(requestsAtSleep.size(), row.requests ? row.requests - 1 : 0);
        // Each pause follows one more request: with 5 requests, the four pauses see 1, 2, 3 and 4.
        for (size_t i = 0; i < requestsAtSleep.size(); ++i)
            EXPECT_EQ(requestsAtSleep[i], i + 1);
        delete player;
    }
}

TEST(AsyncManager, LoadsAndSocketsOfATargetAndThePlayersLoadsEnd)
{
    test::PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    TestPlayer* other = fixture.makePlayer();
    ASyncManager& manager = fixture.asyncManager();
    int movie = 0, otherMovie = 0;   // stand-ins for two script objects
    Probe intoMovie(player, nullptr, true, &movie);
    Probe intoOther(player, nullptr, true, &otherMovie);
    Probe levelZero(player, nullptr, true, nullptr, true);
    Probe foreignLoad(other, nullptr, true);
    QuietStream socket(player, ASyncStream::kConnected);
    socket.setScriptPlayer(&movie);
    QuietStream otherSocket(player, ASyncStream::kConnected);
    otherSocket.setScriptPlayer(&otherMovie);
    // The element type is spelled out because probes and streams have different types, from which
    // no common one can be deduced.
    for (ASyncObject* object : std::initializer_list<ASyncObject*> { &intoMovie, &intoOther, &levelZero,
             &foreignLoad, &socket, &otherSocket })
        manager.add(object);
    EXPECT_TRUE(socket.scriptPlayerIs(&movie));
    EXPECT_FALSE(socket.scriptPlayerIs(&otherMovie));
    EXPECT_FALSE(intoMovie.scriptPlayerIs(nullptr)) << "no movie is held";

    manager.closeStreamsOfTarget(&movie, false);
    EXPECT_EQ(intoMovie.errors, 1);
    EXPECT_EQ(intoOther.errors, 0);
    EXPECT_EQ(socket.state(), ASyncStream::kConnected) << "sockets only when asked";
    // The load is told again, since closing the streams of a target does not cancel it; the
    // socket, by contrast, ends up closed and cancelled.
    manager.closeStreamsOfTarget(&movie, true);
    EXPECT_EQ(intoMovie.errors, 2);
    EXPECT_EQ(socket.state(), ASyncStream::kClosed);
    EXPECT_EQ(socket.closeReports, 1);
    EXPECT_TRUE(socket.cancelled());
    EXPECT_EQ(otherSocket.state(), ASyncStream::kConnected);

    // Goes by player instead of target, so both movies' loads get one more error and the load of
    // the other player gets none.
    manager.abortPlayerLoads(player);
    EXPECT_EQ(intoMovie.errors, 3);
    EXPECT_EQ(intoOther.errors, 1);
    EXPECT_EQ(levelZero.errors, 0) << "a load that replaces level 0 goes on";
    EXPECT_EQ(foreignLoad.errors, 0);

    EXPECT_EQ(ASyncManager::findStream(&manager, intoOther.id(), false), &intoOther);
    EXPECT_EQ(ASyncManager::findStream(&manager, socket.id(), true), nullptr) << "no load";
    // From here the last argument matters: true also finds cancelled loads, false finds active
    // ones alone.
    manager.cancel(intoOther.id());
    EXPECT_EQ(ASyncManager::findStream(&manager, intoOther.id(), false), nullptr);
    EXPECT_EQ(ASyncManager::findStream(&manager, intoOther.id(), true), &intoOther);
    EXPECT_EQ(ASyncManager::findStream(nullptr, intoOther.id(), true), nullptr);
    for (ASyncObject* object : std::initializer_list<ASyncObject*> { &intoMovie, &intoOther, &levelZero,
             &foreignLoad, &socket, &otherSocket })
        manager.remove(object);
    delete player;
    delete other;
}

TEST(AsyncManager, PostIfActiveLeavesTheMessageToTheCallerWhenTheIdIsGone)
{
    test::PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    ASyncManager& manager = fixture.asyncManager();
    Target target(player);
    int32_t id = manager.add(&target);
    std::atomic<int> runs { 0 }, destroyed { 0 };
    EXPECT_TRUE(manager.postIfActive(&target, new CountingMessage(0, &runs, &destroyed), nullptr, id));
    EXPECT_EQ(player->queuedAsyncMessages(), 1u);
    manager.cancel(id);
    auto* kept = new CountingMessage(0, &runs, &destroyed);
    // A false result means the message was not taken, so the same one can be offered again with an
    // id that was not registered.
    EXPECT_FALSE(manager.postIfActive(&target, kept, nullptr, id));
    EXPECT_FALSE(manager.postIfActive(&target, kept, nullptr, 987654));
    EXPECT_EQ(destroyed, 0) << "still the caller's";
    // Brings destroyed to 1; the pass below disposes of the message queued before the cancel and
    // brings it to 2.
    delete kept;
    player->runAsyncMessages(1000);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(destroyed, 2);
    manager.remove(&target);
    delete player;
}

TEST(AsyncManager, EightThreadsPostThroughTheirObjectsWhileOneIsCancelled)
{
    test::PlayerFixture fixture;
    TestPlayer* player = fixture.makePlayer();
    ASyncManager& manager = fixture.asyncManager();
    Target kept(player), dropped(player);
    int32_t keptId = manager.add(&kept);
    int32_t droppedId = manager.add(&dropped);
    constexpr int kThreads = 8;
    constexpr int kEach = 400;
    std::atomic<int> keptRuns { 0 }, droppedRuns { 0 }, destroyed { 0 };
    // With go, forms a starting gate: the posters spin until all eight are up, so that their posts
    // overlap.
    std::atomic<int> ready { 0 };
    std::atomic<bool> go { false };
    // Each run moves the player's clock, so a pass of budget 0 runs one message.
    auto tick = [&] { fixture.clock.advanceMillis(1); };
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            ++ready;
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                // Odd threads post through the object and even ones through the manager by id, so
                // both ways compete. Since kept stays active, a refusal there is a failure.
                if (t % 2)
                    kept.postMessage(new CountingMessage(0, &keptRuns, &destroyed, tick));
                else if (!manager.postIfActive(&kept, new CountingMessage(0, &keptRuns, &destroyed, tick), nullptr,
                             keptId))
                    std::abort();
                // May be refused at any moment once dropped is cancelled; the delete on refusal is
                // what lets the final count of destroyed messages add up.
                auto* message = new CountingMessage(0, &droppedRuns, &destroyed, tick);
                if (!manager.postIfActive(&dropped, message, nullptr, droppedId))
                    delete message;
            }
        });
    }
    while (ready < kThreads)
        std::this_thread::yield();
    go = true;
    bool cancelledOnce = false;
    int droppedRunsAtCancel = -1;
    while (keptRuns < kThreads * kEach) {
        player->runAsyncMessages(0);   // one message a pass
        // True once more than 3200 / 4 = 800 messages of kept have run, so the cancel falls while
        // many are still to come.
        if (!cancelledOnce && keptRuns > kThreads * kEach / 4) {
            // Between two runs: nothing of the queue is running now.
            dropped.cancelAndRelease();
            // Messages run on this thread alone, so the count cannot change between the cancel and
            // this reading.
            droppedRunsAtCancel = droppedRuns;
            cancelledOnce = true;
        }
        std::this_thread::yield();
    }
    // Joined before the last pass, as a poster may still be adding or deleting a message for
    // dropped after kept has had all its runs.
    for (auto& thread : posters)
        thread.join();
    // What is left belongs to the cancelled object. It is disposed of without a run, so the clock
    // stands still and the budget is not used up.
    player->runAsyncMessages(1000);
    EXPECT_TRUE(cancelledOnce);
    EXPECT_EQ(keptRuns, kThreads * kEach);
    EXPECT_EQ(droppedRuns, droppedRunsAtCancel) << "nothing ran for the cancelled object afterwards";
    EXPECT_LT(droppedRuns, kThreads * kEach);
    // Two messages per round: 2 * 8 * 400 = 6400, whether run, disposed of by the queue or deleted
    // by a poster.
    EXPECT_EQ(destroyed, 2 * kThreads * kEach) << "every message disposed, run or not";
    EXPECT_EQ(player->queuedAsyncMessages(), 0u);
    manager.remove(&kept);
    manager.remove(&dropped);
    delete player;
}

} // namespace
} // namespace coreplayer
