#pragma once
// What the VM core reads of a movie and of its realm: the realm holds the
// toplevel and the environment that toplevelFor made for it; the movie its
// realm, its domain environment, its version and URL. The security context
// its code runs in is the player's, found by the movie's URL
// (SecurityContextTable::contextForMovieURL), not kept here. Both keep their
// collected values in root memory of the collector they were made on.

#include "gc/barriers/GCWeakRef.h"
#include "gc/roots/GCRoot.h"
#include "player/vm/realm/WeakReferenceList.h"

#include <cstdint>
#include <string>

namespace qorex {
class DomainEnv;
class OxmObject;
}

namespace coreplayer {

class LoaderCallbacks;
class PlayerCodeContext;
class PlayerToplevel;

class SecurityRealm {
public:
    explicit SecurityRealm(KKgc::GC* gc) : m_root(gc, &m_held, sizeof(m_held)) { }
    SecurityRealm(const SecurityRealm&) = delete;
    SecurityRealm& operator=(const SecurityRealm&) = delete;

    PlayerToplevel* toplevel() const { return m_held.toplevel; }
    qorex::DomainEnv* domainEnv() const { return m_held.domainEnv; }
    void set(PlayerToplevel* toplevel, qorex::DomainEnv* env)
    {
        m_held.toplevel = toplevel;
        m_held.domainEnv = env;
    }
    void clear() { set(nullptr, nullptr); }

private:
    struct Held {
        PlayerToplevel* toplevel = nullptr;
        qorex::DomainEnv* domainEnv = nullptr;
    } m_held;
    KKgc::GCRoot m_root;
};

class ScriptMovie {
public:
    // 'realm' outlives the movie.
    ScriptMovie(KKgc::GC* gc, SecurityRealm* realm, std::string url, int32_t version, bool isRoot = true)
        : m_realm(realm), m_url(std::move(url)), m_version(version), m_isRoot(isRoot), m_root(gc, &m_held, sizeof(m_held)),
          m_listenerTargets(gc), m_codeContexts(gc)
    { }
    // Detaches itself from its realm's toplevel and from the code contexts
    // made for it.
    ~ScriptMovie();
    ScriptMovie(const ScriptMovie&) = delete;
    ScriptMovie& operator=(const ScriptMovie&) = delete;

    SecurityRealm* realm() const { return m_realm; }
    const std::string& url() const { return m_url; }
    int32_t version() const { return m_version; }
    bool isRoot() const { return m_isRoot; }
    // The hidden movie of an extension's script library: its code defines
    // classes in the realm, but the realm's toplevel belongs to the first
    // application movie that joins it.
    bool isExtensionLibrary() const { return m_extensionLibrary; }
    void setExtensionLibrary(bool on) { m_extensionLibrary = on; }
    qorex::DomainEnv* domainEnv() const { return m_held.domainEnv; }
    void setDomainEnv(qorex::DomainEnv* env) { m_held.domainEnv = env; }
    // The movie's code is of another security domain than the code that
    // loaded it: it defines its classes in a domain of its own, under the
    // player library, rather than in its realm's environment, so that the
    // loading code's classes of the same names do not stand for its own.
    bool hasOwnDomain() const { return m_ownDomain; }
    void setOwnDomain(bool on) { m_ownDomain = on; }
    PlayerToplevel* toplevel() const { return m_realm ? m_realm->toplevel() : nullptr; }
    // The dispatcher of the movie's uncaught errors (an UncaughtErrorEvents
    // the event system makes on first use), or null.
    qorex::OxmObject* uncaughtErrorEvents() const { return m_held.uncaughtErrorEvents; }
    void setUncaughtErrorEvents(qorex::OxmObject* events) { m_held.uncaughtErrorEvents = events; }
    // The objects the movie's code added listeners to, held weakly, so an
    // unload can take those listeners off again. References to collected
    // objects are dropped as the list grows.
    void noteListenerTarget(KKgc::GCWeakRef* target) { m_listenerTargets.note(target); }
    // Each target still alive, in the order first noted.
    template<class Visit> void forEachListenerTarget(Visit visit) { m_listenerTargets.forEach(visit); }
    // A code context of the movie's code (a PlayerCodeContext), held weakly:
    // when the movie goes, those still alive run as code of no movie.
    void noteCodeContext(KKgc::GCWeakRef* context) { m_codeContexts.note(context); }
    // The context the constructors of the movie's timeline objects run in,
    // made on first use by PlayerOxmCore::timelineCodeContext; null before.
    PlayerCodeContext* timelineCode() const { return m_held.timelineCode; }
    void setTimelineCode(PlayerCodeContext* context) { m_held.timelineCode = context; }
    // The Loader whose content the movie is; null for a movie no Loader loaded.
    LoaderCallbacks* loader() const { return m_loader; }
    void setLoader(LoaderCallbacks* loader) { m_loader = loader; }

private:
    SecurityRealm* m_realm;
    std::string m_url;
    int32_t m_version;
    bool m_isRoot;
    bool m_extensionLibrary = false;
    bool m_ownDomain = false;
    struct Held {
        qorex::DomainEnv* domainEnv = nullptr;
        qorex::OxmObject* uncaughtErrorEvents = nullptr;
        PlayerCodeContext* timelineCode = nullptr;
    } m_held;
    KKgc::GCRoot m_root;
    WeakReferenceList m_listenerTargets;
    WeakReferenceList m_codeContexts;
    LoaderCallbacks* m_loader = nullptr;
};

} // namespace coreplayer
