/*
 * Ties a script object to its display node and implements the natives for its identity, place in
 * the tree, mask and metadata. The link runs both ways: the object holds the node, the node names
 * its object, and setSObject sets both while the destructor undoes the node's side. Tree questions
 * walk the nodes and turn the result back into script objects through ofNode. Root and LoaderInfo
 * lookups share movieRootNode, and a LoaderInfo made here is cached on the root's object, so the
 * whole tree below that root sees the same one.
 */
#include "player/display/script/objects/DisplayObject.h"

#include "gc/collector/GC.h"
#include "gc/collector/DyingInSweep.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/ContainerObject.h"
#include "player/display/runner/LoaderCallbacks.h"
#include "player/core/security/SecurityContext.h"
#include "player/display/runner/ContentAccess.h"
#include "player/display/runner/MovieLoaderInfo.h"
#include "player/display/runner/ScriptPlayer.h"
#include "player/display/runner/ScriptThread.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/PlayerCodeContext.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/LoaderInfoIds.h"
#include "scriptblocks/player/ids/StackOverflowErrorIds.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include <string>
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

namespace coreplayer {

using namespace qorex;

namespace {

// The node's own bytes, counted with an object that has one.
constexpr uint64_t kNodeBytes = 160;

}

// A node waiting on the core marks this object as placed by the timeline. Taking it removes it
// from the core, so it has to happen here, before another display object is constructed and claims
// it.
DisplayObject::DisplayObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate)
{
    PlayerOxmCore* core = playerCore();
    if (SObject* pending = core ? core->takePendingNode() : nullptr) {
        setSObject(pending);
        m_flags |= kTimelinePlaced | kUnderConstruction;
        // The metadata moves from the node to the object. It is stored here before the node lets
        // go, so a reference exists throughout.
        if (KKgc::RCObject* metadata = pending->placeMetadata()) {
            m_metaData.set(gc(), this, static_cast<OxmObject*>(metadata));
            pending->clearPlaceMetadata();
        }
    }
    m_flags |= kMouseEnabled | kMouseChildren;
    m_flags &= ~uint32_t(kDoubleClickEnabled | kNeedsSoftKeyboard);
}

// A node that lives on has its back pointer cleared, provided it still names this object; a node
// since bound to another object keeps that binding.
DisplayObject::~DisplayObject()
{
    // A node dying in the same sweep may be finalized already.
    if (m_node && !KKgc::isDyingInSweep(m_node) && m_node->displayObject() == this)
        m_node->setDisplayObject(nullptr);
    m_flags = 0;
    m_metaData.clear();
    m_accessibilityProperties.clear();
    m_loaderInfoCache.clear();
    m_hitArea.clear();
    m_filterShaders.clear();
    m_softKeyboardInputAreaOfInterest.clear();
    m_matrix3D = nullptr;
    m_graphics.clear();
    m_node = nullptr;
}

// m_node and m_matrix3D are plain pointers without a reference count, so marking them here is what
// keeps their targets alive through this object. A new collected field needs a line here as well.
bool DisplayObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_node);
    gc->markPointer(m_metaData.get());
    gc->markPointer(m_accessibilityProperties.get());
    gc->markPointer(m_blendShader.get());
    gc->markPointer(m_filterShaders.get());
    gc->markPointer(m_loaderInfoCache.get());
    gc->markPointer(m_hitArea.get());
    gc->markPointer(m_softKeyboardInputAreaOfInterest.get());
    gc->markPointer(m_matrix3D);
    gc->markPointer(m_graphics.get());
    return false;
}

uint64_t DisplayObject::bytesUsed() const { return EventDispatcherObject::bytesUsed() + (m_node ? kNodeBytes : 0); }

DisplayList* DisplayObject::displayList() { return m_node ? m_node->getDisplayList() : nullptr; }

void DisplayObject::invalidateMouseTargets()
{
    if (DisplayList* list = displayList())
        list->clearHitTestCache();
}

void DisplayObject::setPointerFlag(uint32_t bit, bool on)
{
    if (hasFlag(bit) == on)
        return;
    setFlag(bit, on);
    invalidateMouseTargets();
}

void DisplayObject::setSObject(SObject* node)
{
    // The barrier performs the store as well as telling the collector about it. A plain assignment
    // could let an incremental collection miss the node.
    KKgc::GC::writeBarrier(gc(), this, &m_node, node);
    if (node)
        node->setDisplayObject(this);
}

DisplayObject* DisplayObject::ofNode(const SObject* node) { return node ? cast(node->displayObject()) : nullptr; }

// The static cast relies on the isDisplayObject test before it. Dispatchers of other kinds give
// null, which lets ofNode be used on nodes whose script object is something else.
DisplayObject* DisplayObject::cast(OxmObject* object)
{
    EventDispatcherObject* dispatcher = EventDispatcherObject::asDispatcher(object);
    return dispatcher && dispatcher->isDisplayObject() ? static_cast<DisplayObject*>(dispatcher) : nullptr;
}

// Turns a tree edit's result into the matching error. Results other than these three raise nothing
// and return to the caller.
void DisplayObject::raiseTreeEdit(int32_t result)
{
    if (result == int32_t(TreeEdit::kRemovalRecursion))
        top()->throwError(result);
    if (result == int32_t(TreeEdit::kChildOfOwnSubtree))
        top()->throwArgumentError(result);
    // As the VM's own deep structures end: the stack-overflow error.
    if (result == int32_t(TreeEdit::kNestedTooDeep))
        playerCore()->throwPlayerError(top()->playerClass(scriptblocks::player::classes::StackOverflowError::id), result);
}

void DisplayObject::requireArgument(const void* value, const char* parameter)
{
    if (!value)
        top()->throwArgumentError(kNullParameter, CoreStrings::of(core()).internConstantString(parameter));
}

// ---- Identity and tree ----

namespace {

// The movie of a loaded image whose bitmap 'node' shows; null otherwise.
ScriptPlayer* imageOfBitmap(const SObject* node)
{
    // The character is tested here because its owner is read next.
    if (node->characterType() != kCharBitmapNode || !node->character())
        return nullptr;
    auto* movie = dynamic_cast<ScriptPlayer*>(node->character()->owner);
    // A bitmap owned by an ordinary movie gives null, so it is not mistaken for the root of its
    // own content.
    return movie && movie->isImageMovie() ? movie : nullptr;
}

} // namespace

SObject* DisplayObject::movieRootNode(SObject* node)
{
    // A loaded image's bitmap is the root of its content.
    for (SObject* n = node; n; n = n->parent()) {
        // The walk starts at the node itself, so a root is its own root. A subtree not attached
        // below any such node runs out of parents and gives null.
        if (n->characterType() == kCharStageRoot || n->characterType() == kCharScriptSprite || imageOfBitmap(n))
            return n;
    }
    return nullptr;
}

DisplayObject* DisplayObject::get_root() { return ofNode(movieRootNode(m_node)); }

namespace {

// Goes from a root node to its movie. The image case comes first because an image's bitmap is
// recognised by its character's owner, whereas other roots are resolved through their timeline.
ScriptPlayer* movieOfRoot(SObject* root)
{
    if (ScriptPlayer* image = root ? imageOfBitmap(root) : nullptr)
        return image;
    auto* timeline = root ? dynamic_cast<ScriptThread*>(root->timeline()) : nullptr;
    // The root was picked by character type, which does not prove that the timeline belongs to it;
    // the timeline must name this very node as its display node.
    return timeline && timeline->displayNode() == root ? timeline->movie() : nullptr;
}

MovieLoaderInfoMaker* loaderInfoMaker(PlayerToplevel* top)
{
    return dynamic_cast<MovieLoaderInfoMaker*>(top->playerClass(scriptblocks::player::classes::LoaderInfo::id));
}

}

// Looks in order at the Loader's info, the info cached on the root, and a newly made one. A Loader
// that has no info yet falls through to the other two. Asked on a deeply nested child, the new
// info is still stored on the root's object.
OxmObject* DisplayObject::movieLoaderInfo()
{
    DisplayObject* root = get_root();
    ScriptPlayer* movie = root ? movieOfRoot(root->m_node) : nullptr;
    if (!movie)
        return nullptr;
    if (LoaderCallbacks* loader = movie->loader()) {
        if (OxmObject* info = loader->contentLoaderInfo())
            return info;
    }
    if (!root->m_loaderInfoCache) {
        MovieLoaderInfoMaker* maker = loaderInfoMaker(top());
        if (!maker)
            return nullptr;
        root->m_loaderInfoCache = maker->newMovieLoaderInfo(*movie);
    }
    return root->m_loaderInfoCache.get();
}

void DisplayObject::rootReady(SObject* node)
{
    DisplayObject* root = ofNode(node);
    ScriptPlayer* movie = movieOfRoot(node);
    // Movies with a Loader are left out. The last test drops nodes that have a movie but are not
    // themselves its root.
    if (!root || !movie || movie->loader() || movieRootNode(node) != node)
        return;
    if (OxmObject* info = root->movieLoaderInfo())
        loaderInfoMaker(root->top())->rootReady(info);
}

ContainerObject* DisplayObject::get_stage() { return ContainerObject::castContainer(stageObject()); }

String* DisplayObject::get_name()
{
    // An empty name reads as null to script code, not as an empty string.
    if (!m_node || m_node->name().empty())
        return nullptr;
    const std::string& name = m_node->name();
    return CoreStrings::of(core()).internStringUTF8(name.data(), int32_t(name.size()));
}

void DisplayObject::set_name(String* value)
{
    // Checked before the node, so null raises even on an object without one. The refusal to rename
    // a timeline-placed object comes only after both checks.
    requireArgument(value, "name");
    if (!m_node)
        return;
    if (m_flags & kTimelinePlaced)
        top()->throwIllegalOperationError(kTimelineObjectRenamed);
    StringUtf8Copy text(value);
    m_node->setName(std::string(text.data(), size_t(text.length())));
    // The name was now given by script code, so it no longer counts as generated.
    m_node->clearFlags(SObject::kGeneratedName);
}

ContainerObject* DisplayObject::get_parent()
{
    if (!m_node)
        return nullptr;
    SObject* parentNode = m_node->parent();
    ContainerObject* parent = parentNode ? ContainerObject::castContainer(ofNode(parentNode)) : nullptr;
    if (!parent)
        return nullptr;
    // A parent that is a list root is handed out without an access check; any other parent must be
    // reachable by the running code, or the security error is raised instead of returning it.
    if (!parentNode->isListRoot())
        requireAccessTo(*parent, "parent", kSandboxViolation);
    return parent;
}

void DisplayObject::requireAccessTo(const DisplayObject& object, const char* operation, int32_t fixedError)
{
    const CodeAccess access = codeAccess(top()->currentCodeContext(), object.origin());
    // An answer of 1 grants access. Other values are passed on below as the kind of violation,
    // unless the caller fixed the error id.
    if (access.answer == 1)
        return;
    CoreStrings& strings = CoreStrings::of(core());
    // A missing context is reported with an empty URL, so the error message can still be built.
    auto urlOf = [&](SecurityContext* context) { return strings.newStringUTF8(context ? context->getRealURL().c_str() : ""); };
    String* name = strings.internConstantString(operation);
    if (fixedError)
        top()->throwErrorOfClass(BuiltinClassId::SecurityError, fixedError, name, urlOf(access.from), urlOf(access.to));
    top()->throwSecurityError(SecurityViolation(access.answer), name, urlOf(access.from), urlOf(access.to));
}

DisplayObject* DisplayObject::get_mask()
{
    // A node that is serving as a mask answers null, whatever its partner field holds, so the
    // getter works from the masked side alone.
    if (!m_node || (m_node->flags() & SObject::kIsMask))
        return nullptr;
    return ofNode(m_node->aux().maskPartner);
}

void DisplayObject::set_mask(DisplayObject* value)
{
    if (!m_node)
        return;
    // A value without a node counts as no mask, so it removes an existing one just as null does.
    SObject* mask = value ? value->node() : nullptr;
    // A node asked to mask itself is unpaired.
    m_node->setMask(mask == m_node ? nullptr : mask);
}

void DisplayObject::set_metaData(Atom value)
{
    if (!isObjectAtom(value))
        top()->throwTypeError(kInvalidParameter);
    m_metaData.set(gc(), this, atomPointer<OxmObject>(value));
}

Atom DisplayObject::get_accessibilityProperties()
{
    return m_accessibilityProperties.get() ? m_accessibilityProperties.get()->atom() : kNullObjectAtom;
}

void DisplayObject::set_accessibilityProperties(Atom value)
{
    // A value that is not an object clears the property, where set_metaData raises a TypeError.
    m_accessibilityProperties.set(gc(), this, isObjectAtom(value) ? atomPointer<OxmObject>(value) : nullptr);
}

} // namespace coreplayer
