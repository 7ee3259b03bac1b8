#pragma once
// The runtime host: the one process-wide object that owns the
// application's script runtime - the host's collector, the process globals
// with the platform player (QVXPlayer), and the content version the root
// content may have. Made on first use (QRIRuntime::instance), initialised
// once by the launch (applicationHostInitialise), destroyed by the exit
// handler, which runs at most once: the shell's main runs it explicitly,
// and the C library's atexit routine finds it done.
//
// Process-wide caches of the shell derive from runtime::Deleteable and go
// with the host, in the order they were made.

#include "base/Clock.h"
#include "vm/core/atoms/Atom.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KKgc { class GC; }
namespace coreplayer {
class CTGlobals;
class CTPlayer;
class NativeWindowObject;
class PlayerOxmCore;
class PlayerToplevel;
class ScriptMovie;
class SecurityContext;
class SecurityRealm;
struct GlobalsOptions;
struct WindowOptions;
}

namespace runtime {

class Deleteable {
public:
    // Appends the object to the process-wide list.
    Deleteable();
    virtual ~Deleteable() = default;
    Deleteable(const Deleteable&) = delete;
    Deleteable& operator=(const Deleteable&) = delete;

    // Deletes every listed object in the order of registration and empties
    // the list. Main thread only.
    static void deleteAll();
    static size_t count();
};

} // namespace runtime

namespace shell {

class Runtime;

// The base of the shell's platform host: it makes the process globals and
// starts them, and keeps the runtime host that was current when it was made
// (null outside one). The globals end with it, after the derived host has
// ended its player.
class PlatformHost {
public:
    virtual ~PlatformHost();
    PlatformHost(const PlatformHost&) = delete;
    PlatformHost& operator=(const PlatformHost&) = delete;

    // What every derived host answers: its player (null when making it
    // failed), the globals, and the player's teardown.
    virtual coreplayer::CTPlayer* player() const = 0;
    virtual coreplayer::CTGlobals& globals() const = 0;
    virtual void teardownPlayer() = 0;

    Runtime* runtime() const { return m_runtime; }

protected:
    explicit PlatformHost(const coreplayer::GlobalsOptions& options);
    coreplayer::CTGlobals& startedGlobals() const { return *m_globals; }

private:
    std::unique_ptr<coreplayer::CTGlobals> m_globals;
    Runtime* m_runtime;
};

// The process globals and the platform player they made.
class QVXPlayer final : public PlatformHost {
public:
    struct Options {
        // The application sandbox (bundle/, Documents, Library, tmp).
        std::string sandboxRoot;
        // The players' clock; null: the system's.
        const base::Clock* clock = nullptr;
        bool debuggerMode = false;
        // -1: the device's own; 0: render workers off; n: the process runs
        // as a device of n + 1 processors (n workers, one in reserve).
        int32_t renderWorkers = -1;
    };

    // Starts the globals and makes the player in 'gc' (the host's
    // collector); player() is null when that failed.
    QVXPlayer(const Options& options, KKgc::GC* gc);
    // Deletes the player (also one torn down, which may outlive 'gc'); the
    // base then ends the globals.
    ~QVXPlayer() override;

    coreplayer::CTPlayer* player() const override { return m_player; }
    coreplayer::CTGlobals& globals() const override { return startedGlobals(); }
    void teardownPlayer() override;

private:
    KKgc::GC* m_gc;
    coreplayer::CTPlayer* m_player = nullptr;
    // Torn down by teardownPlayer: out of the registry, not yet deleted.
    bool m_tornDown = false;
};

// What runtimeInitialise makes for the application, before any content
// loads: the application's movie (the VM side of the movie that hosts the
// application's scripts, in the application's realm), the player's VM core
// (stored in the player), the application sandbox's security context and
// the root toplevel, made for the application's movie. The root content's
// session takes the core and the realm from the host (its code shares that
// toplevel), and the root movie's context from createMainMovieLoader.
class Runtime {
public:
    // The highest content major version the host accepts until the
    // descriptor's namespace sets its own.
    static constexpr int32_t kInitialMaxMajorVersion = 32;
    // The compatibility version of the application's movie and, until its
    // content loads, of the player's root movie.
    static constexpr int32_t kApplicationMovieVersion = 23;
    // The content version the application sandbox's context is asked for.
    static constexpr int32_t kApplicationContextVersion = 21;

    Runtime();
    virtual ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    virtual bool applicationHostInitialise(const std::string& startDirectory, const std::string& contentDirectory,
        bool debuggerMode, bool debugBuiltins, const std::string* debugHost, int reserved) = 0;
    virtual void onRuntimeInitialised(bool debuggerMode, bool debugBuiltins) { }
    // Both hand the code on; neither ends the process.
    virtual void exit(int32_t code) { setExitCode(code); }
    virtual void exitApplication(int32_t code) { setExitCode(code); }
    virtual void setExitCode(int32_t code) = 0;
    virtual void cancelExit() = 0;

    // False when the content at 'url' is newer than maxQVXMajorVersion (the
    // caller raises 3311). Otherwise the player's application content
    // version drops to the smallest of itself, 'namespaceVersion' and the
    // content's API version; it never rises. False without a player.
    bool checkContentVersion(const std::string& url, int32_t namespaceVersion);

    // ---- Operations on the root content's VM core ----
    // Each runs inside code of the core ('top' its root toplevel) and
    // keeps nothing of the host's; a script error passes to the caller.
    //
    // The application's identity: both identifiers kept by the core's
    // player, where File's application folders, shared objects and the
    // encrypted store read them, then the toplevel's application object
    // made with the identifier.
    static void setupApplication(coreplayer::PlayerOxmCore& core, coreplayer::PlayerToplevel& top, const std::string& applicationId,
        const std::string& publisherId);
    // A NativeWindow made with a NativeWindowInitOptions carrying the seven
    // fields of 'options' (type, system chrome, render mode, transparent,
    // minimizable, maximizable, resizable), its title set to 'title'.
    static coreplayer::NativeWindowObject* createInitialWindow(coreplayer::PlayerToplevel& top, const coreplayer::WindowOptions& options,
        const std::string& title);
    // A script File for 'path'.
    static qorex::Atom createFile(coreplayer::PlayerToplevel& top, const std::string& path);
    // A script InvokeEvent; a null 'reason' leaves the event's default.
    static qorex::Atom createInvokeEvent(coreplayer::PlayerToplevel& top, const std::string& type, bool bubbles, bool cancelable,
        qorex::Atom currentDirectory, qorex::Atom arguments, const char* reason);

    // The root content's security context: the player's table's context
    // for content at 'url' with maxQVXMajorVersion, kept as the main
    // security context; its realm takes the root toplevel's domain. Made
    // inside an entry of the player; null without a player or toplevel.
    coreplayer::SecurityContext* createMainMovieLoader(const std::string& url);

    coreplayer::CTPlayer* player() const { return m_player; }
    // ---- What runtimeInitialise made (null before, and without a player) ----
    coreplayer::PlayerOxmCore* core() const { return m_core.get(); }
    coreplayer::ScriptMovie* appMovie() const { return m_appMovie.get(); }
    coreplayer::SecurityRealm* applicationRealm() const { return m_realm.get(); }
    coreplayer::PlayerToplevel* toplevel() const;
    coreplayer::SecurityContext* appSecurityContext() const { return m_appSecurityContext; }
    coreplayer::SecurityContext* mainSecurityContext() const { return m_mainSecurityContext; }
    // The port a debugger connects to, as the descriptor gives it (-1:
    // none); set before the initialisation, which writes it to the
    // player's debugger settings in debugger mode.
    void setIncomingDebugPort(int32_t port) { m_incomingDebugPort = port; }
    int32_t maxQVXMajorVersion() const { return m_maxQVXMajorVersion; }
    void setMaxQVXMajorVersion(int32_t version) { m_maxQVXMajorVersion = version; }
    bool debuggerMode() const { return m_debuggerMode; }
    const std::string& currentDirectory() const { return m_currentDirectory; }

protected:
    // Stores the launch's values and the player, inside an entry of the
    // player makes the application's movie, the VM core, the application's
    // context and the root toplevel (in the player's collector, the host's),
    // then runs onRuntimeInitialised in an exception frame: a script error
    // it raises is written to the core's console (with a debugger, its stack
    // too) and ends the initialisation. The core gets the application's
    // services (PlatformAppServices) before onRuntimeInitialised. In
    // debugger mode the player's debugger settings then take the incoming
    // debug port (listening unless it is -1) and 'debugHost' (null: none)
    // as the machine, or, with no host, no prompt for one. False when no
    // core could be made or the error was raised.
    bool runtimeInitialise(const std::string& startDirectory, bool debuggerMode, bool debugBuiltins,
        const std::string* debugHost, coreplayer::CTPlayer* player);
    void releaseReferences();
    // The application's movie, realm and VM core go (the core taken back
    // from the player), inside an entry of the player while it lives. The
    // exit handler runs it before the player is torn down.
    void releaseApplication();

    coreplayer::CTPlayer* m_player = nullptr;
    std::unique_ptr<coreplayer::SecurityRealm> m_realm;
    std::unique_ptr<coreplayer::ScriptMovie> m_appMovie;
    std::unique_ptr<coreplayer::PlayerOxmCore> m_core;
    coreplayer::SecurityContext* m_appSecurityContext = nullptr;
    coreplayer::SecurityContext* m_mainSecurityContext = nullptr;
    std::string m_currentDirectory;
    int32_t m_maxQVXMajorVersion = 0;
    int32_t m_incomingDebugPort = -1;
    bool m_debuggerMode = false;
};

// What the host's exit operations tell: the application delegate.
class RuntimeDelegate {
public:
    virtual ~RuntimeDelegate() = default;
    virtual void setExitCode(int32_t code) = 0;
    virtual void setInSystemInitiatedExitSequence(bool on) = 0;
};

class QRIRuntime final : public Runtime {
public:
    // The process-wide collector heap of the launch (256 pages, memory
    // not returned), made when none exists; the exit handler destroys a
    // heap made here after the host's collector. False when one existed.
    static bool createProcessHeap();

    // The process's host, made on the first call (and again after the
    // exit handler ran).
    static QRIRuntime& instance();
    // The host made, or null.
    static QRIRuntime* current();
    // Destroys the host: tears the player down, deletes the Deleteables,
    // the host's collector, then the QVXPlayer (the player and the
    // globals). True when it ran; false when there was no host (it ran
    // already).
    static bool runExitHandler();

    // The globals' sandbox and clock, set before applicationHostInitialise.
    void setPlayerOptions(const QVXPlayer::Options& options) { m_playerOptions = options; }

    bool applicationHostInitialise(const std::string& startDirectory, const std::string& contentDirectory,
        bool debuggerMode, bool debugBuiltins, const std::string* debugHost, int reserved) override;
    // The delegate (not owned) hears the exit operations; null: none.
    void setDelegate(RuntimeDelegate* delegate) { m_delegate = delegate; }
    // The code goes to the delegate, and its exit sequence is no longer
    // one the system began.
    void setExitCode(int32_t code) override;
    void cancelExit() override;
    int32_t exitCode() const { return m_exitCode; }

    KKgc::GC* gc() const { return m_gc.get(); }
    QVXPlayer* qvxPlayer() const { return m_qvxPlayer.get(); }

private:
    QRIRuntime();
    ~QRIRuntime() override;

    std::unique_ptr<KKgc::GC> m_gc;
    QVXPlayer::Options m_playerOptions;
    std::unique_ptr<QVXPlayer> m_qvxPlayer;
    RuntimeDelegate* m_delegate = nullptr;
    int32_t m_exitCode = 0;
};

} // namespace shell
