/*
 * Builds and serves the toplevel of one security realm: shared builtin classes, a private set of
 * player library classes, and the classes of movie blocks. create wires the two class tables and
 * runs the library's entry script; classes are then made on demand. A request by id goes to a
 * class table, which asks findClass on a miss, while the first read of a global's class slot goes
 * to fillClassSlot. Both paths to a player class use m_playerClasses. The libraryCode,
 * libraryScript and playerClasses fields must be in place before the first player class is made.
 */
#include "player/vm/toplevel/PlayerToplevel.h"

#include "base/vmpi/VMPITime.h"
#include "gc/collector/GC.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "scriptblocks/player/ids/MessageChannelIds.h"
#include "scriptblocks/player/ids/WorkerDomainIds.h"
#include "scriptblocks/player/ids/WorkerIds.h"
#include "vm/core/bytecodeenv/BytecodeEnv.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/methodenv/MethodEnv.h"
#include "vm/core/methodenv/ScopeChain.h"
#include "vm/core/methodenv/ScriptEnv.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/exec/dispatch/DispatchTableResolver.h"
#include "vm/exec/loading/BlockLoader.h"
#include "vm/exec/loading/BuiltinRuntime.h"
#include "vm/exec/loading/LibraryClassMaker.h"

#include <vector>

namespace coreplayer {

using namespace qorex;
using KKgc::GC;

namespace {

bool sameUri(const Namespace* ns, const Multiname& name)
{
    // A name with a namespace set, or with any namespace, matches on its local name alone; the
    // set's members are not examined.
    if (name.hasNamespaceSet() || name.isAnyNamespace())
        return true;
    const Namespace* wanted = name.getNamespace();
    return ns == wanted || (ns && wanted && ns->uri() == wanted->uri());
}

// The class id of 'name' among the pool's classes, or -1.
int32_t classIdInPool(PoolObject* pool, const Multiname& name)
{
    for (uint32_t id = 0; id < pool->classCount(); ++id) {
        Traits* itraits = pool->getClassTraits(id)->instanceTraits();
        if (itraits->name() == name.name() && sameUri(itraits->ns(), name))
            return int32_t(id);
    }
    return -1;
}

// Matches the traits object itself, not its name, so same-named classes of different pools are not
// confused.
int32_t classIdOfInstanceTraits(PoolObject* pool, Traits* itraits)
{
    for (uint32_t id = 0; id < pool->classCount(); ++id)
        if (pool->getClassTraits(id)->instanceTraits() == itraits)
            return int32_t(id);
    return -1;
}

} // namespace

PlayerToplevel* PlayerToplevel::create(PlayerOxmCore* core, DomainEnv* libraryEnv, ScriptMovie* movie)
{
    GC* gc = core->gc();
    BuiltinRuntime* builtins = core->builtins();
    // The destructor has to run because the movie list owns storage outside this object, hence the
    // finalize flag. Exact tracing means the collector learns of this class's pointers from
    // gcTrace.
    auto* t = new (gc->alloc(sizeof(PlayerToplevel), GC::kZero | GC::kContainsPointers | GC::kFinalize |
                                                         GC::kExactlyTraced)) PlayerToplevel;
    t->m_creationTime = core->monotonicMs();
    t->m_movie = movie;
    if (movie)
        t->m_movies.push_back(movie);
    // The builtin part: the core's builtin classes, found through this toplevel.
    t->initialize(builtins->env(), t);
    Toplevel* builtinTop = builtins->toplevel();
    // Object, Function and the XML support are taken from the builtin toplevel, so toplevels of
    // different realms share them instead of making their own.
    t->setObjectClass(builtinTop->objectClass());
    t->setFunctionClass(builtinTop->functionClass());
    t->setXmlSupport(builtinTop->xmlSupport());
    // Entered by hand so that a lookup by id in this toplevel's table gives the same shared
    // objects.
    t->builtinClasses()->setClass(BuiltinClassId::Object, builtinTop->objectClass());
    t->builtinClasses()->setClass(BuiltinClassId::Class, builtinTop->getBuiltinClass(BuiltinClassId::Class));

    // The player class table over the library's entry script.
    PoolObject* pool = core->playerLibraryPool();
    // The code below takes script scriptCount() - 1 as the entry, which would wrap around for an
    // empty pool.
    if (pool->scriptCount() == 0)
        t->throwVerifyError(kNoEntryPoint);
    GC::writeBarrier(gc, t, &t->m_libraryEnv, libraryEnv);
    libraryEnv->setToplevel(t);
    BytecodeEnv* code = BytecodeEnv::create(pool, nullptr, libraryEnv);
    GC::writeBarrier(gc, t, &t->m_libraryCode, code);
    GC::writeBarrier(gc, t, &t->m_playerClasses, BuiltinClassTable::create(gc, pool, t));
    // The last script is the entry script. It is marked before it is prepared and run, so that
    // reading a class slot of its global makes the class through fillClassSlot.
    pool->getScriptTraits(pool->scriptCount() - 1)->setFillsClassSlotsOnRead();
    BlockLoader loader(core, builtins->domains());
    ScriptEnv* entry = loader.prepareActionPool(t, code);
    // Stored before initGlobal runs: makePlayerClass takes the global from m_libraryScript, and a
    // class made during the run would otherwise get undefined as its global.
    GC::writeBarrier(gc, t, &t->m_libraryScript, entry);
    entry->initGlobal();
    return t;
}

PlayerToplevel::~PlayerToplevel() = default;

// A new collector-managed pointer field must be marked here as well, or its object can be freed
// while still in use. The movie pointers are not marked, so this toplevel does not keep a movie
// alive through them.
bool PlayerToplevel::gcTrace(GC* gc, size_t cursor)
{
    Toplevel::gcTrace(gc, cursor);
    gc->markPointer(m_libraryEnv);
    gc->markPointer(m_libraryCode);
    gc->markPointer(m_libraryScript);
    gc->markPointer(m_playerClasses);
    gc->markPointer(m_codeContext);
    return false;
}

PlayerOxmCore* PlayerToplevel::playerCore() const { return static_cast<PlayerOxmCore*>(core()); }

PoolObject* PlayerToplevel::playerLibraryPool() const { return m_libraryCode->pool(); }

// The id is the class's index in the library pool; the cast is there because the table type is
// shared with the builtins.
ClassClosure* PlayerToplevel::playerClass(uint32_t id) { return m_playerClasses->getClass(BuiltinClassId(id)); }

ClassClosure* PlayerToplevel::workerClass() { return playerClass(scriptblocks::player::classes::Worker::id); }

ClassClosure* PlayerToplevel::workerDomainClass() { return playerClass(scriptblocks::player::classes::WorkerDomain::id); }

ClassClosure* PlayerToplevel::messageChannelClass() { return playerClass(scriptblocks::player::classes::MessageChannel::id); }

// Reads the traits straight from the pool, so asking for them does not make the class.
Traits* PlayerToplevel::playerClassTraits(uint32_t id) const
{
    return playerLibraryPool()->getClassTraits(id)->instanceTraits();
}

// The pool of the global's traits decides who makes the class: the player table, the base toplevel
// for builtins, or the movie path for other pools.
ClassClosure* PlayerToplevel::fillClassSlot(OxmObject* global, uint32_t index)
{
    PoolObject* pool = global->traits()->pool();
    if (pool == playerLibraryPool())
        return m_playerClasses->fillClassSlot(global, index);
    if (pool == bytecodeEnv()->pool())
        return Toplevel::fillClassSlot(global, index);
    return fillMovieClassSlot(global, index);
}

// A movie block's class, made the first time its global slot is read: its
// bases come from the same block (their slots filled in turn), the player
// library or the builtins.
ClassClosure* PlayerToplevel::fillMovieClassSlot(OxmObject* global, uint32_t index)
{
    MethodEnv* init = global->vtable()->init();
    // The init method leads to the environment of the block that declared this global; without it
    // the slot stays empty.
    BytecodeEnv* env = init ? init->bytecodeEnv() : nullptr;
    if (!env)
        return nullptr;
    PoolObject* pool = env->pool();
    TraitsBindings* bindings = global->traits()->getTraitsBindings();
    // Gives the global's slot for a class, or -1 when this global has no slot binding under that
    // name and namespace.
    auto slotOfClass = [&](Traits* itraits) -> int32_t {
        Binding b = bindings->findBinding(itraits->name(), itraits->ns());
        return isSlotBinding(b) ? int32_t(bindingIndex(b)) : -1;
    };
    // Works back from slot to class: if the class with id 2 is bound to slot 5, a read of slot 5
    // stops at id 2.
    for (uint32_t id = 0; id < pool->classCount(); ++id) {
        if (slotOfClass(pool->getClassTraits(id)->instanceTraits()) != int32_t(index))
            continue;
        auto classOf = [this, global, pool, &slotOfClass](Traits* itraits) -> ClassClosure* {
            if (itraits->pool() != pool)
                return classOfInstanceTraits(itraits);
            int32_t slot = slotOfClass(itraits);
            // Reading the slot is what makes a base of the same block: an empty one comes back
            // into fillClassSlot for that base.
            Atom value = slot >= 0 ? global->getSlotAtom(uint32_t(slot)) : kNullObjectAtom;
            return isObjectAtom(value) ? atomPointer<ClassClosure>(value) : nullptr;
        };
        // A base this global cannot reach (another script's class) leaves the slot empty.
        for (Traits* t = pool->getClassTraits(id)->instanceTraits()->base(); t; t = t->base()) {
            if (!classOf(t))
                return nullptr;
        }
        // The last callback stores the new class in the slot, so later reads find it there.
        return makeLibraryClass({this, env, global->atom(), id, classOf,
                                 [global, index](ClassClosure* made) { global->setSlotAtom(index, made->atom()); }});
    }
    return nullptr;
}

// Both class tables ask here: a player class is made over this toplevel's
// library script; a builtin one is the builtin runtime's.
ClassClosure* PlayerToplevel::findClass(const Multiname& name)
{
    // The player library is searched first, so a player class wins over a builtin one of the same
    // name.
    int32_t id = classIdInPool(playerLibraryPool(), name);
    if (id >= 0)
        return makePlayerClass(uint32_t(id));
    Toplevel* builtinTop = playerCore()->builtins()->toplevel();
    id = classIdInPool(builtinTop->bytecodeEnv()->pool(), name);
    return id >= 0 ? builtinTop->getBuiltinClass(BuiltinClassId(id)) : nullptr;
}

// Goes through the class tables, so a base that does not exist yet is made now. Traits of a pool
// other than the player library's or the builtins' give null.
ClassClosure* PlayerToplevel::classOfInstanceTraits(Traits* itraits)
{
    int32_t id = classIdOfInstanceTraits(playerLibraryPool(), itraits);
    if (id >= 0)
        return playerClass(uint32_t(id));
    id = classIdOfInstanceTraits(bytecodeEnv()->pool(), itraits);
    return id >= 0 ? getBuiltinClass(BuiltinClassId(id)) : nullptr;
}

ClassClosure* PlayerToplevel::makePlayerClass(uint32_t id)
{
    Atom global = m_libraryScript && m_libraryScript->global() ? m_libraryScript->global()->atom() : kUndefinedAtom;
    // Bases are resolved through classOfInstanceTraits, and the finished class is entered in
    // m_playerClasses under its id, where playerClass looks.
    return makeLibraryClass({this, m_libraryCode, global, id,
                             [this](Traits* itraits) { return classOfInstanceTraits(itraits); },
                             [this, id](ClassClosure* made) { m_playerClasses->setClass(BuiltinClassId(id), made); }});
}

// Keeps each movie in the list once, so toplevelFor can call it on every request; false means it
// was already there.
bool PlayerToplevel::attachMovie(ScriptMovie* movie)
{
    for (ScriptMovie* m : m_movies)
        if (m == movie)
            return false;
    m_movies.push_back(movie);
    return true;
}

void PlayerToplevel::detachMovie(ScriptMovie* movie)
{
    // The toplevel outlives its movie: m_movie may be null from here on, and users of it have to
    // test for that.
    std::erase(m_movies, movie);
    if (m_movie == movie)
        m_movie = nullptr;
}

void PlayerToplevel::setCodeContext(PlayerCodeContext* context) { GC::writeBarrier(gc(), this, &m_codeContext, context); }

} // namespace coreplayer
