#pragma once
// What a play, play2, pause, seek, transmit change or close of a stream on
// a server connection does besides (or instead of) sending its command:
// play2's transitions rewritten into plays, the decision whether a play
// starts from an empty buffer, the smart pause of a recorded buffered
// stream (the buffer keeps filling under a "pauseRaw" until it holds
// enough, then the server is paused for real), seeks served from the
// buffered data, and the server's delivery started and stopped.
//
// The NetStreamCore owns one and asks it from its dispatcher; the
// controller works on the core's fields (a friend of the core). Player
// thread only.
//
// Call arguments as the dispatcher has them: 0 the stream object, 1 the
// command's name, 2 a responder or not, 3 on the command's own arguments
// (times in milliseconds).

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace media::stream {

class NetStreamCore;

class RtmpStreamController {
public:
    // What the dispatcher does after a controller operation.
    enum class Outcome {
        Send,       // sends the command as called
        Handled,    // nothing more
        Rewritten,  // runs the rewritten call instead
    };
    // The smallest long-buffer limit of a pause and of the later server
    // pause, and the buffered span above which an in-buffer seek stops the
    // server's delivery.
    static constexpr uint32_t kPauseFlushLimit = 600000;
    static constexpr uint32_t kServerPauseLimit = 60000;
    static constexpr uint32_t kStopTransmitLimit = 90000;
    // The connection capability that lets a switch name its target.
    static constexpr uint32_t kSwitchTargetCapability = 0x80;

    explicit RtmpStreamController(NetStreamCore& stream) : m_stream(stream) { }

    Outcome play(std::span<const legacy::ScriptAtom> args);
    Outcome play2(std::span<const legacy::ScriptAtom> args, std::vector<legacy::ScriptAtom>& rewritten);
    Outcome pause(std::span<const legacy::ScriptAtom> args);
    Outcome seek(std::span<const legacy::ScriptAtom> args);
    // The server pauses for real (a "pause" true at the buffer's time) once
    // a raw pause has buffered enough; 'force' skips the checks.
    void sendServerPause(bool force);
    // The buffer's slot: after a raw pause, the server pause once the
    // buffered length reaches min(max(60 s, 2 × buffer time), maxPauseBufferTime).
    void checkPauseBuffer();
    // startTransmit (true) or stopTransmit, never the same twice in a row.
    void setTransmit(bool start);
    // The server's side of a close: closeStream, and with 'deleteOnServer'
    // deleteStream (neither for a direct publisher; no delete for a group stream).
    void close(bool deleteOnServer);
    // The flags go; the raw pause on the server only with 'full'.
    void reset(bool full);
    // What a server's status does first: a Pause.Notify answering a pause
    // the controller counted is swallowed (false: not dispatched); a
    // Play.Start marks the data started (set-up waits for it), a Play.Stop
    // stopped; a Play.Transition ends a switch.
    bool passesStatus(std::string_view code);

    bool pauseFlushed() const { return m_pauseFlushed; }
    bool rawPausedOnServer() const { return m_rawPausedOnServer; }
    bool resumeFlushPending() const { return m_resumeFlushPending; }
    bool transmitStopped() const { return m_transmitStopped; }
    uint32_t serverPauseCount() const { return m_serverPauseCount; }
    // The target a switch with capability 0x80 remembered (ms), -1 without.
    double switchTarget() const { return m_switchTarget; }
    bool switching() const { return m_switching; }
    bool playRequested() const { return m_playRequested; }
    bool resumePending() const { return m_resumePending; }

private:
    // "pauseRaw" with 'flag' and the stream's whole seconds × 1000.
    void sendPauseRaw(std::span<const legacy::ScriptAtom> args, bool flag);
    void sendSeekRaw(std::span<const legacy::ScriptAtom> args);
    // The playback buffer's flush; without 'keep' the resume pending flag
    // becomes 'mark'.
    void flush(bool mark, bool keep);
    // An in-buffer seek: false when the buffer cannot serve it.
    bool seekInBuffer(uint32_t target, std::span<const legacy::ScriptAtom> args, bool forward);
    uint32_t transaction(std::span<const legacy::ScriptAtom> args) const;
    void sendCommand(std::string_view name, uint32_t transaction, std::vector<legacy::ScriptAtom> values);
    bool groupStream() const;
    bool recorded() const;
    bool buffered() const;
    uint32_t streamTimeMs() const;
    void setStreamTimeMs(uint32_t ms);
    void raise(const char* code, const char* level, const char* description = nullptr);

    NetStreamCore& m_stream;
    bool m_pauseFlushed = false;
    bool m_rawPausedOnServer = false;
    bool m_resumeFlushPending = false;
    bool m_transmitStopped = false;
    // What the playback buffer keeps for the controller: the pauses sent
    // whose notice is swallowed, the server-paused mark, the switching
    // mark and target, the pending seek time (-1 none).
    uint32_t m_serverPauseCount = 0;
    bool m_serverPaused = false;
    bool m_switching = false;
    double m_switchTarget = -1;
    double m_pendingSeekTime = -1;
    // The stream's marks: a play was asked for, and the server's next
    // delivery resumes (the resume pending flag).
    bool m_playRequested = false;
    bool m_resumePending = false;
};

} // namespace media::stream
