/*
 * Replays a text script against one tag queue and prints what the queue does. Each line is split
 * into words and run in turn: a line starting with a number builds a tag and puts it in, while
 * other lines change settings, move the clock, take tags out or call a queue operation. The play
 * state, the printing stream and the queue live in one object for the whole script, so a line
 * works on what earlier lines left. A bad line throws and ends the script with its line number; a
 * script that runs through ends with a listing of the queue.
 */
#include "tools/streamprobe/QueueScript.h"

#include "legacy/formats/Amf0Stream.h"
#include "media/stream/buffer/BufferNotices.h"
#include "media/stream/buffer/KmxTagQueue.h"
#include "media/stream/buffer/MetadataTag.h"
#include "media/stream/buffer/StreamStatus.h"
#include "media/stream/tags/KmxTagPayload.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace streamprobe {

namespace {

using namespace media::stream;

// Stands in for the player: its clock moves only when the script ticks, so the times printed with
// statuses are the same on every run.
class ProbeStream final : public StreamPlayHost, public StreamStatusTarget {
public:
    uint32_t playerTime() const override { return clock; }
    bool dispatchStatus(const StreamStatus& status) override
    {
        std::printf("status %u %s%s%s\n", clock, status.code.c_str(), status.description ? " " : "",
            status.description ? status.description->c_str() : "");
        return false;
    }

    uint32_t clock = 0;
};

// Thrown for a line that cannot be understood and caught in runQueueScript, which puts the line
// number in front of the message.
struct LineError {
    std::string message;
};

// Takes the word only if it is a number to its last character: 12 and -5 pass, while 12a, +5, an
// empty word and a value beyond 64 bits give nothing.
std::optional<int64_t> number(std::string_view word)
{
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

class Runner {
public:
    Runner() : m_queue(m_state, m_stream) { }

    void run(const std::vector<std::string>& words);
    void show() const;

private:
    int64_t needNumber(const std::vector<std::string>& words, size_t at, int64_t low, int64_t high) const;
    bool onOff(const std::vector<std::string>& words, size_t at) const;
    std::unique_ptr<KmxTag> makeTag(const std::vector<std::string>& words, size_t& next) const;
    void set(const std::vector<std::string>& words);
    void deliver(uint32_t upTo, int64_t count);

    // The state and the stream are declared before the queue because its constructor is given
    // both.
    StreamPlayState m_state;
    ProbeStream m_stream;
    KmxTagQueue m_queue;
};

// Both limits are inclusive. Callers cast the result to narrower types, so the limits they pass
// are what keeps those casts from losing bits.
int64_t Runner::needNumber(const std::vector<std::string>& words, size_t at, int64_t low, int64_t high) const
{
    if (at >= words.size())
        throw LineError { "a number is missing" };
    const std::optional<int64_t> value = number(words[at]);
    if (!value || *value < low || *value > high)
        throw LineError { "'" + words[at] + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high) };
    return *value;
}

bool Runner::onOff(const std::vector<std::string>& words, size_t at) const
{
    if (at < words.size() && words[at] == "on")
        return true;
    if (at < words.size() && words[at] == "off")
        return false;
    throw LineError { "on or off is expected" };
}

// Builds a tag from words such as 1000 video key 7 50, which gives a 50-byte payload starting with
// 0x17 at time 1000. On return next is the index of the first word not used, here 5, where the
// caller looks for force or append.
std::unique_ptr<KmxTag> Runner::makeTag(const std::vector<std::string>& words, size_t& next) const
{
    const uint32_t time = uint32_t(needNumber(words, 0, 0, 0xFFFFFFFF));
    if (words.size() < 2)
        throw LineError { "a tag kind is missing" };
    const std::string& kind = words[1];
    std::vector<uint8_t> payload;
    uint8_t kindByte;
    next = 2;
    // A missing word reads as empty, so optional words can be compared without a bounds check.
    const auto word = [&](size_t at) -> std::string { return at < words.size() ? words[at] : std::string(); };
    // Tested ahead of the general audio and video forms, which would demand a codec or format
    // number here. The payload stays without a single byte.
    if ((kind == "audio" || kind == "video") && word(2) == "empty") {
        kindByte = kind == "audio" ? KmxTag::kAudio : KmxTag::kVideo;
        next = 3;
    } else if (kind == "video" && word(2) == "command") {
        kindByte = KmxTag::kVideo;
        payload = { uint8_t(kFrameCommand << 4), uint8_t(needNumber(words, 3, 0, 255)) };
        next = 4;
    } else if (kind == "video") {
        kindByte = KmxTag::kVideo;
        const std::string frame = word(2);
        const int type = frame == "key" ? 1 : frame == "inter" ? 2 : frame == "disposable" ? 3 : 0;
        if (type == 0)
            throw LineError { "a video frame is key, inter, disposable, command or empty" };
        const int codec = int(needNumber(words, 3, 0, 15));
        // At least one byte, because the next line stores the frame type and codec in it.
        payload.assign(size_t(needNumber(words, 4, 1, 1 << 20)), 0);
        payload[0] = uint8_t(type << 4 | codec);
        next = 5;
        // An AVC payload needs 5 bytes for the frame byte, the packet type and a 3-byte
        // composition offset. In a shorter one the words header, end and cts= are not consumed,
        // and the caller then rejects them as an unknown mode.
        if (codec == kCodecAvc && payload.size() >= 5) {
            payload[1] = kAvcCodedFrame;
            if (word(5) == "header" || word(5) == "end") {
                payload[1] = word(5) == "header" ? kAvcSequenceHeader : kAvcEndOfSequence;
                next = 6;
            } else if (word(5).rfind("cts=", 0) == 0) {
                const std::optional<int64_t> offset = number(std::string_view(words[5]).substr(4));
                if (!offset || *offset < -0x800000 || *offset > 0x7FFFFF)
                    throw LineError { "cts= takes a signed 24-bit offset" };
                // Stored big-endian in two's complement: 40 becomes 00 00 28 and -40 becomes FF FF
                // D8.
                payload[2] = uint8_t(*offset >> 16);
                payload[3] = uint8_t(*offset >> 8);
                payload[4] = uint8_t(*offset);
                next = 6;
            }
        }
    } else if (kind == "audio") {
        kindByte = KmxTag::kAudio;
        const int format = int(needNumber(words, 2, 0, 15));
        payload.assign(size_t(needNumber(words, 3, 1, 1 << 20)), 0);
        // The format sits in the high four bits and the low four are all set, so format 10 gives
        // 0xAF.
        payload[0] = uint8_t(format << 4 | 0x0F);
        next = 4;
        if (format == kSoundFormatAac && payload.size() >= 2) {
            // The second byte of an AAC payload tells a sequence header, 0, from coded audio, 1.
            // The comparison below adds 1 to next only when the word was there.
            payload[1] = word(4) == "header" ? 0 : 1;
            next += word(4) == "header";
        }
    } else if (kind == "data") {
        kindByte = KmxTag::kData;
        if (words.size() < 3)
            throw LineError { "a data tag needs its first value" };
        legacy::Amf0Stream amf;
        amf.writeU8(uint8_t(legacy::Amf0StringKind::Short));
        amf.writeString(words[2], legacy::Amf0StringKind::Short);
        payload = amf.bytes();
        next = 3;
        // An optional size pads the payload with zeros but never cuts the string: a value of 13
        // bytes stays at 13 when 5 is asked for and grows to 100 when 100 is.
        if (number(word(3))) {
            payload.resize(std::max(payload.size(), size_t(needNumber(words, 3, 0, 1 << 20))), 0);
            next = 4;
        }
    } else if (kind == "kind") {
        // Takes a kind byte as a bare number, with a zero-filled payload that may be empty.
        kindByte = uint8_t(needNumber(words, 2, 0, 255));
        payload.assign(size_t(needNumber(words, 3, 0, 1 << 20)), 0);
        next = 4;
    } else {
        throw LineError { "'" + kind + "' is not a tag kind" };
    }
    auto tag = std::make_unique<KmxTag>(uint32_t(payload.size()));
    tag->setKind(kindByte);
    if (!tag->append(payload.data(), uint32_t(payload.size())))
        throw LineError { "the payload is too large" };
    tag->setTimestamp(time);
    tag->setStreamId(1);
    return tag;
}

void Runner::set(const std::vector<std::string>& words)
{
    const std::string what = words.size() > 1 ? words[1] : std::string();
    if (what == "buffer-time") {
        const uint32_t ms = uint32_t(needNumber(words, 2, 0, 0xFFFFFFFF));
        // The buffer time is kept in the play state and also given to the queue, and zeroBuffer
        // has to follow it; changing one alone would leave them in disagreement.
        m_state.bufferTime = ms;
        m_state.zeroBuffer = ms == 0;
        m_queue.setBufferTime(ms);
    } else if (what == "back-buffer") {
        m_state.backBufferTime = uint32_t(needNumber(words, 2, 0, 0xFFFFFFFF));
    } else if (what == "content-version") {
        m_state.contentVersion = int32_t(needNumber(words, 2, 1, 100));
    } else if (what == "in-buffer-seek") {
        // One script setting drives both flags, so they cannot differ in a script.
        m_state.inBufferSeekSwitch = m_state.serverInBufferSeek = onOff(words, 2);
    } else if (what == "recorded") {
        m_queue.setRecorded(onOff(words, 2));
    } else if (what == "progressive") {
        m_state.progressive = onOff(words, 2);
    } else if (what == "paused") {
        m_state.paused = onOff(words, 2);
    } else if (what == "audio-failed") {
        m_state.audioOutputFailed = onOff(words, 2);
    } else {
        throw LineError { "'set " + what + "' is not a setting" };
    }
}

// Hands tags on in time order: 'count' of them, or every one up to 'upTo'.
void Runner::deliver(uint32_t upTo, int64_t count)
{
    for (;;) {
        // A positive count runs down to 0 and stops here. A negative one never changes and leaves
        // the end to the time test below.
        if (count == 0)
            return;
        if (count < 0) {
            // Goes on while the head of at least one track is due. The heads are only looked at;
            // which tag is handed out is up to the queue.
            bool due = false;
            for (int track = 0; track < KmxTag::kTrackCount; ++track) {
                const KmxTag* head = m_queue.forward(track).head();
                due = due || (head && head->timestamp() <= upTo);
            }
            if (!due)
                return;
        }
        // The tag is owned by this pass and freed at its end, once its time has been noted.
        const std::unique_ptr<KmxTag> tag = m_queue.takeForDecoder();
        if (!tag)
            return;
        // The decoder plays what it was handed: the stream time follows.
        m_state.streamTime = std::max(m_state.streamTime, tag->timestamp() / 1000.0);
        m_state.clockResyncPending = false;
        if (count > 0)
            --count;
    }
}

// Needs at least one word; runQueueScript skips lines without words.
void Runner::run(const std::vector<std::string>& words)
{
    const std::string& verb = words[0];
    if (number(verb)) {
        size_t next = 0;
        std::unique_ptr<KmxTag> tag = makeTag(words, next);
        const std::string mode = next < words.size() ? words[next] : std::string();
        // At most one word may follow the tag. In 5 audio 2 10 force x the tag ends before force,
        // and x is the word reported.
        if (next + (mode.empty() ? 0 : 1) != words.size())
            throw LineError { "'" + words[next + (mode.empty() ? 0 : 1)] + "' is not understood" };
        if (mode == "append")
            std::printf("append %s\n", m_queue.appendData(std::move(tag)) ? "kept" : "deleted");
        else if (mode == "force" || mode.empty())
            m_queue.intake(std::move(tag), mode == "force");
        else
            throw LineError { "'" + mode + "' is neither force nor append" };
    } else if (verb == "set") {
        set(words);
    } else if (verb == "tick") {
        // The clock moves before the pending notices are posted, so a status printed now carries
        // the new time.
        m_stream.clock += uint32_t(needNumber(words, 1, 0, 0xFFFFFFFF));
        postPending(m_queue, m_state, m_stream.clock, m_stream);
    } else if (verb == "play") {
        const uint32_t upTo = uint32_t(needNumber(words, 1, 0, 0xFFFFFFFF));
        // The count of -1 selects delivery by time.
        deliver(upTo, -1);
        // Set to the time asked for even if the last tag was earlier or none was due: play 1500
        // leaves the stream time at 1.5 seconds.
        m_state.streamTime = upTo / 1000.0;
    } else if (verb == "take") {
        // The time of 0 is ignored, since a positive count decides alone.
        deliver(0, needNumber(words, 1, 1, 1 << 30));
    } else if (verb == "shown") {
        m_state.lastFrameShown = uint32_t(needNumber(words, 1, 0, 0xFFFFFFFF));
    } else if (verb == "underrun") {
        m_queue.startBuffering();
        // Read after the call, so the line shows the buffer time that the call leaves behind.
        std::printf("underrun buffer-time %u\n", m_queue.bufferTime());
    } else if (verb == "eof") {
        m_queue.markEndOfInput();
    } else if (verb == "pause") {
        m_queue.markPauseNotify();
    } else if (verb == "resume") {
        m_queue.markUnpauseNotify();
    } else if (verb == "server-stop") {
        m_queue.setStopFollowsStart(true);
    } else if (verb == "reset") {
        bool flag = false, keep = false;
        // The two words may come in either order, and both are optional.
        for (size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "flag")
                flag = true;
            else if (words[i] == "keep")
                keep = true;
            else
                throw LineError { "reset takes flag and keep" };
        }
        m_queue.reset(flag, keep);
    } else if (verb == "seek") {
        const uint32_t time = uint32_t(needNumber(words, 1, 0, 0xFFFFFFFF));
        const bool done = m_queue.seekInBuffer(time);
        // The seek notice is marked only when the queue could seek within its buffer; a refused
        // seek is just printed.
        if (done)
            m_queue.markSeekNotify(time);
        std::printf("seek %u %s\n", time, done ? "in-buffer" : "refused");
    } else if (verb == "step") {
        const int32_t frames = int32_t(needNumber(words, 1, -1000000, 1000000));
        uint32_t target = KmxTag::kNoTime;
        const bool done = m_queue.step(frames, &target);
        if (done)
            std::printf("step %d to %u\n", frames, target);
        else
            std::printf("step %d refused\n", frames);
    } else if (verb == "truncate") {
        const uint32_t time = uint32_t(needNumber(words, 1, 0, 0xFFFFFFFF));
        const bool eos = words.size() > 2 && words[2] == "eos";
        m_queue.truncateAt(time, eos);
    } else if (verb == "show") {
        show();
    } else {
        throw LineError { "'" + verb + "' is not an action" };
    }
}

// A tag as its time and a letter for what it is.
std::string describe(const KmxTag& tag)
{
    std::string text = std::to_string(tag.timestamp());
    // The first test that matches decides the letter, so a tag without payload is z whatever its
    // kind.
    if (tag.dataSize() == 0)
        return text + "z";
    // Has to come before the keyframe test: a sequence header made with key has the key frame type
    // in its first byte and could otherwise be shown as k.
    if (isAvcSequenceHeader(tag) || isAacSequenceHeader(tag))
        return text + "h";
    if (avcPacketType(tag) == kAvcEndOfSequence) {
        text += "e";
        for (uint32_t i = 0; i < tag.dataSize(); ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x", tag.data()[i]);
            text += hex;
        }
        return text;
    }
    if (isCommandFrame(tag))
        return text + "c" + std::to_string(commandOf(tag));
    if (isKeyframe(tag))
        return text + "k";
    if (isMetadataTag(tag))
        return text + "m";
    // A bare time is what remains for tags such as inter frames and plain audio.
    return text;
}

void printList(const char* role, int track, const TagList& list)
{
    // Indexed by track number, so it needs a name for each track up to kTrackCount, in the queue's
    // order.
    static constexpr const char* kTracks[] = { "audio", "video", "data", "other" };
    std::string line = std::string(role) + " " + kTracks[track] + ":";
    if (list.empty())
        line += " -";
    // Follows the links inside the tags and removes nothing, so a listing does not disturb the
    // queue.
    for (const KmxTag* tag = list.head(); tag; tag = tag->next)
        line += " " + describe(*tag);
    std::printf("%s\n", line.c_str());
}

void Runner::show() const
{
    for (int track = 0; track < KmxTag::kTrackCount; ++track)
        printList("forward", track, m_queue.forward(track));
    for (int track = 0; track < KmxTag::kTrackCount; ++track)
        printList("back", track, m_queue.back(track));
    // The live bytes come from a static counter of the tag class, not from this queue.
    std::printf("length %u relative %u back %u buffering %d buffer-time %u stream-time %g live-bytes %lld\n",
        m_queue.bufferLength(false), m_queue.bufferLength(true), m_queue.backBufferLength(), int(m_queue.buffering()),
        m_queue.bufferTime(), m_state.streamTime, static_cast<long long>(KmxTag::liveTagBytes()));
}

std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> words;
    // Cuts the line at the first #, even inside a word. Without one, find gives npos and substr
    // keeps the whole line.
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

}

bool runQueueScript(const std::string& script, std::string& error)
{
    // Made anew for each script, so the queue and the play state of one do not carry over to the
    // next.
    Runner runner;
    std::istringstream lines(script);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in the script.
        ++number;
        const std::vector<std::string> words = split(line);
        if (words.empty())
            continue;
        try {
            runner.run(words);
        } catch (const LineError& e) {
            // Output of earlier lines has already been printed and stays; the closing listing is
            // left out.
            error = "line " + std::to_string(number) + ": " + e.message;
            return false;
        }
    }
    runner.show();
    return true;
}

}
