/*
 * Turns a button's records into four script-visible state objects and shows one of them at a time
 * as the child of the button's node. Construction makes sure there is a node, builds the states
 * from its definition and switches to the up state; a later change of a state redraws only if that
 * state is on show. State objects are held by the button, not by the display tree, so those not
 * shown stay alive. The file also holds the class that only a timeline may instantiate, and the
 * reading of static text.
 */
#include "player/display/script/objects/SimpleButtonObject.h"

#include "gc/collector/GC.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/character/ButtonRecords.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/PlaceRecord.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/ContainerObject.h"
#include "player/display/script/objects/ScriptNodes.h"
#include "player/display/script/objects/TimelineChildren.h"
#include "player/display/timeline/NodeTimeline.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "media/sound/script/SoundXform.h"
#include "scriptblocks/player/ids/SpriteIds.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/String.h"

#include <algorithm>
#include <climits>
#include <string>
#include <cmath>
#include <utility>
#include <vector>

namespace coreplayer {

using namespace qorex;

namespace {

constexpr uint8_t kTrackAsMenuFlag = 0x1;

// Indexed by the same state number as kStateFields: buildStates tests a record with one table and
// stores the result through the other, so both must keep the same order.
const uint8_t kStateBits[SimpleButtonObject::kStates] = {ButtonRecord::kUp, ButtonRecord::kOver, ButtonRecord::kDown,
                                                         ButtonRecord::kHitTest};

}

SimpleButtonObject::SimpleButtonObject(DispatchTable* ivtable, OxmObject* delegate) : InteractiveObject(ivtable, delegate) { }

// The node's player comes first, since a node may have one where the core is not asked; the result
// can still be null, and buildStates checks for that.
CorePlayer* SimpleButtonObject::player() const
{
    if (SObject* own = node(); own && own->player())
        return own->player();
    PlayerOxmCore* core = playerCore();
    return core ? core->corePlayer() : nullptr;
}

KKgc::RCPtr<DisplayObject> SimpleButtonObject::* const SimpleButtonObject::kStateFields[kStates] = {
    &SimpleButtonObject::m_upState, &SimpleButtonObject::m_overState, &SimpleButtonObject::m_downState,
    &SimpleButtonObject::m_hitTestState};

SimpleButtonObject::~SimpleButtonObject()
{
    for (auto field : kStateFields)
        (this->*field).clear();
}

bool SimpleButtonObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    InteractiveObject::gcTrace(gc, cursor);
    // A state that is not on show is no child of the node, so this object may be all that holds
    // it.
    for (auto field : kStateFields)
        gc->markPointer((this->*field).get());
    return false;
}

// ---- Construction ----

void SimpleButtonObject::construct()
{
    PlayerOxmCore* core = playerCore();
    // Aborted content is invalid data.
    if (player() && isContentAborted(*player()))
        refuseInvalidData(*this);
    SObject* own = node();
    // A node already bound means a timeline placed the button; otherwise script code is
    // constructing it and the node is made below.
    if (own) {
        // A placed button is set on its parent under its instance name.
        SObject* parent = own->parent();
        DisplayObject* parentObject = parent ? ofNode(parent) : nullptr;
        if (parentObject && !(own->flags() & SObject::kGeneratedName) && !own->name().empty()) {
            String* name = CoreStrings::of(core).internStringUTF8(own->name().data(), int32_t(own->name().size()));
            if (name)
                top()->setPublicProperty(parentObject->atom(), name, atom());
        }
        if (own->characterType() != kCharButton)
            refuseInvalidData(*this);
        buildStates();
        return;
    }
    // A library button's class builds the states of its symbol; any other
    // is the empty default button.
    SCharacter* symbol = boundSymbolCharacter(*this, kCharButton);
    // A symbol that cannot be placed is treated like no symbol at all.
    if (!symbol || !createBoundNode(*this, symbol))
        createDisplayNode(*this, kCharButton);
    buildStates();
}

// Each record is placed under the button for a moment, its script object is made, and the node is
// taken out again. The objects are collected by state and depth, and each collection is then
// reduced to one object per state.
void SimpleButtonObject::buildStates()
{
    SObject* own = node();
    SCharacter* definition = own ? own->character() : nullptr;
    PlayerOxmCore* core = playerCore();
    CorePlayer* player = this->player();
    // Without record data the states are left as they are and nothing is shown.
    if (!definition || !definition->data || !player)
        return;
    // Each state's objects by node depth (equal depths in record order).
    std::vector<std::pair<int32_t, DisplayObject*>> lists[kStates];
    // Every object made stays reachable from this array (held on the stack).
    OxmObject* made = top()->newArray(nullptr, 0);
    uint32_t madeCount = 0;
    {
        ButtonRecordReader reader(*definition, own->movieVersion(), displayTreeOf(*player).skipFilterList);
        ButtonRecord r;
        while (reader.next(r) == ButtonRecordReader::Result::Record) {
            // A record naming the button itself is skipped, as building it would build the same
            // button again without end.
            if (r.id == definition->id)
                continue;
            SCharacter* shown = definition->owner ? definition->owner->findCharacter(r.id) : nullptr;
                    if (!shown)
                continue;
            // A record used by several states gets a separate object in each: one flagged for up
            // and over is placed and constructed twice, because a node can have only one parent.
            for (int32_t s = 0; s < kStates; ++s) {
                if (!(r.flags & kStateBits[s]))
                    continue;
                PlaceRecord record;
                record.flags = PlaceRecord::kHasCharacter | PlaceRecord::kHasMatrix | PlaceRecord::kHasColorTransform | PlaceRecord::kHasBlendMode;
                record.depth = own->depth() + r.relativeDepth;
                record.matrix = r.matrix;
                record.colorTransform = r.colorTransform;
                record.blendMode = r.blendMode;
                record.character = shown;
                SObject* placed = DisplayList::placeObject(player, own, record);
                if (!placed)
                    continue;
                // Read while the node is still placed; the node is taken out again below even when
                // no object was made for it.
                const int32_t depth = placed->depth();
                DisplayObject* object = constructTimelineChild(*core, placed);
                (void)DisplayList::removeChildNode(player, placed, false);
                if (!object)
                    continue;
                made->setUintProperty(madeCount++, object->atom());
                auto& list = lists[s];
                // upper_bound finds the place after equal depths: with depths 1, 3 and 5 in the
                // list, another 3 goes between the old 3 and the 5.
                auto at = std::upper_bound(list.begin(), list.end(), depth,
                    [](int32_t d, const std::pair<int32_t, DisplayObject*>& e) { return d < e.first; });
                list.insert(at, {depth, object});
            }
        }
    }
    // One object is the state itself; more go into a Sprite holding them.
    ClassClosure* spriteClass = top()->playerClass(scriptblocks::player::classes::Sprite::id);
    for (int32_t s = 0; s < kStates; ++s) {
        // A list of any other length goes on to the Sprite, including an empty one, so a state
        // without records becomes an empty Sprite and not null.
        if (lists[s].size() == 1) {
            setState(s, lists[s][0].second);
            continue;
        }
        Atom argv[1] = {spriteClass->atom()};
        auto* holder = static_cast<ContainerObject*>(cast(atomPointer<OxmObject>(spriteClass->construct(0, argv))));
        for (const auto& [depth, object] : lists[s])
            holder->addChild(object);
        setState(s, holder);
    }
    // Every object is held by a state now; 'made' was kept live until here.
    made->setUintProperty(0, kUndefinedAtom);
    // Show the up state.
    DisplayList::setButtonState(player, own, 1, true);
}

// ---- States ----

DisplayObject* SimpleButtonObject::stateForMode(int32_t mode) const
{
    // Two modes share the over state. No mode leads to the hit-test state, which is never shown,
    // and an unknown mode gives null.
    switch (mode) {
    case 1:
        return state(kUp);
    case 2:
    case 4:
        return state(kOver);
    case 3:
        return state(kDown);
    default:
        return nullptr;
    }
}

void SimpleButtonObject::setState(int32_t index, DisplayObject* value) { (this->*kStateFields[index]).set(gc(), this, value); }

// Does nothing unless the button is in 'mode' right now; otherwise the new object appears at the
// next switch to that mode.
void SimpleButtonObject::reshowIfShown(int32_t mode)
{
    SObject* own = node();
    if (own && own->buttonState() == mode)
        DisplayList::setButtonState(player(), own, mode, true);
}

void SimpleButtonObject::set_upState(DisplayObject* value)
{
    setState(kUp, value);
    reshowIfShown(1);
}

void SimpleButtonObject::set_overState(DisplayObject* value)
{
    setState(kOver, value);
    // Both modes that show the over state are tried, and the one the button is in takes effect.
    reshowIfShown(2);
    reshowIfShown(4);
}

void SimpleButtonObject::set_downState(DisplayObject* value)
{
    setState(kDown, value);
    reshowIfShown(3);
}

void SimpleButtonObject::_updateButton()
{
    if (SObject* own = node())
        DisplayList::setButtonState(player(), own, 1, false);
}

// All checks come before any child is removed, so a refused object leaves the present child in
// place. Script exceptions end here as uncaught errors and do not reach the caller.
void SimpleButtonObject::showState(DisplayObject* object)
{
    SObject* own = node();
    if (!own)
        return;
    PlayerOxmCore* core = playerCore();
    CorePlayer* player = this->player();
    ExceptionFrame frame(core);
    try {
        requireArgument(object, "child");
        if (object == this)
            top()->throwArgumentError(kChildIsSelf);
        SObject* shown = object->node();
        // Starts at the button's node and goes up, because adding one of its own ancestors below
        // it would close the tree into a loop.
        for (SObject* a = own; a && shown; a = a->parent()) {
            if (a == shown)
                top()->throwArgumentError(kChildOfOwnSubtree);
        }
        // The state child shown before goes (a button node holds no other children).
        for (SObject* c = own->firstChild(); c;) {
            // Fetched before the removal, which unlinks c from its siblings.
            SObject* next = c->nextSibling();
            if (c != shown)
                (void)DisplayList::removeChildNode(player, c, true);
            c = next;
        }
        // A child already in place is left alone, but one marked detached is added again. An
        // object without a node adds nothing, and the button is then left empty.
        if (shown && (shown->parent() != own || (shown->flags() & SObject::kDetached)))
            raiseTreeEdit(int32_t(shown->addToParentAt(own, 0, true)));
    } catch (const ScriptException&) {
        frame.beginCatch();
        core->handleUncaughtExceptionIn(CoreErrors::of(core).pendingException(), top());
    }
}

bool SimpleButtonObject::get_trackAsMenu()
{
    SObject* own = node();
    // A button without a node or a character counts as not tracking as a menu.
    const bool menu = own && own->character() && (own->character()->button().trackFlags & kTrackAsMenuFlag);
    return LegacyMembers::read(legacyMembers().trackAsMenu, menu);
}

// ---- Sound transform ----

OxmObject* SimpleButtonObject::get_soundTransform() { return newScriptSoundTransform(top(), playerCore()->soundTransform()); }

// The values go into the transform of the core, not of this button, so what is set through one
// button is read back through any other on the same core.
void SimpleButtonObject::set_soundTransform(OxmObject* value)
{
    if (!value)
        top()->throwTypeError(kNullParameter, CoreStrings::of(playerCore()).internConstantString("sndTransform"));
    soundXformFromTransform(playerCore()->soundTransform(), value);
}

// ---- The classes only timelines instantiate ----

TimelineOnlyClass::TimelineOnlyClass(DispatchTable* cvtable, CreateInstanceProc make)
    : ClassClosure(cvtable, &checkConstructing), m_make(make)
{
}

// Without a creation function even a timeline's construction passes the check below only to end in
// cannotInstantiate.
TimelineOnlyClass::TimelineOnlyClass(DispatchTable* cvtable)
    : ClassClosure(cvtable, &checkConstructing), m_make(&ClassClosure::cannotInstantiate)
{
}

// A node parked on the core is the sign that a timeline is constructing; a plain construction from
// script has none and is refused before m_make runs.
OxmObject* TimelineOnlyClass::checkConstructing(ClassClosure* cls)
{
    auto* self = dynamic_cast<TimelineOnlyClass*>(cls);
    auto* core = static_cast<PlayerOxmCore*>(cls->core());
    if (!self || !core->pendingNode())
        cls->throwCantInstantiateError();
    return self->m_make(cls);
}

// ---- StaticText ----

namespace {

// Movies from this version read their static text with a line feed between lines.
constexpr int32_t kStaticTextLineFeedVersion = 10;

// The separator depends on the movie that placed the text: version 9 gets none, version 10 a line
// feed.
bool staticTextSeparatesLines(int32_t movieVersion) { return movieVersion >= kStaticTextLineFeedVersion; }

}

qorex::String* StaticTextObject::get_text()
{
    SObject* own = node();
    std::u16string text;
    bool breaks = false;
    // The range from 0 to INT32_MAX asks for the whole text. No node, or a node that yields no
    // static text, gives null and not an empty string.
    if (!own || !own->getStaticText(0, INT32_MAX, staticTextSeparatesLines(own->movieVersion()) ? u"\n" : nullptr, text, breaks))
        return nullptr;
    return core()->strings().newStringUTF16(text.data(), int32_t(text.size()));
}

} // namespace coreplayer
