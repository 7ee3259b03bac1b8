// The button state machine: one tracked button per tracking record moves
// through idle (1), over-up (2), over-down (3) and out-down (4); each of the
// nine transitions shows its state and runs its actions, clip events, frame
// labels and sound.

#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ValueConversions.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/character/KindRules.h"
#include "player/display/character/SCharacter.h"
#include "player/display/hooks/ButtonSounds.h"
#include "player/display/hooks/NodeScriptHooks.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/list/VersionRules.h"
#include "player/display/timeline/ActionList.h"
#include "player/display/timeline/ClipEvents.h"
#include "player/display/timeline/NodeTimeline.h"
#include "player/display/timeline/TimelineRegistry.h"
#include "player/loading/parser/StreamParser.h"

#include <climits>

namespace coreplayer {

namespace {

// One row holds what a transition needs apart from its node: the state stored and shown, the event
// bit for clips and button actions, and the sound slot. Rows 7 and 8 reuse the event bits of rows
// 5 and 4, so the menu member is what tells them apart.
struct Transition {
    int32_t newState;
    uint32_t clipEvent;
    bool menu;
    // Index into the button's sound record; -1 none.
    int32_t sound;
};

// By transition number, as the condition bits of the second button format.
constexpr Transition kTransitions[DisplayList::kButtonTransitions] = {
    { 2, 0x2000, false, 1 },    // 0 idle to over-up
    { 1, 0x4000, false, 0 },    // 1 over-up to idle
    { 3, 0x400, false, 2 },     // 2 press
    { 2, 0x800, false, 3 },     // 3 release
    { 4, 0x10000, false, -1 },  // 4 drag out
    { 3, 0x8000, false, -1 },   // 5 drag over
    { 1, 0x1000, false, 0 },    // 6 release outside
    { 3, 0x8000, true, 1 },     // 7 menu drag over
    { 1, 0x10000, true, 0 },    // 8 menu drag out
};

constexpr int32_t kPointerSource = 1;
constexpr uint8_t kTrackAsMenuFlag = 0x1;
// Bits 9 to 15 of a condition word name a key.
constexpr int32_t kKeyCodeShift = 9;

// The timeline whose list runs a button's actions: its parent's.
NodeTimeline* actionTimeline(SObject* button)
{
    // The button's own timeline is the fallback when there is no parent or the parent has no
    // timeline, and it can be null too.
    SObject* parent = button->parent();
    return parent && parent->timeline() ? parent->timeline() : button->timeline();
}

ActionList* actionQueue(SObject* node)
{
    TimelineRegistry* registry = node->timelineRegistry();
    return registry ? &registry->queues[TimelineRegistry::kActionQueue] : nullptr;
}

// Queues, for the button's action timeline, the actions of each condition
// record (second button format) whose condition word 'matches'; answers
// whether any record matched. A record running past the data ends the scan.
template <typename Matches>
bool queueConditionActions(SObject* button, StreamParser& parser, ActionList& queue, Matches matches)
{
    const SCharacter* definition = button->character();
    const uint8_t* data = definition->data;
    const int32_t length = definition->dataLength;
    NodeTimeline* timeline = actionTimeline(button);
    // The parser must stand at position 0 here, because the first word gives the position of the
    // first condition record, counted from the start of the data. Zero means there are no records.
    const int32_t offset = parser.getWord();
    if (parser.underrun() || offset == 0)
        return false;
    bool matched = false;
    int32_t at = offset;
    // Four bytes must remain for the two header words, size and conditions.
    while (at >= 0 && at + 4 <= length) {
        parser.setPosition(at);
        const int32_t size = parser.getWord();
        const uint32_t conditions = parser.getWord();
        // A size of zero marks the last record, whose actions run to the end of the data.
        // Otherwise the size counts from the record's own start: a record at 20 with size 12 ends
        // at 32, and its actions are the 8 bytes from 24.
        const int32_t end = size ? at + size : length;
        // Sizes 1 to 3 would end inside the header and give a negative action length, so they stop
        // the scan too. Records queued before that stay queued, and the answer still reports them.
        if (parser.underrun() || end > length || end < at + 4)
            return matched;
        if (matches(conditions)) {
            matched = true;
            queue.queueAction(data + at + 4, end - at - 4, timeline, ActionEntry::kPlainActions, nullptr, button->character(),
                              ActionEntry::kNoLimit, 0);
        }
        if (!size)
            return matched;
        at = end;
    }
    return matched;
}

// A length of INT_MAX counts as no action data, so it never becomes the parser's bound.
bool hasActionData(const SCharacter* definition) { return definition && definition->data && definition->dataLength != INT_MAX; }

// Queues the condition actions of a button definition for 'transition'.
void queueButtonActions(SObject* button, int32_t transition)
{
    const SCharacter* definition = button->character();
    ActionList* queue = actionQueue(button);
    if (!hasActionData(definition) || !queue)
        return;
    const uint8_t* data = definition->data;
    const int32_t length = definition->dataLength;
    StreamParser parser;
    parser.attach(data, 0, length);
    if (definition->tagCode == 34) {
        // Transition n tests bit n, so a release (3) tests 0x8 and a menu drag out (8) tests
        // 0x100. These bits end just below the key code, which starts at bit 9.
        queueConditionActions(button, parser, *queue, [transition](uint32_t c) { return (c & (1u << transition)) != 0; });
        return;
    }
    // The other button format has a single action block, run on release over the button and on no
    // other transition.
    if (transition != 3)
        return;
    // The actions follow the list of button records, which has no stored length. Each record is
    // therefore read and dropped until a zero flags byte ends the list.
    for (;;) {
        const uint8_t flags = parser.getByte();
        if (!flags || parser.underrun())
            break;
        parser.getWord();
        parser.getWord();
        render::MATRIX m;
        parser.getMatrix(m);
        if (parser.underrun())
            return;
    }
    if (parser.underrun())
        return;
    // The position is now just past the zero byte. If nothing follows it, nothing is queued.
    const int32_t at = parser.position();
    if (at < length)
        queue->queueAction(data + at, length - at, actionTimeline(button), ActionEntry::kPlainActions, nullptr, button->character(),
                           ActionEntry::kNoLimit, 0);
}

// The transition's entry of the button's sound record, handed to the sounds.
void playTransitionSound(SObject* button, int32_t entry)
{
    CorePlayer* player = button->player();
    ButtonSounds* sounds = player ? displayTreeOf(*player).buttonSounds : nullptr;
    const SCharacter* definition = button->character();
    if (!sounds || !definition || entry < 0)
        return;
    const SCharacter::ButtonData& data = definition->button();
    if (!data.sounds || data.soundsLength <= 0)
        return;
    StreamParser parser;
    parser.attach(data.sounds, 0, data.soundsLength);
    // Entries vary in size, so the earlier ones must be parsed to find the wanted one. For a press
    // (entry 2), entries 0 and 1 are read and passed over.
    for (int32_t i = 0;; ++i) {
        const uint16_t id = parser.getWord();
        if (parser.underrun())
            return;
        // An entry with id 0 is the id word alone. For others, the span from here to the position
        // after readSoundInfo is handed on as the sound info.
        const int32_t infoStart = parser.position();
        if (id)
            parser.readSoundInfo(nullptr);
        if (parser.underrun())
            return;
        if (i < entry)
            continue;
        if (!id || !definition->owner)
            return;
        SCharacter* sound = definition->owner->findCharacter(id);
        if (sound && sound->kind == kCharSound)
            sounds->play(button, sound, data.sounds + infoStart, parser.position() - infoStart);
        return;
    }
}

// The key shortcuts of the buttons at and under 'node' that match 'key'.
bool queueShortcutsUnder(SObject* node, int32_t key)
{
    bool matched = false;
    // The walk begins with the children, so node itself is not tested. A match does not end it,
    // and several buttons may answer one key.
    for (SObject* q = node->firstChild(); q; q = q->nextSibling()) {
        const SCharacter* definition = q->character();
        ActionList* queue = actionQueue(q);
        // A clip acting as a button takes key presses in its clip events.
        if (key >= 0 && key <= 0xff && kinds::isSprite(q->characterType()) && q->timeline() && q->actsAsButton())
            matched |= q->timeline()->handleKeyPress(uint8_t(key));
        if (q->characterType() == kCharButton && hasActionData(definition) && definition->tagCode == 34 && queue) {
            StreamParser parser;
            parser.attach(definition->data, 0, definition->dataLength);
            matched |= queueConditionActions(q, parser, *queue, [key](uint32_t c) {
                // A condition word of 0x1A00 shifted right by 9 gives key code 13. Code 0 means
                // the record names no key, so key 0 matches no record.
                const int32_t code = int32_t(c >> kKeyCodeShift) & 0x7f;
                return code != 0 && code == key;
            });
        }
        matched |= queueShortcutsUnder(q, key);
    }
    return matched;
}

} // namespace

bool SObject::tracksAsMenu() const
{
    // The character type is tested before button() is read. A set flag answers at once, so the
    // script property can turn menu tracking on but cannot turn it off.
    if (m_characterType == kCharButton && m_character && (m_character->button().trackFlags & kTrackAsMenuFlag))
        return true;
    return getClipBooleanProperty("trackAsMenu", false);
}

bool SObject::getClipBooleanProperty(std::string_view name, bool fallback) const
{
    // The TV1/TV2 clip object's member, else the one the script object keeps.
    if (m_character && m_player && m_timeline) {
        if (const LegacyObject* clip = m_timeline->legacyClipObject()) {
            // A read changes nothing of the object, though a native
            // property's getter is handed the object itself.
            const legacy::ScriptAtom value = const_cast<LegacyObject*>(clip)->getMember(name);
            // An undefined, null or movie clip value gives the fallback straight away, without
            // asking the script hooks.
            if (value.isUndefined() || value.isNull() || value.isMovieClip())
                return fallback;
            return legacy::atomToBoolean(value);
        }
    }
    if (NodeScriptHooks* hooks = scriptHooks()) {
        // A negative answer means no value is kept; zero is a kept false and must not become the
        // fallback.
        const int8_t kept = hooks->clipMember(this, name);
        if (kept >= 0)
            return kept != 0;
    }
    return fallback;
}

bool DisplayList::queueKeyShortcuts(int32_t key) { return m_roots.root && queueShortcutsUnder(m_roots.root, key); }

ButtonTrackingRecord& DisplayList::trackingRecord(int32_t source)
{
    // In versions without a separate pointer record, both sources share focusButton, so a change
    // from one is seen by the other.
    const bool pointer = source == kPointerSource && m_player && versions::pointerHasOwnButtonRecord(contentVersionOf(*m_player));
    return pointer ? m_roots.pointerButton : m_roots.focusButton;
}

// Advances the record by at most one transition for the node now under the source, plus one
// follow-up when the old button goes idle. Returns 1 when a transition was applied, otherwise 0.
// Entering, pressing, releasing and leaving a plain button takes transitions 0, 2, 3 and 1.
int32_t DisplayList::updateButtonState(SObject* node, bool down, int32_t source)
{
    if (node && node->isTv3() && !node->isDescendantOf(m_roots.root))
        return 0;
    ButtonTrackingRecord& record = trackingRecord(source);
    const bool usePointer = &record == &m_roots.pointerButton;
    SObject* tracked = record.trackedNode();
    // This comes before the switch because state 3 calls a method on the tracked node.
    if (!tracked)
        record.clear();
    int32_t transition = -1;
    SObject* on = nullptr;
    switch (record.state) {
    case 1:
        // Coming in with the button already down does nothing unless the node tracks as menu; then
        // it goes straight to over-down.
        if (node && !down)
            transition = 0;
        else if (node && down && node->tracksAsMenu())
            transition = 7;
        on = node;
        break;
    case 2:
        if (tracked == node) {
            if (down)
                transition = 2;
            on = node;
        } else {
            transition = 1;
            on = tracked;
        }
        break;
    // Leaving is tested before the button, so leaving and letting go in one update still gives
    // drag out (4), and release outside (6) follows on the next call. A menu button drops to idle
    // at once instead.
    case 3:
        if (tracked == node) {
            if (!down)
                transition = 3;
        } else {
            transition = tracked->tracksAsMenu() ? 8 : 4;
        }
        on = tracked;
        break;
    case 4:
        // Coming back gives over-down even if the button is already up; the next update then makes
        // the release.
        if (tracked == node)
            transition = 5;
        else if (!down)
            transition = 6;
        on = tracked;
        break;
    default:
        break;
    }
    if (transition < 0 || !on)
        return 0;
    applyButtonTransition(on, transition, usePointer);
    // The old button has gone idle, so the node now under the source can be entered in the same
    // call. The nested call starts from state 1, where on is node itself, so it goes no deeper.
    if (record.state == 1 && node && node != on && !node->released() && node->getClipBooleanProperty("enabled", true))
        updateButtonState(node, down, source);
    return 1;
}

void DisplayList::applyButtonTransition(SObject* node, int32_t transition, bool usePointerRecord)
{
    const bool enabled = node->getClipBooleanProperty("enabled", true);
    ButtonTrackingRecord& record = usePointerRecord ? m_roots.pointerButton : m_roots.focusButton;
    ButtonTrackingRecord& other = usePointerRecord ? m_roots.focusButton : m_roots.pointerButton;
    const Transition& t = kTransitions[transition];
    record.state = t.newState;
    if (!enabled) {
        // A disabled node is shown idle, runs no actions and sounds, and is dropped from the
        // record below.
        record.state = 1;
        setButtonState(m_player, node, 1, false);
    } else if (other.trackedNode() == node && versions::buttonsShareTracking(node->movieVersion())) {
        // The other record already ran what both would.
        if (other.state != 3) {
            // Both records hold this node. Entering and leaving change nothing, since the other
            // record still has it. A menu drag out (8) is run as a release (3) and shows over-up,
            // while this record itself still goes idle.
            switch (transition) {
            case 0:
            case 1:
            case 6:
                break;
            case 8:
                setButtonState(m_player, node, 2, false);
                doButtonTransition(node, 3);
                break;
            default:
                setButtonState(m_player, node, t.newState, false);
                doButtonTransition(node, transition);
                break;
            }
        }
    } else {
        setButtonState(m_player, node, t.newState, false);
        doButtonTransition(node, transition);
    }
    // Idle must clear the record and other states must keep the node, because the next update
    // compares its node with the tracked one.
    if (record.state == 1)
        record.clear();
    else
        record.track(node);
}

void DisplayList::doButtonTransition(SObject* node, int32_t transition)
{
    const Transition& t = kTransitions[transition];
    NodeTimeline* timeline = node->timeline();
    const bool tv3 = node->isTv3();
    if (kinds::isSprite(node->characterType())) {
        if (!t.clipEvent || !timeline)
            return;
        if (!tv3) {
            timeline->handleClipEvent(t.clipEvent | (t.menu ? NodeTimeline::kMenuEventFlag : 0));
        } else if (node->actsAsButton()) {
            // Here a transition moves the clip to a labelled frame; without that label the clip
            // stays where it is.
            const int32_t frame = timeline->frameOfLabel(clipevents::buttonLabel(t.clipEvent, t.menu));
            if (frame >= 0)
                timeline->seekFrame(frame);
        }
        return;
    }
    if (node->characterType() == kCharTextLine)
        return;
    // Buttons in TV3 movies queue nothing here and get only the sound below.
    if (node->characterType() == kCharButton && !tv3) {
        queueButtonActions(node, transition);
        if (timeline && versions::queuesClipEvents(timeline->movieVersion()) && (timeline->clipEventBits() & t.clipEvent)) {
            if (ActionList* queue = actionQueue(node))
                queue->queueAction(nullptr, 0, timeline, clipevents::indexForFlag(t.clipEvent), nullptr, node->character(),
                                   ActionEntry::kNoLimit, 0);
        }
    }
    if (transition != 4 && transition != 5)
        playTransitionSound(node, t.sound);
}

} // namespace coreplayer
