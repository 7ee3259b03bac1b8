// Data messages of a stream (handler name first, then its values, AMF0 or
// AMF3 with a leading 0 byte): taken from their queue when the playback
// position reaches them, the end-of-playback onPlayStatus held back until
// the end, onMetaData and onXMPData kept, "|RtmpSampleAccess" read, the
// rest called on the client. Also the stream's time and frame rate.

#include "media/stream/core/NetStreamCore.h"

#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "media/stream/core/DecodedValues.h"
#include "media/stream/core/StreamConnectionLink.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace media::stream {

using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

// Immediate mode with audio: a data message is late once the audio output
// stood still this long.
constexpr uint32_t kLateAfterMs = 500;
// countFrame, when called without a new frame, keeps estimating the rate until the newest frame is
// older than this: at 4000 ms it still estimates, at 4001 ms the rate becomes 0.
constexpr uint32_t kIdleFrameRateMs = 4000;

// Matched exactly, case included. A data message under one of these names is dropped before the
// client is called; "onStatus" is listed but "onPlayStatus" is not, so completion messages still
// get through.
constexpr std::array<std::string_view, 18> kReservedNames = {
    "publish", "play", "receiveAudio", "receiveVideo", "pause", "seek", "close", "attachAudio", "attachVideo", "send",
    "call", "onStatus", "setBufferTime", "play2", "getBufferInfo", "onPeerConnect", "appendBytes", "appendBytesAction",
};

// Searches the raw payload without decoding it. The length is explicit because the payload can
// hold zero bytes and need not end with one.
bool contains(const uint8_t* bytes, size_t length, std::string_view text)
{
    const auto* begin = reinterpret_cast<const char*>(bytes);
    return std::string_view(begin, length).find(text) != std::string_view::npos;
}

} // namespace

bool NetStreamCore::isReservedName(std::string_view name)
{
    return std::find(kReservedNames.begin(), kReservedNames.end(), name) != kReservedNames.end();
}

// Sets offset to where the AMF0 values begin: 1 for an AMF3 message starting 00 02, 0 for an AMF0
// one. An empty message passes with offset 0, and its bytes are not read.
bool NetStreamCore::amf0Start(const KmxTag& message, size_t& offset)
{
    offset = 0;
    if (message.kind() != kAmf3Data || message.dataSize() == 0)
        return true;
    // An AMF3 data message starts with a 0 byte; anything else is dropped.
    if (message.data()[0] != 0)
        return false;
    offset = 1;
    return true;
}

// A zero buffer time selects the direct queue, which also gets the arrival time. peekDataTag and
// takeDataTag make the same test, so the three must stay in step or messages are looked for in the
// wrong queue.
void NetStreamCore::receiveDataMessage(std::unique_ptr<KmxTag> message)
{
    if (!message)
        return;
    if (m_bufferTime != 0) {
        m_playback.receiveData(std::move(message), false);
        return;
    }
    m_direct.push(std::move(message), playerTime());
}

// The result is borrowed: the queue still owns the tag, so callers read its timestamp before they
// call takeDataTag.
const KmxTag* NetStreamCore::peekDataTag()
{
    if (m_bufferTime == 0)
        return m_direct.head(KmxTag::kDataTrack);
    std::lock_guard buffer(m_playback.lock());
    return m_playback.head(KmxTag::kDataTrack);
}

std::unique_ptr<KmxTag> NetStreamCore::takeDataTag()
{
    if (m_bufferTime == 0)
        return m_direct.pop(KmxTag::kDataTrack, DirectTagQueue::kEverything);
    return m_playback.take(KmxTag::kDataTrack);
}

// A message passed in skips the queue and the due check; null means take the next one that is due.
// The return value tells pollDataMessages whether to go on, so false ends the batch even when a
// message was consumed, as for a held Play.Complete or a bad AMF3 lead byte.
bool NetStreamCore::pollDataMessage(std::unique_ptr<KmxTag> message)
{
    if (!message) {
        const KmxTag* head = peekDataTag();
        if (!head)
            return false;
        bool late = false;
        if (directMode() || m_bufferTime == 0) {
            // Without audio nothing paces the data; with audio it is late
            // once the audio output has stood still for a while.
            late = m_audioFormat == kNoCodec || playerTime() - m_lastAudioOutputAt > kLateAfterMs;
        }
        // Refreshes m_dataTime, so it has to run before the comparison below. With m_dataTime at
        // 1990, a head stamped 2000 stays queued unless it is late.
        updateTimeFromBuffer();
        if (m_dataTime < head->timestamp() && !late)
            return false;
        message = takeDataTag();
        if (!message)
            return false;
    }
    {
        std::lock_guard hold(m_timeLock);
        // The maximum keeps the stream time from going back when a late or older message is taken;
        // a stamp of 1500 gives at least 1.5 seconds.
        m_time = std::max(m_time, message->timestamp() / 1000.0);
    }
    // Done before the steps that can move the message away or return early, so a Play.Complete
    // held back below is kept for replay as well.
    if (m_bufferTime != 0 && m_playState.inBufferSeekSwitch && m_connection
        && (m_connection->capabilities() & kInBufferSeekCapability))
        m_playback.keepForReplay(*message);
    // While preloading, an empty AMF0 data message marks the end of the leading data. It is tested
    // before decoding, as it has no name to dispatch.
    if (m_preloading && message->kind() == KmxTag::kData && message->dataSize() == 0) {
        endPreload();
        return true;
    }
    size_t offset = 0;
    if (!amf0Start(*message, offset))
        return false;
    const uint8_t* bytes = message->data() + offset;
    const size_t length = message->dataSize() - offset;
    // Both texts must occur, so an onPlayStatus with another code is dispatched at once.
    if (!m_endOfPlayback && contains(bytes, length, "onPlayStatus") && contains(bytes, length, "NetStream.Play.Complete")) {
        // Kept for the end of playback; an older one goes.
        m_pendingPlayComplete = std::move(message);
        return false;
    }
    {
        // The size and frame rate are read before the dispatch, so they are already set when the
        // client's onMetaData handler runs.
        DecodedValues decoded(bytes, length, m_heap, kMaxDataValues);
        readVideoMetadata(decoded.values);
    }
    dispatchDataMessage(bytes, length, message->timestamp());
    return true;
}

// The flag is tested again on each pass, because a dispatch can change it and so switch the
// source. At the cap, what is left waits for the next call.
int NetStreamCore::pollDataMessages()
{
    int dispatched = 0;
    while (dispatched < kDataMessagesPerTick && (m_endOfStreamDataPending ? dispatchPlayStatusTag() : pollDataMessage()))
        ++dispatched;
    return dispatched;
}

// Drains the queue once the stream's data has ended, one message a call. It compares with a fresh
// dataTime() and has no lateness rule, so a message ahead of the position waits.
bool NetStreamCore::dispatchPlayStatusTag()
{
    std::unique_ptr<KmxTag> message;
    if (const KmxTag* head = peekDataTag()) {
        // What is still queued goes first, when it is due.
        if (head->timestamp() > dataTime())
            return false;
        message = takeDataTag();
    } else {
        // The queue ran out: the held Play.Complete, when there is one, is
        // the end; without one the stream just ends.
        message = std::move(m_pendingPlayComplete);
        m_endOfStreamDataPending = false;
        if (!message)
            return false;
    }
    // An empty message stands for the completion itself: the client gets a built Play.Complete and
    // draining stops, even if more is queued behind it.
    if (message->kind() == KmxTag::kData && message->dataSize() == 0) {
        callPlayComplete();
        m_endOfStreamDataPending = false;
        return true;
    }
    size_t offset = 0;
    if (amf0Start(*message, offset))
        dispatchDataMessage(message->data() + offset, message->dataSize() - offset, message->timestamp());
    // True even when the AMF3 lead byte was wrong: the message is gone from the queue and the loop
    // can take the next.
    return true;
}

void NetStreamCore::callPlayComplete()
{
    ScriptObject* info = m_heap.makeObject();
    // Keeps the new object reachable while the strings are allocated and the handler runs.
    legacy::ScriptObjectRoot hold(info);
    info->setMemberByName("code", m_heap.string("NetStream.Play.Complete"));
    info->setMemberByName("level", m_heap.string("status"));
    const ScriptAtom args[] = {ScriptAtom::object(info)};
    callClientHandler("onPlayStatus", args);
}

// The file's leading data has all been dispatched: the load is over and
// its file and local playback go (the rest of it is never played), then
// the client hears the Play.Complete.
void NetStreamCore::endPreload()
{
    // Cleared before the client is called: its handler may start another load, which sets the flag
    // again and must keep it.
    m_preloading = false;
    stopLocalPlayback();
    callPlayComplete();
}

void NetStreamCore::dispatchDataMessage(const uint8_t* bytes, size_t length, uint32_t timestamp)
{
    DecodedValues decoded(bytes, length, m_heap, kMaxDataValues);
    if (!decoded.named())
        return;
    const std::string name(decoded.name());
    // The undecoded bytes are kept, without the AMF3 lead byte, and replace the earlier ones. The
    // message then goes on to the client like others.
    if (name == "onMetaData" || name == "onXMPData") {
        (name == "onMetaData" ? m_metadata : m_xmpData).assign(bytes, bytes + length);
        infoChanged();
    } else if (name == "|RtmpSampleAccess") {
        // A missing value counts as false: a message with one true after the name allows audio
        // samples and refuses video samples.
        const auto flag = [&](size_t i) { return i < decoded.values.size() && legacy::atomToBoolean(decoded.values[i], m_heap.rules()); };
        m_audioSampleAccess = flag(1);
        m_videoSampleAccess = flag(2);
        return;
    }
    if (isReservedName(name))
        return;
    // Value 0 is the name, so the handler's arguments start at index 1.
    const std::span<const ScriptAtom> args = std::span<const ScriptAtom>(decoded.values).subspan(1);
    callClientHandler(name, args);
    dispatchDataEvent(timestamp, name, args);
}

bool NetStreamCore::callClientHandler(std::string_view name, std::span<const ScriptAtom> args, ScriptAtom* result)
{
    ScriptObject* target = client();
    if (!target)
        return false;
    // The handler may replace the stream's client, so the target is held until the call returns.
    legacy::ScriptObjectRoot hold(target);
    ScriptAtom ignored;
    return legacy::callMethod(target, name, args, result ? *result : ignored);
}

void NetStreamCore::readVideoMetadata(std::span<const ScriptAtom> values)
{
    if (values.size() < 2 || !values[0].isString() || values[0].stringValue() != "onMetaData" || !values[1].isObject())
        return;
    ScriptObject* info = values[1].objectValue();
    const auto number = [&](const char* member) { return legacy::atomToNumber(info->getMember(member), m_heap.rules()); };
    const auto integer = [&](const char* member) {
        // Infinite values and NaN become 0, and the rest is clamped first because converting an
        // out-of-range double to int32_t is undefined: 1e12 gives 2147483647.
        const double value = number(member);
        return std::isfinite(value) ? int32_t(std::clamp(value, -2147483648.0, 2147483647.0)) : 0;
    };
    // A size that is already set wins; metadata fills in a zero one. One negative dimension below
    // discards both.
    if (m_videoWidth == 0)
        m_videoWidth = integer("width");
    if (m_videoHeight == 0)
        m_videoHeight = integer("height");
    if (m_videoWidth < 0 || m_videoHeight < 0) {
        m_videoWidth = 0;
        m_videoHeight = 0;
    }
    const ScriptAtom rate = info->getMember("framerate");
    m_metadataFrameRate = legacy::atomToNumber(rate.isUndefined() ? info->getMember("videoframerate") : rate, m_heap.rules());
}

void NetStreamCore::noteOutputTime(int track, uint32_t ms)
{
    std::lock_guard hold(m_timeLock);
    if (track == KmxTag::kAudioTrack) {
        m_audioOutputTime = ms;
        m_lastAudioOutputAt = playerTime();
    } else if (track == KmxTag::kVideoTrack) {
        m_videoOutputTime = ms;
    }
}

// A running stream follows the playhead, or the newest audio or video output when unbuffered.
// Paused or frozen, it stays at m_time: 1.5 seconds gives 1500.
uint32_t NetStreamCore::dataTime() const
{
    std::lock_guard hold(m_timeLock);
    const double fromTime = m_time * 1000.0;
    uint32_t result = fromTime <= 0 ? 0 : fromTime >= kMaxMilliseconds ? kMaxMilliseconds : uint32_t(fromTime);
    if (!m_paused && !m_timeFrozen) {
        if (m_bufferTime != 0)
            result = m_playState.playheadMs();
        else
            result = std::max(m_audioOutputTime, m_videoOutputTime);
    }
    return result;
}

void NetStreamCore::updateTimeFromBuffer()
{
    // dataTime takes m_timeLock itself, so it is called before the lock is taken here.
    const uint32_t data = dataTime();
    std::lock_guard hold(m_timeLock);
    m_dataTime = data;
    const uint32_t newest = std::max(m_audioOutputTime, m_videoOutputTime);
    // The time does not pass what was output: with data at 5000 and the newest output at 4200, it
    // rises to 4.2 seconds at most, and it does not go back.
    m_time = std::max(m_time, std::min(data, newest) / 1000.0);
}

// Unlike the polling path this assigns the time outright, so it can go back: player time 12500
// with a start offset of 2 gives 10.5 seconds.
void NetStreamCore::updateTime(bool count)
{
    {
        std::lock_guard hold(m_timeLock);
        m_time = playerTime() / 1000.0 - m_startOffset;
    }
    if (count)
        countFrame(true);
}

double NetStreamCore::time() const
{
    std::lock_guard hold(m_timeLock);
    return m_time;
}

void NetStreamCore::countFrame(bool newFrame)
{
    std::lock_guard hold(m_frameRateLock);
    const uint32_t now = playerTime();
    if (newFrame) {
        ++m_decodedFrames;
        m_frameTimes[m_decodedFrames % m_frameTimes.size()] = now;
    }
    if (m_decodedFrames <= 15)
        return;
    const auto [oldest, newest] = std::minmax_element(m_frameTimes.begin(), m_frameTimes.end());
    if (newFrame) {
        // Frames within one millisecond leave the rate as it was.
        if (*newest != *oldest) {
            // Fifteen intervals in milliseconds: times from 1000 to 1500 give 15000 / 500 = 30
            // frames per second.
            m_currentFps = 15000.0 / double(*newest - *oldest);
            // The samples of the playback report's rendering rate.
            m_frameRateSum += m_currentFps;
            ++m_frameRateSamples;
        }
        return;
    }
    // Without a new frame, now counts as a sixteenth interval, so the rate sinks during a stall:
    // with the oldest at 1000 and now at 1600 it is about 26.7.
    if (now - *newest <= kIdleFrameRateMs) {
        if (now != *oldest)
            m_currentFps = 16000.0 / double(now - *oldest);
    } else {
        // The count restarts too, so the rate stays 0 until 16 more frames have come.
        m_currentFps = 0;
        m_decodedFrames = 0;
    }
}

double NetStreamCore::currentFps() const
{
    std::lock_guard hold(m_frameRateLock);
    return m_currentFps;
}

// Counts from the last idle reset in countFrame, so it can fall back to 0 during a stream's life.
uint32_t NetStreamCore::decodedFrames() const
{
    std::lock_guard hold(m_frameRateLock);
    return m_decodedFrames;
}

} // namespace media::stream
