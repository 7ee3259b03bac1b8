// The texts of the stream and group information records: "name=value"
// pairs joined by one space, each value converted as string concatenation
// converts it. The pairs are read through the public getters.

#include "scriptblocks/player/classes/NetGroupInfo.h"
#include "scriptblocks/player/classes/NetStreamInfo.h"
#include "scriptblocks/player/classes/NetStreamMulticastInfo.h"

#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/exec/script/ScriptOps.h"

#include <span>

namespace qorex::scriptblocks::player {

namespace {

// One entry of a record's text: the name to print and the getter whose value follows it. The two
// are kept apart because the printed name may differ from the property's, as "srtt" does from
// SRTT.
struct Pair {
    const char* label;
    uint32_t getter;   // the pool multiname of the public getter
};

// Does the work for the three toString bodies below, which differ only in their tables. Pairs are
// handled strictly in table order, and each getter is read once, just before its value is joined.
// Two pairs a and b with the values 5 and 7 come out as "a=5 b=7".
String* pairsText(script::Env env, OxmObject* self, std::span<const Pair> pairs)
{
    OxmCore* core = env.core();
    CoreStrings& strings = CoreStrings::of(core);
    String* text = strings.newStringLatin1("");
    for (size_t i = 0; i < pairs.size(); ++i) {
        // The space leads every pair but the first, so the text neither starts nor ends with a
        // separator. For a stream record, index 0 gives "currentBytesPerSecond=" and index 1 gives
        // " byteCount=".
        std::string head = (i ? " " : "") + std::string(pairs[i].label) + "=";
        text = String::concat(core, text, strings.newStringLatin1(head.data(), int32_t(head.size())));
        // The value goes in unescaped. One that holds a space or an equals sign makes the text
        // ambiguous to split back into pairs, so it is for reading rather than parsing.
        text = String::concat(core, text, script::toString(env, script::getProperty(env, self->atom(), pairs[i].getter)));
    }
    return text;
}

} // namespace

// The text of a stream's record. The metaData and xmpData values take the same string conversion
// as the numbers, so whatever they convert to stands in the middle of the text, ahead of uri,
// resourceName and isLive.
String* NetStreamInfoBodies::toString(script::Env env, OxmObject* self)
{
    using N = classes::NetStreamInfo::names;
    // The buffer lengths in seconds come before the byte lengths, and SRTT is
    // written in lower case: the text's own order, not the fields'.
    static constexpr Pair kPairs[] = {
        {"currentBytesPerSecond", N::currentBytesPerSecond}, {"byteCount", N::byteCount},
        {"maxBytesPerSecond", N::maxBytesPerSecond}, {"audioBytesPerSecond", N::audioBytesPerSecond},
        {"audioByteCount", N::audioByteCount}, {"videoBytesPerSecond", N::videoBytesPerSecond},
        {"videoByteCount", N::videoByteCount}, {"dataBytesPerSecond", N::dataBytesPerSecond},
        {"dataByteCount", N::dataByteCount}, {"playbackBytesPerSecond", N::playbackBytesPerSecond},
        {"droppedFrames", N::droppedFrames}, {"audioBufferLength", N::audioBufferLength},
        {"videoBufferLength", N::videoBufferLength}, {"dataBufferLength", N::dataBufferLength},
        {"audioBufferByteLength", N::audioBufferByteLength}, {"videoBufferByteLength", N::videoBufferByteLength},
        {"dataBufferByteLength", N::dataBufferByteLength}, {"srtt", N::SRTT}, {"audioLossRate", N::audioLossRate},
        {"videoLossRate", N::videoLossRate}, {"metaData", N::metaData}, {"xmpData", N::xmpData}, {"uri", N::uri},
        {"resourceName", N::resourceName}, {"isLive", N::isLive},
    };
    // The array turns into a span that carries its own length, so adding or removing a row needs
    // no count changed elsewhere.
    return pairsText(env, self, kPairs);
}

// The text of a stream's multicast record. The overall send and receive rates come first, then the
// traffic with peers, with the server and by IP multicast.
String* NetStreamMulticastInfoBodies::toString(script::Env env, OxmObject* self)
{
    using N = classes::NetStreamMulticastInfo::names;
    // A row's place in the table is its place in the text, so moving a row changes what scripts
    // see. The label is a separate literal: renaming a getter does not rename what is printed.
    static constexpr Pair kPairs[] = {
        {"sendDataBytesPerSecond", N::sendDataBytesPerSecond},
        {"sendControlBytesPerSecond", N::sendControlBytesPerSecond},
        {"receiveDataBytesPerSecond", N::receiveDataBytesPerSecond},
        {"receiveControlBytesPerSecond", N::receiveControlBytesPerSecond},
        {"bytesPushedToPeers", N::bytesPushedToPeers},
        {"fragmentsPushedToPeers", N::fragmentsPushedToPeers},
        {"bytesRequestedByPeers", N::bytesRequestedByPeers},
        {"fragmentsRequestedByPeers", N::fragmentsRequestedByPeers},
        {"bytesPushedFromPeers", N::bytesPushedFromPeers},
        {"fragmentsPushedFromPeers", N::fragmentsPushedFromPeers},
        {"bytesRequestedFromPeers", N::bytesRequestedFromPeers},
        {"fragmentsRequestedFromPeers", N::fragmentsRequestedFromPeers},
        {"sendControlBytesPerSecondToServer", N::sendControlBytesPerSecondToServer},
        {"receiveDataBytesPerSecondFromServer", N::receiveDataBytesPerSecondFromServer},
        {"bytesReceivedFromServer", N::bytesReceivedFromServer},
        {"fragmentsReceivedFromServer", N::fragmentsReceivedFromServer},
        {"receiveDataBytesPerSecondFromIPMulticast", N::receiveDataBytesPerSecondFromIPMulticast},
        {"bytesReceivedFromIPMulticast", N::bytesReceivedFromIPMulticast},
        {"fragmentsReceivedFromIPMulticast", N::fragmentsReceivedFromIPMulticast},
    };
    return pairsText(env, self, kPairs);
}

// The text of a group's record. All of its entries are rates in bytes per second; it has no
// totals, unlike the two stream records.
String* NetGroupInfoBodies::toString(script::Env env, OxmObject* self)
{
    using N = classes::NetGroupInfo::names;
    // Posting is split into data and control rates, while routing and object replication have one
    // send and one receive rate each.
    static constexpr Pair kPairs[] = {
        {"postingSendDataBytesPerSecond", N::postingSendDataBytesPerSecond},
        {"postingSendControlBytesPerSecond", N::postingSendControlBytesPerSecond},
        {"postingReceiveDataBytesPerSecond", N::postingReceiveDataBytesPerSecond},
        {"postingReceiveControlBytesPerSecond", N::postingReceiveControlBytesPerSecond},
        {"routingSendBytesPerSecond", N::routingSendBytesPerSecond},
        {"routingReceiveBytesPerSecond", N::routingReceiveBytesPerSecond},
        {"objectReplicationSendBytesPerSecond", N::objectReplicationSendBytesPerSecond},
        {"objectReplicationReceiveBytesPerSecond", N::objectReplicationReceiveBytesPerSecond},
    };
    return pairsText(env, self, kPairs);
}

} // namespace qorex::scriptblocks::player
