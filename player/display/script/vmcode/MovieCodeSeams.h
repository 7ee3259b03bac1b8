#pragma once
// The timeline runner's seams to the player's VM core: a frame's compiled
// blocks go to the core in the movie's realm, its SymbolClass entries are
// looked up there (a character's class, or the main timeline's document
// class) and then the blocks' entry scripts run. Until security contexts
// exist every movie shares one realm, and a movie with TVX content gets a
// context marked as running VM code when its attributes stage runs. The
// realm is the seams' own, or one given to them (the application's realm,
// whose toplevel the application host made before any movie loaded).

#include "player/display/runner/TimelineSeams.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace KKgc {
class GC;
class GCRoot;
}

namespace qorex {
class ClassClosure;
class Traits;
}

namespace coreplayer {

class PlayerOxmCore;
class ScriptMovie;
class SecurityRealm;

class MovieCodeSeams : public TimelineSeams {
public:
    // 'core' outlives the seams, which are used inside its entry scope.
    // 'realm' (null: one of the seams' own) outlives them too; a given
    // realm keeps its toplevel when the seams go.
    MovieCodeSeams(KKgc::GC* gc, PlayerOxmCore& core, SecurityRealm* realm = nullptr);
    ~MovieCodeSeams() override;
    MovieCodeSeams(const MovieCodeSeams&) = delete;
    MovieCodeSeams& operator=(const MovieCodeSeams&) = delete;

    bool hasVmCore() override { return true; }
    void handleBytecodeBlock(ScriptPlayer& movie, const DataSpan& block, bool run) override;
    bool bindSymbolClass(ScriptPlayer& movie, const char* className, SCharacter* character) override;
    void runQueuedScripts(ScriptPlayer& movie) override;
    SCharacter* characterForClass(ScriptPlayer& movie, const std::string& className) override;
    // A font script code of the movie's toplevel registered (see
    // RegisteredFonts.h); null when the core has none.
    SCharacter* registeredFont(ScriptPlayer& movie, const std::string& entry, bool font4) override;
    // One AMF3 value read from the span in the movie's toplevel; an object
    // becomes the record's metadata. A failed read (truncated or malformed
    // data) goes to the uncaught report and leaves the record without.
    void placeObjectMetadata(ScriptPlayer& movie, const DataSpan& data, PlaceObjectRecord& record) override;
    // The frame-constructed step goes to the core's queued-actions phase.
    void queueFrameConstructed(SObject* node) override;
    bool hasFrameWork(SObject* node) override;
    void chooseSecurityContext(ScriptPlayer& movie) override;
    // Its classes and its side in the VM core go.
    void movieUnloaded(ScriptPlayer& movie) override;
    ScriptMovie* movieCode(ScriptPlayer& movie) override;

    // The class to construct for a node a timeline placed: the class bound
    // to its character in its movie, else the default class of its type
    // (DefaultClasses.h) when the player library declares it; null
    // otherwise. (PlayerOxmCore::setNodeClassLookup takes it.)
    qorex::ClassClosure* classForNode(const SObject* node);
    // The character the class of instances with 'traits' is bound to, in
    // any movie; null when none. (installLookups registers it for the core.)
    SCharacter* characterForClass(const qorex::Traits* traits);
    // The class bound to 'character' in its movie; null when none.
    qorex::ClassClosure* classForCharacter(const SCharacter* character);
    // The lookups installed on the core.
    void installLookups();

    // The document class bound for the movie's main timeline; null when none.
    qorex::ClassClosure* documentClass(const ScriptPlayer& movie) const;
    // The movie's side in the VM core, made on first use.
    ScriptMovie& scriptMovie(ScriptPlayer& movie);
    PlayerOxmCore& core() const { return m_core; }

private:
    struct MovieCode;
    MovieCode& codeOf(ScriptPlayer& movie);

    KKgc::GC* m_gc;
    PlayerOxmCore& m_core;
    bool m_lookupsInstalled = false;
    std::unique_ptr<SecurityRealm> m_ownRealm;
    SecurityRealm* m_realm;
    std::map<const ScriptPlayer*, std::unique_ptr<MovieCode>> m_movies;
    int m_vmContext = 0;   // the security context of TVX content
};

} // namespace coreplayer
