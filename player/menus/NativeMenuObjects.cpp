/*
 * Links script menus and items to their platform peers and runs their events. Peers are made
 * lazily by peer(), while the wrap functions go the other way and reuse the script object a peer
 * is bound to. A chosen item enters through dispatchSelect(), passes the player's entry guard, and
 * sends one event to the item and then up the menu chain. Preparing and displaying run downward
 * instead, from a menu to its items with a new event for each listening item. Dispatches run
 * listeners inside guarded(), which turns script errors into reports.
 */
#include "player/menus/NativeMenuObjects.h"

#include "player/core/player/CorePlayer.h"
#include "player/events/event/EventObject.h"
#include "player/entry/PlayerEntryGuard.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/EventIds.h"
#include "scriptblocks/player/ids/NativeMenuIds.h"
#include "scriptblocks/player/ids/NativeMenuItemIds.h"
#include "player/menus/MenuPeers.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <cstring>
#include <string>

namespace coreplayer {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;

namespace {

constexpr const char* kSelect = "select";

CorePlayer* playerOf(EventDispatcherObject* object)
{
    PlayerOxmCore* core = object->playerCore();
    return core ? core->corePlayer() : nullptr;
}

String* interned(PlayerOxmCore* core, const char* literal) { return core->strings().internConstantString(literal); }

// new Event(type, false, false) in the dispatcher's toplevel.
EventObject* newPlainEvent(EventDispatcherObject* self, String* type)
{
    // The first atom is the class itself and is not counted as an argument, hence four atoms but a
    // count of 3.
    ClassClosure* cls = self->playerToplevel()->playerClass(classes::Event::id);
    Atom argv[4] = {cls->atom(), type->toAtom(), kFalseAtom, kFalseAtom};
    return atomPointer<EventObject>(cls->construct(3, argv));
}

// The listeners of 'self' for the event, with 'self' (its dispatch
// target) as the current target.
void invokeAt(EventDispatcherObject* self, EventObject* event)
{
    event->setCurrentTarget(self->dispatchTarget());
    self->invokeListeners(event, self->playerCore(), false);
}

// Runs 'dispatch' inside an exception frame when listeners may run: a
// script error becomes an uncaught-error report of 'self' and the answer
// false.
template<class Dispatch>
bool guarded(EventDispatcherObject* self, Dispatch dispatch)
{
    // The check comes before the exception frame is set up, so a core that cannot dispatch is
    // never entered. Only ScriptException is caught here; any other exception passes through to
    // the caller.
    PlayerOxmCore* core = self->playerCore();
    if (!EventDispatcherObject::canDispatch(core))
        return false;
    ExceptionFrame frame(core);
    try {
        return dispatch(core);
    } catch (const ScriptException&) {
        frame.beginCatch();
        self->reportUncaught(core->errors().pendingException());
        return false;
    }
}

} // namespace

// ---- MenuObject ----

bool MenuObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_peer.get());
    if (m_itemCache)
        m_itemCache->gcTrace(gc);
    return false;
}

MenuPeer* MenuObject::peer()
{
    if (!m_peer) {
        CorePlayer* player = playerOf(this);
        if (!player)
            return nullptr;
        // The peer belongs to the platform player, not to the player of this menu's core. It is
        // stored in the counted m_peer before bind(), since a new peer starts with a count of
        // zero.
        MenuPeer* made = createMenuPeer(player->platformPlayer());
        m_peer = made;
        made->bind(this);
    }
    return m_peer.get();
}

MenuObject* MenuObject::wrapMenuPeer(PlayerToplevel* top, MenuPeer* peer)
{
    if (!peer)
        return nullptr;
    if (MenuObject* bound = peer->boundObject())
        return bound;
    ClassClosure* cls = top->playerClass(classes::NativeMenu::id);
    Atom argv[1] = {cls->atom()};
    auto* menu = static_cast<MenuObject*>(atomPointer<OxmObject>(cls->construct(0, argv)));
    // Both directions are linked, so the next wrap of this peer finds the menu through
    // boundObject() and makes no second one.
    menu->m_peer = peer;
    peer->bind(menu);
    return menu;
}

MenuItemObject* MenuObject::itemAt(int32_t index)
{
    MenuPeer* menuPeer = peer();
    PlatformMenuItem* itemPeer = menuPeer ? menuPeer->itemAt(index) : nullptr;
    if (!itemPeer)
        return nullptr;
    bool made = false;
    MenuItemObject* item = MenuItemObject::wrapItemPeer(playerToplevel(), itemPeer, &made);
    // Only a newly made item is cached, since one found through its delegate was already bound. A
    // negative index is kept out because the cast would turn -1 into 4294967295.
    if (made && index >= 0) {
        if (!m_itemCache)
            m_itemCache.emplace(gc(), 8);
        m_itemCache->set(uint32_t(index), item);
    }
    return item;
}

MenuObject* MenuObject::parentMenu()
{
    MenuPeer* menuPeer = peer();
    MenuPeer* parent = menuPeer ? menuPeer->parentMenu() : nullptr;
    // Unlike wrapMenuPeer(), this makes no script menu: a parent peer with nothing bound answers
    // null, which also ends the walk in dispatchMenuEvent().
    return parent ? parent->boundObject() : nullptr;
}

bool MenuObject::dispatchMenuEvent(EventObject* event)
{
    if (!event)
        return false;
    // Up the parent chain one menu at a time; a chain longer than the
    // dispatch limit (a host's cycle) ends there.
    return guarded(this, [&](PlayerOxmCore*) {
        String* type = event->typeString();
        const int32_t limit = recursionLimit();
        int32_t hops = 0;
        // Propagation is checked before each menu, so an event that arrives stopped reaches none.
        // Menus without listeners count as hops too: with a limit of 3, this menu, its parent and
        // its grandparent are visited at hops 0, 1 and 2.
        for (MenuObject* menu = this; menu && !event->stopped() && hops < limit; menu = menu->parentMenu(), ++hops) {
            if (menu->hasListenersFor(type, false))
                invokeAt(menu, event);
        }
        return event->isDefaultPrevented();
    });
}

bool MenuObject::dispatchPreparing() { return playerCore() && dispatchToMenuAndItems(interned(playerCore(), "preparing")); }

bool MenuObject::dispatchDisplaying() { return playerCore() && dispatchToMenuAndItems(interned(playerCore(), "displaying")); }

bool MenuObject::dispatchToMenuAndItems(String* type)
{
    if (!type)
        return false;
    return guarded(this, [&](PlayerOxmCore* core) {
        type = core->strings().internString(type);
        bool prevented = false;
        if (hasListenersFor(type, false)) {
            EventObject* event = newPlainEvent(this, type);
            event->setTarget(dispatchTarget());
            invokeAt(this, event);
            prevented = event->isDefaultPrevented();
            // Stopping the menu's event skips the items altogether.
            if (event->stopped())
                return prevented;
        }
        // m_peer is read directly, so a menu whose peer was never made does not get one here. The
        // peer and the item count are read again on each turn because listeners may change them.
        // Each item dispatches under its own guard, so a script error in one does not end the
        // loop, and the items' answers do not affect the result.
        for (int32_t i = 0; m_peer && i < m_peer->numItems(); ++i) {
            if (MenuItemObject* item = itemAt(i))
                item->dispatchItemEvent(type);
        }
        return prevented;
    });
}

void MenuObject::markSelectListeners(String* type)
{
    // Runs on every listener change, so the mark is tested first and ends the call cheaply once
    // set.
    if (m_hasSelectListeners || !type || !String::equalsLatin1(type, kSelect, int32_t(std::strlen(kSelect))))
        return;
    markTree();
}

// The mark goes on before the walk, so a submenu that leads back here ends
// the walk instead of repeating it.
void MenuObject::markTree()
{
    m_hasSelectListeners = 1;
    MenuPeer* menuPeer = peer();
    for (int32_t i = 0; menuPeer && i < menuPeer->numItems(); ++i) {
        // The walk can create script objects, since itemAt() and submenu() wrap peers that have
        // none yet.
        MenuItemObject* item = itemAt(i);
        MenuObject* sub = item ? item->submenu() : nullptr;
        if (sub && !sub->m_hasSelectListeners)
            sub->markTree();
    }
}

// ---- MenuItemObject ----

bool MenuItemObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_peer.get());
    gc->markPointer(m_label.get());
    gc->markPointer(m_submenuObject.get());
    return false;
}

PlatformMenuItem* MenuItemObject::peer()
{
    if (!m_peer) {
        CorePlayer* player = playerOf(this);
        if (!player)
            return nullptr;
        // The delegate is bound before the platform item exists, so that item can lead back to
        // this one from the start. The separator flag and the label are read at this moment; their
        // setters only store the value in this object.
        auto* delegate = new (gc()) ScriptMenuItemDelegate(player);
        delegate->bind(this);
        PlatformMenuItemIOS* made = PlatformMenuItemIOS::create(player, delegate, m_isSeparator != 0);
        m_peer = made;
        if (String* text = m_label.get())
            made->setLabel(utf16Units(text));
    }
    return m_peer.get();
}

MenuItemObject* MenuItemObject::wrapItemPeer(PlayerToplevel* top, PlatformMenuItem* peer, bool* made)
{
    if (made)
        *made = false;
    if (!peer)
        return nullptr;
    MenuItemDelegate* held = peer->delegate();
    // A delegate that can hold a script item answers with itself; the base one answers null, which
    // leads on to a new item.
    MenuItemDelegate* concrete = held ? held->delegate() : nullptr;
    if (concrete && concrete->boundObject())
        return concrete->boundObject();
    ClassClosure* cls = top->playerClass(classes::NativeMenuItem::id);
    Atom argv[3] = {cls->atom(), kNullObjectAtom, kFalseAtom};
    auto* item = static_cast<MenuItemObject*>(atomPointer<OxmObject>(cls->construct(2, argv)));
    item->m_peer = peer;
    if (held)
        held->bind(item);
    if (made)
        *made = true;
    return item;
}

MenuObject* MenuItemObject::menu()
{
    PlatformMenuItem* itemPeer = peer();
    return itemPeer ? MenuObject::wrapMenuPeer(playerToplevel(), itemPeer->getMenu()) : nullptr;
}

MenuObject* MenuItemObject::submenu()
{
    PlatformMenuItem* itemPeer = peer();
    MenuObject* sub = itemPeer ? MenuObject::wrapMenuPeer(playerToplevel(), itemPeer->getSubmenu()) : nullptr;
    // Assigned only on a change, which includes dropping the remembered menu when the peer no
    // longer has a submenu.
    if (sub != m_submenuObject.get())
        m_submenuObject = sub;
    return sub;
}

void MenuItemObject::setLabel(String* label) { m_label = label; }

bool MenuItemObject::dispatchSelect()
{
    CorePlayer* player = playerOf(this);
    if (!player)
        return false;
    bool prevented = false;
    // The guard runs a pending shutdown instead (the player, and this
    // object with it, may then be gone) and refuses when the collector
    // cannot be entered.
    PlayerEntryGuard::enter(*player, [&] { prevented = dispatchSelectEntered(); });
    // Only the local is read here, because this object may be gone. It is still false if the guard
    // did not run the dispatch.
    return prevented;
}

bool MenuItemObject::dispatchSelectEntered()
{
    return guarded(this, [&](PlayerOxmCore* core) {
        String* type = interned(core, kSelect);
        // The event is made even when the item has no listener, because the menus receive this
        // same object. Its target stays the item while the current target moves from menu to menu.
        EventObject* event = newPlainEvent(this, type);
        event->setTarget(dispatchTarget());
        if (hasListenersFor(type, false))
            invokeAt(this, event);
        if (!event->stopped()) {
            if (MenuObject* owner = menu())
                owner->dispatchMenuEvent(event);
        }
        return event->isDefaultPrevented();
    });
}

bool MenuItemObject::dispatchItemEvent(String* type)
{
    if (!type)
        return false;
    return guarded(this, [&](PlayerOxmCore* core) {
        type = core->strings().internString(type);
        // Without a listener no event is constructed, unlike in dispatchSelectEntered(), as
        // nothing else would receive it.
        if (!hasListenersFor(type, false))
            return false;
        EventObject* event = newPlainEvent(this, type);
        event->setTarget(dispatchTarget());
        invokeAt(this, event);
        return event->isDefaultPrevented();
    });
}

} // namespace coreplayer
