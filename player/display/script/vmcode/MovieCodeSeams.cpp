/*
 * Connects the movies the player runs to the script core: it feeds bytecode and class bindings to
 * the core and answers which class belongs to a character or node, and the reverse. Each movie
 * gets a record on first need, holding its ScriptMovie, its class bindings and its document class,
 * and the record lasts until the movie is unloaded. Loading fills the records through
 * handleBytecodeBlock and bindSymbolClass; the lookups read them later. installLookups gives the
 * core callbacks into this object, which the destructor has to take back.
 */
#include "player/display/script/vmcode/MovieCodeSeams.h"

#include "player/display/script/vmcode/DefaultClasses.h"

#include "gc/roots/GCRoot.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/LoaderCallbacks.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/display/runner/PlaceObjectRecord.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/vm/oxmcore/CharacterClassLookups.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/oxmcore/RegisteredFonts.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/serialization/NativeByteStreams.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

#include <climits>
#include <span>

namespace coreplayer {

// Kept behind a unique_ptr and not moved, because the root registers the address of held with the
// collector.
struct MovieCodeSeams::MovieCode {
    MovieCode(KKgc::GC* gc, SecurityRealm* realm, const ScriptPlayer& player)
        : movie(gc, realm, player.url(), player.version(), false)
        , root(gc, &held, sizeof held)
    {
    }
    ScriptMovie movie;
    // Class name to the id of the character it was bound to.
    std::map<std::string, uint16_t> classes;
    // The collector scans exactly this struct. A further collected pointer has to be placed inside
    // it, or its object may be freed while still in use.
    struct Held {
        qorex::ClassClosure* document = nullptr;
    } held;
    // Declared after held, so it is destroyed first and the collector stops scanning the memory
    // before it goes away.
    KKgc::GCRoot root;
};

// A realm passed in is borrowed; without one the object makes and owns its own. The last
// initialiser reads m_ownRealm, so that member must be declared before m_realm.
MovieCodeSeams::MovieCodeSeams(KKgc::GC* gc, PlayerOxmCore& core, SecurityRealm* realm)
    : m_gc(gc)
    , m_core(core)
    , m_ownRealm(realm ? nullptr : std::make_unique<SecurityRealm>(gc))
    , m_realm(realm ? realm : m_ownRealm.get())
{
}

MovieCodeSeams::~MovieCodeSeams()
{
    // The installed lookups capture this object, so they are removed before anything they use is
    // torn down.
    if (m_lookupsInstalled)
        removeCharacterClassLookups(&m_core);
    // The movies' code was made in the realm, so it goes before an owned realm is cleared.
    m_movies.clear();
    if (m_ownRealm)
        m_ownRealm->clear();
}

MovieCodeSeams::MovieCode& MovieCodeSeams::codeOf(ScriptPlayer& movie)
{
    // Indexing inserts an empty entry for a new movie, which the next lines fill. The domain is
    // thus chosen once, when the record is made, and a movie without a loader gets neither domain
    // setting.
    std::unique_ptr<MovieCode>& code = m_movies[&movie];
    if (!code) {
        code = std::make_unique<MovieCode>(m_gc, m_realm, movie);
        code->movie.setExtensionLibrary(movie.isExtensionLibrary());
        // A Loader's content defines its code in the domain of the Loader's
        // context, or, when it is of another security domain, in one of its
        // own (made with its realm's toplevel).
        if (LoaderCallbacks* loader = movie.loader()) {
            if (loader->inLoadersSecurityDomain(movie))
                code->movie.setDomainEnv(loader->contentDomainEnv());
            else
                code->movie.setOwnDomain(true);
            code->movie.setLoader(loader);
        }
    }
    return *code;
}

ScriptMovie& MovieCodeSeams::scriptMovie(ScriptPlayer& movie) { return codeOf(movie).movie; }

// Drops the bindings and the document class along with the ScriptMovie. References obtained from
// scriptMovie are invalid afterwards.
void MovieCodeSeams::movieUnloaded(ScriptPlayer& movie) { m_movies.erase(&movie); }

ScriptMovie* MovieCodeSeams::movieCode(ScriptPlayer& movie)
{
    // Looks up without inserting, unlike scriptMovie, so asking about a movie that has no code
    // does not give it any.
    auto found = m_movies.find(&movie);
    return found == m_movies.end() ? nullptr : &found->second->movie;
}

void MovieCodeSeams::chooseSecurityContext(ScriptPlayer& movie)
{
    // All movies that run VM code share this one context; the others keep the context they have.
    if (movie.runsVmCode())
        movie.setMovieSecurityContext(&m_vmContext, true);
}

void MovieCodeSeams::handleBytecodeBlock(ScriptPlayer& movie, const DataSpan& block, bool run)
{
    m_core.handleBytecodeBlock(block.data, size_t(block.length), scriptMovie(movie), run);
}

bool MovieCodeSeams::bindSymbolClass(ScriptPlayer& movie, const char* className, SCharacter* character)
{
    MovieCode& code = codeOf(movie);
    bool abort = false;
    // No character means the name is the movie's document class. A character of a type that may
    // not be bound is still passed on, marked kUnbindable, so the core decides what follows.
    const int32_t kind = !character ? PlayerOxmCore::kDocumentRoot
                       : bindableCharacterType(character->kind) ? character->kind : PlayerOxmCore::kUnbindable;
    qorex::ClassClosure* cls = m_core.bindSymbolClass(code.movie, className, kind, abort);
    // Looked at before the class, because the core can ask for the content to be aborted whether
    // or not it answers a class.
    if (abort)
        movie.abortContent();
    if (!cls)
        return false;
    if (character)
        code.classes[className] = character->id;
    else
        code.held.document = cls;
    return true;
}

// The queue belongs to the core, not to one movie, so the argument goes unused and the
// initialisers waiting for other movies run too.
void MovieCodeSeams::runQueuedScripts(ScriptPlayer&) { m_core.runDeferredInits(); }

SCharacter* MovieCodeSeams::characterForClass(ScriptPlayer& movie, const std::string& className)
{
    auto found = m_movies.find(&movie);
    if (found == m_movies.end())
        return nullptr;
    auto it = found->second->classes.find(className);
    return it == found->second->classes.end() ? nullptr : movie.dictionary().find(it->second);
}

SCharacter* MovieCodeSeams::registeredFont(ScriptPlayer& movie, const std::string& entry, bool font4)
{
    // The slot may be empty, in which case no registered font is found.
    auto* source = static_cast<RegisteredFontSource*>(coreService(m_core, CoreServiceSlot::RegisteredFonts));
    if (!source)
        return nullptr;
    return source->registeredFont(*m_core.toplevelFor(scriptMovie(movie)), entry, font4);
}

void MovieCodeSeams::placeObjectMetadata(ScriptPlayer& movie, const DataSpan& data, PlaceObjectRecord& record)
{
    constexpr uint32_t kAmf3 = 3;
    ScriptMovie& code = scriptMovie(movie);
    // Set up before the try block so that the handler can use it to begin the catch.
    qorex::ExceptionFrame frame(&m_core);
    // Declared outside the try block because the handler needs it. It is still null there if
    // toplevelFor itself threw, and the movie's own toplevel is used then.
    PlayerToplevel* toplevel = nullptr;
    try {
        toplevel = m_core.toplevelFor(code);
        // A negative length is read as no data, since the conversion to size_t would turn it into
        // a huge one.
        MemoryByteSource source(data.data, size_t(data.length > 0 ? data.length : 0));
        const qorex::Atom value = toplevel->readObject(kAmf3, source);
        // The record stays on the stack until the node holds the object.
        if (qorex::isObjectAtom(value))
            record.place.metadata = qorex::atomPointer<qorex::OxmObject>(value);
    } catch (const qorex::ScriptException&) {
        // A script error while reading ends here: it is reported as uncaught, and the node is
        // placed without metadata.
        frame.beginCatch();
        m_core.handleUncaughtException(m_core.errors().pendingException(), toplevel ? toplevel : code.toplevel(), &code);
    }
}

qorex::ClassClosure* MovieCodeSeams::classForCharacter(const SCharacter* character)
{
    auto* movie = character ? dynamic_cast<ScriptPlayer*>(character->owner) : nullptr;
    if (!movie)
        return nullptr;
    MovieCode& code = codeOf(*movie);
    PlayerToplevel* top = m_core.toplevelFor(code.movie);
    // Searches the bindings backwards, from id to name. The map is sorted by name, so for a
    // character bound as both "Ant" and "Bee" the answer is "Ant".
    for (const auto& [name, id] : code.classes) {
        if (id == character->id)
            return top->getClassForTypeName(code.movie.domainEnv(), m_core.strings().internStringUTF8(name.data(), int32_t(name.size())));
    }
    return nullptr;
}

qorex::ClassClosure* MovieCodeSeams::classForNode(const SObject* node)
{
    SCharacter* character = node->character();
    auto* movie = character ? dynamic_cast<ScriptPlayer*>(character->owner) : nullptr;
    if (!movie)
        return nullptr;
    // The order sets the precedence: the character's own binding, then that of a shown bitmap's
    // source, then the default class of the node's type.
    if (qorex::ClassClosure* bound = classForCharacter(character))
        return bound;
    // A placed library bitmap takes the class bound to the bitmap itself.
    auto* shown = node->characterType() == kCharBitmapNode ? dynamic_cast<MovieCharacter*>(character) : nullptr;
    if (qorex::ClassClosure* bound = shown ? classForCharacter(shown->bitmapSource) : nullptr)
        return bound;
    const char* name = defaultClassName(node->characterType());
    if (!name)
        return nullptr;
    ScriptMovie& code = codeOf(*movie).movie;
    PlayerToplevel* top = m_core.toplevelFor(code);
    qorex::String* text = m_core.strings().internStringLatin1(name);
    qorex::Atom definition = qorex::kUndefinedAtom;
    // The definition is looked for first, so a default class that the domain does not have gives
    // null here instead of an error.
    return top->hasDefinition(code.domainEnv(), text, &definition) ? top->classOfDefinition(definition, text) : nullptr;
}

namespace {

// Whether the qualified class name 'name' ("a.b.C" or "a.b::C") may be the
// class named 'local': false only when their local names plainly differ.
bool mayName(const std::string& name, const qorex::String* local)
{
    if (!local)
        return true;
    // Cuts after the last dot or colon, so "a.b.C" and "a.b::C" both leave "C", and a name without
    // either is compared whole.
    const size_t cut = name.find_last_of(".:");
    const std::string_view tail = cut == std::string::npos ? std::string_view(name) : std::string_view(name).substr(cut + 1);
    for (unsigned char c : tail)
        if (c >= 0x80)
            return true;
    return qorex::String::equalsLatin1(local, tail.data(), int32_t(tail.size()));
}

}

SCharacter* MovieCodeSeams::characterForClass(const qorex::Traits* traits)
{
    if (!traits)
        return nullptr;
    // Goes through every movie, since the traits do not tell which one bound the class.
    for (auto& [player, code] : m_movies) {
        PlayerToplevel* top = m_core.toplevelFor(code->movie);
        for (const auto& [name, id] : code->classes) {
            // Most bindings name another class: their local names differ.
            if (!mayName(name, traits->name()))
                continue;
            qorex::String* text = m_core.strings().internStringUTF8(name.data(), int32_t(name.size()));
            qorex::Atom definition = qorex::kUndefinedAtom;
            if (!top->hasDefinition(code->movie.domainEnv(), text, &definition))
                continue;
            qorex::ClassClosure* cls = top->classOfDefinition(definition, text);
            // Traits are compared by identity, not by name, because two movies can each have a
            // class of the same name in domains of their own.
            if (cls && cls->ivtable()->traits() == traits)
                return const_cast<ScriptPlayer*>(player)->dictionary().find(id);
        }
    }
    return nullptr;
}

void MovieCodeSeams::installLookups()
{
    // The callbacks below capture this object by pointer, so it must outlive their use by the
    // core.
    m_core.setNodeClassLookup([this](const SObject* node) { return classForNode(node); });
    CharacterClassLookups lookups;
    lookups.characterForClass = [this](const qorex::Traits* traits) { return characterForClass(traits); };
    lookups.classForCharacter = [this](const SCharacter* character) { return classForCharacter(character); };
    lookups.binaryDataForClass = [this](const qorex::Traits* traits) {
        const SCharacter* c = characterForClass(traits);
        // Anything but binary data with a usable length gives an empty span, and a length of
        // INT_MAX is refused like 0. The span points into the character's own bytes and copies
        // nothing.
        const bool kept = c && c->kind == kCharBinaryData && c->data && c->dataLength > 0 && c->dataLength != INT_MAX;
        return kept ? std::span<const uint8_t>(c->data, size_t(c->dataLength)) : std::span<const uint8_t>();
    };
    installCharacterClassLookups(&m_core, std::move(lookups));
    // Tells the destructor that there are lookups to remove.
    m_lookupsInstalled = true;
}

void MovieCodeSeams::queueFrameConstructed(SObject* node) { m_core.queueFrameConstructed(node); }

bool MovieCodeSeams::hasFrameWork(SObject* node) { return m_core.hasFrameWork(node); }

qorex::ClassClosure* MovieCodeSeams::documentClass(const ScriptPlayer& movie) const
{
    auto found = m_movies.find(&movie);
    // Null can mean either that the movie has no code yet or that no document class was bound.
    // Asking does not create a record.
    return found == m_movies.end() ? nullptr : found->second->held.document;
}

} // namespace coreplayer
