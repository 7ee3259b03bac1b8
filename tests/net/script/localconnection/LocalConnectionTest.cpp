// LocalConnection between two players in one process over one shared
// block (two transports of the same per-user kind, each player with its
// own legacy heap and manager): names, sends and their statuses, the
// sender check, and the messages' four header forms, whose bytes an
// independent AMF0 reader (amf.py, written from the published format)
// reads back.

#include "net/script/localconnection/LegacyLocalConnectionClass.h"
#include "net/script/localconnection/LocalConnectionManager.h"
#include "net/script/localconnection/LocalConnectionMessage.h"
#include "net/script/localconnection/LocalConnectionSenderCheck.h"

#include "base/Clock.h"
#include "base/fixedmath/FastRandom.h"
#include "base/fixedmath/PlatformTimer.h"
#include "legacy/natives/LegacyNatives.h"
#include "legacy/natives/NativeCallPath.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "net/realtime/localconnection/LinuxSharedMemoryTransport.h"
#include "net/realtime/localconnection/LocalConnectionBlock.h"
#include "platform/sharedmemory/NamedSemaphore.h"
#include "tests/net/script/RecordingHandler.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace coreplayer {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;
using Lines = std::vector<std::string>;

// An argument as its text, an object as its "level".
coreplayer::test::RecordingHandler::Describe levelOrText(legacy::ScriptHeap& heap)
{
    // The lambda keeps a reference to the heap, so the heap must outlive the describer. Player and
    // ClassPlayer declare their heap before their recorder, which makes it the later of the two to
    // be destroyed.
    return [&heap](const ScriptAtom& value) {
        ScriptObject* object = value.objectValue();
        return legacy::atomToCString(object ? object->getMember("level") : value, heap.rules());
    };
}

// A per-user id no real account has, different per test process.
uint32_t testUid(uint32_t salt) { return 0x50000000u + uint32_t(getpid()) * 4 + salt; }

// "www.b.example" -> "b.example": the last two labels.
std::string lastTwoLabels(const std::string& url)
{
    std::string host = url.substr(url.find("://") == std::string::npos ? 0 : url.find("://") + 3);
    // With no slash, find gives npos and substr keeps the whole host.
    host = host.substr(0, host.find('/'));
    const size_t last = host.rfind('.');
    const size_t before = last == std::string::npos || last == 0 ? std::string::npos : host.rfind('.', last - 1);
    return before == std::string::npos ? host : host.substr(before + 1);
}

// A movie from a host: the domain is reduced to two labels while the exact domain keeps the full
// host. The tests change single fields of the result where they need https, exact domains or
// another sandbox.
LocalConnectionParty remote(const std::string& host, int version = 10)
{
    return LocalConnectionParty {.domain = lastTwoLabels(host), .exactDomain = host, .exactDomains = false, .https = false,
        .sandboxType = 0, .contentVersion = version, .filePath = {}};
}

// One player: its heap, its transport over the shared block and its manager.
struct Player {
    // Players built with the same uid meet in one block, and that is how two of them in one
    // process can talk. The domain reducer is handed to the manager here, so the tests decide what
    // counts as a domain.
    explicit Player(uint32_t uid)
        : transport(platform::SemaphoreKind::PerUser, uid)
        , manager(transport, heap, lastTwoLabels)
    {
    }
    ScriptObject* object() { return heap.makeObject(); }

    legacy::ScriptHeap heap;
    realtime::LinuxSharedMemoryTransport transport;
    // Declared after the heap and the transport, so it is destroyed before them: giving its names
    // back on destruction still needs the block.
    LocalConnectionManager manager;
    coreplayer::test::RecordingHandler recorder {heap, levelOrText(heap)};
};

// Two players over one block. By convention of the tests here, a listens and b sends.
class LocalConnection : public ::testing::Test {
protected:
    // Runs while both players still exist, as the members are destroyed after TearDown. Unlinking
    // removes only the semaphore's name; whoever has it open can go on using it.
    void TearDown() override { sem_unlink(platform::semaphoreName(platform::SemaphoreKind::PerUser, m_uid).c_str()); }

    // The names now registered in the block, in block order. It reads through a's transport, so it
    // can't be called once a has been reset.
    std::vector<std::string> names()
    {
        realtime::LocalConnectionBlock block(static_cast<uint8_t*>(a->transport.block()));
        return block.listeners();
    }
    // The number is made with the given heap, so pass the heap of the player that will use it.
    ScriptAtom number(legacy::ScriptHeap& heap, double value)
    {
        ScriptAtom atom;
        atom.setNumber(heap, value);
        return atom;
    }
    // The listening side goes first. A send is only queued until its own manager is serviced, so
    // what b writes in one round reaches a in the next round at the earliest.
    void tickBoth()
    {
        a->manager.service();
        b->manager.service();
    }

    // Must stay above a and b, whose initializers use it. testUid leaves four ids to a process
    // (pid * 4 plus the salt): this fixture takes salt 1, and the class test takes 2 and, through
    // uid + 1, 3.
    uint32_t m_uid = testUid(1);
    // Optional so that a test can destroy one player while the other keeps the block in use.
    std::optional<Player> a {std::in_place, m_uid};
    std::optional<Player> b {std::in_place, m_uid};
};

TEST_F(LocalConnection, NamesAreQualifiedTakenOnceAndGiveBack)
{
    ASSERT_NE(a->transport.block(), nullptr);
    // Equal addresses, not just equal contents: within one process both transports hand out the
    // same block.
    ASSERT_EQ(a->transport.block(), b->transport.block());
    const LocalConnectionParty movie = remote("a.b.example");
    ScriptObject* first = a->object();
    ScriptObject* second = a->object();
    ScriptObject* other = b->object();
    struct Case {
        const char* what;
        ScriptObject* object;
        std::string name;
        bool connected;
        Lines names;
    };
    // The rows build on each other and must keep their order. Each names list is the state left by
    // all rows so far, so a refused connect has to leave the previous list unchanged.
    const Case cases[] = {
        {"a plain name gets the domain", first, "chat", true, {"b.example:chat"}},
        {"a second connect of one object", first, "other", false, {"b.example:chat"}},
        {"a name with a colon", second, "x:y", false, {"b.example:chat"}},
        {"an empty name", second, "", false, {"b.example:chat"}},
        {"a name starting with _ stays", second, "_chat", true, {"b.example:chat", "_chat"}},
        {"another player cannot take a taken name", other, "CHAT", false, {"b.example:chat", "_chat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The object decides which player connects, since an object belongs to the heap of the
        // player that made it. The last row goes through b and so tests the name against the
        // shared block, where "CHAT" meets "chat" regardless of case.
        LocalConnectionManager& manager = c.object == other ? b->manager : a->manager;
        EXPECT_EQ(manager.connect(c.object, c.name, movie), c.connected);
        EXPECT_EQ(names(), c.names);
    }
    // A party without a domain is refused, even with a fresh object.
    EXPECT_FALSE(a->manager.connect(a->object(), "chat", LocalConnectionParty {}));
    EXPECT_TRUE(a->manager.close(first));
    // The second close finds nothing to give back and says so. The other object's "_chat" is left
    // alone.
    EXPECT_FALSE(a->manager.close(first));
    EXPECT_EQ(names(), Lines {"_chat"});
    // A manager that goes gives its names back.
    a.reset();
    b->recorder.lines.clear();
    // a is gone, so the block has to be read through b's transport.
    realtime::LocalConnectionBlock block(static_cast<uint8_t*>(b->transport.block()));
    EXPECT_TRUE(block.listeners().empty());
}

TEST_F(LocalConnection, SendsReachTheirListenersAndTheSenderHearsTheOutcome)
{
    const LocalConnectionParty site = remote("www.b.example");
    ScriptObject* listener = a->object();
    a->recorder.install(listener, "hello", "hello");
    ASSERT_TRUE(a->manager.connect(listener, "chat", site));
    ScriptObject* sender = b->object();
    b->recorder.install(sender, "onStatus", "onStatus");
    legacy::ScriptHeap& heap = b->heap;
    // Made in the sending player's heap. The listener gets its own values, read back from the
    // message bytes.
    const ScriptAtom oneTwoThree[] = {number(heap, 1), number(heap, 2), number(heap, 3)};

    struct Case {
        const char* what;
        LocalConnectionParty from;
        std::string name;
        std::string method;
        bool queued;
        Lines listenerHeard;
        Lines senderHeard;
    };
    // A copy of the site that differs in its domains and its sandbox type, so the row using it
    // fails for those alone.
    LocalConnectionParty localFiles = site;
    localFiles.domain = localFiles.exactDomain = "localhost";
    localFiles.sandboxType = 1;
    // The sender's status tells whether a listener was found, not whether it accepted the call. In
    // the second row "other.example" is not the listener's "b.example" and there is no
    // allowDomain, so hello is not called, yet the sender hears "status". Rows with queued false
    // are refused by send itself and bring no status at all.
    const Case cases[] = {
        {"arguments arrive in their order", site, "chat", "hello", true, {"hello 1 2 3"}, {"onStatus status"}},
        {"a qualified name", remote("other.example"), "b.example:chat", "hello", true, {}, {"onStatus status"}},
        {"no listener: an error status next tick", site, "nobody", "hello", true, {}, {"onStatus error"}},
        {"a local-with-files sender cannot see a remote name", localFiles, "b.example:chat", "hello", true, {}, {"onStatus error"}},
        {"the class's own methods in any case", site, "chat", "ONSTATUS", false, {}, {}},
        {"allowDomain is no method to send", site, "chat", "allowDomain", false, {}, {}},
        {"an empty method", site, "chat", "", false, {}, {}},
        {"a sender without a domain", LocalConnectionParty {}, "chat", "hello", false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        a->recorder.lines.clear();
        b->recorder.lines.clear();
        EXPECT_EQ(b->manager.send(sender, c.from, c.name, c.method, oneTwoThree), c.queued);
        EXPECT_EQ(b->manager.queuedMessages(), c.queued ? 1u : 0u);
        // Nothing happens before the ticks.
        EXPECT_TRUE(b->recorder.lines.empty());
        // One round for b to write the message and a later one for a to take it; the third leaves
        // room for the status to come back.
        for (int tick = 0; tick < 3; ++tick)
            tickBoth();
        EXPECT_EQ(a->recorder.lines, c.listenerHeard);
        EXPECT_EQ(b->recorder.lines, c.senderHeard);
        EXPECT_EQ(b->manager.queuedMessages(), 0u);
    }
}

TEST_F(LocalConnection, ASendWaitsForABusySlotUntilItsMessageGoesStale)
{
    // Ticks of the players' clock (sixtieths of a second).
    auto atTick = [](base::ManualClock& clock, uint64_t tick) { clock.setNanos((tick * 50000 + 2) / 3 * 1000); };
    base::ManualClock clock;
    // Message ages are measured on this clock, so the test can pass hundreds of ticks without
    // waiting.
    base::installPlatformClock(&clock);
    {
        ScriptObject* listener = a->object();
        a->recorder.install(listener, "hello", "hello");
        ASSERT_TRUE(a->manager.connect(listener, "chat", remote("b.example")));
        // Another writer's message whose first value is a number: no one
        // can take it, so it holds the slot.
        realtime::LocalConnectionBlock block(static_cast<uint8_t*>(a->transport.block()));
        // A single AMF0 number: one type byte and eight bytes of value. A message has to begin
        // with the target name as a string, so this one matches no listener.
        const uint8_t number[] = {0x00, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0};
        // The conversion rounds up to a whole microsecond so that the clock never falls just short
        // of the tick. Tick 1000 gives 50000002 / 3 = 16666667 microseconds, slightly past 1000
        // sixtieths of a second; rounding down would read as tick 999.
        atTick(clock, 1000);
        // The block is written under the lock, and the lock time becomes the message's timestamp,
        // from which its age is counted. The lock has to be released before the managers are
        // serviced, as they need it themselves.
        ASSERT_NE(a->transport.lock(), 0);
        const uint32_t written = a->transport.lockTime();
        ASSERT_TRUE(block.writeMessage(number, sizeof number, written));
        a->transport.unlock();
        ScriptObject* sender = b->object();
        b->recorder.install(sender, "onStatus", "onStatus");
        ASSERT_TRUE(b->manager.send(sender, remote("b.example"), "chat", "hello", {}));
        tickBoth();
        // The slot is taken, so the send stays queued and the sender hears neither success nor
        // error yet.
        EXPECT_EQ(b->manager.queuedMessages(), 1u);
        EXPECT_TRUE(b->recorder.lines.empty());
        // More than 300 ticks after it was written the message goes and the
        // queued send takes the slot.
        atTick(clock, 1000 + 300);
        // The age is now exactly 300, which is not yet more than the limit, so the slot is still
        // held.
        tickBoth();
        EXPECT_EQ(b->manager.queuedMessages(), 1u);
        // An age of 361 is past the limit. The first round frees the slot and lets b write; the
        // second lets a take the message.
        atTick(clock, 1000 + 361);
        tickBoth();
        tickBoth();
        EXPECT_EQ(b->manager.queuedMessages(), 0u);
        EXPECT_EQ(b->recorder.lines, Lines {"onStatus status"});
        EXPECT_EQ(a->recorder.lines, Lines {"hello"});
    }
    // The clock is a local of this test while the players live until the fixture is destroyed, so
    // it must be taken out before the function returns.
    base::installPlatformClock(nullptr);
}

TEST_F(LocalConnection, AMessageOverTheSlotIsRefused)
{
    const LocalConnectionParty site = remote("b.example");
    ScriptObject* sender = b->object();
    // The size of everything but the argument. It is written for version 0 because no listener is
    // connected in this test.
    const size_t bare = writeLocalConnectionMessage(b->heap, "b.example:chat", site, 0, "hello", {}).size();
    // A string argument takes 3 bytes besides its text.
    for (const auto& [total, queued] : {std::pair {LocalConnectionManager::kMaxMessageBytes, true}, std::pair {LocalConnectionManager::kMaxMessageBytes + 1, false}}) {
        SCOPED_TRACE(total);
        // Fills the message to exactly total bytes: bare, 3 for the string's type byte and
        // two-byte length, and total - bare - 3 characters.
        const ScriptAtom text[] = {b->heap.string(std::string(total - bare - 3, 'x'))};
        EXPECT_EQ(b->manager.send(sender, site, "chat", "hello", text), queued);
    }
    // Only the message of exactly the maximum size was queued; the refused one left nothing
    // behind.
    EXPECT_EQ(b->manager.queuedMessages(), 1u);
}

TEST_F(LocalConnection, TheSenderCheckAsksAllowDomainOrComparesDomains)
{
    struct Case {
        const char* what;
        std::string senderHost;
        std::optional<bool> allowDomain;   // none: the listener has no such method
        bool delivered;
        Lines asked;
    };
    const Case cases[] = {
        {"the same domain without allowDomain", "www.b.example", std::nullopt, true, {}},
        {"another domain without allowDomain", "c.example", std::nullopt, false, {}},
        {"allowDomain says yes to another domain", "x.c.example", true, true, {"allowDomain c.example"}},
        {"allowDomain says no to the same domain", "b.example", false, false, {"allowDomain b.example"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptObject* listener = a->object();
        a->recorder.install(listener, "hello", "hello");
        a->recorder.answer.reset();
        if (c.allowDomain)
            a->recorder.answer = ScriptAtom::boolean(*c.allowDomain);
        // Installed only when the row has an answer, because a listener lacking the method takes a
        // different path from one whose method says no.
        if (c.allowDomain)
            a->recorder.install(listener, "allowDomain", "allowDomain");
        ASSERT_TRUE(a->manager.connect(listener, "chat", remote("www.b.example")));
        a->recorder.lines.clear();
        // The name is written out in full, since a plain "chat" from c.example would become
        // "c.example:chat" and miss the listener.
        ASSERT_TRUE(b->manager.send(b->object(), remote(c.senderHost), "b.example:chat", "hello", {}));
        for (int tick = 0; tick < 3; ++tick)
            tickBoth();
        // The order matters: allowDomain is asked before the method is called, and after a no
        // there is no call.
        Lines expected = c.asked;
        if (c.delivered)
            expected.push_back("hello");
        EXPECT_EQ(a->recorder.lines, expected);
        // Frees "b.example:chat" for the next row, which connects a new listener under the same
        // name.
        EXPECT_TRUE(a->manager.close(listener));
    }
}

TEST_F(LocalConnection, HeaderFormsFollowTheListenersVersionAndReadBack)
{
    legacy::ScriptHeap& heap = a->heap;
    // The fields differ from the defaults of remote(), so a field that is dropped or swapped in a
    // header shows up in the values.
    LocalConnectionParty files = remote("www.b.example", 9);
    files.exactDomains = true;
    files.https = true;
    files.sandboxType = 1;
    files.filePath = "/movies/m.qvx";
    const ScriptAtom arguments[] = {number(heap, 1), heap.string("two")};
    const std::string folder = qx::test::temporaryPath("lc-forms");
    std::filesystem::create_directories(folder);
    struct Case {
        int version;
        int form;
        Lines values;   // as amf.py reads them: marker and value
    };
    // Each form adds to the one before. Form 6 has the target, the reduced domain and the method;
    // 7 switches to the exact domain and adds two Booleans; 8 adds sandbox type, content version
    // and file path; 9 adds one more number. The arguments come last and in reverse, so 1 and
    // "two" are written as "two", then 1.
    const Case cases[] = {
        {1, 6, {"2 \"b.example:chat\"", "2 \"b.example\"", "2 \"hello\"", "2 \"two\"", "0 1"}},
        {2, 7, {"2 \"b.example:chat\"", "2 \"www.b.example\"", "1 true", "1 true", "2 \"hello\"", "2 \"two\"", "0 1"}},
        {3, 8, {"2 \"b.example:chat\"", "2 \"www.b.example\"", "1 true", "1 true", "0 1", "0 9", "2 \"/movies/m.qvx\"", "2 \"hello\"",
                   "2 \"two\"", "0 1"}},
        {4, 9, {"2 \"b.example:chat\"", "2 \"www.b.example\"", "1 true", "1 true", "0 1", "0 9", "2 \"/movies/m.qvx\"", "0 0",
                   "2 \"hello\"", "2 \"two\"", "0 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::vector<uint8_t> bytes = writeLocalConnectionMessage(heap, "b.example:chat", files, c.version, "hello", arguments);
        const std::string file = folder + "/v" + std::to_string(c.version) + ".amf";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the tool opens it.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        const qx::test::ToolRun read = qx::test::runTool({"python3", AMF_PEER, "describe", file});
        ASSERT_TRUE(read.succeeded()) << read.output;
        Lines values;
        // Splits the output into lines and skips empty ones. A last line without a newline ends at
        // the size of the output, which puts the next start past the end and stops the loop.
        for (size_t at = 0, end; at < read.output.size(); at = end + 1) {
            end = read.output.find('\n', at);
            if (end == std::string::npos)
                end = read.output.size();
            if (end > at)
                values.push_back(read.output.substr(at, end - at));
        }
        EXPECT_EQ(values, c.values);
        // Receives the offset just behind the method name, where the arguments start.
        size_t argumentsAt = 0;
        const std::optional<LocalConnectionHeader> header = readLocalConnectionHeader(heap, bytes.data(), bytes.size(), argumentsAt);
        ASSERT_TRUE(header);
        EXPECT_EQ(header->form, c.form);
        EXPECT_EQ(header->target, "b.example:chat");
        EXPECT_EQ(header->method, "hello");
        // Forms 6 and 7 don't carry a sandbox type. The reader leaves it unset rather than 0,
        // because 0 is itself a type.
        EXPECT_EQ(header->sandboxType.has_value(), c.form >= 8);
        EXPECT_EQ(header->filePath, c.form >= 8 ? "/movies/m.qvx" : "");
        // Reading turns the reversed arguments round again, so they come back in the order of the
        // call.
        const std::vector<ScriptAtom> back = readLocalConnectionArguments(heap, bytes.data() + argumentsAt, bytes.size() - argumentsAt);
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[0].numberValue(), 1);
        EXPECT_EQ(back[1].stringValue(), "two");
    }
    // Malformed headers, and an application's domain.
    struct Bad {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each row breaks one rule of the layout. Target and domain must be strings, what follows must
    // be the method or a pair of Booleans, and a string must not claim more bytes than are left:
    // the cut domain announces 9 and has 1.
    const Bad bad[] = {
        {"a number first", {0x00, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0}},
        {"a number third", {0x02, 0, 1, 'a', 0x02, 0, 1, 'b', 0x00, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"one Boolean", {0x02, 0, 1, 'a', 0x02, 0, 1, 'b', 0x01, 1, 0x02, 0, 1, 'm'}},
        {"cut inside the domain", {0x02, 0, 1, 'a', 0x02, 0, 9, 'b'}},
        {"no method", {0x02, 0, 1, 'a', 0x02, 0, 1, 'b'}},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.what);
        size_t at = 0;
        EXPECT_FALSE(readLocalConnectionHeader(heap, c.bytes.data(), c.bytes.size(), at));
    }
    LocalConnectionParty app = remote("x");
    app.exactDomain = "app#com.example.tool";
    // Version 3 is used because its form carries a sandbox type. The party's own type is 0, so the
    // application sandbox read back below stems from its exact domain.
    const std::vector<uint8_t> fromApp = writeLocalConnectionMessage(heap, "_x", app, 3, "m", {});
    size_t at = 0;
    const std::optional<LocalConnectionHeader> header = readLocalConnectionHeader(heap, fromApp.data(), fromApp.size(), at);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->sandboxType, LocalConnectionHeader::kApplicationSandbox);
}

// A player whose legacy globals have the LocalConnection class (row 2200)
// over per-user test blocks, its movie the given party.
struct ClassPlayer {
    // Both kinds of block are opened as per-user ones, with uid and uid + 1, which keeps the test
    // away from a block shared by the whole machine. The lambdas hold this, so the object must
    // stay where it was built.
    ClassPlayer(uint32_t uid, LocalConnectionParty party)
        : natives(path, random)
        , movie {std::move(party), false}
        , localConnections(
              heap,
              [uid](bool perUser) { return std::make_unique<realtime::LinuxSharedMemoryTransport>(platform::SemaphoreKind::PerUser, uid + (perUser ? 1 : 0)); },
              [this] { return movie; }, lastTwoLabels)
    {
        natives.table().bind(LegacyLocalConnectionClass::kClassId, localConnections);
        natives.makeGlobalObjects(heap);
    }
    ScriptObject* make() { return legacy::constructGlobalByName(heap, "LocalConnection", heap.makeObject()); }
    // Fails the test if the method can't be called, and returns the result as text, so Booleans
    // compare as "true" and "false".
    std::string call(ScriptObject* object, const char* method, std::vector<ScriptAtom> args = {})
    {
        ScriptAtom result;
        EXPECT_TRUE(legacy::callMethod(object, method, args, result)) << method;
        return legacy::atomToCString(result, heap.rules());
    }

    legacy::ScriptHeap heap;
    legacy::DirectCallPath path;
    base::FastRandomState random;
    legacy::LegacyNatives natives;
    // Read each time the class asks for its caller, so a change made here during a test applies to
    // later calls.
    LocalConnectionCaller movie;
    LegacyLocalConnectionClass localConnections;
    coreplayer::test::RecordingHandler recorder {heap, levelOrText(heap)};
};

TEST(LegacyLocalConnection, TwoPlayersTalkThroughTheClassNatives)
{
    const uint32_t uid = testUid(2);
    {
        // The inner scope ends both players before their semaphores are unlinked below.
        ClassPlayer listening(uid, remote("www.b.example"));
        ClassPlayer sending(uid, remote("b.example"));
        ScriptObject* lc = listening.make();
        ASSERT_EQ(lc->kind(), LegacyLocalConnectionClass::kKind);
        listening.recorder.install(lc, "hello", "hello");
        EXPECT_EQ(listening.call(lc, "domain"), "b.example");
        EXPECT_EQ(listening.call(lc, "connect", {listening.heap.string("chat")}), "true");
        // The object is already connected, so its own name is refused a second time.
        EXPECT_EQ(listening.call(lc, "connect", {listening.heap.string("chat")}), "false");
        EXPECT_EQ(listening.call(lc, "connect", {}), "false");

        ScriptObject* out = sending.make();
        sending.recorder.install(out, "onStatus", "onStatus");
        legacy::ScriptHeap& heap = sending.heap;
        auto number = [&](double value) {
            ScriptAtom atom;
            atom.setNumber(heap, value);
            return atom;
        };
        // Both movies reduce to "b.example", so the plain name "chat" means the same connection on
        // either side and the sender check finds equal domains.
        EXPECT_EQ(sending.call(out, "send", {heap.string("chat"), heap.string("hello"), number(1), number(2), number(3)}), "true");
        EXPECT_EQ(sending.call(out, "send", {heap.string("chat"), heap.string("onStatus")}), "false");
        EXPECT_EQ(sending.call(out, "send", {heap.string("chat")}), "false");
        for (int tick = 0; tick < 3; ++tick) {
            // The listening player is serviced first, as in the fixture, so a message needs a
            // second round to arrive.
            listening.localConnections.service();
            sending.localConnections.service();
        }
        EXPECT_EQ(listening.recorder.lines, Lines {"hello 1 2 3"});
        EXPECT_EQ(sending.recorder.lines, Lines {"onStatus status"});

        // The per-user flag changes until the object is used; the blocks
        // of the two kinds are apart.
        ScriptObject* own = sending.make();
        EXPECT_EQ(legacy::atomToCString(own->getMember("isPerUser"), heap.rules()), "false");
        own->setMemberByName("isPerUser", ScriptAtom::boolean(true));
        EXPECT_EQ(legacy::atomToCString(own->getMember("isPerUser"), heap.rules()), "true");
        // "b.example:chat" is still held by the listening object, but in the other block, so this
        // connect succeeds.
        EXPECT_EQ(sending.call(own, "connect", {heap.string("chat")}), "true");
        // The object is connected now, so the assignment is ignored and the flag keeps its value.
        own->setMemberByName("isPerUser", ScriptAtom::boolean(false));
        EXPECT_EQ(legacy::atomToCString(own->getMember("isPerUser"), heap.rules()), "true");

        EXPECT_EQ(listening.call(lc, "close"), "true");
        EXPECT_EQ(listening.call(lc, "close"), "false");
        // The object has just been closed and its name is free, so the refusal that follows can
        // come only from this flag. The last connect shows that the refusal left nothing behind.
        listening.movie.networkingDisabled = true;
        EXPECT_EQ(listening.call(lc, "connect", {listening.heap.string("chat")}), "false");
        listening.movie.networkingDisabled = false;
        EXPECT_EQ(listening.call(lc, "connect", {listening.heap.string("chat")}), "true");
    }
    for (uint32_t id : {uid, uid + 1})
        sem_unlink(platform::semaphoreName(platform::SemaphoreKind::PerUser, id).c_str());
}

// A block whose lock another player holds for good: the lock is never
// taken.
class HeldElsewhere final : public realtime::SharedMemoryTransport {
public:
    // The block is real memory of the full size, filled with zeros, so the manager does have a
    // block and can fail only at the lock.
    HeldElsewhere() : m_bytes(realtime::LocalConnectionBlock::kSize) { setBlock(m_bytes.data(), true); }
    // Zero means the lock was not taken; the fixture's own write checks for a value other than 0.
    int32_t lock() override { return 0; }
    void unlock() override { }
    uint32_t lockTime() const override { return 0; }
    uint32_t staleMessageAge() const override { return 300; }

private:
    std::vector<uint8_t> m_bytes;
};

TEST(LocalConnectionManager, ABlockThatCannotBeLockedTakesNoNameAndNoSend)
{
    legacy::ScriptHeap heap;
    HeldElsewhere transport;
    LocalConnectionManager manager(transport, heap, lastTwoLabels);
    ScriptObject* object = heap.makeObject();
    // No sender could find the name: connect says so.
    EXPECT_FALSE(manager.connect(object, "chat", remote("b.example")));
    EXPECT_EQ(manager.listenerCount(), 0u);
    EXPECT_FALSE(manager.send(object, remote("b.example"), "chat", "hello", {}));
    EXPECT_EQ(manager.queuedMessages(), 0u);
    // Servicing has to cope with the failed lock too, and the block must still be empty
    // afterwards.
    manager.service();
    realtime::LocalConnectionBlock block(static_cast<uint8_t*>(transport.block()));
    EXPECT_TRUE(block.listeners().empty());
}

TEST(LocalConnectionSenderCheck, TheMethodAndDecisionFollowDomainsAndSandboxes)
{
    // An empty type stands for the forms that carry no sandbox type, as opposed to type 0.
    auto header = [](int form, std::string domain, bool exact, bool https, std::optional<int> type) {
        LocalConnectionHeader h;
        h.form = form;
        h.senderDomain = std::move(domain);
        h.exactDomains = exact;
        h.https = https;
        h.sandboxType = type;
        return h;
    };
    auto listener = [](bool exact, bool https, int type, int version) {
        return LocalConnectionParty {.domain = "b.example", .exactDomain = "www.b.example", .exactDomains = exact, .https = https,
            .sandboxType = type, .contentVersion = version, .filePath = {}};
    };
    // Wraps the reducer with the signature the check is given, so the test controls how domains
    // are shortened.
    auto domainOf = [](const std::string& url) { return lastTwoLabels(url); };
    struct Case {
        const char* what;
        LocalConnectionHeader header;
        LocalConnectionParty listener;
        std::optional<bool> answer;
        const char* method;
        std::string asked;
        bool allowed;
    };
    const Case cases[] = {
        {"old rules reduce the domain", header(8, "www.b.example", false, false, 0), listener(false, false, 0, 10), std::nullopt,
            "allowDomain", "b.example", true},
        {"the oldest form keeps it and refuses a remote sender", header(6, "www.b.example", false, false, {}), listener(false, false, 0, 10),
            std::nullopt, "allowDomain", "www.b.example", false},
        {"a local sender of an old form is taken", header(7, "localhost", false, false, {}), listener(false, false, 0, 10), std::nullopt,
            "allowDomain", "localhost", true},
        {"exact domains compare the exact domain", header(8, "www.b.example", true, false, 0), listener(true, false, 0, 10), std::nullopt,
            "allowDomain", "www.b.example", true},
        {"http to an https listener is strict", header(8, "www.b.example", true, false, 0), listener(true, true, 0, 10), std::nullopt,
            "allowInsecureDomain", "www.b.example", false},
        {"https to an https listener is not", header(8, "www.b.example", true, true, 0), listener(true, true, 0, 10), std::nullopt,
            "allowDomain", "www.b.example", true},
        {"local trusted is taken", header(8, "localhost", false, false, 3), listener(false, false, 0, 10), std::nullopt, "allowDomain",
            "localhost", true},
        {"another sandbox is refused", header(8, "localhost", false, false, 2), listener(false, false, 0, 10), std::nullopt, "allowDomain",
            "localhost", false},
        {"a yes between local-with-files and remote is still no", header(8, "localhost", false, false, 1), listener(false, false, 0, 10), true,
            "allowDomain", "localhost", false},
        {"a yes between local sandboxes is still no", header(9, "localhost", false, false, 2), listener(false, false, 1, 10), true,
            "allowDomain", "localhost", false},
        {"a yes of an older form decides", header(7, "localhost", false, false, {}), listener(false, false, 1, 10), true, "allowDomain",
            "localhost", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The decision has two steps: the first picks the method to ask and the domain to pass,
        // the second weighs the listener's answer. With no answer the domains and sandboxes decide
        // alone.
        const LocalConnectionCheck check = chooseLocalConnectionCheck(c.header, c.listener, domainOf);
        EXPECT_STREQ(check.method, c.method);
        EXPECT_EQ(check.domain, c.asked);
        EXPECT_EQ(localConnectionSenderAllowed(c.header, c.listener, check, c.answer), c.allowed);
    }
}

} // namespace
} // namespace coreplayer
