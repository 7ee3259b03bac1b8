/*
 * Answers what scripts ask about loaded content from two sources: live values read through a
 * counted handle to the movie, such as its URL and byte counts, and values that markInitialised()
 * takes from the movie's header, such as size and version. newMovieLoaderInfo() sets up an object
 * for a movie without a Loader by calling init() and then setPlayerHandle(); rootReady() later
 * marks it initialised and dispatches "init". Until then the getters that go through requireInit()
 * throw, and reset() returns the object to that state. A null m_loader is a normal case and stands
 * for content no Loader loaded.
 */
#include "player/loading/script/LoaderNatives.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "scriptblocks/player/ids/ApplicationDomainIds.h"
#include "scriptblocks/player/ids/EventDispatcherIds.h"

#include "player/core/player/PlayerFacts.h"
#include "player/loading/support/LoadingVersionRules.h"
#include "player/vm/caller/CallerContext.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/core/security/SecurityContext.h"
#include "player/core/security/SecurityContextTable.h"
#include "player/display/script/objects/DisplayObject.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptPlayerHandle.h"
#include "player/events/helpers/EventHelpers.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/names/CountedRelease.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"

#include <algorithm>

namespace coreplayer {

using namespace qorex;

namespace {

// The null for other kinds is also the test by which markInitialised() tells images from movies,
// so a new image kind needs its entry here to get a size.
const char* imageContentType(ContentKind kind)
{
    switch (kind) {
    case ContentKind::Jpeg: return "image/jpeg";
    case ContentKind::Png: return "image/png";
    case ContentKind::Gif: return "image/gif";
    case ContentKind::JpegXr: return "image/jpegxr";
    case ContentKind::Qtf: return "image/qtf";
    default: return nullptr;
    }
}
// A twip is a twentieth of a pixel. The uses cast this to int32_t so that the division drops the
// fraction: 11019 twips give 550 pixels, not 550.95.
constexpr double kTwipsPerPixel = 20;

PlayerToplevel* toplevelOf(OxmObject* object) { return static_cast<PlayerToplevel*>(object->toplevel()); }

}

LoaderInfoObject::LoaderInfoObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate) { }

// Lets go of the movie handle, the counted pointers and the atom slots. The toplevels of the
// bridges are plain collected pointers and need no release.
LoaderInfoObject::~LoaderInfoObject()
{
    setPlayerHandle(nullptr);
    m_loader.clear();
    m_domain.clear();
    m_contentType.clear();
    m_sharedEvents.clear();
    m_uncaughtErrorEvents.clear();
    m_bytes.clear();
    releaseAtomSlot(&m_parameters);
    releaseAtomSlot(&m_childBridge.door);
    releaseAtomSlot(&m_parentBridge.door);
}

// A field that holds a collected object must be marked here, or the object could be freed while
// still in use. The movie handle is missing on purpose of its kind: it is kept alive by its
// reference count.
bool LoaderInfoObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_loader.get());
    gc->markPointer(m_domain.get());
    gc->markPointer(m_contentType.get());
    gc->markPointer(m_sharedEvents.get());
    gc->markPointer(m_uncaughtErrorEvents.get());
    gc->markPointer(m_bytes.get());
    gc->markAtom(m_parameters);
    gc->markAtom(m_childBridge.door);
    gc->markAtom(m_parentBridge.door);
    gc->markPointer(m_childBridge.toplevel);
    gc->markPointer(m_parentBridge.toplevel);
    return false;
}

// Binds the object to its Loader, which may be null, and to its domain, and drops what belonged to
// earlier content. The movie handle and the parameters are not touched; they have setters of their
// own.
void LoaderInfoObject::init(LoaderObject* loader, ApplicationDomainObject* domain)
{
    m_loader = loader;
    m_domain = domain;
    m_uncaughtErrorEvents = nullptr;
    m_bytes = nullptr;
    clearBridge(m_childBridge);
    clearBridge(m_parentBridge);
    // Made once and kept through later calls of init() and reset(), so listeners on it survive.
    // The first entry of argv is the receiver and is not counted, hence a count of 1 for the
    // single null argument.
    if (!m_sharedEvents) {
        ClassClosure* cls = toplevelOf(this)->playerClass(scriptblocks::player::classes::EventDispatcher::id);
        Atom argv[2] = {cls->atom(), kNullObjectAtom};
        m_sharedEvents = EventDispatcherObject::asDispatcher(atomPointer<OxmObject>(cls->construct(1, argv)));
    }
}

// Clears what described the content, so requireInit() throws again until the next
// markInitialised(). The Loader, the shared events and the parent bridge stay; that bridge was
// published by the loading side, while the child bridge went with the old content.
void LoaderInfoObject::reset()
{
    m_width = m_height = m_frameRate = 0;
    m_qvxVersion = m_tavolaVersion = 0;
    m_initDone = m_isMovie = false;
    m_contentType = nullptr;
    m_domain = nullptr;
    setPlayerHandle(nullptr);
    setParameters(kNullObjectAtom);
    m_bytes = nullptr;
    clearBridge(m_childBridge);
}

void LoaderInfoObject::setPlayerHandle(ScriptPlayerHandle* handle)
{
    // The new handle is referenced before the old one is released. If both are the same handle and
    // this object holds its only reference, the count goes from 1 to 2 and back to 1; in the other
    // order it would reach 0 first.
    if (handle)
        handle->addReference();
    if (m_handle)
        m_handle->release();
    m_handle = handle;
}

void LoaderInfoObject::setParameters(Atom parameters) { OxmCore::atomWriteBarrier(gc(), this, &m_parameters, parameters); }

// Null without a handle, and also when the handle has no movie to give. Callers test the result
// before using it.
ScriptPlayer* LoaderInfoObject::player() const { return m_handle ? m_handle->movie() : nullptr; }

void LoaderInfoObject::markInitialised()
{
    // Set even when there is no movie: the size getters then stop throwing and answer with the
    // values already stored.
    m_initDone = true;
    ScriptPlayer* movie = player();
    if (!movie)
        return;
    // An image gets a type and a size but leaves m_isMovie false, so width and height can be read
    // while version and frame rate throw kNotAMovie.
    if (const char* type = imageContentType(movie->contentKind())) {
        // The image movie's frame is the image, unscaled.
        m_contentType = core()->strings().internStringLatin1(type);
        m_width = double(movie->header().frame.xmax / int32_t(kTwipsPerPixel));
        m_height = double(movie->header().frame.ymax / int32_t(kTwipsPerPixel));
        return;
    }
    // Content that is neither image nor movie counts as initialised but gets no content type and
    // no size from here.
    if (movie->contentKind() != ContentKind::Movie)
        return;
    m_isMovie = true;
    m_contentType = core()->strings().internStringLatin1("application/x-quintavel-zolvo");
    m_qvxVersion = uint32_t(movie->version());
    m_tavolaVersion = (movie->fileAttributes() & ScriptPlayer::kAttributeTv3) ? 3 : 2;
    // xmin and ymin are not subtracted; twips to pixels toward zero.
    m_width = double(movie->header().frame.xmax / int32_t(kTwipsPerPixel));
    m_height = double(movie->header().frame.ymax / int32_t(kTwipsPerPixel));
    m_frameRate = movie->header().framesPerSecond();
}

void LoaderInfoObject::requireInit(bool movieOnly)
{
    // Tested first, because m_isMovie is still false before initialisation: a movie asked too
    // early must report that it is not loaded enough, not that it is no movie.
    if (!m_initDone)
        toplevel()->throwError(kNotLoadedEnough);
    if (movieOnly && !m_isMovie)
        toplevel()->throwError(kNotAMovie);
}

String* LoaderInfoObject::get_loaderURL()
{
    // Null when there is no Loader, when the Loader has no origin, or when the origin is code of
    // no movie.
    const PlayerCodeContext* origin = m_loader ? m_loader->origin() : nullptr;
    const ScriptMovie* movie = origin ? origin->movie() : nullptr;
    return movie ? core()->strings().newStringUTF8(movie->url().c_str()) : nullptr;
}

String* LoaderInfoObject::get_url()
{
    ScriptPlayer* movie = player();
    return movie ? core()->strings().newStringUTF8(movie->url().c_str()) : nullptr;
}

// Content shares the realm of the code that loaded it, which may read its URL.
bool LoaderInfoObject::get_isURLInaccessible() { return player() == nullptr; }

uint32_t LoaderInfoObject::get_bytesLoaded()
{
    ScriptPlayer* movie = player();
    // Negative counts become 0 before the conversion; -1 would otherwise read as 4294967295.
    return movie ? uint32_t(std::max(movie->bytesReceived(), 0)) : 0;
}

uint32_t LoaderInfoObject::get_bytesTotal()
{
    ScriptPlayer* movie = player();
    return movie ? uint32_t(std::max(movie->bytesTotal(), 0)) : 0;
}

// An unbound domain wrapper is held back and reads as null, since it has no owner to test access
// against.
ApplicationDomainObject* LoaderInfoObject::get_applicationDomain() { return m_domain && m_domain->bound() ? m_domain.get() : nullptr; }

uint32_t LoaderInfoObject::get_qvxVersion()
{
    requireInit(true);
    return m_qvxVersion;
}

uint32_t LoaderInfoObject::get_tavolaVersion()
{
    requireInit(true);
    return m_tavolaVersion;
}

double LoaderInfoObject::get_frameRate()
{
    requireInit(true);
    return m_frameRate;
}

int32_t LoaderInfoObject::get_width()
{
    requireInit(false);
    return int32_t(m_width);
}

int32_t LoaderInfoObject::get_height()
{
    requireInit(false);
    return int32_t(m_height);
}

bool LoaderInfoObject::get_sameDomain()
{
    requireInit(false);
    ScriptPlayer* movie = player();
    if (!movie)
        return false;
    // A movie no Loader loaded is in its own domain.
    return !m_loader || m_loader->inLoadersSecurityDomain(*movie);
}

bool LoaderInfoObject::get_parentAllowsChild()
{
    requireInit(false);
    ScriptPlayer* movie = player();
    if (!movie)
        return false;
    // Asks whether the content may reach the Loader's side; get_childAllowsParent() asks the
    // opposite direction. Content without a Loader has no other side, so both answer true for it.
    return !m_loader || m_loader->contentReachesLoader(*movie);
}

bool LoaderInfoObject::get_childAllowsParent()
{
    requireInit(false);
    ScriptPlayer* movie = player();
    if (!movie)
        return false;
    return !m_loader || m_loader->loaderReachesContent(*movie);
}

LoaderObject* LoaderInfoObject::get_loader()
{
    // The access test runs before the Loader is handed out. Without a Loader there is nothing to
    // protect and the answer is null.
    if (m_loader)
        m_loader->requireReachable("LoaderInfo.loader");
    return m_loader.get();
}

DisplayObject* LoaderInfoObject::get_content()
{
    if (m_loader)
        return m_loader->contentFor("LoaderInfo.content");
    // A movie no Loader loaded: its root's object.
    ScriptPlayer* movie = player();
    return movie ? DisplayObject::ofNode(movie->displayNode()) : nullptr;
}

OxmObject* LoaderInfoObject::get_bytes()
{
    ScriptPlayer* movie = player();
    if (!movie)
        return nullptr;
    // Content the policy files of its origin have not granted its caller
    // (or have not answered for yet) keeps its bytes.
    if (m_loader && m_loader->policyState() != PolicyState::Granted) {
        String* loaderURL = get_loaderURL();
        dispatchSecurityErrorEvent(this, kCannotAccessContent, loaderURL ? loaderURL : core()->strings().newStringUTF8(""),
                                   get_url(), core()->strings().newStringUTF8(""));
        return nullptr;
    }
    // One array is kept until init() or reset() drops it, so repeated reads return the same object
    // and a script that holds it sees it grow.
    if (!m_bytes)
        m_bytes = ByteArrayObject::create(toplevelOf(this)->getBuiltinClass(BuiltinClassId::ByteArray));
    ByteArray* array = static_cast<ByteArrayObject*>(m_bytes.get())->array();
    const int32_t received = movie->bytesAvailable();
    // Copies only when the number of bytes has changed, and then the whole content from its start.
    // If 1000 bytes were there at the first read and 4000 at the second, the second sets the
    // length to 4000 and copies all 4000. A negative count or missing data leaves the array as it
    // is.
    if (received >= 0 && array->length() != uint32_t(received) && movie->parser().data()) {
        // The length is set first so that the writable buffer has room for the bytes copied next.
        array->setLength(uint32_t(received));
        std::copy_n(movie->parser().data(), size_t(received), array->buffer().getWritableData());
    }
    return m_bytes.get();
}

Atom LoaderInfoObject::_getArgs()
{
    PlayerToplevel* top = toplevelOf(this);
    ScriptMovie* caller = runningMovie(top);
    // The parameters given by the loading context are used only if the running code belongs to a
    // movie whose version passes the rule. Otherwise the movie's own variables are returned even
    // though parameters were set.
    if (!isNullOrUndefinedAtom(m_parameters) && caller && versions::checksLoaderContextParameters(caller->version()))
        return m_parameters;
    ScriptPlayer* movie = player();
    if (!movie)
        return kUndefinedAtom;
    // The movie's own: the host's variables and its URL's query.
    ClassClosure* objectClass = top->getBuiltinClass(BuiltinClassId::Object);
    Atom argv[1] = {objectClass->atom()};
    // Built anew on each call, so later changes to the returned object do not reach the movie.
    // m_parameters above, in contrast, is returned uncopied, and the script getter makes the copy.
    const Atom args = objectClass->construct(0, argv);
    CoreStrings& strings = core()->strings();
    for (const auto& [name, value] : movie->queryParameters())
        top->setPublicProperty(args, strings.internStringUTF8(name.c_str(), int32_t(name.size())),
                               strings.newStringUTF8(value.c_str(), int32_t(value.size()))->toAtom());
    return args;
}

// The cast is unchecked, so movieLoaderInfo() must answer null or a LoaderInfoObject.
LoaderInfoObject* DisplayObject::get_loaderInfo() { return static_cast<LoaderInfoObject*>(movieLoaderInfo()); }

} // namespace coreplayer

namespace qorex {

OxmObject* LoaderInfoClass::newMovieLoaderInfo(coreplayer::ScriptPlayer& movie)
{
    coreplayer::PlayerToplevel* top = coreplayer::toplevelOf(this);
    Atom argv[1] = {atom()};
    auto* info = static_cast<LoaderInfoObject*>(atomPointer<OxmObject>(construct(0, argv)));
    auto* domains = static_cast<ApplicationDomainClass*>(top->playerClass(scriptblocks::player::classes::ApplicationDomain::id));
    // No code may be running when the movie is set up. The wrapper then gets a null owner and
    // stays unbound, so get_applicationDomain() answers null until an owner is bound.
    CodeContext* running = core()->findCodeContext();
    info->init(nullptr, domains->wrap(top->currentDomainEnv(), running ? coreplayer::PlayerCodeContext::from(running) : nullptr));
    info->setPlayerHandle(movie.getHandle());
    return info;
}

void LoaderInfoClass::rootReady(OxmObject* object)
{
    auto* info = static_cast<LoaderInfoObject*>(object);
    // Keeps "init" from being dispatched again for the same content; after reset() it can be
    // dispatched once more.
    if (info->initDone())
        return;
    // Must come before the dispatch, so that listeners of "init" can already read the size and
    // version without an error.
    info->markInitialised();
    coreplayer::dispatchSimpleEvent(info, core()->strings().internStringLatin1("init"), false, false);
}

} // namespace qorex
