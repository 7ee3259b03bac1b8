#pragma once
// A test player with its own VM core (made, used and deleted inside the
// player's entry guard) and one movie in one realm, into which blocks in
// assembly text are loaded: their script initializers run and their script
// functions are called by name.

#include "gc/roots/GCRoot.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "tests/player/core/PlayerTestSupport.h"
#include "tools/tvx/Assembler.h"
#include "tools/tvx/TvxWriter.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/Exception.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/ArgumentBlock.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/exec/loading/BlockLoader.h"
#include "vm/exec/loading/BuiltinRuntime.h"
#include "vm/exec/watchdog/ScriptWatchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace coreplayer::test {

// What a call raised: nothing (raised false), or an exception whose value
// may be an error with an errorID (else 0).
struct Thrown {
    bool raised = false;
    int32_t id = 0;
    bool neverCaught = false;
    qorex::Exception* exception = nullptr;
};

class BoundPlayer {
public:
    struct Options {
        CorePlayer* parent = nullptr;
        bool debugging = false;
        bool worker = false;
        const char* movieURL = "app:/lab.qvx";
        // The movie's version: the compatibility level of its code.
        int32_t movieVersion = 32;
    };

    explicit BoundPlayer(PlayerFixture& fixture) : BoundPlayer(fixture, Options {}) { }
    BoundPlayer(PlayerFixture& fixture, Options options) : m_player(fixture.makePlayer(options.parent))
    {
        EXPECT_NE(m_player, nullptr);
        enter([&] {
            m_core = new PlayerOxmCore(m_player->gc(), m_player, options.debugging, options.worker);
            m_player->setOxmCore(m_core);
            m_realm = std::make_unique<SecurityRealm>(m_player->gc());
            m_movie = std::make_unique<ScriptMovie>(m_player->gc(), m_realm.get(), options.movieURL, options.movieVersion);
            m_root = std::make_unique<KKgc::GCRoot>(m_player->gc(), m_globals, sizeof m_globals);
        });
    }
    ~BoundPlayer()
    {
        enter([&] {
            m_root.reset();
            m_movie.reset();
            m_realm->clear();
            m_realm.reset();
            m_player->setOxmCore(nullptr);
            delete m_core;
        });
        delete m_player;
    }
    BoundPlayer(const BoundPlayer&) = delete;
    BoundPlayer& operator=(const BoundPlayer&) = delete;

    TestPlayer* player() const { return m_player; }
    PlayerOxmCore* core() const { return m_core; }
    ScriptMovie& movie() { return *m_movie; }
    PlayerToplevel* toplevel() { return m_core->toplevelFor(*m_movie); }

    // One platform entry of the player.
    EntryResult enter(const std::function<void()>& callback) { return PlayerEntryGuard::enter(*m_player, callback); }

    // Inside an entry: assembles and loads a block, runs its script
    // initializer and keeps its global (at most kGlobals). 'movieCode': its
    // code runs in a code context of the movie (a security context for the
    // natives that need one).
    ::testing::AssertionResult load(std::string_view assembly, bool movieCode = false)
    {
        qorex::tvx::AssemblyResult assembled = qorex::tvx::assemble(assembly);
        if (!assembled.ok())
            return ::testing::AssertionFailure() << assembled.error;
        if (m_globalCount == kGlobals)
            return ::testing::AssertionFailure() << "too many blocks";
        std::vector<uint8_t> bytes = qorex::tvx::writeBlock(assembled.block);
        PlayerToplevel* top = toplevel();
        qorex::BlockLoader loader(m_core, m_core->builtins()->domains());
        Thrown raised = raisedBy([&] {
            qorex::ScriptEnv* env =
                loader.handleActionBlock(bytes, top, m_movie->domainEnv(),
                                         movieCode ? PlayerCodeContext::create(m_player->gc(), m_movie->domainEnv(), PlayerOxmCore::createCompatibilityFlags(m_movie->version()), m_movie.get())->asCodeContext()
                                                   : nullptr,
                                         qorex::kMaxApiVersion);
            m_globals[m_globalCount++] = env->initGlobal();
        });
        if (raised.raised)
            return ::testing::AssertionFailure() << "loading raised #" << raised.id;
        return ::testing::AssertionSuccess();
    }
    qorex::OxmObject* global(int index = -1) const { return m_globals[index < 0 ? m_globalCount - 1 : index]; }

    // Inside an entry: calls a script function of the last block with 'args'.
    qorex::Atom call(const char* name, std::vector<qorex::Atom> args = {})
    {
        // The vector's heap buffer is not scanned: a collection while the
        // name is looked up would free arguments held nowhere else (a string
        // made for the call, say).
        KKgc::GCRoot holdArgs(m_core->gc(), args.data(), args.size() * sizeof(qorex::Atom));
        qorex::OxmObject* g = global();
        qorex::Namespace* ns = nullptr;
        qorex::Binding b =
            g->traits()->getTraitsBindings()->findBindingByName(m_core->strings().internConstantString(name), &ns);
        if (qorex::bindingKind(b) != qorex::BindingKind::Method) {
            ADD_FAILURE() << "no function " << name;
            return qorex::kUndefinedAtom;
        }
        // The receiver and arguments go where the method's frames are scanned.
        qorex::ArgumentBlock block(m_core->gc(), int32_t(args.size()));
        block.argv()[0] = g->atom();
        std::copy(args.begin(), args.end(), block.argv() + 1);
        return g->vtable()->methodEnv(qorex::bindingIndex(b))->invoke(int32_t(args.size()), block.argv());
    }
    Thrown callRaising(const char* name, std::vector<qorex::Atom> args = {})
    {
        return raisedBy([&] { call(name, std::move(args)); });
    }
    // A property of the last block's global.
    qorex::Atom globalProperty(const char* name)
    {
        return toplevel()->getPublicProperty(global()->atom(), m_core->strings().internConstantString(name));
    }

    Thrown raisedBy(const std::function<void()>& f)
    {
        qorex::ExceptionFrame frame(m_core);
        try {
            f();
            return {};
        } catch (const qorex::ScriptException&) {
            frame.beginCatch();
            qorex::Exception* e = m_core->errors().pendingException();
            return {true, errorIdOf(e->atom()), e->hasFlag(qorex::Exception::kNeverCaught), e};
        }
    }

    // The errorID of an error value, 0 for other values.
    int32_t errorIdOf(qorex::Atom value)
    {
        if (!qorex::isObjectAtom(value))
            return 0;
        qorex::Atom id = toplevel()->getPublicProperty(value, m_core->strings().internConstantString("errorID"));
        return qorex::isIntegerAtom(id) ? int32_t(qorex::integerAtomValue(id)) : 0;
    }
    // The class name and message of what 'thrown' raised ("(none)" and ""
    // when nothing was raised or the value is not an object).
    std::pair<std::string, std::string> classAndMessageOf(const Thrown& thrown)
    {
        if (!thrown.raised || !qorex::isObjectAtom(thrown.exception->atom()))
            return {"(none)", ""};
        qorex::OxmObject* error = qorex::atomPointer<qorex::OxmObject>(thrown.exception->atom());
        qorex::Atom message = toplevel()->getPublicProperty(error->atom(), m_core->strings().internConstantString("message"));
        qorex::StringUtf8Copy name(error->traits()->name());
        qorex::StringUtf8Copy text(m_core->atomToString(message));
        return {std::string(name.data(), size_t(name.length())), std::string(text.data(), size_t(text.length()))};
    }
    // Whether 'value' is an instance of player class 'classId' exactly.
    bool isPlayerClass(qorex::Atom value, uint32_t classId)
    {
        return toplevel()->toTraits(value) == toplevel()->playerClass(classId)->ivtable()->traits();
    }

private:
    static constexpr int kGlobals = 4;
    TestPlayer* m_player;
    PlayerOxmCore* m_core = nullptr;
    std::unique_ptr<SecurityRealm> m_realm;
    std::unique_ptr<ScriptMovie> m_movie;
    qorex::OxmObject* m_globals[kGlobals] = {};
    int m_globalCount = 0;
    std::unique_ptr<KKgc::GCRoot> m_root;
};

// While it runs, moves the player's clock on and has the watchdog check,
// as its thread does at a deadline.
class ClockDriver {
public:
    ClockDriver(PlayerFixture& fixture, qorex::ScriptWatchdog* watchdog)
        : m_thread([this, &fixture, watchdog] {
            while (!m_done.load()) {
                fixture.clock.advanceMillis(50);
                watchdog->checkNow();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        })
    {
    }
    ~ClockDriver()
    {
        m_done = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_done {false};
    std::thread m_thread;
};

} // namespace coreplayer::test
