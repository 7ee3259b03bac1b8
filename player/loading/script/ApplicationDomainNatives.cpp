/*
 * Gives scripts an object that stands for a code domain: looking up definitions, listing them,
 * walking to the parent and mapping a byte array as domain memory. A wrapper is either built by
 * ctor, with a fresh domain and no owner, or made by wrap around an existing environment and bound
 * to an owner. Definition and memory operations first pass through usable, which needs the wrapper
 * bound and the running code allowed to access the owner. The bound toplevel, rather than the
 * object's own, does the lookups.
 */
#include "player/loading/script/ApplicationDomainNatives.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "scriptblocks/player/ids/ApplicationDomainIds.h"

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/builtins/vector/VectorClass.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/domain/Domain.h"
#include "vm/core/domain/DomainEnv.h"
#include "vm/core/multinames/MultinameTable.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

namespace {

coreplayer::PlayerToplevel* playerToplevel(OxmObject* object)
{
    return static_cast<coreplayer::PlayerToplevel*>(object->toplevel());
}

coreplayer::PlayerCodeContext* runningContext(OxmCore* core)
{
    // Null means no code context is running; callers must accept that.
    CodeContext* context = core->findCodeContext();
    return context ? coreplayer::PlayerCodeContext::from(context) : nullptr;
}

String* contextURL(OxmCore* core, const coreplayer::PlayerCodeContext* context)
{
    // Without a context or a movie the URL is an empty string, so the error text always gets a
    // string.
    const coreplayer::ScriptMovie* movie = context ? context->movie() : nullptr;
    return core->strings().newStringUTF8(movie ? movie->url().c_str() : "");
}

}

// ---- ApplicationDomainClass ----

ApplicationDomainObject* ApplicationDomainClass::wrap(DomainEnv* env, coreplayer::PlayerCodeContext* owner)
{
    // The first slot is the receiver and is not counted, hence an argument count of 0. The
    // environment and binding are set after construction, replacing whatever it left in those
    // fields.
    Atom argv[1] = {atom()};
    Atom made = construct(0, argv);
    auto* domain = atomPointer<ApplicationDomainObject>(made);
    domain->setDomainEnv(env);
    domain->bind(playerToplevel(this), owner);
    return domain;
}

ApplicationDomainObject* ApplicationDomainClass::get_currentDomain()
{
    coreplayer::PlayerToplevel* top = playerToplevel(this);
    return wrap(top->currentDomainEnv(), runningContext(core()));
}

uint32_t ApplicationDomainClass::get_MIN_DOMAIN_MEMORY_LENGTH() { return ApplicationDomainObject::kMinDomainMemory; }

// ---- ApplicationDomainObject ----

bool ApplicationDomainObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    // Every collected pointer this class adds must be marked here, or its target could be
    // reclaimed while the wrapper still uses it.
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_domainEnv);
    gc->markPointer(m_toplevel);
    gc->markPointer(m_owner);
    gc->markPointer(m_memory.get());
    return false;
}

void ApplicationDomainObject::setDomainEnv(DomainEnv* env)
{
    // The barrier comes before the store, so that a collection in progress does not miss the new
    // pointer in an object it has already traced.
    gc()->markingBarrier(this);
    m_domainEnv = env;
}

void ApplicationDomainObject::bind(coreplayer::PlayerToplevel* toplevel, coreplayer::PlayerCodeContext* owner)
{
    gc()->markingBarrier(this);
    m_toplevel = toplevel;
    m_owner = owner;
    m_bound = toplevel != nullptr;
}

void ApplicationDomainObject::ctor(ApplicationDomainObject* parentDomain)
{
    coreplayer::PlayerToplevel* top = playerToplevel(this);
    // A parent without an environment counts as no parent, and the new domain then sits directly
    // on the library environment.
    DomainEnv* base = parentDomain && parentDomain->domainEnv() ? parentDomain->domainEnv() : top->libraryEnv();
    Domain* domain = Domain::create(core(), base->domain());
    setDomainEnv(DomainEnv::create(core(), domain, base));
    gc()->markingBarrier(this);
    m_toplevel = parentDomain ? parentDomain->boundToplevel() : top;
    // Unbound until loading code binds an owner.
    m_owner = nullptr;
    m_bound = false;
}

bool ApplicationDomainObject::usable(const char* operation, bool raise)
{
    // An unbound wrapper is refused quietly even when raise is set; only a failed access check
    // raises the error.
    if (!m_toplevel || !m_bound || !m_domainEnv)
        return false;
    coreplayer::PlayerCodeContext* caller = runningContext(core());
    if (coreplayer::EventDispatcherObject::mayAccess(caller, m_owner))
        return true;
    if (raise)
        toplevel()->throwErrorOfClass(BuiltinClassId::SecurityError, coreplayer::kSandboxViolation, core()->strings().internStringLatin1(operation),
                                      contextURL(core(), caller), contextURL(core(), m_owner));
    return false;
}

ApplicationDomainObject* ApplicationDomainObject::get_parentDomain()
{
    if (!m_toplevel || !m_domainEnv)
        return nullptr;
    DomainEnv* base = m_domainEnv->base();
    // The parent is hidden for the current domain and when the base is the root. With C based on B
    // and B on root A, C's parent is B, but B's is null.
    if (m_domainEnv == playerToplevel(this)->currentDomainEnv() || !base || !base->base())
        return nullptr;
    auto* cls = static_cast<ApplicationDomainClass*>(
        playerToplevel(this)->playerClass(scriptblocks::player::classes::ApplicationDomain::id));
    ApplicationDomainObject* parent = cls->wrap(base, m_owner);
    // wrap has bound the parent to this object's own toplevel, so it is bound again to the stored
    // one. As bind marks any wrapper with a toplevel as bound, the flag is then copied, keeping
    // the parent of an unbound domain unbound too.
    parent->bind(m_toplevel, m_owner);
    parent->m_bound = m_bound;
    return parent;
}

Atom ApplicationDomainObject::getDefinition(String* name)
{
    if (!usable("getDefinition", true))
        return kNullObjectAtom;
    // Access is checked before the name, so a refused caller gets the refusal rather than the
    // argument error.
    if (!name)
        toplevel()->throwNullArgumentError("definitionName");
    return m_toplevel->getDefinitionFromName(m_domainEnv, name);
}

bool ApplicationDomainObject::hasDefinition(String* name)
{
    // A null name is simply not defined; unlike getDefinition, nothing is raised here for it or
    // for a refusal.
    if (!name || !usable("hasDefinition", false))
        return false;
    return m_toplevel->hasDefinition(m_domainEnv, name);
}

OxmObject* ApplicationDomainObject::getQualifiedDefinitionNames()
{
    // The operation's name in the refusal is spelled so.
    if (!usable("getQualifidDefinitionNames", true))
        return nullptr;
    Toplevel* top = toplevel();
    auto* vectors = static_cast<VectorClass*>(top->getBuiltinClass(BuiltinClassId::Vector));
    OxmObject* names = vectors->newVector(top->getBuiltinClass(BuiltinClassId::String), 0);
    // The library's own definitions are not listed; the caller gets an empty vector, not null.
    if (m_domainEnv == m_toplevel->libraryEnv())
        return names;
    const MultinameTable* table = m_domainEnv->domain()->scriptDefinitions();
    const Multiname push(core()->namespaces().publicNamespaceSet(), core()->strings().internStringLatin1("push"));
    // Zero starts the walk, and a position of zero or less ends it; a missing table gives an empty
    // list.
    for (int32_t p = table ? table->next(0) : 0; p > 0; p = table->next(p)) {
        String* name = table->nameAt(p);
        Namespace* ns = table->namespaceAt(p);
        String* uri = ns ? ns->uri() : nullptr;
        // A name C in namespace a.b is listed as a.b::C; with no namespace, or an empty URI, it
        // stays plain C.
        String* entry = uri && uri->length() > 0 ? core()->strings().concatStrings(core()->strings().concatStrings(uri, core()->strings().internStringLatin1("::")), name) : name;
        Atom argv[2] = {names->atom(), entry->toAtom()};
        names->callProperty(push, 1, argv);
    }
    return names;
}

// Each wrap call makes a new wrapper, so several can stand over one environment. Memory set
// through another wrapper reads as null here, unless this one had set the same array.
OxmObject* ApplicationDomainObject::get_domainMemory()
{
    if (!usable("globalMemory", true))
        return nullptr;
    // The array this wrapper set, while the domain still maps it.
    return m_memory && m_domainEnv->memoryObject() == m_memory->array() ? m_memory.get() : nullptr;
}

void ApplicationDomainObject::set_domainMemory(OxmObject* value)
{
    auto* memory = static_cast<ByteArrayObject*>(value);
    if (!usable("globalMemory", true))
        return;
    // Null unmaps the memory in the environment as well as forgetting the array here.
    if (!memory) {
        m_domainEnv->setDomainMemory(nullptr);
        m_memory = nullptr;
        return;
    }
    // The length is tested first, so an array that is too short never reaches the environment.
    // m_memory is stored after the mapping, because the getter compares the two.
    if (memory->array()->length() < kMinDomainMemory || !m_domainEnv->setDomainMemory(memory->array()))
        toplevel()->throwError(coreplayer::kEndOfFile);
    m_memory = memory;
}

} // namespace qorex
