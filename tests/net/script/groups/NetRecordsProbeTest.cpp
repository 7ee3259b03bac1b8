// The stream and group records, the name classes, NetStreamPlayOptions,
// NetMonitor and GroupSpecifier's static encoders as script code sees them
// through the evaluator of `tvxprobe --player`.

#include "tools/tvxprobe/Prober.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorex::tvxprobe {
namespace {

using Kind = tvxrun::Outcome::Kind;

// One row of a probe table: the script expression to evaluate, whether it must end in a raised
// error, and the text it must print. A raised row also carries its text, such as "ArgumentError
// #1063", so an error of the wrong class or number fails just as a wrong value does.
struct Case {
    std::string expression;
    bool raises;
    std::string text;
};

// Evaluates the rows in order and checks two things for each, how the evaluation ended and what it
// printed. The checks are EXPECTs, so a failing row doesn't hide the rows after it.
void runCases(const std::vector<Case>& cases)
{
    // One prober serves the whole table, so an expression should build the objects it needs itself
    // and not lean on an earlier row.
    Prober prober {PlayerProbe {false, 0}};
    for (const Case& c : cases) {
        // The rows share the same check lines, so without this trace a failure would not say which
        // expression caused it.
        SCOPED_TRACE(c.expression);
        const tvxrun::Outcome outcome = prober.evaluate(c.expression);
        EXPECT_EQ(outcome.kind, c.raises ? Kind::Raised : Kind::Returned);
        // A thrown error object made with a message (no id) prints with its
        // address, which the case leaves out: it ends in "@".
        if (!c.text.empty() && c.text.back() == '@')
            EXPECT_EQ(outcome.text.substr(0, c.text.size()), c.text);
        else
            EXPECT_EQ(outcome.text, c.text);
    }
}

// Builds an argument list for a script constructor call, with both ends included: numbers(4, 6)
// gives "4, 5, 6". The separator goes before each number but the first, so the list can be set
// between other arguments without a stray comma. A 'from' above 'to' gives an empty string.
std::string numbers(int from, int to)
{
    std::string list;
    for (int i = from; i <= to; ++i)
        list += (i > from ? ", " : "") + std::to_string(i);
    return list;
}

TEST(NetRecordsProbe, InformationTexts)
{
    // Each argument has its own position as its value, so a printed number tells which argument a
    // field was filled from. Twenty is also the fewest the constructor takes: the row with
    // nineteen raises an ArgumentError.
    const std::string stream20 = "new zolvo.net.NetStreamInfo(" + numbers(1, 20) + ")";
    // The printed order is not the argument order. Arguments 12 to 14 are the buffer byte lengths
    // and 15 to 17 the buffer lengths, yet toString prints 15, 16, 17 before 12, 13, 14. With
    // twenty arguments the five trailing fields show their defaults, null four times and then
    // true. The long row passes 25 arguments to replace those defaults, and also pins number
    // printing: -0 prints as 0 and 1e21 as 1e+21.
    const std::vector<Case> cases = {
        {stream20 + ".toString()", false,
         "currentBytesPerSecond=1 byteCount=2 maxBytesPerSecond=3 audioBytesPerSecond=4 audioByteCount=5 "
         "videoBytesPerSecond=6 videoByteCount=7 dataBytesPerSecond=8 dataByteCount=9 playbackBytesPerSecond=10 "
         "droppedFrames=11 audioBufferLength=15 videoBufferLength=16 dataBufferLength=17 audioBufferByteLength=12 "
         "videoBufferByteLength=13 dataBufferByteLength=14 srtt=18 audioLossRate=19 videoLossRate=20 metaData=null "
         "xmpData=null uri=null resourceName=null isLive=true"},
        {stream20 + ".SRTT", false, "18"},
        {stream20 + ".audioBufferByteLength", false, "12"},
        {stream20 + ".dataBufferLength", false, "17"},
        {stream20 + ".isLive", false, "true"},
        {stream20 + ".uri", false, "null"},
        {"new zolvo.net.NetStreamInfo(" + numbers(1, 19) + ")", true, "ArgumentError #1063"},
        {"new zolvo.net.NetStreamInfo(0.5, -0, 1e21, " + numbers(4, 20)
             + ", {a: 1}, [1, 2], \"rtmfp://host/app\", \"clip\", false).toString()",
         false,
         "currentBytesPerSecond=0.5 byteCount=0 maxBytesPerSecond=1e+21 audioBytesPerSecond=4 audioByteCount=5 "
         "videoBytesPerSecond=6 videoByteCount=7 dataBytesPerSecond=8 dataByteCount=9 playbackBytesPerSecond=10 "
         "droppedFrames=11 audioBufferLength=15 videoBufferLength=16 dataBufferLength=17 audioBufferByteLength=12 "
         "videoBufferByteLength=13 dataBufferByteLength=14 srtt=18 audioLossRate=19 videoLossRate=20 "
         "metaData=[object Object] xmpData=1,2 uri=rtmfp://host/app resourceName=clip isLive=false"},
        {"new zolvo.net.NetStreamInfo(\"7\", " + numbers(2, 20) + ").currentBytesPerSecond", false, "7"},
        {"new zolvo.net.NetGroupInfo(" + numbers(1, 8) + ").toString()", false,
         "postingSendDataBytesPerSecond=1 postingSendControlBytesPerSecond=2 postingReceiveDataBytesPerSecond=3 "
         "postingReceiveControlBytesPerSecond=4 routingSendBytesPerSecond=5 routingReceiveBytesPerSecond=6 "
         "objectReplicationSendBytesPerSecond=7 objectReplicationReceiveBytesPerSecond=8"},
        {"new zolvo.net.NetGroupInfo(" + numbers(1, 8) + ").routingReceiveBytesPerSecond", false, "6"},
        {"new zolvo.net.NetStreamMulticastInfo(" + numbers(1, 19) + ").toString()", false,
         "sendDataBytesPerSecond=1 sendControlBytesPerSecond=2 receiveDataBytesPerSecond=3 "
         "receiveControlBytesPerSecond=4 bytesPushedToPeers=5 fragmentsPushedToPeers=6 bytesRequestedByPeers=7 "
         "fragmentsRequestedByPeers=8 bytesPushedFromPeers=9 fragmentsPushedFromPeers=10 bytesRequestedFromPeers=11 "
         "fragmentsRequestedFromPeers=12 sendControlBytesPerSecondToServer=13 receiveDataBytesPerSecondFromServer=14 "
         "bytesReceivedFromServer=15 fragmentsReceivedFromServer=16 receiveDataBytesPerSecondFromIPMulticast=17 "
         "bytesReceivedFromIPMulticast=18 fragmentsReceivedFromIPMulticast=19"},
        {"new zolvo.net.NetStreamMulticastInfo(" + numbers(1, 19) + ").fragmentsReceivedFromServer", false, "16"},
    };
    runCases(cases);
}

TEST(NetRecordsProbe, NamesOptionsAndMonitor)
{
    // The constants are read from the classes themselves, without an instance. Their texts are
    // what scripts compare against, so spelling counts, down to the space in "no route". The rows
    // with "new" pin the state of a fresh object: the start, length and offset defaults of the
    // play options, the names and transition that stay null until set, and a monitor whose stream
    // list is empty and not fixed in length.
    const std::vector<Case> cases = {
        {"zolvo.net.NetGroupReceiveMode.EXACT", false, "exact"},
        {"zolvo.net.NetGroupReceiveMode.NEAREST", false, "nearest"},
        {"zolvo.net.NetGroupSendMode.NEXT_INCREASING", false, "nextIncreasing"},
        {"zolvo.net.NetGroupSendMode.NEXT_DECREASING", false, "nextDecreasing"},
        {"zolvo.net.NetGroupSendResult.ERROR", false, "error"},
        {"zolvo.net.NetGroupSendResult.NO_ROUTE", false, "no route"},
        {"zolvo.net.NetGroupSendResult.SENT", false, "sent"},
        {"zolvo.net.NetGroupReplicationStrategy.RAREST_FIRST", false, "rarestFirst"},
        {"zolvo.net.NetGroupReplicationStrategy.LOWEST_FIRST", false, "lowestFirst"},
        {"zolvo.net.NetStreamAppendBytesAction.RESET_BEGIN", false, "resetBegin"},
        {"zolvo.net.NetStreamAppendBytesAction.RESET_SEEK", false, "resetSeek"},
        {"zolvo.net.NetStreamAppendBytesAction.END_SEQUENCE", false, "endSequence"},
        {"zolvo.net.NetStreamPlayTransitions.APPEND", false, "append"},
        {"zolvo.net.NetStreamPlayTransitions.RESET", false, "reset"},
        {"zolvo.net.NetStreamPlayTransitions.SWITCH", false, "switch"},
        {"zolvo.net.NetStreamPlayTransitions.SWAP", false, "swap"},
        {"zolvo.net.NetStreamPlayTransitions.STOP", false, "stop"},
        {"zolvo.net.NetStreamPlayTransitions.RESUME", false, "resume"},
        {"zolvo.net.NetStreamPlayTransitions.APPEND_AND_WAIT", false, "appendAndWait"},
        {"new zolvo.net.NetGroupSendResult().toString()", false, "[object NetGroupSendResult]"},
        {"new zolvo.net.NetStreamPlayOptions().start", false, "-2"},
        {"new zolvo.net.NetStreamPlayOptions().len", false, "-1"},
        {"new zolvo.net.NetStreamPlayOptions().offset", false, "-1"},
        {"new zolvo.net.NetStreamPlayOptions().streamName", false, "null"},
        {"new zolvo.net.NetStreamPlayOptions().oldStreamName", false, "null"},
        {"new zolvo.net.NetStreamPlayOptions().transition", false, "null"},
        {"new zolvo.net.NetStreamPlayOptions().hasEventListener(\"x\")", false, "false"},
        {"new zolvo.net.NetMonitor().listStreams().length", false, "0"},
        {"new zolvo.net.NetMonitor().listStreams().fixed", false, "false"},
        {"new zolvo.net.NetMonitor().willTrigger(\"netStatus\")", false, "false"},
    };
    runCases(cases);
}

// The static encoders need no running movie; constructing a specifier reads
// the running code's content version, which the bare probe does not have.
TEST(NetRecordsProbe, GroupSpecifierStatics)
{
    // The encoders answer in hex, and the first byte counts the bytes after it. "ab" gives 03 17
    // 61 62: three bytes follow, a byte that differs from encoder to encoder and then the two
    // characters. An empty string leaves only that byte, hence the count 01. For the multicast
    // address, 07 covers 0a, the four address bytes e0 00 00 ff and the port, high byte first:
    // 30000 is 0x7530. The port may be part of the string or a second argument, with the same
    // result. An address part of 256 does not fit a byte and raises a RangeError.
    const std::vector<Case> cases = {
        {"zolvo.net.GroupSpecifier.maxSupportedGroupspecVersion", false, "2"},
        {"zolvo.net.GroupSpecifier.encodePostingAuthorization(\"ab\")", false, "03176162"},
        {"zolvo.net.GroupSpecifier.encodePublishAuthorization(\"\")", false, "0115"},
        {"zolvo.net.GroupSpecifier.encodeBootstrapPeerIDSpec(\"\")", false, "010b"},
        {"zolvo.net.GroupSpecifier.encodeIPMulticastAddressSpec(\"224.0.0.255:30000\")", false, "070ae00000ff7530"},
        {"zolvo.net.GroupSpecifier.encodeIPMulticastAddressSpec(\"224.0.0.255\", 30000)", false, "070ae00000ff7530"},
        {"zolvo.net.GroupSpecifier.encodeIPMulticastAddressSpec(\"224.0.0.256:30000\")", true, "RangeError #0"},
        {"zolvo.net.GroupSpecifier.encodeIPMulticastAddressSpec(\"fe80::1\")", true, "ArgumentError #0"},
        {"new zolvo.net.GroupSpecifier(\"lab\")", true, "SecurityError #2000"},
    };
    runCases(cases);
}

} // namespace
} // namespace qorex::tvxprobe
