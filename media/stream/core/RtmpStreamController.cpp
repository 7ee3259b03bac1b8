/*
 * Carries out a script's play, play2, pause and seek on a NetStreamCore and returns an Outcome
 * that tells whether the call is finished here, still goes to the server as it stands, or goes in
 * a rewritten form. Buffered recorded streams are paused and sought locally where possible, with
 * the server informed by raw commands, while live and unbuffered ones leave the work to the
 * server. Flags carried between calls remember what the server was last told, above all
 * m_rawPausedOnServer, and passesStatus uses them to filter the statuses that come back. Pause and
 * seek stop the feeder before they flush the playback buffer.
 */
#include "media/stream/core/RtmpStreamController.h"

#include "legacy/amf0/Amf0Writer.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "media/stream/core/NetStreamCore.h"
#include "media/stream/core/NetStreamProgressive.h"
#include "media/stream/core/StreamConnectionLink.h"

#include <algorithm>
#include <cmath>

namespace media::stream {

using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

constexpr const char* kPlayFailed = "NetStream.Play.Failed";

// A missing argument reads as undefined, so the type tests of the callers fail cleanly. Slot 2
// holds the responder and the script's own arguments begin at slot 3.
ScriptAtom arg(std::span<const ScriptAtom> args, size_t i) { return i < args.size() ? args[i] : ScriptAtom::undefined(); }

// A number member of the options, or nothing.
bool numberMember(ScriptObject* options, const char* name, double& out)
{
    // 'out' is untouched unless the member is a number, so the caller's default survives. A
    // numeric string does not count.
    const ScriptAtom value = options->getMember(name);
    if (!value.isNumber())
        return false;
    out = value.numberValue();
    return true;
}

} // namespace

bool RtmpStreamController::groupStream() const { return m_stream.groupBound(); }

bool RtmpStreamController::recorded() const { return m_stream.m_playback.recorded(); }

bool RtmpStreamController::buffered() const { return m_stream.m_playback.bufferTime() != 0; }

uint32_t RtmpStreamController::streamTimeMs() const
{
    // The play state is guarded by the playback's lock. Code that already holds it reads
    // m_playState directly, as setTransmit does.
    std::lock_guard hold(m_stream.m_playback.lock());
    return m_stream.m_playState.streamTimeMs();
}

void RtmpStreamController::setStreamTimeMs(uint32_t ms)
{
    std::lock_guard hold(m_stream.m_playback.lock());
    // The state keeps seconds: 1500 ms are stored as 1.5.
    m_stream.m_playState.streamTime = ms / 1000.0;
}

void RtmpStreamController::raise(const char* code, const char* level, const char* description)
{
    StreamStatus status;
    status.code = code;
    status.level = level;
    if (description)
        status.description = description;
    m_stream.dispatchStatus(status);
}

uint32_t RtmpStreamController::transaction(std::span<const ScriptAtom> args) const
{
    // Registers the responder with the connection and returns the number its reply will carry, so
    // this must run once for each command sent. Without a responder or a connection the number is
    // 0.
    ScriptObject* responder = arg(args, 2).objectValue();
    return responder && m_stream.m_connection ? m_stream.m_connection->addPendingCall(responder) : 0;
}

void RtmpStreamController::sendCommand(std::string_view name, uint32_t transaction, std::vector<ScriptAtom> values)
{
    m_stream.sendCommand(name, transaction, values);
}

// ---- play and play2 ----

RtmpStreamController::Outcome RtmpStreamController::play(std::span<const ScriptAtom> args)
{
    // Brings the local state in line with the call before the server sees it. play(false) stops
    // and rewinds, a name starts or appends, and Send at the end lets the call itself go out.
    NetStreamCore& s = m_stream;
    m_playRequested = true;
    if (s.m_directPublisher) {
        raise(kPlayFailed, "error");
        return Outcome::Handled;
    }
    if (s.m_mode == NetStreamCore::Mode::Publishing)
        s.close(false);
    // A close that was put off is carried out now, before this play sets any state the close would
    // undo.
    if (s.m_closeDeferred) {
        s.m_closeDeferred = false;
        s.close(false);
    }
    const ScriptAtom name = arg(args, 3);
    // play(false) is a stop: the time returns to 0 and the play request noted above is withdrawn.
    if (name.isBoolean() && !name.booleanValue()) {
        std::lock_guard hold(s.m_timeLock);
        s.m_time = 0;
        m_playRequested = false;
    }
    // Either boolean lifts the pause, so play(true) resumes without touching the time.
    if (name.isBoolean())
        s.m_paused = false;
    if (name.isBoolean() && !name.booleanValue())
        s.stopLocalPlayback();

    // A reset starts from an empty buffer. An unbuffered, live or
    // progressive stream resets unless it already plays; a buffered
    // recorded one also when the call does not carry all seven arguments
    // (a play that appends to what is buffered).
    const bool alreadyPlaying = s.m_mode == NetStreamCore::Mode::Playing;
    // A true seventh argument forces a reset in any state, but a false one does not prevent it:
    // play("b", -2, -1, false) fills all seven slots and appends on a playing buffered recorded
    // stream, yet resets an idle one.
    bool reset;
    if (arg(args, 6).isBoolean() && arg(args, 6).booleanValue())
        reset = true;
    else if (s.m_progressive || s.m_playback.bufferTime() == 0 || !recorded())
        reset = !alreadyPlaying;
    else
        reset = !(alreadyPlaying && args.size() >= 7);
    if (reset) {
        {
            std::lock_guard hold(s.m_timeLock);
            s.m_time = 0;
        }
        s.m_decoderChoiceOpen = false;
        s.resetDecoding(false, false);
        // The direct queue has a lock of its own, held here to the end of the block.
        std::lock_guard hold(s.m_direct.lock());
        s.m_direct.clear();
    }
    // A paused stream keeps its mode, and the later unpause moves it to Playing if it was idle.
    if (!s.m_paused)
        s.m_mode = NetStreamCore::Mode::Playing;
    uint32_t bufferTime = s.m_bufferTime;
    // Zero means unbuffered, so with this option the smallest buffered value is used and the
    // buffered paths below apply.
    if (bufferTime == 0 && (s.m_streamOptions & NetStreamCore::kOptionKeepBuffered))
        bufferTime = 1;
    s.applyBufferTime(bufferTime, reset);

    if (groupStream()) {
        // Group streams play through the peer session.
        if (args.size() >= 4)
            s.playFromGroup(name);
        return Outcome::Handled;
    }
    if (reset) {
        // A server that was only told of a raw pause gets a real one before the new play. This
        // must precede setStreamTimeMs below, because the command carries the current stream time.
        if (!s.m_progressive && buffered() && m_rawPausedOnServer && s.m_paused)
            sendServerPause(false);
        // What the server sends from now on is decoded, as a local
        // playback's tags are; play(false) ends it.
        if (name.isString() && !name.stringValue().empty())
            s.startLocalPlayback(false);
        m_resumeFlushPending = false;
        m_serverPaused = false;
        const ScriptAtom start = arg(args, 4);
        uint32_t startMs = 0;
        if (args.size() >= 5 && start.isNumber()) {
            const double value = start.numberValue();
            // Negative starts such as -2 and NaN become 0, and large values are capped, since
            // converting a double outside the range of uint32_t is undefined.
            startMs = value > 0 ? uint32_t(std::min(value, double(NetStreamCore::kMaxMilliseconds))) : 0;
        }
        setStreamTimeMs(startMs);
    }
    // play(false) and an empty name leave the last name in place.
    if (name.isString() && !name.stringValue().empty())
        s.m_streamName = std::string(name.stringValue());
    m_pendingSeekTime = -1;
    return Outcome::Send;
}

// Turns reset, append and stop into the argument list of an ordinary play. Resume, switch and
// unknown transitions go to the server as play2, with the offset filled in where it is needed.
RtmpStreamController::Outcome RtmpStreamController::play2(std::span<const ScriptAtom> args, std::vector<ScriptAtom>& rewritten)
{
    NetStreamCore& s = m_stream;
    legacy::ScriptHeap& heap = s.m_heap;
    ScriptObject* options = arg(args, 3).objectValue();
    if (!options)
        return Outcome::Send;
    const ScriptAtom streamName = options->getMember("streamName");
    const ScriptAtom transition = options->getMember("transition");
    // Without a transition string the call is treated as a reset.
    bool reset = true;
    bool stop = false;
    if (transition.isString()) {
        const std::string_view t = transition.stringValue();
        if (t == "reset") {
            reset = true;
        } else if (t == "stop") {
            stop = true;
        } else if (t == "append") {
            reset = false;
        } else if (t == "resume") {
            // A resume needs a position to resume from. With nothing buffered and the time at 0
            // there is none, and the call falls through to an ordinary play. Otherwise the offset
            // is in seconds, 12500 ms becoming 12.5.
            if (!(s.bufferLength() == 0 && s.time() == 0)) {
                options->setMemberByName("offset", heap.number(streamTimeMs() * 0.001));
                m_resumePending = true;
                m_playRequested = true;
                return Outcome::Send;
            }
        } else if (t == "switch") {
            double offset = 0;
            if (numberMember(options, "offset", offset)) {
                const double now = s.time();
                if (offset < 0) {
                    // The margin: the buffered length in ms up to 3, added
                    // in seconds (1 or 2 ms buffered add 1 or 2 s).
                    const uint32_t length = s.bufferLength();
                    uint32_t newest = 0;
                    {
                        // The newest tag of either track marks how far the buffered media reaches.
                        // The lock keeps the tails in place while they are read.
                        std::lock_guard hold(s.m_playback.lock());
                        for (int track : {KmxTag::kAudioTrack, KmxTag::kVideoTrack})
                            if (const KmxTag* tail = s.m_playback.forward(track).tail())
                                newest = std::max(newest, tail->timestamp());
                    }
                    // With 1200 ms buffered, a time of 10 s and a newest tag at 14000 ms, the
                    // offset is 3 + 14 = 17 s, which lies past everything already buffered.
                    offset = std::min<uint32_t>(length, 3) + std::max(now, newest / 1000.0);
                    options->setMemberByName("offset", heap.number(offset));
                    // Kept in milliseconds, so 17 s is stored as 17000, and only when the server
                    // announces the capability.
                    if (buffered() && s.m_connection && (s.m_connection->capabilities() & kSwitchTargetCapability))
                        m_switchTarget = offset * 1000;
                } else if (offset <= now) {
                    // An offset equal to the current time is refused too: at 10 s, an offset of 10
                    // fails and 10.5 passes.
                    raise(kPlayFailed, "error", "Switch offset is earlier than current stream time");
                    return Outcome::Handled;
                }
            }
            // Stays set until NetStream.Play.Transition reaches passesStatus. Until then a seek in
            // the buffer does not ask the server to start transmitting.
            m_switching = true;
            m_playRequested = true;
            return Outcome::Send;
        } else {
            // Any other transition ("swap" and the like) is the server's.
            m_playRequested = true;
            return Outcome::Send;
        }
    }
    // The three leading slots match those of a script call, so the stream's name lands in slot 3
    // where play() looks for it.
    rewritten = {arg(args, 0), heap.string("play"), ScriptAtom::undefined()};
    // Options without a stream name have nothing to play and become play(false), like a stop.
    if (stop || !streamName.isString()) {
        rewritten.push_back(ScriptAtom::boolean(false));
        return Outcome::Rewritten;
    }
    rewritten.push_back(streamName);
    double start = 0, len = 0;
    const bool hasStart = numberMember(options, "start", start);
    const bool hasLen = numberMember(options, "len", len);
    // The options give seconds and play takes milliseconds, so 5 becomes 5000. The default of -2
    // is a marker and is not scaled.
    const ScriptAtom startMs = hasStart ? heap.number(start * 1000) : heap.number(-2);
    if (!reset) {
        // All four values are written even when absent from the options, because the seven slots
        // in all are what play() requires before it appends.
        rewritten.insert(rewritten.end(), {startMs, hasLen ? heap.number(len * 1000) : heap.number(-1), ScriptAtom::boolean(false)});
    } else if (hasLen) {
        // A length can only be passed after a start, so the start is written even if it is the
        // default.
        rewritten.insert(rewritten.end(), {startMs, heap.number(len * 1000)});
    } else if (hasStart) {
        rewritten.push_back(startMs);
    }
    return Outcome::Rewritten;
}

// Replaces a raw pause, under which the server keeps sending, by a real one at the current stream
// time. Unless forced, it does nothing for a stream that is unbuffered, not recorded or not raw
// paused.
void RtmpStreamController::sendServerPause(bool force)
{
    if (!force && (!buffered() || !m_rawPausedOnServer || !recorded()))
        return;
    legacy::ScriptHeap& heap = m_stream.m_heap;
    m_resumePending = true;
    // Lets passesStatus withhold the Pause.Notify that answers this command, which the script did
    // not ask for.
    ++m_serverPauseCount;
    sendCommand("pause", 0, {ScriptAtom::boolean(true), heap.number(streamTimeMs())});
    // A second call does nothing until the next raw pause.
    m_rawPausedOnServer = false;
}

// ---- pause ----

void RtmpStreamController::sendPauseRaw(std::span<const ScriptAtom> args, bool flag)
{
    // The position goes out in whole seconds: 12.7 s is sent as 12000.
    const double whole = std::floor(m_stream.time()) * 1000;
    sendCommand("pauseRaw", transaction(args), {ScriptAtom::boolean(flag), m_stream.m_heap.number(whole)});
}

// Live, unbuffered and direct streams hand the call to the server. A buffered recorded stream is
// handled here: it keeps its buffer over a short pause and chooses itself between pauseRaw and
// pause.
RtmpStreamController::Outcome RtmpStreamController::pause(std::span<const ScriptAtom> args)
{
    NetStreamCore& s = m_stream;
    legacy::ScriptHeap& heap = s.m_heap;
    const bool old = s.m_paused;
    // A call without a boolean toggles the present state.
    const bool now = arg(args, 3).isBoolean() ? arg(args, 3).booleanValue() : !old;
    s.m_paused = now;
    const bool changed = old != now;
    // An idle stream has no buffer to look after. An unpause sets it playing, a pause leaves only
    // the flag, and the server hears of both.
    if (s.m_mode == NetStreamCore::Mode::Idle) {
        if (!now) {
            m_resumeFlushPending = false;
            s.m_mode = NetStreamCore::Mode::Playing;
            s.m_decoderChoiceOpen = false;
            s.setTimeFrozen(true);
        }
        return Outcome::Send;
    }
    if (s.m_mode == NetStreamCore::Mode::Publishing)
        return Outcome::Send;

    // The feeder must not run while the buffer is flushed and the flags change. It is started
    // again at the end only if it was running here.
    const bool feeding = s.feederRunning();
    s.stopFeeder();
    Outcome result = Outcome::Handled;
    const bool immediate = s.directMode();
    if (immediate || (buffered() && !recorded()) || !buffered()) {
        // Live or unbuffered: the server pauses; what was queued goes.
        if (changed && buffered() && now) {
            m_pauseFlushed = true;
            flush(true, false);
        }
        if (changed && immediate) {
            m_pauseFlushed = true;
            std::lock_guard hold(s.m_direct.lock());
            s.m_direct.clear();
        }
        result = Outcome::Send;
    } else if (!changed && !now) {
        // A resume while playing.
        m_resumeFlushPending = true;
        m_resumePending = true;
    } else if (now) {
        if (changed) {
            // The buffer is kept, and the flag set next tells the coming resume that it may go on
            // from it.
            flush(true, true);
            m_resumeFlushPending = true;
        }
        if (!s.m_progressive) {
            // Past the long-buffer limit the server pauses at once and the
            // buffer goes; below it the buffer keeps filling.
            const uint32_t limit = std::max<uint32_t>(kPauseFlushLimit, 2 * std::min(s.m_playback.bufferTime(), 0x7FFFFFFFu));
            if (s.bufferLength() > limit) {
                m_pauseFlushed = true;
                flush(true, false);
                // Drops the three leading slots, which sendCommand supplies itself. The minimum
                // covers a call with fewer slots.
                std::vector<ScriptAtom> own(args.begin() + std::min<size_t>(3, args.size()), args.end());
                sendCommand("pause", transaction(args), own);
                ++m_serverPauseCount;
                // The server is now really paused, so the resume must use pause and not pauseRaw,
                // and checkPauseBuffer has nothing left to do.
                m_rawPausedOnServer = false;
            } else {
                sendPauseRaw(args, true);
                // Repeating a pause does not set the flag again, since checkPauseBuffer may have
                // replaced the raw pause by a real one in between.
                if (!old)
                    m_rawPausedOnServer = true;
            }
        }
    } else {
        // A resume of a paused recorded stream.
        if (m_rawPausedOnServer && !s.m_progressive) {
            // With the flag set, the buffer is intact and playback continues from it. Otherwise
            // its content is dropped before the server is told to go on.
            if (m_resumeFlushPending) {
                flush(false, true);
                m_resumePending = false;
            } else {
                flush(false, false);
                m_pauseFlushed = true;
            }
            sendPauseRaw(args, false);
        } else {
            // After a real pause the server has to be given the position from which to continue.
            sendCommand("pause", transaction(args), {ScriptAtom::boolean(false), heap.number(streamTimeMs())});
            m_resumePending = true;
            m_serverPaused = true;
            m_rawPausedOnServer = false;
        }
        std::lock_guard hold(s.m_playback.lock());
        // For streams that are not progressive, passesStatus drops the server's Unpause.Notify, so
        // the notice is left to the playback.
        s.m_playback.markUnpauseNotify();
    }
    if (changed) {
        {
            // The play state carries its own copy of the pause, changed under the playback's lock.
            std::lock_guard hold(s.m_playback.lock());
            s.m_playState.paused = now;
        }
        s.setTimeFrozen(true);
        if (!now)
            m_pauseFlushed = false;
    }
    if (feeding)
        s.startFeeder();
    return result;
}

// Dropping the buffer makes m_resumePending follow 'mark', while keeping it leaves that flag
// alone.
void RtmpStreamController::flush(bool mark, bool keep)
{
    m_stream.m_playback.flush(mark, keep);
    if (!keep)
        m_resumePending = mark;
}

// ---- seek ----

void RtmpStreamController::sendSeekRaw(std::span<const ScriptAtom> args)
{
    std::vector<ScriptAtom> own(args.begin() + std::min<size_t>(3, args.size()), args.end());
    sendCommand("seekRaw", transaction(args), own);
}

// Returns false if the target cannot be reached in the buffer, upon which seek() turns to the
// server.
bool RtmpStreamController::seekInBuffer(uint32_t target, std::span<const ScriptAtom> args, bool forward)
{
    NetStreamCore& s = m_stream;
    if (!s.inBufferSeekAvailable())
        return false;
    {
        // One lock covers the test, the flush and the move, so the buffered tags cannot change
        // between them.
        std::lock_guard hold(s.m_playback.lock());
        if (!s.m_playback.canSeekTo(target))
            return false;
        s.setTimeFrozen(true);
        s.m_playback.flush(false, true);
        if (!s.m_playback.seekTo(target))
            return false;
        s.m_playState.seeking = true;
        s.m_playState.seekTarget = target;
    }
    sendSeekRaw(args);
    // After the move the buffer may be too short or too long. A forward seek that leaves less than
    // the buffer time restarts the server's sending, and a surplus stops it unless the stream is
    // paused. A buffer time of 20000 puts the surplus above at least 60000, and the cap keeps the
    // tripling within 32 bits.
    const uint32_t bufferTime = s.m_playback.bufferTime();
    const uint32_t length = s.bufferLength();
    if (forward && length < bufferTime && recorded() && !m_switching)
        setTransmit(true);
    else if (length > std::max<uint32_t>(kStopTransmitLimit, 3 * std::min(bufferTime, 0x3FFFFFFFu)) && !s.m_paused)
        setTransmit(false);
    return true;
}

RtmpStreamController::Outcome RtmpStreamController::seek(std::span<const ScriptAtom> args)
{
    NetStreamCore& s = m_stream;
    if (s.m_mode == NetStreamCore::Mode::Publishing)
        return Outcome::Send;
    const ScriptAtom offset = arg(args, 3);
    // In direct mode there is no buffer to seek in: the queue is emptied and the server seeks. A
    // call without a number is dropped.
    if (s.m_mode == NetStreamCore::Mode::Playing && s.directMode()) {
        if (!offset.isNumber())
            return Outcome::Handled;
        s.notifySeekStart(offset.numberValue());
        s.setTimeFrozen(true);
        m_resumePending = true;
        {
            std::lock_guard hold(s.m_direct.lock());
            s.m_direct.clear();
        }
        m_pauseFlushed = false;
        return Outcome::Send;
    }
    if (s.m_mode == NetStreamCore::Mode::Playing && buffered() && offset.isNumber()) {
        const double t = offset.numberValue();
        s.notifySeekStart(t);
        const double nowMs = s.time() * 1000;
        // Negative targets become 0 and large ones are capped before the conversion to an unsigned
        // value.
        const uint32_t target = t > 0 ? uint32_t(std::min(t, double(NetStreamCore::kMaxMilliseconds))) : 0;
        bool inBuffer;
        {
            std::lock_guard hold(s.m_playback.lock());
            const KmxTag* oldest = s.m_playback.oldestBuffered();
            const uint32_t end = s.m_playback.endTime();
            // With the time at 10000, the oldest tag at 8000 and the end at 15000, targets 8000 to
            // 14999 are in the buffer, while 7999 and 15000 are not. The current time itself
            // always qualifies.
            inBuffer = (t > nowMs && end != KmxTag::kNoTime && t < end) || (t < nowMs && oldest && t >= oldest->timestamp()) || t == nowMs;
        }
        if (inBuffer) {
            const bool feeding = s.feederRunning();
            s.stopFeeder();
            if (seekInBuffer(target, args, t >= nowMs)) {
                m_pauseFlushed = false;
                if (feeding)
                    s.startFeeder();
                return Outcome::Handled;
            }
        }
        // The server seeks: the buffer starts again at the target.
        const bool feeding = s.feederRunning();
        s.stopFeeder();
        s.setTimeFrozen(true);
        m_resumeFlushPending = false;
        // The real pause carries the current stream time and so has to go out before that time is
        // set to the target.
        if (!s.m_progressive && m_rawPausedOnServer && s.m_paused)
            sendServerPause(false);
        flush(true, false);
        m_pauseFlushed = false;
        if (feeding)
            s.startFeeder();
        setStreamTimeMs(target);
        s.m_mode = NetStreamCore::Mode::Playing;
        return Outcome::Send;
    }
    // A playing stream with no buffer ignores the seek and sends nothing. What passes this point
    // is an idle stream, or a buffered one called without a number.
    if (s.m_mode == NetStreamCore::Mode::Playing && !buffered())
        return Outcome::Handled;
    m_resumeFlushPending = false;
    s.m_mode = NetStreamCore::Mode::Playing;
    s.m_decoderChoiceOpen = false;
    s.setTimeFrozen(true);
    return Outcome::Send;
}

// ---- transmit, close, reset ----

void RtmpStreamController::setTransmit(bool start)
{
    // Group streams have no server to steer, and repeating the present state sends nothing.
    if (groupStream() || m_transmitStopped == !start)
        return;
    NetStreamCore& s = m_stream;
    uint32_t time;
    {
        // The flag and the time are taken under one lock, and the command is sent after its
        // release.
        std::lock_guard hold(s.m_playback.lock());
        m_transmitStopped = !start;
        m_resumePending = true;
        time = s.m_playState.streamTimeMs();
    }
    sendCommand(start ? "startTransmit" : "stopTransmit", 0, {ScriptAtom::boolean(s.m_paused), s.m_heap.number(time)});
}

// Under a raw pause the buffer keeps filling, and this turns the pause into a real one once the
// limit is reached.
void RtmpStreamController::checkPauseBuffer()
{
    const uint32_t bufferTime = m_stream.m_playback.bufferTime();
    if (bufferTime == 0)
        return;
    // Twice the buffer time or the fixed limit, whichever is larger, but never above
    // m_maxPauseBufferTime: a buffer time of 100000 with a maximum of 60000 gives 60000.
    const uint32_t limit = std::min(std::max<uint32_t>(kServerPauseLimit, 2 * std::min(bufferTime, 0x7FFFFFFFu)), m_stream.m_maxPauseBufferTime);
    if (m_stream.m_paused && m_rawPausedOnServer && m_stream.bufferLength() >= limit)
        sendServerPause(false);
}

void RtmpStreamController::close(bool deleteOnServer)
{
    NetStreamCore& s = m_stream;
    // Both commands need a server connection and a stream id bound on it.
    if (!s.m_connection || s.m_connection->connectedToNull() || !s.m_streamIdBound)
        return;
    if (s.m_directPublisher || s.m_madeForPeer)
        return;
    sendCommand("closeStream", 0, {});
    // A stream that plays from a peer has nothing on the server to delete.
    if (!deleteOnServer || groupStream() || !s.m_farPeerId.empty())
        return;
    // The deletion goes out on the connection and not on the stream, so the stream's id travels as
    // an argument.
    const ScriptAtom values[] = {s.m_heap.string("deleteStream"), s.m_heap.number(0), ScriptAtom::null(), s.m_heap.number(s.m_streamId)};
    legacy::Amf0Writer out(s.m_heap);
    for (ScriptAtom value : values)
        out.writeTopValue(value, true);
    s.m_connection->sendConnectionCommand(out.stream().bytes());
}

// A raw pause is forgotten only by a full reset. The count of awaited pause notices and the switch
// state are kept in either case.
void RtmpStreamController::reset(bool full)
{
    m_pauseFlushed = false;
    m_resumeFlushPending = false;
    m_transmitStopped = false;
    if (full)
        m_rawPausedOnServer = false;
}

// Returns false for statuses to be withheld from the script, and notes what the others mean for
// playback.
bool RtmpStreamController::passesStatus(std::string_view code)
{
    const bool bufferedRecorded = buffered() && recorded() && !m_stream.m_progressive;
    // Each real pause sent here accounts for one notice: after two of them, the next two are
    // withheld and a third passes.
    if (code == "NetStream.Pause.Notify" && bufferedRecorded && m_serverPauseCount >= 1) {
        --m_serverPauseCount;
        return false;
    }
    if (code == "NetStream.Unpause.Notify" && bufferedRecorded)
        return false;
    // The server's own start and stop of the data: set-up waits for the
    // start, and the stop ends a recorded stream's input.
    if (code == "NetStream.Play.Start") {
        std::lock_guard hold(m_stream.m_playback.lock());
        if (bufferedRecorded)
            m_stream.m_playback.clearEndOfInput();
        m_stream.m_playState.started = true;
        m_stream.m_playState.stopped = false;
    } else if (code == "NetStream.Play.Stop") {
        std::lock_guard hold(m_stream.m_playback.lock());
        // A stop that arrives before any start is not recorded as one, though it still marks the
        // end of a recorded stream's input.
        if (m_stream.m_playState.started)
            m_stream.m_playState.stopped = true;
        if (bufferedRecorded)
            m_stream.m_playback.markEndOfInput();
    }
    if (code == "NetStream.Play.Transition" && buffered() && !m_stream.m_progressive) {
        // The switch is complete, so seeks in the buffer may start the server's sending again.
        m_switching = false;
        m_switchTarget = -1;
    }
    return true;
}

} // namespace media::stream
