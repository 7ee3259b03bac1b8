// The remoting envelope against a Python writer and reader of the published
// AMF0 format (remoting_envelope.py over amf.py): requests the C++ side
// writes are read back by Python, responses Python writes are read by C++.

#include "net/script/connections/RemotingEnvelope.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileText.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace coreplayer;
using legacy::ScriptAtom;

// Each caller appends a subcommand with its own leading space, since the string ends right after
// the script name. "describe" takes the file to read, "write" takes JSON and then the file to
// fill.
const std::string kPeer = std::string("python3 ") + QX_SOURCE_DIR + "/tests/net/script/connections/remoting_envelope.py";

// AMF0 bytes of a number and of a short string, written by hand.
std::vector<uint8_t> amfNumber(double value)
{
    // The marker byte 0x00 says number and eight bytes follow, so each number is 9 bytes long.
    // That is the size the described request shows for numeric values.
    std::vector<uint8_t> out {0x00};
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    // The bits go out from the highest byte down, as AMF0 wants big-endian, and shifting makes
    // this independent of the host's byte order. For 1.0 the bytes after the marker are 3F F0 and
    // six zeros.
    for (int shift = 56; shift >= 0; shift -= 8)
        out.push_back(uint8_t(bits >> shift));
    return out;
}

std::vector<uint8_t> amfString(const std::string& text)
{
    // Marker 0x02, then a 16-bit length whose high byte is fixed at zero, so the text may have at
    // most 255 bytes. "012345678" becomes 3 + 9 = 12 bytes.
    std::vector<uint8_t> out {0x02, 0x00, uint8_t(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

std::string describeRequest(const std::vector<uint8_t>& bytes)
{
    const std::string path = qx::test::temporaryPath("request.amf");
    qx::test::writeFile(path, std::string(bytes.begin(), bytes.end()));
    // Error output is merged into the result, so a Python traceback shows up in the failure
    // message.
    const qx::test::ToolRun run = qx::test::runShell(kPeer + " describe " + path + " 2>&1");
    EXPECT_EQ(run.exitCode(), 0) << run.output;
    return run.output;
}

std::vector<uint8_t> writeResponse(const std::string& json)
{
    const std::string path = qx::test::temporaryPath("response.amf");
    // The JSON is passed to the shell in single quotes, so it must not contain a single quote
    // itself.
    const qx::test::ToolRun run = qx::test::runShell(kPeer + " write '" + json + "' " + path + " 2>&1");
    EXPECT_EQ(run.exitCode(), 0) << run.output;
    const std::string bytes = qx::test::readFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Writes one line per header, body and status; handles the headers it is
// told to.
class Lines final : public RemotingResponseSink {
public:
    explicit Lines(legacy::ScriptHeap& heap) : m_heap(heap) { }
    bool header(const std::string& name, const ScriptAtom& value) override
    {
        lines.push_back("header " + name + " " + text(value));
        // The result tells the reader whether this header was understood. It matters for headers
        // that carry the must-understand flag: "Needed" is refused here and so ends in a
        // MustUnderstand status.
        return name == handled;
    }
    void body(const std::string& target, const std::string& response, const ScriptAtom& value) override
    {
        lines.push_back("body " + target + " " + response + " " + text(value));
    }
    void status(const std::string& code, const std::string& description) override
    {
        // The description is added only when there is one, so that a bare code leaves no trailing
        // space to match.
        lines.push_back("status " + code + (description.empty() ? "" : " " + description));
    }
    std::string handled;
    std::vector<std::string> lines;

private:
    // Flattens a value to text that can be compared. An object with a level is taken as a status
    // object and gives "level=error"; any other object is read as an array through its length and
    // indexed members, giving "[1,2,3]".
    std::string text(const ScriptAtom& value)
    {
        if (legacy::ScriptObject* object = value.objectValue()) {
            const ScriptAtom level = object->getMember("level");
            if (!level.isUndefined())
                return "level=" + legacy::atomToCString(level, m_heap.rules());
            const ScriptAtom length = object->getMember("length");
            std::string out = "[";
            for (int i = 0; i < int(legacy::atomToNumber(length, m_heap.rules())); ++i)
                out += (i ? "," : "") + legacy::atomToCString(object->getMember(std::to_string(i)), m_heap.rules());
            return out + "]";
        }
        return legacy::atomToCString(value, m_heap.rules());
    }
    // Held by reference, so the heap must outlive the sink; the tests declare the heap first.
    legacy::ScriptHeap& m_heap;
};

TEST(RemotingEnvelope, RequestIsReadBackByThePublishedFormat)
{
    std::vector<RemotingHeader> headers;
    // A header of 12 value bytes whose name has 11 characters.
    setRemotingHeader(headers, "Credentials", true, amfString("012345678"));
    setRemotingHeader(headers, "Drop", false, amfNumber(1));
    setRemotingHeader(headers, "Other", false, amfNumber(2));
    // Replaced in place and removed whatever the case.
    setRemotingHeader(headers, "OTHER", false, amfNumber(3));
    // An empty value removes the header. Of the three names set, Credentials and OTHER remain, the
    // latter with its new spelling and the value 3.
    setRemotingHeader(headers, "dROP", false, std::nullopt);
    std::vector<RemotingBody> bodies;
    bodies.push_back({"svc.first", "/1", amfNumber(7)});
    // The empty response target must stay empty, which is why the expected line has two spaces
    // after svc.second.
    bodies.push_back({"svc.second", "", amfString("x")});
    bodies.push_back({"svc.third", "/3", amfNumber(9)});
    const std::vector<uint8_t> request = writeRemotingEnvelope(0, headers, bodies);

    // Three big-endian 16-bit fields: version 0, two headers, and a first name of 11 characters.
    const std::vector<uint8_t> start {0, 0, 0, 2, 0, 11};
    // Stops the test before the iterators below could run past the end: 6 bytes of start, 11 of
    // name, then the flag and a 4-byte value length, 22 in all.
    ASSERT_GE(request.size(), 6u + 11 + 5);
    EXPECT_EQ(std::vector<uint8_t>(request.begin(), request.begin() + 6), start);
    EXPECT_EQ(std::string(request.begin() + 6, request.begin() + 17), "Credentials");
    EXPECT_EQ(std::vector<uint8_t>(request.begin() + 17, request.begin() + 22), (std::vector<uint8_t> {1, 0, 0, 0, 12}));
    EXPECT_EQ(describeRequest(request),
        "version 0\n"
        "header Credentials 1 12 \"012345678\"\n"
        "header OTHER 0 9 3\n"
        "body svc.first /1 9 7\n"
        "body svc.second  4 \"x\"\n"
        "body svc.third /3 9 9\n"
        "end\n");
}

TEST(RemotingEnvelope, ResponsesAsTheGatewayWritesThem)
{
    struct Case {
        const char* what;
        const char* json;
        uint16_t encoding;
        std::vector<std::string> lines;
    };
    // Bodies read before a truncated one are still delivered. A version above the given encoding
    // yields a status and no bodies, while an equal one is accepted.
    const std::vector<Case> cases = {
        {"result, status and a plain method",
            R"({"version":0,"headers":[["AppendToGatewayUrl",false,"?id=4"]],"bodies":[)"
            R"(["/3/onResult","null",42],["/4/onStatus","null",{"t":"object","m":{"level":"error"}}],)"
            R"(["/5/show","null",{"t":"strict","v":[1,2,3]}]]})",
            0,
            {"header AppendToGatewayUrl ?id=4", "body /3/onResult null 42", "body /4/onStatus null level=error",
                "body /5/show null [1,2,3]"}},
        {"a newer version", R"({"version":3,"headers":[],"bodies":[["/1/onResult","null",1]]})", 0,
            {"status NetConnection.Call.BadVersion"}},
        {"the same version as the encoding", R"({"version":3,"headers":[],"bodies":[["/1/onResult","null",1]]})", 3,
            {"body /1/onResult null 1"}},
        {"a header nobody understood",
            R"({"version":0,"headers":[["Needed",true,1],["Later",false,2]],"bodies":[["/1/onResult","null",1]]})", 0,
            {"header Needed 1", "status Client.Header.MustUnderstand Needed"}},
        {"a header understood", R"({"version":0,"headers":[["Known",true,1]],"bodies":[["/1/onResult","null",1]]})", 0,
            {"header Known 1", "body /1/onResult null 1"}},
        {"a truncated body",
            R"({"version":0,"headers":[],"bodies":[["/1/onResult","null",1],["/2/onResult","null","abcdef"]],"cut":3})", 0,
            {"body /1/onResult null 1", "status Client.Data.UnderFlow"}},
        {"a truncated header ends all silently",
            R"({"version":0,"headers":[["Name",false,"abcdefghijkl"]],"bodies":[],"cut":6})", 0, {}},
        {"a body count larger than the bodies", R"({"version":0,"headers":[],"bodies":[["/1/onResult","null",1]],"count":5})", 0,
            {"body /1/onResult null 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        legacy::ScriptHeap heap;
        Lines sink(heap);
        sink.handled = "Known";
        std::vector<uint8_t> bytes = writeResponse(c.json);
        readRemotingResponse(bytes.data(), bytes.size(), c.encoding, heap, sink);
        // Comparing whole vectors also checks the order and that nothing extra was reported.
        EXPECT_EQ(sink.lines, c.lines);
    }
}

TEST(RemotingEnvelope, TargetsAndCallIds)
{
    struct Case {
        const char* target;
        // No value means the target had no slash at all, which differs from "/onStatus", whose
        // path is "/".
        std::optional<std::string> path;
        const char* method;
        uint32_t id;
    };
    const Case cases[] = {
        {"/3/onResult", "/3", "onResult", 3},
        {"/onStatus", "/", "onStatus", 0},
        {"onResult", std::nullopt, "onResult", 0},
        {"_root.clip/77/onResult", "_root.clip/77", "onResult", 77},
        {"/99999999999999/onResult", "/99999999999999", "onResult", std::numeric_limits<uint32_t>::max()},
        {"/12x/onResult", "/12x", "onResult", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const RemotingTarget split = splitRemotingTarget(c.target);
        EXPECT_EQ(split.path, c.path);
        EXPECT_EQ(split.method, c.method);
        // The id comes from the digits after the path's last slash: "/12x" gives 12, no digits
        // give 0, and a number too large for 32 bits gives the maximum.
        EXPECT_EQ(remotingCallId(split.path.value_or("")), c.id);
    }
}

TEST(RemotingEnvelope, FewerThanSevenBytesAreNoResponse)
{
    legacy::ScriptHeap heap;
    Lines sink(heap);
    // Six bytes announcing version 9, above the encoding 0. The expected silence shows that the
    // length is checked before the version, or a BadVersion status would appear.
    const uint8_t newer[] = {0, 9, 0, 0, 0, 0};
    readRemotingResponse(newer, sizeof newer, 0, heap, sink);
    EXPECT_TRUE(sink.lines.empty());
}

} // namespace
