// The shared-object message's bytes, the server URI rules and the paths of
// remote shared objects over a real sandbox.

#include "storage/shared/SharedObjectMessage.h"
#include "storage/shared/SharedObjectPaths.h"
#include "tests/platform/files/TempSandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace storage {
namespace {

// Pins down how a server URI is cleaned and judged, how a shared-object message looks byte for
// byte, and which identity and local file a remote object gets. The URI and message tests work on
// literals in memory; only the last test needs the fixture and its temporary folder. Writer and
// readers are checked apart, each against bytes spelled out by hand, so a mistake made alike in
// both cannot cancel out.
TEST(RemoteUri, NormalisingTakesTheInnermostServerUriWithoutItsQuery)
{
    struct Case {
        const char* uri;
        const char* normalised;
    };
    const Case cases[] = {
        { "rtmp://host/app", "rtmp://host/app" },
        { "rtmp://host/app?x=1", "rtmp://host/app" },
        { "rtmpt://host/app/room", "rtmpt://host/app/room" },
        { "rtmps://host/a?b", "rtmps://host/a" },
        // Text before the first server URI is dropped.
        { "proxy:rtmp://host/app", "rtmp://host/app" },
        // A server URI inside the query wins, however deep.
        { "rtmp://gate/x?to=rtmp://inner/app?k=rtmpt://deepest/y?z", "rtmpt://deepest/y" },
        // A query "rtmp" that starts no server URI does not count.
        { "rtmp://host/app?rtmpfoo", "rtmp://host/app" },
        // Not starting a server URI at the first "rtmp": unchanged, query and all.
        { "http://host/rtmp?rtmp://inner/app", "http://host/rtmp?rtmp://inner/app" },
        { "rtmpx://host/app?y", "rtmpx://host/app?y" },
        { "rtmfp://host/app?y", "rtmfp://host/app?y" },
        { "no server here", "no server here" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizeRemoteUri(c.uri), c.normalised) << c.uri;
}

TEST(RemoteUri, OnlyRealTimeServersWithAValidPathAreAccepted)
{
    struct Case {
        const char* uri;
        bool valid;
    };
    // The scheme matches in either case, and the path needs something after its slash, with no
    // space and no empty segment. RTMFP passes here although normalizeRemoteUri leaves such a URI
    // alone, query included.
    const Case cases[] = {
        { "rtmp://host/app", true },     { "RTMPT://host/app/room", true }, { "rtmps://host/app", true },
        { "rtmfp://host/app", true },    { "http://host/app", false },      { "rtmp://host", false },
        { "rtmp://host/", false },       { "rtmp://host/a b", false },      { "rtmp://host/a//b", false },
        { "rtmp:/host/app", false },     { "/app", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidRemoteUri(c.uri), c.valid) << c.uri;
    // Host, port and query are left out but the letter case stays; a URI without a path gives an
    // empty string.
    EXPECT_EQ(uriPath("rtmp://host:1935/App/Room?x"), "/App/Room");
    EXPECT_EQ(uriPath("rtmp://host"), "");
}

std::vector<uint8_t> bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(uint8_t(v));
    return out;
}

TEST(SharedObjectMessage, WriterLaysOutHeaderAndPatchedEvents)
{
    // The last argument has four different bytes, so a wrong byte order would show. With the
    // leading 0 the header is 1 + 2 + 2 + 4 + 4 + 4 = 17 bytes; without it, 16.
    SharedObjectMessageWriter message(true, "ab", 7, 0x0A, 0x01020304);
    message.emptyEvent(SharedObjectEventType::Use);
    // The payload's length is known only once it is written, so the event must be closed with
    // endEvent: here the length is 3, two bytes for the string's count and one for its letter.
    message.beginEvent(SharedObjectEventType::RequestRemove);
    message.writeCountedString("k");
    message.endEvent();
    EXPECT_EQ(message.eventCount(), 2u);
    EXPECT_EQ(message.bytes(), bytes({ 0, 0, 2, 'a', 'b', 0, 0, 0, 7, 0, 0, 0, 0x0A, 1, 2, 3, 4,   //
                                       1, 0, 0, 0, 0,                                             //
                                       10, 0, 0, 0, 3, 0, 1, 'k' }));
    SharedObjectMessageWriter plain(false, "ab", 0, 0, 0);
    EXPECT_EQ(plain.bytes().size(), 16u);
    EXPECT_EQ(plain.bytes()[0], 0);
    EXPECT_EQ(plain.bytes()[1], 2);
}

TEST(SharedObjectMessage, HeadersAndRecordsAreBoundedByTheMessage)
{
    // An AMF3 message must start with 0; any message needs its whole header.
    const auto good = bytes({ 0, 0, 1, 'r', 0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0, 0 });
    auto header = readSharedObjectMessageHeader(good.data(), good.size(), true);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->name, "r");
    EXPECT_EQ(header->version, 9u);
    EXPECT_EQ(header->flags, 2u);
    // The header is 1 + 2 + 1 + 12 = 16 bytes, the whole input, so the events would begin at its
    // end and one byte less cuts the last field.
    EXPECT_EQ(header->eventsBegin, good.size());
    EXPECT_FALSE(readSharedObjectMessageHeader(good.data(), good.size() - 1, true));
    // From the second byte on, the high byte of the name's count sits where the marker belongs.
    // The count after it would then be 1, 'r' = 0x0172 = 370, far more than the 12 bytes left.
    EXPECT_FALSE(readSharedObjectMessageHeader(good.data() + 1, good.size() - 1, true));   // no leading 0
    EXPECT_TRUE(readSharedObjectMessageHeader(good.data() + 1, good.size() - 1, false));
    const auto longName = bytes({ 0, 0, 9, 'r' });
    EXPECT_FALSE(readSharedObjectMessageHeader(longName.data(), longName.size(), true));

    // Three records: a whole one, an empty one, then one whose length runs
    // one byte past the end, which ends the message.
    const auto events = bytes({ 4, 0, 0, 0, 2, 'x', 'y', 11, 0, 0, 0, 0, 9, 0, 0, 0, 3, 'a', 'b' });
    SharedObjectEventReader reader(events.data(), events.size(), 0);
    SharedObjectEvent event;
    ASSERT_TRUE(reader.next(event));
    EXPECT_EQ(event.type, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(event.payload), event.length), "xy");
    ASSERT_TRUE(reader.next(event));
    EXPECT_EQ(event.type, 11);
    EXPECT_EQ(event.length, 0u);
    // Each record takes 5 bytes plus its payload: 7, then 5, then 8 wanted with 7 left. The second
    // call checks that the reader stays finished.
    EXPECT_FALSE(reader.next(event));
    EXPECT_FALSE(reader.next(event));
    // A record header cut short ends it too.
    SharedObjectEventReader cut(events.data(), 4, 0);
    EXPECT_FALSE(cut.next(event));

    size_t at = 0;
    const auto strings = bytes({ 0, 2, 'h', 'i', 0, 5, 'x' });
    EXPECT_EQ(readCountedString(strings.data(), strings.size(), at), "hi");
    EXPECT_EQ(at, 4u);
    // The count asks for 5 bytes and one is left; a failed read must leave the position before the
    // count.
    EXPECT_FALSE(readCountedString(strings.data(), strings.size(), at));
    EXPECT_EQ(at, 4u);
}

class RemotePathsTest : public ::testing::Test {
protected:
    // The order of these members matters: files is built on the sandbox's folder and store on
    // files, and they are destroyed in reverse.
    platform::test::TempSandbox sandbox;
    platform::CTFileManager files { sandbox.root() };
    SharedObjectStore store { files };
};

TEST_F(RemotePathsTest, IdentityFollowsTheServerPathAndTheCopyItsExtension)
{
    struct Case {
        const char* uri;
        const char* localPath;
        bool persistent;
        bool secure;
        const char* identity;   // null: refused
        const char* relative;   // under the main root; "" without a copy
    };
    // The identity is the movie's host, the object's name and the server's path; the server's host
    // takes no part. The copy lies under host, local path and server path, as in /example.com +
    // /game + /app + /chat.ssr, where a secure object gets .ssr instead of .sor.
    const Case cases[] = {
        { "rtmp://media.example.com/app/room", "", false, false, "/example.com/chat/app/room", "" },
        { "rtmp://other.example.net/App", "", false, false, "/example.com/chat/App", "" },
        { "rtmp://media.example.com/app", "/", true, false, "/example.com/chat/app", "/example.com/app/chat.sor" },
        { "rtmp://media.example.com/app", "/game", true, true, "/example.com/chat/app", "/example.com/game/app/chat.ssr" },
        { "rtmp://media.example.com/app", "/elsewhere", true, false, nullptr, "" },   // not above the movie
        { "http://media.example.com/app", "", false, false, nullptr, "" },
        { "rtmp://media.example.com", "", false, false, nullptr, "" },
    };
    const SharedObjectOrigin origin = SharedObjectOrigin::fromUrl("http://example.com/game/run.qvx");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.uri) + " " + c.localPath);
        SharedObjectPaths paths;
        const bool made = remoteSharedObjectFilePath(store, origin, c.uri, c.localPath, "chat", c.persistent, c.secure, paths);
        // A mismatch has to stop the test here: past this line, a made path means c.identity is
        // not null and can be compared.
        ASSERT_EQ(made, c.identity != nullptr);
        if (!made)
            continue;
        EXPECT_EQ(paths.identity, c.identity);
        if (*c.relative)
            EXPECT_EQ(paths.filePath, store.mainRoot() + c.relative);
        else
            EXPECT_EQ(paths.filePath, "");
    }
}

} // namespace
} // namespace storage
