// The toplevel of each security realm and the hand-over of movie code.

#include "player/vm/oxmcore/PlayerOxmCore.h"

#include "player/vm/oxmcore/PlayerOxmCoreState.h"

#include "gc/rooted/RootedPointerArray.h"
#include "player/vm/oxmcore/CodeCompatibility.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/CallStackEntry.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/exec/loading/BlockLoader.h"
#include "vm/exec/loading/BuiltinRuntime.h"

#include <algorithm>
#include <span>

namespace coreplayer {

using namespace qorex;

namespace {

class CreatingToplevel {
public:
    explicit CreatingToplevel(bool& flag) : m_flag(flag) { m_flag = true; }
    ~CreatingToplevel() { m_flag = false; }

private:
    bool& m_flag;
};

} // namespace

int32_t compatibilityLevelOfVersion(int32_t version)
{
    constexpr int32_t kFirstLevelledVersion = 10;
    if (version < kFirstLevelledVersion)
        return 0;
    return std::min(version - (kFirstLevelledVersion - 1), PlayerOxmCore::kBuiltinCompatibilityLevel);
}

PlayerCompatibilityFlags codeCompatibility(const ScriptMovie* movie)
{
    return PlayerOxmCore::createCompatibilityFlags(movie ? compatibilityLevelOfVersion(movie->version())
                                                         : PlayerOxmCore::kBuiltinCompatibilityLevel);
}

PlayerCodeContext* PlayerOxmCore::newCodeContext(ScriptMovie* movie, DomainEnv* env)
{
    return PlayerCodeContext::create(gc(), env, codeCompatibility(movie), movie);
}

PlayerCodeContext* PlayerOxmCore::timelineCodeContext(ScriptMovie& movie)
{
    toplevelFor(movie);
    PlayerCodeContext* made = movie.timelineCode();
    if (!made || made->domainEnv() != movie.domainEnv()) {
        made = newCodeContext(&movie, movie.domainEnv());
        movie.setTimelineCode(made);
    }
    return made;
}

PlayerToplevel* PlayerOxmCore::newToplevel(ScriptMovie* movie)
{
    DomainEnv* libraryEnv = DomainEnv::create(this, m_rooted->playerDomain, m_builtins->domainEnv());
    return PlayerToplevel::create(this, libraryEnv, movie);
}

DomainEnv* PlayerOxmCore::newMovieDomainEnv(PlayerToplevel* toplevel)
{
    // No extension domains on this platform: a movie's domain is below
    // the player library's, its environment above the toplevel's.
    Domain* domain = Domain::create(this, m_rooted->playerDomain);
    DomainEnv* env = DomainEnv::create(this, domain, toplevel->libraryEnv());
    env->setToplevel(toplevel);
    return env;
}

PlayerToplevel* PlayerOxmCore::makeRealmToplevel(ScriptMovie& movie)
{
    CallStackEntry frame(this, sampler() ? strings().internConstantString("[builtins]") : nullptr);
    CreatingToplevel creating(m_creatingToplevel);
    PlayerToplevel* toplevel = newToplevel(&movie);
    DomainEnv* env = newMovieDomainEnv(toplevel);
    toplevel->setCodeContext(newCodeContext(&movie, env));
    // An extension library that comes first (the shell plays them before
    // the root content) leaves the toplevel to the application's movie.
    if (movie.isExtensionLibrary())
        toplevel->setMovie(nullptr);
    // The realm keeps both; the movie its environment.
    movie.realm()->set(toplevel, env);
    movie.setDomainEnv(env);
    return toplevel;
}

PlayerToplevel* PlayerOxmCore::toplevelFor(ScriptMovie& movie)
{
    SecurityRealm* realm = movie.realm();
    if (!realm->toplevel())
        return makeRealmToplevel(movie);
    PlayerToplevel* toplevel = realm->toplevel();
    // A later movie of the realm shares its environment, unless its code
    // is of another security domain.
    if (!movie.domainEnv())
        movie.setDomainEnv(movie.hasOwnDomain() ? newMovieDomainEnv(toplevel) : realm->domainEnv());
    toplevel->attachMovie(&movie);
    // The first application movie of a realm an extension library made
    // takes its toplevel: its movie, and code of that movie's version.
    ScriptMovie* maker = toplevel->domainEnvironment() ? toplevel->domainEnvironment()->movie() : nullptr;
    if (!toplevel->movie() && maker && maker->isExtensionLibrary() && !movie.isExtensionLibrary()) {
        toplevel->setMovie(&movie);
        toplevel->setCodeContext(newCodeContext(&movie, realm->domainEnv()));
    }
    return toplevel;
}

void PlayerOxmCore::decodeBytecodeBlock(const uint8_t* bytes, size_t length, ScriptMovie& movie, bool lazy)
{
    loadMovieBlock(bytes, length, movie, lazy ? BlockEntry::Defer : BlockEntry::RunNow);
}

void PlayerOxmCore::handleBytecodeBlock(const uint8_t* bytes, size_t length, ScriptMovie& movie, bool run)
{
    loadMovieBlock(bytes, length, movie, run ? BlockEntry::Defer : BlockEntry::ParseOnly);
}

void PlayerOxmCore::loadMovieBlock(const uint8_t* bytes, size_t length, ScriptMovie& movie, BlockEntry entry)
{
    ExceptionFrame frame(this);
    PlayerToplevel* toplevel = nullptr;
    try {
        toplevel = toplevelFor(movie);
        // The pool keeps a copy of the bytes.
        PlayerCodeContext* context = newCodeContext(&movie, movie.domainEnv());
        BlockLoader loader(this, m_builtins->domains());
        ScriptEnv* script = loader.handleActionBlock(std::span<const uint8_t>(bytes, length), toplevel,
                                                     movie.domainEnv(), context->asCodeContext(), kMaxApiVersion);
        // A compiled block's initializers make no class objects: its classes
        // are made when their global slots are first read.
        if (length >= 4 && !(bytes[0] | bytes[1] | bytes[2] | bytes[3])) {
            PoolObject* pool = script->bytecodeEnv()->pool();
            for (uint32_t i = 0; i < pool->scriptCount(); ++i)
                pool->getScriptTraits(i)->setFillsClassSlotsOnRead();
        }
        if (entry == BlockEntry::Defer) {
            m_startup->deferred.push(uintptr_t(context));
            m_startup->deferred.push(uintptr_t(script));
        } else if (entry == BlockEntry::RunNow) {
            script->initGlobal();
        }
    } catch (const ScriptException&) {
        frame.beginCatch();
        // Nothing escapes: the movie's toplevel reports it.
        handleUncaughtException(errors().pendingException(), toplevel ? toplevel : movie.toplevel(), &movie);
    }
}

void PlayerOxmCore::runDeferredInits()
{
    KKgc::RootedPointerArray& deferred = m_startup->deferred;
    for (uint32_t i = 0; i + 1 < deferred.count(); i += 2) {
        auto* context = reinterpret_cast<PlayerCodeContext*>(deferred[i]);
        auto* script = reinterpret_cast<ScriptEnv*>(deferred[i + 1]);
        ScriptMovie* movie = context->movie();
        ExceptionFrame frame(this);
        try {
            script->initGlobal();
        } catch (const ScriptException&) {
            frame.beginCatch();
            handleUncaughtException(errors().pendingException(), movie ? movie->toplevel() : nullptr, movie);
        }
    }
    deferred.truncate(0);
}

} // namespace coreplayer
