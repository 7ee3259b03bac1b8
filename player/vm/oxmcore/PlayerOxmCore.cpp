/*
 * Builds a player-bound VM core, tears it down, and answers lookups on what it loaded.
 * Construction first sets up zeroed root memory, where the constant strings, package names,
 * domains and player pool are kept for the collector. The builtin start-up then makes the hooks,
 * the builtin domain and its runtime, and the player library is parsed into a domain below that
 * one. Later steps read what earlier ones stored, so their order is fixed, and the destructor lets
 * go of dependents before what they rely on. Lookups by name compare interned pointers, not text.
 */
#include "player/vm/oxmcore/PlayerOxmCore.h"

#include "base/HiddenPointerList.h"
#include "player/core/microphone/MicrophoneInstance.h"
#include "player/vm/oxmcore/CoreServices.h"

#include "player/vm/oxmcore/PlayerOxmCoreState.h"

#include "base/Clock.h"
#include "gc/collector/GC.h"
#include "gc/rooted/RootedPointerArray.h"
#include "player/core/broadcast/PlayerBroadcasts.h"
#include "player/core/capabilities/LegacyGlobalObjects.h"
#include "legacy/objects/ScriptHeap.h"
#include "player/core/player/CorePlayer.h"
#include "player/entry/text/MultiByteEscapes.h"
#include "player/entry/PlayerScopes.h"
#include "player/vm/console/ConsoleLineWriter.h"
#include "player/vm/oxmcore/PlayerConstantStrings.h"
#include "storage/shared/SharedObjectList.h"
#include "player/vm/oxmcore/PlayerEnvironmentHooks.h"
#include "platform/device/DeviceProfile.h"
#include "scriptblocks/player/PlayerBlockIds.h"
#include "vm/builtins/decls/BuiltinLibraryTables.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/methodinfo/MethodInfo.h"
#include "vm/core/methodinfo/NativeInitializer.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/strings/String.h"
#include "vm/exec/execmgr/ExecutionManager.h"
#include "vm/exec/interpreter/InterpreterSupport.h"
#include "vm/exec/loading/BlockLoader.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <cstdio>
#include <span>

namespace coreplayer {

using namespace qorex;

// The link base receives the address of m_soundTransform before that member is constructed, so its
// constructor may keep the pointer but must not read through it.
PlayerOxmCore::PlayerOxmCore(KKgc::GC* gc, CorePlayer* player, bool debugging, bool isWorker)
    : OxmCore(gc), PlayerCoreLink(this, &m_soundTransform), m_player(player), m_debugging(debugging), m_isWorker(isWorker)
{
    // The link's finder is the same for every core: installed by the first.
    static const bool linked = (installFinder([](PlayerOxmCore* core) -> PlayerCoreLink* { return core; }), true);
    (void)linked;
    // The braces zero every slot. The collector can scan this block from the moment the root below
    // exists, so it has to find null pointers there until the slots are filled.
    m_rooted = new Rooted {};
    m_root = std::make_unique<KKgc::GCRoot>(gc, m_rooted, sizeof(Rooted));
    // Needs the root memory above, as each interned string is stored straight into it.
    internConstantStrings();
    m_consoleStream = std::make_unique<ConsoleLineWriter>([this](std::string_view line) {
        // The sink is tested for each line, not once here, so one installed after construction
        // takes over from the next line on.
        if (m_headlessSink)
            return m_headlessSink(line);
        // A view need not end in a null byte, while both outputs below take a C string, hence the
        // copy.
        std::string text(line);
        if (m_player)
            m_player->traceOutput(text.c_str());
        else
            std::fprintf(stderr, "%s\n", text.c_str());
    });
    setConsoleStream(m_consoleStream.get());
    // A player on a manual clock dates by it too: a headless run's Dates
    // come out the same every time.
    if (m_player && &m_player->clock().source() != &base::Clock::system())
        setDateClock(&m_player->clock().source());
    setStackLimitFromPlatform();
    // This makes m_startup, the builtin domain and m_builtins, all of which loadPlayerLibrary
    // reads, so the two calls cannot be swapped.
    startBuiltins();
    loadPlayerLibrary();
    startWatchdog();
}

PlayerOxmCore::~PlayerOxmCore()
{
    // This core's shared objects are written out while their data still exists.
    if (m_player) {
        // The inner block ends this scope before the rest of the teardown, so the core has been
        // left again by the time forgetCore runs.
        PlayerOxmCoreEnterScope current(this, PlayerOxmCoreEnterScope::WatchdogEntry::No);
        m_player->sharedObjects().destroyObjectsOf(this);
        m_player->microphones().forgetScriptObjectsOf(this);
    }
    setLinkedApplicationURLs(nullptr);
    destroyCoreServices(*this);
    PlayerOxmCoreEnterScope::forgetCore(this);
    // This is a plain copy of the pointer m_watchdog owns. Clearing it before the reset below
    // keeps users of the link from reaching a destroyed watchdog.
    m_linkedWatchdog = nullptr;
    m_legacyGlobals.reset();
    // Its objects are on this core's collector.
    m_ownLegacyHeap.reset();
    m_broadcasts.reset();
    // The watchdog holds a raw pointer to m_watchdogHost, which is destroyed only with the members
    // after this body and so outlives it.
    m_watchdog.reset();
    m_builtins.reset();
    m_startup.reset();
    setHooks(nullptr);
    // The core was given a raw pointer to the stream, and m_consoleStream destroys the stream
    // after this body.
    setConsoleStream(nullptr);
    // The root goes before the memory it covers; in the other order the collector could scan freed
    // memory.
    m_root.reset();
    delete m_rooted;
}

int64_t PlayerOxmCore::monotonicMs() const
{
    return m_player ? m_player->clock().nowMs() : int64_t(base::monotonicMillis());
}

CodePageRule PlayerOxmCore::codePageRule() const
{
    return {m_useCodePage, m_player ? m_player->contentVersion() : 0};
}

PlayerBroadcasts& PlayerOxmCore::broadcasts()
{
    if (!m_broadcasts)
        m_broadcasts = std::make_unique<PlayerBroadcasts>(gc());
    return *m_broadcasts;
}

void PlayerOxmCore::internConstantStrings()
{
    // The position in this table is the index natives use. The loop looks for no terminator, so
    // the table must supply kConstantStringCount entries in that order.
    const char* const* texts = playerConstantStringTexts();
    for (int32_t i = 0; i < kConstantStringCount; ++i)
        m_rooted->constants[i] = strings().internConstantString(texts[i]);
}

String* PlayerOxmCore::constantString(int32_t index) const { return m_rooted->constants[index]; }

void PlayerOxmCore::setContextMenuOwner(OxmObject* owner) { m_rooted->contextMenuOwner = owner; }

OxmObject* PlayerOxmCore::contextMenuOwner() const { return m_rooted->contextMenuOwner; }

void PlayerOxmCore::setWindowAnchor(OxmObject* window) { m_rooted->windowAnchor = window; }

OxmObject* PlayerOxmCore::windowAnchor() const { return m_rooted->windowAnchor; }

int32_t PlayerOxmCore::constantStringIndex(const String* interned) const
{
    // Compares pointers, so a string of equal text that was not interned gives -1. If two entries
    // had the same text, interning would give them one pointer and the lower index would be
    // returned.
    for (int32_t i = 0; i < kConstantStringCount; ++i)
        if (m_rooted->constants[i] == interned)
            return i;
    return -1;
}

void PlayerOxmCore::registerPackages(const char* const* names)
{
    // The list ends with a null entry. The count runs on across calls, so the player's names
    // follow the builtin ones; once kMaxPackageNames are held, further names are not stored and
    // isPackageName answers false for them.
    for (; *names; ++names)
        if (m_startup->packageCount < kMaxPackageNames)
            m_rooted->packages[m_startup->packageCount++] = strings().internConstantString(*names);
}

bool PlayerOxmCore::isPackageName(const String* name) const
{
    // Stops at the filled part of the array, so a null name does not match the empty slots behind
    // it.
    for (int32_t i = 0; i < m_startup->packageCount; ++i)
        if (m_rooted->packages[i] == name)
            return true;
    return false;
}

namespace {

// The builtin block's worker classes, which the player library declares in
// their place as event dispatchers (player/workers/script).
constexpr WithheldName kWorkerClassesOfThePlayer[] = {
    {"zolvo.system", "Worker"}, {"zolvo.system", "WorkerDomain"}, {"zolvo.system", "MessageChannel"}};

} // namespace

// The builtin start-up: the execution manager, the hooks, the debugger, the
// builtin block with its first toplevel. Natives the libraries do not bind
// yet load, and raise Error 1001 when called.
void PlayerOxmCore::startBuiltins()
{
    // Comes first because the hooks, the package count and the execution manager all live in it.
    // It stays at one heap address, which lets the core keep a pointer to its hooks.
    m_startup = std::make_unique<Startup>(this);
    setHooks(&m_startup->hooks);
    if (m_debugging)
        attachDebugger(1);
    configuration().allowUnboundNatives = true;
    m_rooted->builtinDomain = Domain::create(this, nullptr);
    // Has to precede the runtime made next, which is given this domain to load the builtin block
    // into.
    m_rooted->builtinDomain->withhold(kWorkerClassesOfThePlayer);
    m_builtins = std::make_unique<BuiltinRuntime>(this, m_rooted->builtinDomain, builtinLibraryTables());
    m_startup->hooks.setDefaultToplevel(m_builtins->toplevel());
    registerPackages(scriptblocks::builtin::packageNames);
    installBuiltinByteArrayHost();
}

void PlayerOxmCore::loadPlayerLibrary()
{
    namespace player = scriptblocks::player;
    // Labels the whole load for the sampler until the function returns. Without a sampler the
    // label is null and no string is interned.
    CallStackEntry frame(this, sampler() ? strings().internConstantString("[playerglobal.tvx]") : nullptr);
    m_rooted->playerDomain = Domain::create(this, m_rooted->builtinDomain);
    NativeInitializer natives(this, nullptr, &player::descriptor, player::kMethodCount, player::kClassCount);
    // Both tables must be filled before parseActionBlock, which takes the natives from this
    // object.
    natives.fillInMethods(player::nativeMethods);
    natives.fillInClasses(player::nativeClasses);
    registerPackages(player::packageNames);
    // A library: its methods run at their caller's version and context.
    BlockLoader loader(this, m_builtins->domains());
    std::span<const uint8_t> bytes(player::descriptor.block, player::descriptor.blockLength);
    m_rooted->playerPool = loader.parseActionBlock(bytes, nullptr, m_rooted->playerDomain, &natives, kMaxApiVersion);
    // The method infos exist only once the pool has been parsed, so the flag is set afterwards, on
    // every method and not just the native ones.
    for (uint32_t id = 0; id < m_rooted->playerPool->methodCount(); ++id)
        m_rooted->playerPool->getMethodInfo(id)->setFlags(MethodInfo::kBuiltinMethod);
}

PoolObject* PlayerOxmCore::playerLibraryPool() const { return m_rooted->playerPool; }

Domain* PlayerOxmCore::playerDomain() const { return m_rooted->playerDomain; }

CompatibilityRecord PlayerOxmCore::makeCompatibilityRecord(int32_t level) { return createCompatibilityFlags(level).vm; }

int32_t PlayerOxmCore::determineLanguage()
{
    // One language: English, index 0, whatever the platform answers.
    return 0;
}

void PlayerOxmCore::consoleWriteLine(std::string_view text)
{
    // The length is passed along, so the text needs no terminator. The newline then completes the
    // line for the callback set in the constructor.
    m_consoleStream->writeRun(text.data(), int32_t(text.size()));
    m_consoleStream->writeText("\n");
}

// Each initializer takes two entries, its code context and its script environment: 6 entries mean
// 3 are waiting.
size_t PlayerOxmCore::deferredInitCount() const { return m_startup->deferred.count() / 2; }

std::shared_ptr<base::HiddenPointerList> PlayerOxmCore::legacyMovieInstances()
{
    // Callers share ownership, so the list itself can outlive this core while one of them still
    // holds it.
    if (!m_legacyMovieInstances)
        m_legacyMovieInstances = std::make_shared<base::HiddenPointerList>();
    return m_legacyMovieInstances;
}

} // namespace coreplayer
