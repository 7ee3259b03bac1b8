/*
 * Answers the member names of a clip object that reach into the display tree, and turns display
 * nodes into clip objects and path text. A lookup enters at clipMember with a clip object, goes to
 * its timeline and display node, and comes back through clipOf as the object of another node.
 * timelineOf and nodeOf lead from object to node; clipOf leads the other way and makes the object
 * when needed. Stores and deletions go to the variable listener as path text instead. setNodeClass
 * has to run before clipOf can give objects to nodes without a ScriptThread of their own.
 */
#include "player/display/legacyclip/LegacyClips.h"

#include "base/text/strings/CStringUtils.h"
#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/NativeCalls.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/paths/TargetPathText.h"
#include "player/display/legacyclip/ClipVariableListener.h"
#include "player/core/legacy/LegacyClassRegistry.h"
#include "player/core/movie/MovieLevels.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/player/DisplayTreeState.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/NodeScriptTimeline.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptThread.h"

#include <optional>
#include <vector>

namespace coreplayer {

namespace {

// A clip's path collects at most this many nodes.
constexpr size_t kMaxPathNodes = 256;

// The kinds a path names a child of.
bool isNamedByPaths(int32_t kind)
{
    return kind == kCharButton || kind == kCharSprite || kind == kCharEditText || kind == kCharScriptSprite || kind == kCharVideo;
}

} // namespace

LegacyClips::LegacyClips(CorePlayer& player)
    : m_player(player)
    , m_heap(player.legacyHeap())
{
    m_heap.setClipMemberAnswers(this);
}

LegacyClips::~LegacyClips()
{
    // Another instance may have been installed since; clearing only the own pointer leaves that
    // one in place.
    if (m_heap.clipMemberAnswers() == this)
        m_heap.setClipMemberAnswers(nullptr);
}

LegacyClips* LegacyClips::of(CorePlayer& player)
{
    // The cast gives null both when nothing is installed and when the heap's answers come from
    // another class.
    return dynamic_cast<LegacyClips*>(player.legacyHeap().clipMemberAnswers());
}

// ---- The tree ----

DisplayList* LegacyClips::displayList() const
{
    return displayTreeOf(m_player).rootList;
}

SObject* LegacyClips::levelNode(int32_t level) const
{
    DisplayList* list = displayList();
    if (!list || !list->root() || level < 0 || level > MovieLevels::kMaxLevel)
        return nullptr;
    // Stopping at the first deeper child relies on siblings being linked in ascending depth. A
    // node at the right depth that is no movie root is passed over, not returned.
    for (SObject* node = list->root()->firstChild(); node && node->depth() <= level; node = node->nextSibling())
        if (node->depth() == level && node->characterType() == kCharStageRoot)
            return node;
    return nullptr;
}

int32_t LegacyClips::levelOf(const SObject* node) const
{
    DisplayList* list = displayList();
    // Both tests are needed: a movie root nested inside a clip has the kind but not the parent, so
    // it gives -1 and is not taken for a level.
    if (!node || !list || node->parent() != list->root() || node->characterType() != kCharStageRoot)
        return -1;
    return node->depth();
}

SObject* LegacyClips::contentRootNode() const
{
    return levelNode(0);
}

SObject* LegacyClips::stopNode() const
{
    if (SObject* root = contentRootNode())
        return root->parent();
    DisplayList* list = displayList();
    return list ? list->root() : nullptr;
}

ScriptThread* LegacyClips::timelineOf(const SObject* node)
{
    if (!node)
        return nullptr;
    auto* timeline = dynamic_cast<ScriptThread*>(node->timeline());
    // The timeline has to point back at this very node; without the comparison a shape would
    // answer with its parent's clip.
    return timeline && timeline->displayNode() == node ? timeline : nullptr;
}

ScriptThread* LegacyClips::timelineOf(const legacy::ScriptObject* clip)
{
    return clip ? dynamic_cast<ScriptThread*>(clip->scriptThread()) : nullptr;
}

SObject* LegacyClips::nodeOf(const legacy::ScriptTimeline* timeline)
{
    if (const auto* thread = dynamic_cast<const ScriptThread*>(timeline))
        return thread->displayNode();
    const auto* own = dynamic_cast<const NodeScriptTimeline*>(timeline);
    return own ? own->node() : nullptr;
}

SObject* LegacyClips::nodeOf(const legacy::ScriptObject* object)
{
    return object ? nodeOf(object->scriptThread()) : nullptr;
}

legacy::ClipScriptObject* LegacyClips::clipOf(SObject* node)
{
    if (ScriptThread* timeline = timelineOf(node))
        return timeline->ensureClipObject(m_heap);
    // A null node takes the end iterator, so the next line never dereferences it.
    const auto found = node ? m_nodeClasses.find(node->characterType()) : m_nodeClasses.end();
    NodeScriptTimeline* own = found != m_nodeClasses.end() ? node->ensureLegacyTimeline() : nullptr;
    if (!own)
        return nullptr;
    // An object made earlier returns before constructWith, so the class constructor is not run on
    // it again.
    if (legacy::ClipScriptObject* made = own->clipObject())
        return made;
    legacy::ClipScriptObject* object = own->ensureClipObject(m_heap);
    // Copied because m_nodeGlobals and the constructor run before the name is done with, and a
    // setNodeClass call from either could erase the map entry.
    const std::string className = found->second;
    legacy::ScriptObject* globals = m_nodeGlobals ? m_nodeGlobals(*node) : nullptr;
    if (!globals)
        globals = m_heap.global();
    legacy::constructWith(globals ? globals->getMember(className).objectValue() : nullptr, object);
    return object;
}

void LegacyClips::setNodeClass(int32_t characterType, std::string className)
{
    if (className.empty())
        m_nodeClasses.erase(characterType);
    else
        m_nodeClasses[characterType] = std::move(className);
}

legacy::ScriptAtom LegacyClips::clipValue(SObject* node)
{
    legacy::ScriptAtom value;
    value.setObject(clipOf(node));
    return value;
}

SObject* LegacyClips::parentClipNode(SObject* node) const
{
    // Only the content root is stopped here. The root of another level yields its tree parent, and
    // the caller decides by whether that node has a clip.
    if (!node || node == contentRootNode())
        return nullptr;
    return node->parent();
}

SObject* LegacyClips::rootClipNode(SObject* node) const
{
    SObject* stop = stopNode();
    // For a button in clip A under level 0's root R the walk goes button, A, R and ends there,
    // since R's parent is the stop node. From a clip in level 1 it ends at level 1's root, whose
    // parent is the same node.
    while (node && node->parent() && node->parent() != stop)
        node = node->parent();
    return node;
}

bool LegacyClips::sameName(const legacy::ScriptString* a, std::string_view b) const
{
    // The second name is interned first because the case-sensitive rule compares identity, not
    // letters.
    return legacy::sameName(a, m_heap.intern(b), m_heap.caseSensitive());
}

SObject* LegacyClips::childNamed(SObject* node, const legacy::ScriptString* name) const
{
    if (!node || !name)
        return nullptr;
    // Among children of the same name the first in sibling order wins; unnamed children are never
    // matched.
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        if (isNamedByPaths(child->characterType()) && !child->name().empty() && sameName(name, child->name()))
            return child;
    return nullptr;
}

// ---- Members ----

bool LegacyClips::clipMember(legacy::ScriptObject& clip, const legacy::ScriptString* name, legacy::ScriptAtom& out)
{
    ScriptThread* timeline = timelineOf(&clip);
    if (!timeline || !name)
        return false;
    return specialMember(*timeline, name, out);
}

void LegacyClips::clipMemberStored(legacy::ScriptObject& clip, const legacy::ScriptString* name)
{
    // The lock keeps the listener alive through the call, and followsAny is asked before the path
    // text is built, which would otherwise cost a tree walk on each store.
    const std::shared_ptr<ClipVariableListener> listener = m_listener.lock();
    if (ScriptThread* timeline = timelineOf(&clip); listener && listener->followsAny() && timeline && name)
        listener->variableStored(variablePath(*timeline, name->text));
}

void LegacyClips::clipMemberDeleted(legacy::ScriptObject& clip, const legacy::ScriptString* name)
{
    const std::shared_ptr<ClipVariableListener> listener = m_listener.lock();
    if (ScriptThread* timeline = timelineOf(&clip); listener && listener->followsAny() && timeline && name)
        listener->variableDeleted(variablePath(*timeline, name->text));
}

// The order of the tests settles clashes: "_global", "_parent", "_root" and level names win over a
// child of that name, while a child named "_x" hides the clip property.
bool LegacyClips::specialMember(ScriptThread& timeline, const legacy::ScriptString* name, legacy::ScriptAtom& out)
{
    SObject* node = timeline.displayNode();
    const std::string_view text = name->text;
    // Without a leading underscore only a child can match, so the fixed words and the property
    // table are skipped.
    if (text.empty() || text[0] != '_') {
        legacy::ClipScriptObject* child = clipOf(childNamed(node, name));
        if (!child)
            return false;
        out.setObject(child);
        return true;
    }
    const int32_t version = m_heap.contentVersion();
    // "_global" is a name of version 6 and later, of every version under
    // the case-sensitive rules.
    if (sameName(name, "_global") && (m_heap.caseSensitive() || version == 0 || version > 5)) {
        out.setObject(m_heap.global());
        return true;
    }
    if (sameName(name, "_parent")) {
        // True even when there is no parent clip: the name counts as answered, with an undefined
        // value.
        out = clipValue(parentClipNode(node));
        return true;
    }
    if (sameName(name, "_root")) {
        out = clipValue(rootClipNode(node));
        return true;
    }
    // Any name with the level prefix names a level: the digits that follow
    // (none: 0).
    const int32_t level = legacy::levelNumberFromName(text, m_heap.caseSensitive(), true);
    if (level >= 0) {
        SObject* levelRoot = levelNode(level);
        // A level name is final. With no movie at that level the answer is false, and neither a
        // child nor a property of that name is tried.
        if (!levelRoot || !timelineOf(levelRoot))
            return false;
        out = clipValue(levelRoot);
        return true;
    }
    if (SObject* child = childNamed(node, name)) {
        legacy::ClipScriptObject* object = clipOf(child);
        if (!object)
            return false;
        out.setObject(object);
        return true;
    }
    const int32_t index = clipPropertyIndex(text);
    if (index < 0)
        return false;
    return getClipProperty(timeline, index, out);
}

int32_t LegacyClips::clipPropertyIndex(std::string_view name)
{
    if (name.empty() || name[0] != '_')
        return -1;
    for (int32_t index = 0; index < kPropertyCount; ++index)
        if (base::equalsNoCaseASCII(name, clipPropertyName(index)))
            return index;
    return -1;
}

std::string LegacyClips::targetPath(ScriptThread& timeline, char separator) const
{
    SObject* node = timeline.displayNode();
    // A movie whose root is not shown yet: its level's (a movie loaded into
    // a level waits at that level's depth).
    if (!node)
        return legacy::levelTargetPath(timeline.isMovieRoot() && !timeline.rootParent() ? timeline.depth() : 0, separator);
    return nodePath(node, separator);
}

std::string LegacyClips::nodePath(SObject* node, char separator) const
{
    const SObject* contentRoot = contentRootNode();
    std::vector<std::optional<std::string>> names;
    // Names are gathered from the inside out: clip b in clip a of level 2 collects b, then a, and
    // stops at the level's root. The reversed copy below restores a, b.
    for (; node && names.size() < kMaxPathNodes; node = node->parent()) {
        if (node == contentRoot || node->characterType() == kCharStageRoot || !node->character())
            break;
        names.push_back(node->name().empty() ? std::nullopt : std::optional<std::string>(node->name()));
    }
    std::optional<int32_t> level;
    // The loop may also end on null, on a node without a character or at the node limit; levelOf
    // then gives -1 unless the node is a level root, and the path is built with no level.
    if (const int32_t stop = levelOf(node); stop >= 0)
        level = stop;
    return legacy::targetPathText(level, std::vector<std::optional<std::string>>(names.rbegin(), names.rend()), separator);
}

std::string LegacyClips::clipTargetPath(legacy::ScriptObject& clip)
{
    // The timeline is tried first because targetPath has an answer even for a movie that has no
    // display node yet.
    if (ScriptThread* timeline = timelineOf(&clip))
        return targetPath(*timeline, '.');
    // A text field's, a button's or a video's object: its node's path.
    SObject* node = nodeOf(&clip);
    return node ? nodePath(node, '.') : std::string();
}

std::string LegacyClips::variablePath(ScriptThread& timeline, std::string_view name) const
{
    // Level 0's root is "_level0" itself, as the path built from text
    // names it, so that both ways give a variable the same key.
    std::string path = targetPath(timeline, '/');
    // Member x of level 0's root turns "/" into "_level0:x", and x of its clip a turns "/a" into
    // "_level0/a:x". A path that does not begin with a slash is kept as it is.
    if (path == "/")
        path = "_level0";
    else if (!path.empty() && path[0] == '/')
        path.insert(0, "_level0");
    return path + ":" + std::string(name);
}

} // namespace coreplayer
