// The context menu of interactive objects: the contextMenu property, the
// menu a rich text editor makes for itself (a ContextMenu with clipboard
// items, else the five-item default edit menu), the "contextMenu" listener
// that shows it, and the natives those ask.
//
// The editing natives read the text field that owns the display list's text
// selection (its text-input focus) through the field's TextEditState; an
// object without such a field, or off every display list, answers false.
// _getTextLinkAtMouse answers null (link hit tests come with editing).

#include "player/display/script/objects/DisplayObjectNatives.h"
#include "player/events/EventNatives.h"
#include "player/menus/NativeMenuObjects.h"   // and the menu types
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/uitext/UITextStore.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/ContextMenu.h"
#include "scriptblocks/player/classes/ContextMenuClipboardItems.h"
#include "scriptblocks/player/classes/InteractiveObject.h"
#include "scriptblocks/player/classes/NativeMenu.h"
#include "scriptblocks/player/classes/NativeMenuItem.h"
#include "scriptblocks/player/classes/URLRequest.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/display/list/DisplayList.h"
#include "player/display/list/SObject.h"
#include "player/display/script/contextmenu/EditMenu.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

#include <string>

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;
using coreplayer::EditCommand;
using coreplayer::InteractiveObject;

namespace {

// The literals below are the names this code uses to reach properties, methods and event types on
// script objects. They must match the script side's spelling, since a wrong one would show up as a
// failed lookup at run time and not at build time.
constinit script::Literal kContextMenuType {"contextMenu"};
constinit script::Literal kSelectType {"select"};
constinit script::Literal kAddEventListener {"addEventListener"};
constinit script::Literal kAddItem {"addItem"};
constinit script::Literal kEnabled {"enabled"};
constinit script::Literal kClipboardItems {"clipboardItems"};
constinit script::Literal kClipboardMenu {"clipboardMenu"};
constinit script::Literal kLink {"link"};
constinit script::Literal kCut {"cut"};
constinit script::Literal kCopy {"copy"};
constinit script::Literal kPaste {"paste"};
constinit script::Literal kClear {"clear"};
constinit script::Literal kSelectAll {"selectAll"};
constinit script::Literal kIsDefaultPrevented {"isDefaultPrevented"};
constinit script::Literal kStopPropagation {"stopPropagation"};
constinit script::Literal kDispatchContextMenuSelect {"dispatchContextMenuSelect"};
constinit script::Literal kDisplay {"display"};
constinit script::Literal kStage {"stage"};
constinit script::Literal kStageX {"stageX"};
constinit script::Literal kStageY {"stageY"};
constinit script::Literal kTarget {"target"};
constinit script::Literal kHasOwnProperty {"hasOwnProperty"};

// Numbers, strings, null and undefined come back as a null pointer, so callers have one test to
// make. The second check is needed because null itself can carry the object tag, as
// kNullObjectAtom does.
OxmObject* objectOrNull(Atom value)
{
    return isObjectAtom(value) && !isNullOrUndefinedAtom(value) ? atomPointer<OxmObject>(value) : nullptr;
}

// The enabled state of each row of the default edit menu, in row order.
bool rowEnabled(InteractiveObject* self, EditCommand command)
{
    // Four rows depend on the current text selection through the _textCan methods; select-all is
    // enabled without asking.
    switch (command) {
    case EditCommand::kCut:
        return self->_textCanCut();
    case EditCommand::kCopy:
        return self->_textCanCopy();
    case EditCommand::kPaste:
        return self->_textCanPaste();
    case EditCommand::kClear:
        return self->_textCanClear();
    case EditCommand::kSelectAll:
        return true;
    }
    // Reached for a value outside the five cases, which then counts as disabled.
    return false;
}

// Brings the default edit menu up to date just before it is shown, because the selection may have
// changed since the items were made. Slot i of the object's edit items belongs to row i of
// kEditMenuRows, so both must keep the same order. An empty slot throws a null-reference
// TypeError, which is why onContextMenuEvent first tests slot 0.
void refreshEditItems(script::Env env, InteractiveObject* self)
{
    for (int32_t i = 0; i < InteractiveObject::kEditItems; ++i) {
        OxmObject* item = self->editItem(i);
        if (!item)
            env.toplevel()->throwTypeError(coreplayer::kNullReference);
        script::setProperty(env, item->atom(), kEnabled, script::toAtom(env, rowEnabled(self, coreplayer::kEditMenuRows[size_t(i)].command)));
    }
}

// Whether 'menu' has its own property 'name' (asked by name, as the
// compiled code does).
bool hasOwn(script::Env env, OxmObject* menu, const script::Literal& name)
{
    // The question goes through the menu's script-visible hasOwnProperty and the result is
    // converted to a boolean, so a truthy answer is enough.
    return script::toBoolean(env, script::callProperty(env, menu->atom(), kHasOwnProperty, {script::literal(env, name)->toAtom()}));
}

// Calls the script method addEventListener with its five arguments in order: type, listener,
// useCapture (false here), priority and weak reference. Going through the property lookup lets a
// script override of addEventListener take part.
void addListener(script::Env env, Atom target, const script::Literal& type, Atom listener, int32_t priority, bool weak)
{
    script::callProperty(env, target, kAddEventListener,
                         {script::literal(env, type)->toAtom(), listener, kFalseAtom, script::toAtom(env, priority),
                          script::toAtom(env, weak)});
}

// The weak, priority -1 listener that shows the menu.
void listenForContextMenu(script::Env env, InteractiveObject* self)
{
    // Reading the method as a property of the object yields a closure bound to it, so the listener
    // later runs with this object as its receiver. Priority -1 puts it after listeners of the
    // default priority 0 on the same object, which gives them the chance to call preventDefault
    // before onContextMenuEvent checks for it.
    Atom listener = script::getProperty(env, self->atom(), classes::InteractiveObject::names::onContextMenuEvent);
    addListener(env, self->atom(), kContextMenuType, listener, -1, true);
}

} // namespace

// Every menu stored here is a NativeMenu (the setter's type and the menus made below).
MenuObject* InteractiveObjectBodies::get_contextMenu(script::Env env, InteractiveObject* self)
{
    // A rich text editor gets its menu on first read and keeps it; later reads return the stored
    // one. Other objects simply return what was set, which may be null.
    if (self->_isRichTextEditor() && !self->contextMenu()) {
        // The new ContextMenu is first a probe: if it has no clipboardItems property of its own it
        // is dropped, and the five-item default menu is stored in its place.
        OxmObject* menu = eb::constructClass(env, classes::ContextMenu::names::self, {});
        if (hasOwn(env, menu, kClipboardItems)) {
            self->setContextMenu(menu);
            script::setProperty(env, menu->atom(), kClipboardItems, get_clipboardItems(env, self)->atom());
            script::setProperty(env, menu->atom(), kClipboardMenu, kTrueAtom);
            // The items are read back from the menu, not taken from the object just assigned, so
            // the flags land on whatever the property now holds. A null there makes
            // configureClipboardItems throw.
            configureClipboardItems(env, self, objectOrNull(script::getProperty(env, menu->atom(), kClipboardItems)));
        } else {
            self->setContextMenu(_defaultZP9ContextMenu(env, self));
        }
    }
    return static_cast<MenuObject*>(self->contextMenu());
}

// Setting a menu also registers the listener that shows it, and does so for a null value too. With
// null stored, onContextMenuEvent returns early unless the getter makes a menu for a rich text
// editor.
void InteractiveObjectBodies::set_contextMenu(script::Env env, InteractiveObject* self, MenuObject* value)
{
    listenForContextMenu(env, self);
    self->setContextMenu(value);
}

// Makes a fresh object on each call and stores nothing on the interactive object; get_contextMenu
// hands the result to the menu, which is where it is kept.
OxmObject* InteractiveObjectBodies::get_clipboardItems(script::Env env, InteractiveObject*)
{
    return eb::constructClass(env, classes::ContextMenuClipboardItems::names::self, {});
}

// Writes the current edit abilities into the clipboard items: four from the text selection,
// select-all fixed at true. It runs when the menu is made and again before each showing, so the
// flags follow the selection.
void InteractiveObjectBodies::configureClipboardItems(script::Env env, InteractiveObject* self, OxmObject* items)
{
    if (!items)
        env.toplevel()->throwTypeError(coreplayer::kNullReference);
    const Atom target = items->atom();
    script::setProperty(env, target, kCut, script::toAtom(env, self->_textCanCut()));
    script::setProperty(env, target, kCopy, script::toAtom(env, self->_textCanCopy()));
    script::setProperty(env, target, kPaste, script::toAtom(env, self->_textCanPaste()));
    script::setProperty(env, target, kClear, script::toAtom(env, self->_textCanClear()));
    script::setProperty(env, target, kSelectAll, kTrueAtom);
}

// Builds a NativeMenu with one item per row of kEditMenuRows and remembers the items by row index
// on the object. That index is the link back from a chosen item to its command in
// onEditItemSelect, so the slots must be filled in row order.
MenuObject* InteractiveObjectBodies::_defaultZP9ContextMenu(script::Env env, InteractiveObject* self)
{
    auto* menu = static_cast<MenuObject*>(eb::constructClass(env, classes::NativeMenu::names::self, {}));
    // Fetched once before the loop, so the rows share one bound listener, which tells them apart
    // by the event's target.
    const Atom onSelect = script::getProperty(env, self->atom(), classes::InteractiveObject::names::onEditItemSelect);
    for (int32_t i = 0; i < InteractiveObject::kEditItems; ++i) {
        const coreplayer::EditMenuRow& row = coreplayer::kEditMenuRows[size_t(i)];
        // The key is copied into a std::string to get a terminated buffer for the interning call.
        String* key = env.core()->strings().internStringLatin1(std::string(row.key).c_str());
        OxmObject* item = eb::constructClass(env, classes::NativeMenuItem::names::self,
                                             {script::toAtom(env, self->_getEditString(key))});
        self->setEditItem(i, item);
        script::callProperty(env, menu->atom(), kAddItem, {item->atom()});
        // A strong reference, unlike the contextMenu listener, so the item itself keeps the
        // handler alive while it exists.
        addListener(env, item->atom(), kSelectType, onSelect, 0, false);
        script::setProperty(env, item->atom(), kEnabled, script::toAtom(env, rowEnabled(self, row.command)));
    }
    return menu;
}

// Shows the menu in a fixed order: check for a prevented default, fetch the menu, record the
// owner, refresh the editing state, let the menu react, display it, and then stop the event. The
// early returns leave the event travelling, so an ancestor with a menu of its own can still
// answer.
void InteractiveObjectBodies::onContextMenuEvent(script::Env env, InteractiveObject* self, coreplayer::EventObject* event)
{
    if (!event)
        env.toplevel()->throwTypeError(coreplayer::kNullReference);
    const Atom e = event->atom();
    if (script::toBoolean(env, script::callProperty(env, e, kIsDefaultPrevented)))
        return;
    // Read through the script property and not the native field, so that the getter runs and can
    // create a rich text editor's menu now. The later self->contextMenu() relies on that having
    // happened.
    const Atom menuAtom = script::getProperty(env, self->atom(), classes::InteractiveObject::names::contextMenu);
    if (isNullOrUndefinedAtom(menuAtom))
        return;
    // Recorded before display, because selectContextMenuItem takes the owner from the core when an
    // item is chosen.
    self->_setContextMenuOwner();
    if (self->_isRichTextEditor()) {
        OxmObject* menu = self->contextMenu();
        if (!menu)
            env.toplevel()->throwTypeError(coreplayer::kNullReference);
        if (hasOwn(env, menu, kClipboardItems)) {
            const Atom items = script::getProperty(env, menu->atom(), kClipboardItems);
            // A script may have set clipboardItems to null; the flags are then left alone and the
            // menu is still shown.
            if (!isNullOrUndefinedAtom(items))
                configureClipboardItems(env, self, objectOrNull(items));
            String* link = self->_getTextLinkAtMouse(event);
            // Null is written when there is no link, so a link from an earlier showing does not
            // stay on the menu.
            Atom request = kNullObjectAtom;
            if (link && link->length() > 0)
                request = eb::constructClass(env, classes::URLRequest::names::self, {link->toAtom()})->atom();
            script::setProperty(env, menu->atom(), kLink, request);
        } else if (self->editItem(0)) {
            // The default edit menu has no clipboardItems, so its five items are updated one by
            // one.
            refreshEditItems(env, self);
        }
    }
    // Called before display, so changes made to the menu in response are in place when it opens.
    script::callProperty(env, menuAtom, kDispatchContextMenuSelect, {e});
    script::callProperty(env, menuAtom, kDisplay,
                         {script::getProperty(env, self->atom(), kStage), script::getProperty(env, e, kStageX),
                          script::getProperty(env, e, kStageY)});
    // Stops the event after the menu is up, so that ancestors listening for the same event do not
    // open a second menu.
    script::callProperty(env, e, kStopPropagation);
}

// Finds which remembered item is the event's target and passes that row's command name to
// _doCommand. A target that matches no slot does nothing.
void InteractiveObjectBodies::onEditItemSelect(script::Env env, InteractiveObject* self, coreplayer::EventObject* event)
{
    if (!event)
        env.toplevel()->throwTypeError(coreplayer::kNullReference);
    const Atom item = script::getProperty(env, event->atom(), kTarget);
    for (int32_t i = 0; i < InteractiveObject::kEditItems; ++i) {
        // Compares atoms, that is object identity, so two items with equal labels are still told
        // apart. Empty slots are skipped.
        if (self->editItem(i) && self->editItem(i)->atom() == item) {
            const std::string name(coreplayer::kEditMenuRows[size_t(i)].name);
            self->_doCommand(env.core()->strings().internStringLatin1(name.c_str()));
        }
    }
}

} // namespace qorex::scriptblocks::player

namespace coreplayer {

using namespace qorex;

namespace {

// The editing record of the field that owns the display list's text
// selection.
const TextEditState* selectionOwnerField(InteractiveObject* self)
{
    // Walks from the object's node to its display list, then to the focused node and its
    // interactive object. A missing node or list, or a focused object that is not interactive,
    // ends in null.
    SObject* node = self->node();
    DisplayList* list = node ? node->getDisplayList() : nullptr;
    SObject* focus = list ? list->textFocus() : nullptr;
    auto* owner = dynamic_cast<InteractiveObject*>(DisplayObject::ofNode(focus));
    return owner ? owner->textEditState() : nullptr;
}

// The editing record of the object's own text field.
const TextEditState* ownField(InteractiveObject* self) { return self->textEditState(); }

// The platform clipboard query answers false on the device.
constexpr bool kClipboardHasText = false;

// The abilities come from whichever field holds the focus, not from 'self', which only leads to
// the display list. They are worked out anew on each call, so a moved selection shows in the next
// answer.
EditAbilities abilities(InteractiveObject* self) { return EditAbilities::of(selectionOwnerField(self), kClipboardHasText); }

} // namespace

void InteractiveObject::_setContextMenuOwner()
{
    if (PlayerOxmCore* core = playerCore())
        core->setContextMenuOwner(this);
}

// Looks at the object's own field, unlike the _textCan methods below, so an editor counts as one
// whether or not it has the focus.
bool InteractiveObject::_isRichTextEditor() { return isRichTextEditor(ownField(this)); }

// The null answer makes onContextMenuEvent set the menu's link to null.
String* InteractiveObject::_getTextLinkAtMouse(EventObject*) { return nullptr; }

bool InteractiveObject::_textCanCut() { return abilities(this).cut; }

bool InteractiveObject::_textCanCopy() { return abilities(this).copy; }

bool InteractiveObject::_textCanPaste() { return abilities(this).paste; }

bool InteractiveObject::_textCanClear() { return abilities(this).clear; }

// The runtime bundle's label of the key; "" without one.
String* InteractiveObject::_getEditString(String* key)
{
    // Answered before the key is copied, so the copy below has a real string to work on.
    if (!key)
        return core()->strings().emptyString();
    StringUtf16Copy name(key);
    const std::u16string text = coreplayer::uitext::lookupUIText(core(), std::u16string(name.data(), size_t(name.length())));
    return core()->strings().newStringUTF16(text.data(), int32_t(text.size()));
}

void InteractiveObject::_doCommand(String* command)
{
    EditCommand which;
    StringUtf8Copy name(command);
    if (!command || !editCommandNamed(name.data(), which))
        return;
    // The five commands belong to the NativeApplication object, which this
    // player does not have: a recognised command has no receiver yet.
}

} // namespace coreplayer
