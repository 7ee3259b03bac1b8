// The stream engine's own status delivery to its legacy owner: the info
// object the handler gets, when a notice counts as handled, and when an
// error goes on to the connection.

#include "media/stream/core/LegacyStreamStatus.h"

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace media::stream {
namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;

// The owner's onStatus: records the info objects it is called with and
// answers a set value.
class OnStatus final : public legacy::NativeHandler {
public:
    // Records one entry in codes for each call, so a test can compare the whole list to see both
    // which notices arrived and how many. It changes the call's result just when a test has set an
    // answer.
    void call(legacy::NativeCall& call) override
    {
        ScriptObject* info = call.arg(0).objectValue();
        // The placeholder keeps a call without an info object visible in codes instead of reading
        // a member through a null pointer.
        codes.push_back(info ? legacy::atomToCString(info->getMember("code")) : "(no object)");
        // An info object without a description adds nothing here, so an index in descriptions need
        // not match the same index in codes.
        if (info && info->hasMember("description"))
            descriptions.push_back(legacy::atomToCString(info->getMember("description")));
        if (info)
            lastInfo = info;
        // With no answer set, the result stays as the caller prepared it, which is how the tests
        // get a handler that ran but returned no Boolean.
        if (answer)
            call.result = *answer;
        if (order)
            order->push_back("handler");
    }
    std::vector<std::string> codes;
    std::vector<std::string> descriptions;
    ScriptObject* lastInfo = nullptr;
    std::optional<ScriptAtom> answer;
    std::vector<std::string>* order = nullptr;
};

// Stands in for the connection an unhandled error is passed to. heard grows with each call as
// "CODE/LEVEL", while infoWasObject and wanted describe the latest call and keep their initial
// false until there is one.
class Connection final : public StreamConnection {
public:
    bool dispatchStatus(const StreamStatus& status, const ScriptAtom& info, bool wantResult) override
    {
        heard.push_back(status.code + "/" + status.level);
        infoWasObject = info.isObject();
        wanted = wantResult;
        return answer;
    }
    std::vector<std::string> heard;
    bool infoWasObject = false;
    bool wanted = false;
    // Being true by default, this makes a dispatch that ended at the connection distinguishable
    // from a dropped one, which returns false.
    bool answer = true;
};

// Turns the decoding teardown into an entry in order, so its place relative to the handler can be
// checked.
class Stream final : public LegacyStreamStatus {
public:
    using LegacyStreamStatus::LegacyStreamStatus;
    std::vector<std::string> order;

protected:
    void tearDownDecoding() override { order.push_back("teardown"); }
};

// The heap is declared first because the stream is constructed from it. Members are destroyed in
// reverse order, so the stream goes before the connection and handler it was wired to.
struct Fixture {
    legacy::ScriptHeap heap;
    OnStatus onStatus;
    Connection connection;
    Stream stream { heap };
    ScriptObject* owner = nullptr;

    explicit Fixture(bool withHandler)
    {
        owner = heap.makeObject();
        // Without this member the owner has nothing to handle a notice, which is what opens the
        // way to the connection. The id 1 is not read by OnStatus.
        if (withHandler)
            owner->setMemberByName("onStatus", ScriptAtom::object(heap.makeNativeFunction(&onStatus, 1)));
        stream.setOwner(owner);
        stream.setConnection(&connection);
    }
};

StreamStatus notice(const char* code, const char* level)
{
    StreamStatus status;
    status.code = code;
    status.level = level;
    return status;
}

TEST(LegacyStreamStatus, TheHandlerGetsAnInfoObjectWithCodeLevelDescriptionAndExtras)
{
    Fixture f(true);
    StreamStatus status = notice("NetStream.Seek.Notify", "status");
    status.description = "Seeking 12000;client-inBufferSeek";
    status.details = "clip";
    // Extras are paired by index: names[0] with values[0] gives the info object a "clientid"
    // member of 7.
    const std::string_view names[] = { "clientid" };
    const ScriptAtom values[] = { f.heap.number(7) };
    EXPECT_FALSE(f.stream.dispatchStatus(status, ScriptAtom(), { names, values }, false));
    ASSERT_EQ(std::vector<std::string> { "NetStream.Seek.Notify" }, f.onStatus.codes);
    EXPECT_EQ(std::vector<std::string> { "Seeking 12000;client-inBufferSeek" }, f.onStatus.descriptions);
    ScriptObject* info = f.onStatus.lastInfo;
    EXPECT_EQ("status", legacy::atomToCString(info->getMember("level")));
    EXPECT_EQ("clip", legacy::atomToCString(info->getMember("details")));
    EXPECT_EQ(7.0, info->getMember("clientid").numberValue());
    EXPECT_TRUE(f.connection.heard.empty());
    EXPECT_FALSE(f.stream.dispatching());
}

TEST(LegacyStreamStatus, HandledOrPassedToTheConnection)
{
    struct Case {
        const char* what;
        bool handler;
        // Empty means the handler sets no result, or that there is no handler; otherwise it holds
        // the Boolean the handler returns.
        std::optional<bool> returns;
        const char* level;
        bool wantResult;
        bool result;
        bool connectionHears;
    };
    const Case cases[] = {
        { "an error nobody handles goes to the connection", false, {}, "error", true, true, true },
        { "an error level in any case", false, {}, "ERROR", false, true, true },
        { "a status nobody handles is dropped", false, {}, "status", true, false, false },
        { "a handler returning true handles an error", true, true, "error", true, true, false },
        { "a handler that ran keeps the error from the connection", true, false, "error", true, false, false },
        { "true counts only when the caller wants the result", true, true, "error", false, false, false },
        { "a non-Boolean result is not true", true, std::nullopt, "error", true, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f(c.handler);
        if (c.returns)
            f.onStatus.answer = ScriptAtom::boolean(*c.returns);
        EXPECT_EQ(c.result, f.stream.dispatchStatus(notice("NetStream.Play.StreamNotFound", c.level), ScriptAtom(), {}, c.wantResult));
        EXPECT_EQ(c.connectionHears, !f.connection.heard.empty());
        // wanted is meaningful just after a call: in the dropped "status" row it would still be
        // false although wantResult is true.
        if (c.connectionHears) {
            EXPECT_EQ(c.wantResult, f.connection.wanted);
        }
    }
}

TEST(LegacyStreamStatus, AnUnhandledErrorWithoutAConnectionIsDropped)
{
    Fixture f(false);
    // Replaces the fixture's connection, whose answer of true would otherwise become the result.
    f.stream.setConnection(nullptr);
    EXPECT_FALSE(f.stream.dispatchStatus(notice("NetStream.Play.Failed", "error"), ScriptAtom(), {}, true));
}

TEST(LegacyStreamStatus, AGivenInfoMustBeAnObjectAndItsLevelDecides)
{
    Fixture f(false);
    // The notice is an error and no handler exists, so the number 3 given as info is what keeps it
    // from the connection.
    EXPECT_FALSE(f.stream.dispatchStatus(notice("NetStream.Play.Stop", "error"), f.heap.number(3), {}, true));
    EXPECT_TRUE(f.connection.heard.empty()) << "a non-object info ends the dispatch";

    ScriptObject* info = f.heap.makeObject();
    // The two levels disagree on purpose: by the notice's "status" the dispatch would be dropped
    // and return false, by the info's "Error" it reaches the connection and returns true.
    info->setStringMemberByName("level", "Error");
    // The given info's level counts, not the notice's.
    EXPECT_TRUE(f.stream.dispatchStatus(notice("NetStream.Custom", "status"), ScriptAtom::object(info), {}, true));
    ASSERT_EQ(1u, f.connection.heard.size());
    EXPECT_TRUE(f.connection.infoWasObject);
}

// Each notice is sent with level "status", so the code alone decides. The lower-case row shows
// that case is ignored, and the row with a trailing dot that a longer code merely starting with a
// failure code does not match.
TEST(LegacyStreamStatus, FailuresStopDecodingBeforeTheHandlerWhateverTheirLevel)
{
    struct Case {
        const char* code;
        bool stops;
    };
    const Case cases[] = {
        { "NetStream.Play.Failed", true },
        { "netstream.play.streamnotfound", true },
        { "NetStream.Play.NoSupportedTrackFound", true },
        { "NetStream.Play.FileStructureInvalid", true },
        { "NetStream.Play.Stop", false },
        { "NetStream.Play.Failed.", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Fixture f(true);
        // The handler and the stream write to the same vector, so the comparison below checks
        // their sequence as well as their presence.
        f.onStatus.order = &f.stream.order;
        f.stream.dispatchStatus(notice(c.code, "status"));
        const std::vector<std::string> expected = c.stops ? std::vector<std::string> { "teardown", "handler" }
                                                          : std::vector<std::string> { "handler" };
        EXPECT_EQ(expected, f.stream.order);
    }
}

}
}
