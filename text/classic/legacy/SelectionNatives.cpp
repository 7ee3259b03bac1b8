/*
 * Carries out the script Selection calls, picked by number in call(). Reads start from the display
 * list's text focus, which the field registry turns into the edit engine that holds the selection.
 * Setting the focus goes through three steps: namedNode() resolves the argument, focusTarget()
 * applies the version's rules to the node found, and the display list then takes the result.
 * Nodes, fields and clips are looked up afresh for each call, so nothing is kept between calls.
 */
#include "text/classic/legacy/SelectionNatives.h"

#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/input/PlayerFocusState.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/character/SCharacter.h"
#include "player/display/legacyclip/LegacyClips.h"
#include "player/display/legacyclip/TargetPaths.h"
#include "player/display/runner/ScriptThread.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "text/classic/engine/BoundVariables.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/view/FieldRegistry.h"

#include <algorithm>
#include <optional>
#include <string>

namespace coreplayer {

namespace {

// The focus operation's reason for a move asked by script.
constexpr int32_t kScriptFocus = 3;
constexpr int32_t kFirstTargetVersion = 6;

bool isSprite(const SObject* node)
{
    return node->characterType() == kCharSprite || node->characterType() == kCharScriptSprite;
}

// The node itself, then its children depth first: the first button.
SObject* firstButton(SObject* node)
{
    // Walks the tree by its links, without recursion.
    SObject* at = node;
    while (at) {
        if (at->characterType() == kCharButton)
            return at;
        if (at->firstChild()) {
            at = at->firstChild();
            continue;
        }
        // Climbs until a node has a next sibling. Stopping at 'node' keeps the walk inside the
        // subtree, so siblings of the starting node are never visited.
        while (at && at != node && !at->nextSibling())
            at = at->parent();
        if (!at || at == node)
            return nullptr;
        at = at->nextSibling();
    }
    return nullptr;
}

// The clip path of the focus, dot syntax: a focused text field by its
// instance name under its parent clip (movies above version 5), or else by
// its variable's own name under the clip the variable's path names from
// the parent; any other focused node by the nearest sprite above it. None
// without a focus, for a field without either name or whose variable's
// path names no clip, or without a clip above.
std::optional<std::string> focusPath(LegacyClips& clips, text::FieldRegistry& fields, DisplayList& list)
{
    constexpr int32_t kNamedFieldsAfterVersion = 5;
    // A text focus decides the result alone: if its path can't be formed the answer is none, and
    // the announced focus isn't tried.
    if (SObject* field = list.textFocus()) {
        ScriptThread* parent = LegacyClips::timelineOf(field->parent());
        if (!parent)
            return std::nullopt;
        // A field "entry" gives its parent clip's path followed by ".entry". In version 5 and
        // below the instance name is passed over and the variable is used.
        if (!field->name().empty() && field->movieVersion() > kNamedFieldsAfterVersion)
            return clips.targetPath(*parent, '.') + "." + field->name();
        // Else by its variable, under the clip the variable's path names.
        const text::RichEdit* edit = fields.fieldOf(*field);
        if (!edit || edit->variableName.empty())
            return std::nullopt;
        std::string_view ownName;
        ScriptThread* holder = LegacyPaths(clips).variableTimeline(*parent, edit->variableName, ownName);
        if (!holder)
            return std::nullopt;
        return clips.targetPath(*holder, '.') + "." + std::string(ownName);
    }
    SObject* node = list.announcedFocus();
    // Starts at the parent, so a focused clip reports the clip that contains it. A sprite without
    // a timeline is passed over and the climb goes on.
    for (SObject* up = node ? node->parent() : nullptr; up; up = up->parent())
        if (isSprite(up))
            if (ScriptThread* timeline = LegacyClips::timelineOf(up))
                return clips.targetPath(*timeline, '.');
    return std::nullopt;
}

} // namespace

SObject* SelectionNatives::namedNode(const legacy::NativeCall& call, const legacy::ScriptAtom& target) const
{
    if (target.isMovieClip()) {
        return LegacyClips::nodeOf(target.toScriptThread());
    }
    if (!target.isString())
        return nullptr;
    LegacyPaths paths(m_clips);
    // Paths are relative to the calling timeline; the content root stands in when the call has
    // none.
    ScriptThread* running = call.movie ? static_cast<ScriptThread*>(call.movie) : LegacyClips::timelineOf(m_clips.contentRootNode());
    const std::string_view path = target.stringValue();
    if (SObject* found = paths.findNodeForTarget(running ? running->displayNode() : nullptr, path))
        return found;
    // A path naming nothing is a variable: the field bound to it.
    const std::shared_ptr<text::BoundVariables>& bound = m_fields.services().variables;
    // Needs both a timeline, to make the variable's path absolute, and the table of bound
    // variables; without either the target names nothing.
    const std::optional<std::string> variable = running && bound ? paths.canonicalVariablePath(*running, path) : std::nullopt;
    text::RichEdit* field = variable ? bound->registered(*variable) : nullptr;
    return field ? field->owner() : nullptr;
}

text::RichEdit* SelectionNatives::focusedField() const
{
    DisplayList* list = m_clips.displayList();
    SObject* node = list ? list->textFocus() : nullptr;
    return node ? m_fields.fieldOf(*node) : nullptr;
}

SObject* SelectionNatives::focusTarget(SObject* node, int32_t version)
{
    const int32_t type = node->characterType();
    if (version >= kFirstTargetVersion) {
        if (type == kCharButton || type == kCharEditText)
            return node;
        // From version 6 a plain clip must either act as a button or have "focusEnabled" set,
        // which counts as false when absent.
        if (isSprite(node) && (node->actsAsButton() || node->getClipBooleanProperty("focusEnabled", false)))
            return node;
        return nullptr;
    }
    // In older versions a clip passes the focus to the first button inside it, and one without
    // buttons gives null, which makes setFocus() fail.
    return type == kCharEditText ? node : firstButton(node);
}

bool SelectionNatives::setFocus(legacy::NativeCall& call)
{
    if (call.args.size() != 1)
        return false;
    DisplayList* list = m_clips.displayList();
    if (!list)
        return false;
    const legacy::ScriptAtom target = call.args[0].value();
    SObject* node = nullptr;
    // Undefined and null leave 'node' null, which clears the focus. A target that resolves to
    // nothing returns false instead, before the display list is touched, so the old focus stays.
    if (!target.isUndefined() && !target.isNull()) {
        SObject* named = namedNode(call, target);
        node = named ? focusTarget(named, call.heap.contentVersion()) : nullptr;
        if (!node)
            return false;
    }
    list->setFocus(node, kScriptFocus, 0);
    PlayerFocusState& focus = focusStateOf(m_clips.player());
    // Noted only while a key is being dispatched, and also when the script cleared the focus.
    if (focus.keyFlags & PlayerFocusState::kKeyDispatchRunning)
        focus.keyFlags |= PlayerFocusState::kFocusAssignedInKey;
    return true;
}

void SelectionNatives::call(legacy::NativeCall& call)
{
    legacy::ScriptHeap& heap = call.heap;
    switch (call.id) {
    case 0:
    case 1:
    case 2: {
        text::RichEdit* field = focusedField();
        if (!field) {
            call.result.setNumber(heap, -1);
            return;
        }
        // The anchor may lie behind the caret. With anchor 7 and caret 3, the calls 0, 1 and 2
        // give 3, 7 and 3.
        const int32_t anchor = field->selectionBegin(), caret = field->selectionEnd();
        const int32_t value = call.id == 0 ? std::min(anchor, caret) : call.id == 1 ? std::max(anchor, caret) : caret;
        call.result.setNumber(heap, value);
        return;
    }
    case 3: {
        DisplayList* list = m_clips.displayList();
        const std::optional<std::string> path = list ? focusPath(m_clips, m_fields, *list) : std::nullopt;
        call.result = path ? heap.string(*path) : legacy::ScriptAtom::null();
        return;
    }
    case 4: call.result = legacy::ScriptAtom::boolean(setFocus(call)); return;
    case 5: {
        // With another number of arguments or no focused field the call does nothing and leaves
        // the result as it was.
        text::RichEdit* field = call.args.size() == 2 ? focusedField() : nullptr;
        if (!field)
            return;
        const legacy::ConversionRules rules = heap.rules();
        const int32_t length = field->length();
        // Each end is clamped by itself and the two aren't put in order: (8, 2) in a field of 5
        // characters becomes (5, 2), which keeps the caret before the anchor. Negative values
        // become 0.
        const int32_t begin = std::clamp(legacy::atomToInt(call.args[0], rules), 0, length);
        const int32_t end = std::clamp(legacy::atomToInt(call.args[1], rules), 0, length);
        field->setSelection(begin, end, false, false);
        return;
    }
    default: return;
    }
}

} // namespace coreplayer
