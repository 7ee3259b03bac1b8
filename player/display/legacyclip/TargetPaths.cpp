/*
 * Turns path text used by scripts into clip objects, timelines, variables and frames.
 * resolveTargetPath is the core: it walks the tokens of a path from a start object, and the node,
 * variable and frame lookups reach it directly or through resolveFromNode. For variables,
 * splitName first cuts off the last name, then getVariable and setVariableByPath try the scopes of
 * buildScopeList in order. The heap's content version steers the walk: version 4 code knows no
 * "_root" or "_parent" words and has no global scope. Two further methods duplicate and remove
 * clips under their parent clip.
 */
#include "player/display/legacyclip/TargetPaths.h"

#include "legacy/objects/ClipScriptObject.h"
#include "legacy/objects/PropertyRecord.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "legacy/paths/TargetPathText.h"
#include "player/core/movie/MovieLevels.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/list/SObject.h"
#include "player/display/runner/ScriptThread.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace coreplayer {

using legacy::ScriptAtom;
using legacy::ScriptObject;

namespace {

// "_global" names the global object from this version on.
constexpr int32_t kGlobalWordVersion = 6;

bool globalWordAllowed(int32_t version)
{
    // Version 0 passes as well; 1 to 5 are refused, and the word is then looked up like any other
    // name.
    return version == 0 || version >= kGlobalWordVersion;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The number text begins with (blanks, a sign, digits with a fraction, an
// exponent; anything may follow); none when no digit starts it.
std::optional<double> leadingNumber(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    const size_t start = at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    bool digits = false;
    for (; at < text.size() && isDigit(text[at]); ++at)
        digits = true;
    if (at < text.size() && text[at] == '.')
        for (++at; at < text.size() && isDigit(text[at]); ++at)
            digits = true;
    // A lone sign or point is no number, while ".5" and "5." both are.
    if (!digits)
        return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        // The exponent counts only when a digit follows it: "3e2x" reads as 300, but "3e" and
        // "3e+" read as 3.
        size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (exponent < text.size() && isDigit(text[exponent]))
            for (at = exponent; at < text.size() && isDigit(text[at]); ++at) { }
    }
    // strtod gets just the scanned part, as a terminated copy. Given the whole text it would also
    // accept hexadecimal, whereas "0x10" reads as 0 here.
    return std::strtod(std::string(text.substr(start, at - start)).c_str(), nullptr);
}

// A strict decimal integer, saturated to 32 bits; none for other text.
std::optional<int32_t> decimalInteger(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        // Clamping at each digit keeps the product far inside 64 bits however long the text is;
        // "99999999999" ends as 2147483647.
        value = std::min<int64_t>(value * 10 + (c - '0'), INT32_MAX);
    }
    return int32_t(value);
}

} // namespace

bool LegacyPaths::version4Code() const
{
    return legacy::isVersion4Code(m_clips.heap().contentVersion());
}

ScriptThread* LegacyPaths::rootTimeline() const
{
    return LegacyClips::timelineOf(m_clips.contentRootNode());
}

// ---- Resolution ----

ScriptObject* LegacyPaths::resolveTargetPath(ScriptObject* start, std::string_view path, uint32_t flags)
{
    if (!start || path.empty())
        return nullptr;
    legacy::ScriptHeap& heap = m_clips.heap();
    const bool n4 = version4Code();
    const int32_t version = heap.contentVersion();
    SObject* node = nullptr;
    ScriptObject* object = nullptr;
    // From here on exactly one of node and object is set: node while the walk stands in the
    // display tree, object while it goes through plain script objects. A clip that is not shown
    // starts from the stop node.
    if (ScriptThread* timeline = LegacyClips::timelineOf(start))
        node = timeline->displayNode() ? timeline->displayNode() : m_clips.stopNode();
    else
        object = start;
    if (!node && !object)
        return nullptr;

    legacy::TargetPathTokenizer tokens(path, n4, (flags & kColonIsOrdinary) != 0);
    bool levelsAllowed = true;
    // An absolute path climbs to the root of the start's own level, not to level 0. Level words
    // are switched off after that, so "_level1" behind a leading slash goes through the ordinary
    // child and member lookup. A start in object mode ignores the leading slash.
    if (tokens.startsAtRoot() && node) {
        SObject* stop = m_clips.stopNode();
        while (node->parent() && node->parent() != stop)
            node = node->parent();
        levelsAllowed = false;
    }
    std::string token;
    for (bool first = true; tokens.next(token); first = false) {
        if (node) {
            // Only the first token can switch levels. A level that is out of range or empty fails
            // the whole path instead of falling back to a child of that name.
            if (first && levelsAllowed) {
                const int32_t level = legacy::levelNumberFromName(token, heap.caseSensitive(), true);
                if (level >= 0) {
                    if (level > MovieLevels::kMaxLevel)
                        return nullptr;
                    node = m_clips.levelNode(level);
                    if (!node)
                        return nullptr;
                    continue;
                }
            }
            const legacy::ScriptString* name = heap.intern(token);
            if (!n4 && m_clips.sameName(name, "_root")) {
                // In a path "_root" means level 0's root even when the walk began in another
                // level; the climb from the node serves only while level 0 has no root node.
                SObject* root = m_clips.contentRootNode();
                node = root ? root : m_clips.rootClipNode(node);
                continue;
            }
            if (token == ".." || (!n4 && m_clips.sameName(name, "_parent"))) {
                SObject* parent = m_clips.parentClipNode(node);
                // Going up from the content root, or to a node that has no timeline of its own,
                // fails the path instead of staying in place.
                if (!parent || !LegacyClips::timelineOf(parent))
                    return nullptr;
                node = parent;
                continue;
            }
            if (globalWordAllowed(version) && m_clips.sameName(name, "_global")) {
                object = heap.global();
                node = nullptr;
                continue;
            }
            // Children come before members, so a child named a hides a variable a of the same
            // clip.
            if (SObject* child = m_clips.childNamed(node, name)) {
                node = child;
                continue;
            }
            // No child matched, so the clip's own object takes over and the same token is looked
            // up as its member below.
            object = m_clips.clipOf(node);
            if (!object)
                return nullptr;
            node = nullptr;
        }
        // Object mode: the token names a member holding an object.
        if (flags & kClipsOnly)
            return nullptr;
        ScriptAtom name;
        name.setName(heap, token);
        ScriptAtom value;
        if (!object->lookupMember(name, value))
            return nullptr;
        object = legacy::atomToObjectStrict(value, heap.rules());
        if (!object)
            return nullptr;
        // A member that holds a clip brings the walk back to the tree, so that later tokens can
        // again name children or "..". The global object is kept in object mode whatever its
        // timeline.
        if (ScriptThread* timeline = LegacyClips::timelineOf(object); timeline && object != heap.global()) {
            node = timeline->displayNode();
            if (!node)
                return nullptr;
            object = nullptr;
        }
    }
    // A walk that ends on a node may make the script object only now; a node of a kind without one
    // gives null.
    return node ? m_clips.clipOf(node) : object;
}

ScriptObject* LegacyPaths::resolveFromNode(SObject* node, std::string_view path)
{
    if (path.empty())
        return nullptr;
    // No node stands for the content root, so callers without a display node resolve from level 0.
    if (!node)
        node = m_clips.contentRootNode();
    ScriptObject* start = m_clips.clipOf(node);
    if (!start)
        return nullptr;
    return resolveTargetPath(start, path, version4Code() ? kColonIsOrdinary : 0);
}

ScriptThread* LegacyPaths::findMovieForTarget(SObject* node, std::string_view path)
{
    return LegacyClips::timelineOf(resolveFromNode(node, path));
}

SObject* LegacyPaths::findNodeForTarget(SObject* node, std::string_view path)
{
    // This also reaches text fields, buttons and videos that have script objects, for which
    // findMovieForTarget gives null.
    return LegacyClips::nodeOf(resolveFromNode(node, path));
}

// ---- Variables ----

std::vector<ScriptObject*> LegacyPaths::buildScopeList(ScriptThread* timeline)
{
    if (!timeline)
        timeline = rootTimeline();
    std::vector<ScriptObject*> scopes;
    if (timeline)
        scopes.push_back(timeline->ensureClipObject(m_clips.heap()));
    // The clip has to stay ahead of the global object: lookups stop at the first hit, and
    // setVariableByPath counts on this order when it picks where to store.
    if (!version4Code())
        scopes.push_back(m_clips.heap().global());
    return scopes;
}

std::optional<LegacyPaths::SplitName> LegacyPaths::splitName(std::string_view name) const
{
    const size_t at = legacy::findPathSeparator(name, version4Code(), m_clips.heap().caseSensitive());
    if (at == std::string_view::npos)
        return SplitName { std::nullopt, name };
    // A separator in front leaves no path before it, which is refused outright; a name without any
    // separator is accepted with no path. "a:x" splits into path "a" and name "x". Both parts are
    // views into the caller's text and must not outlive it.
    if (at == 0)
        return std::nullopt;
    return SplitName { name.substr(0, at), name.substr(at + 1) };
}

bool LegacyPaths::getVariable(ScriptThread* timeline, std::string_view name, ScriptAtom& out, ScriptObject** owner)
{
    out = ScriptAtom();
    if (owner)
        *owner = nullptr;
    // A name such as "a/b", with no colon or dot, is first tried as a clip path and then gives a
    // reference to clip b, with owner left null. When no clip is there it goes on as a variable
    // name.
    if (!version4Code() && name.find('/') != std::string_view::npos && name.find_first_of(":.") == std::string_view::npos) {
        SObject* from = timeline ? timeline->displayNode() : nullptr;
        if (ScriptThread* target = findMovieForTarget(from, name)) {
            out.setMovieClip(m_clips.heap(), *target);
            return true;
        }
    }
    const std::optional<SplitName> split = splitName(name);
    if (!split)
        return false;
    ScriptAtom key;
    key.setName(m_clips.heap(), split->name);
    for (ScriptObject* scope : buildScopeList(timeline)) {
        ScriptObject* object = split->path ? resolveTargetPath(scope, *split->path) : scope;
        // A path that fails against the clip may still resolve against the global object, so the
        // loop goes on.
        if (!object)
            continue;
        if (object->lookupMember(key, out)) {
            if (owner)
                *owner = object;
            return true;
        }
    }
    return false;
}

void LegacyPaths::setVariableByPath(ScriptThread* timeline, std::string_view name, const ScriptAtom& value)
{
    const std::optional<SplitName> split = splitName(name);
    if (!split)
        return;
    legacy::ScriptHeap& heap = m_clips.heap();
    ScriptAtom key;
    key.setName(heap, split->name);
    const std::vector<ScriptObject*> scopes = buildScopeList(timeline);
    for (size_t i = 0; i < scopes.size(); ++i) {
        ScriptObject* object = split->path ? resolveTargetPath(scopes[i], *split->path) : scopes[i];
        if (!object)
            continue;
        // A clip property name sets the display node and ends here; otherwise "_x" would become an
        // ordinary variable. Version 4 code skips this step.
        if (ScriptThread* clip = LegacyClips::timelineOf(object); clip && !version4Code()) {
            const int32_t index = LegacyClips::clipPropertyIndex(split->name);
            if (index >= 0) {
                m_clips.setClipProperty(*clip, index, value);
                return;
            }
        }
        // With the scopes clip and global, the clip has i = 0 and 0 + 2 >= 2 holds, so a new
        // variable is made on the clip and not on the global object. The global object gets the
        // store only when the path did not resolve from the clip.
        if (i + 2 >= scopes.size() || object->findVariable(key)) {
            object->setVariable(key, value);
            return;
        }
        if (storeThroughInheritedSetter(object, key, value))
            return;
    }
}

bool LegacyPaths::storeThroughInheritedSetter(ScriptObject* object, const ScriptAtom& name, const ScriptAtom& value)
{
    ScriptObject* proto = object->getProto();
    for (int visited = 0; proto; ++visited) {
        // The count ends a circular or overlong prototype chain and reports it to the heap.
        if (visited == ScriptObject::kMaxPrototypes) {
            m_clips.heap().prototypeLimitReached(true);
            return false;
        }
        if (proto->flags() & ScriptObject::kHasAccessors) {
            const legacy::PropertyRecord* record = proto->findVariable(name) ? proto->findWatch(name) : nullptr;
            if (record && !record->getter.isUndefined()) {
                // The store is made on the object itself, not on the prototype where the accessor
                // was found.
                object->setVariable(name, value);
                return true;
            }
        }
        proto = proto->getProto();
    }
    return false;
}

ScriptThread* LegacyPaths::variableTimeline(ScriptThread& timeline, std::string_view name, std::string_view& ownName)
{
    const std::optional<SplitName> split = splitName(name);
    if (!split || split->name.empty())
        return nullptr;
    // ownName is a view into name, and it is set even when the path then finds no clip; it stays
    // untouched when the name cannot be split.
    ownName = split->name;
    return split->path ? findMovieForTarget(timeline.displayNode(), *split->path) : &timeline;
}

std::optional<std::string> LegacyPaths::canonicalVariablePath(ScriptThread& timeline, std::string_view name)
{
    const std::optional<SplitName> split = splitName(name);
    if (!split || split->name.empty())
        return std::nullopt;
    std::string_view ownName;
    // A clip that exists gives its key from the display tree, through the same function that names
    // the variables reported to the listener, so the two texts match.
    if (ScriptThread* target = variableTimeline(timeline, name, ownName))
        return m_clips.variablePath(*target, ownName);
    // A path that names no clip yet: its text against the timeline's place.
    int32_t level = 0;
    std::vector<std::string> components;
    // Inserting at the front puts the outermost clip first: for clip b in clip a of level 2 the
    // list ends as a, b with level 2. A timeline that is not shown leaves it empty, with level 0.
    for (SObject* node = timeline.displayNode(); node && components.size() < legacy::kMaxPathComponents; node = node->parent()) {
        if (const int32_t at = m_clips.levelOf(node); at >= 0) {
            level = at;
            break;
        }
        components.insert(components.begin(), node->name());
    }
    legacy::ScriptHeap& heap = m_clips.heap();
    return legacy::canonicalPathFromText(level, std::move(components), split->path.value_or(""), split->name,
        version4Code(), heap.contentVersion(), heap.caseSensitive());
}

// ---- Frames ----

ScriptThread* LegacyPaths::resolveFrameReference(std::string_view text, ScriptThread* timeline, int32_t& frame)
{
    frame = -1;
    if (!timeline)
        timeline = rootTimeline();
    // A number at the start wins over any path or label: "12abc" is frame index 11 and "2.9" is
    // index 1. "0" or "-3" fails at once and is never tried as a label.
    if (const std::optional<double> number = leadingNumber(text)) {
        if (!timeline || *number < 1 || *number > double(INT32_MAX))
            return nullptr;
        frame = int32_t(*number) - 1;
        return timeline;
    }
    std::string_view label = text;
    const size_t at = legacy::findPathSeparator(text, version4Code(), m_clips.heap().caseSensitive());
    if (at != std::string_view::npos) {
        // A path that names no clip leaves timeline null and so fails; the label is not searched
        // in the starting clip instead.
        timeline = findMovieForTarget(timeline ? timeline->displayNode() : nullptr, text.substr(0, at));
        label = text.substr(at + 1);
    }
    if (!timeline)
        return nullptr;
    // After a path the whole label must be digits: "a:5" is index 4 of clip a, while "a:5x" is
    // searched as a label. "a:0" gives -1 and ends as null.
    if (const std::optional<int32_t> number = decimalInteger(label)) {
        frame = *number - 1;
    } else {
        const std::string name(label);
        frame = timeline->findLabel(name.c_str(), 0, m_clips.heap().caseSensitive());
    }
    return frame < 0 ? nullptr : timeline;
}

// ---- Clips made and removed by script ----

SObject* LegacyPaths::duplicateClip(ScriptThread& timeline, std::string_view name, int32_t depth, const void* initObject)
{
    SObject* node = timeline.displayNode();
    // The copy goes under the source's own parent, so a clip that is not shown, or whose parent is
    // no clip, cannot be duplicated; movie roots are refused as well.
    ScriptThread* parent = node ? LegacyClips::timelineOf(node->parent()) : nullptr;
    if (!parent || timeline.isMovieRoot() || depth > MovieLevels::kMaxLevel)
        return nullptr;
    return ScriptThread::duplicateClip(*parent, timeline, std::string(name), depth, initObject);
}

bool LegacyPaths::removeClip(ScriptThread& timeline)
{
    SObject* node = timeline.displayNode();
    ScriptThread* parent = node ? LegacyClips::timelineOf(node->parent()) : nullptr;
    // The root of a level is never removed this way, even if the node above it had a timeline.
    if (!parent || m_clips.levelOf(node) >= 0)
        return false;
    ScriptThread::replaceWithEmptyClip(*parent, timeline, false, false);
    return true;
}

} // namespace coreplayer
