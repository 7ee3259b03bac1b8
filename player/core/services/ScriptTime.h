#pragma once
// The player's script time: whether script runs, the nested sections that
// hold the play timer while script runs outside a frame, the script
// time-out budget and the hold and switches the script-timeout watchdog
// (another thread) reads. The player holds one; the VM core's timer
// (ScriptTimer) is attached to it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace coreplayer {

class ScriptTimer;

class ScriptTime {
public:
    static constexpr int32_t kMaxTimeoutMs = 60000;

    // What script time asks of its player: the play timer a section holds
    // and the figures the time-out comes from.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void stopPlayTimer() = 0;
        virtual void restartPlayTimer() = 0;
        // The platform's default time-out.
        virtual int32_t defaultTimeoutMs() = 0;
        // The administrator's ScriptStuckTimeout (below 1: not set).
        virtual int32_t administratorTimeoutMs() const = 0;
    };

    explicit ScriptTime(std::unique_ptr<Host> host) : m_host(std::move(host)) { }
    ScriptTime(const ScriptTime&) = delete;
    ScriptTime& operator=(const ScriptTime&) = delete;

    // Starts the attached timer on the way in (once), stops it on the way out.
    void setInScript(bool on);
    bool inScript() const { return m_inScript; }
    // The outermost section starts the attached timer and stops the play
    // timer; leaving it restarts the play timer and stops the attached
    // timer. An unbalanced end is ignored.
    void beginSection();
    void endSection();
    int sectionDepth() const { return m_sectionDepth; }
    // The stored time-out (0: none yet).
    int32_t budget() const { return m_budget; }
    // The script time-out: the stored value once set or computed; first the
    // platform's default (at most 60000 ms), replaced by the
    // administrator's ScriptStuckTimeout when that is 1 or more.
    int32_t timeoutMs();
    // From a movie's script-limits tag or the debugger: above 60000 gives
    // 60000, 0 or less the platform's default; the administrator's value,
    // when set, wins. The result is stored.
    void setTimeoutMs(int32_t ms);
    // Puts back a budget read with budget() (0: none set).
    void restoreBudget(int32_t ms) { m_budget = ms; }
    // The script-timeout hold: set from construction; cleared while a script
    // entry is open and while the debugger evaluates for its tool. The
    // watchdog (another thread) interrupts nothing while it is set.
    bool timeoutHold() const { return m_timeoutHold.load(std::memory_order_acquire); }
    void setTimeoutHold(bool held) { m_timeoutHold.store(held, std::memory_order_release); }
    // The debugger's options "disable_script_stuck" (no time-out at all) and
    // "disable_script_stuck_dialog"; the watchdog reads the first.
    bool disableScriptStuck() const { return m_disableScriptStuck.load(std::memory_order_acquire); }
    void setDisableScriptStuck(bool on) { m_disableScriptStuck.store(on, std::memory_order_release); }
    bool disableScriptStuckDialog() const { return m_disableScriptStuckDialog; }
    void setDisableScriptStuckDialog(bool on) { m_disableScriptStuckDialog = on; }
    // The VM core's script timer (null without a core).
    void attachTimer(ScriptTimer* timer) { m_coreTimer = timer; }
    bool startedTimer() const { return m_startedTimer; }

private:
    // The administrator's ScriptStuckTimeout when it is 1 or more, else 'ms'.
    int32_t administered(int32_t ms) const;

    std::unique_ptr<Host> m_host;
    bool m_inScript = false;
    ScriptTimer* m_coreTimer = nullptr;
    bool m_startedTimer = false;
    int m_sectionDepth = 0;
    int32_t m_budget = 0;
    std::atomic<bool> m_timeoutHold { true };
    std::atomic<bool> m_disableScriptStuck { false };
    bool m_disableScriptStuckDialog = false;
};

} // namespace coreplayer
