#pragma once
// The native halves of NativeMenu and NativeMenuItem: they tie a script
// menu or item to its platform peer (MenuPeers.h), made on first need, wrap
// peers the platform hands back into script objects (one script object
// per peer: a peer's bound object is its script object), and carry the
// menu events between the peer tree and script code.
//
// Events. The menu's "preparing" and "displaying" go to the menu and then
// to each of its items; a "select" the user makes on an item (through its
// delegate) goes to the item, then to its menu and on up the parent menus
// until a listener stops its propagation. Every dispatch is skipped (false)
// while the player cannot run listeners (its VM core going away, the
// player closing, its content aborted); a listener's error becomes an
// uncaught-error report. All events are plain, not bubbling and not
// cancelable Events, so the dispatches answer false unless a host
// dispatches a cancelable one.
//
// The first "select" listener added to or removed from a menu marks the
// menu and, once, every submenu its items then have (for the platform,
// which may want to know that choices are heard). The mark is never
// cleared; submenus attached later are not marked.
//
// Main thread only.

#include "gc/barriers/GCMember.h"
#include "gc/barriers/RCPtr.h"
#include "gc/containers/RCList.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/menus/MenuPeers.h"

#include <cstdint>
#include <optional>

namespace coreplayer {

class EventObject;
class MenuItemObject;

class MenuObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // The peer, made and bound on first use. Null on a VM core without a
    // player.
    MenuPeer* peer();
    // The script menu of 'peer': null for none, the bound one when there
    // is one, else a new NativeMenu bound to it.
    static MenuObject* wrapMenuPeer(PlayerToplevel* top, MenuPeer* peer);
    // The script item of the item peer at 'index', or null; an item made
    // here is kept in the menu's item cache at that index.
    MenuItemObject* itemAt(int32_t index);
    // The script menu of the peer's parent menu, or null.
    MenuObject* parentMenu();
    bool hasSelectListeners() const { return m_hasSelectListeners != 0; }

    // ---- Dispatches ----
    // 'event' on this menu's listeners (current target this menu), then,
    // unless its propagation stopped, on the parent menu's.
    bool dispatchMenuEvent(EventObject* event);
    bool dispatchPreparing();
    bool dispatchDisplaying();
    // A plain event of 'type' on this menu, then (unless stopped) the type
    // on each item, in index order.
    bool dispatchToMenuAndItems(qorex::String* type);

protected:
    void listenerAdded(qorex::String* type) override { markSelectListeners(type); }
    void listenerRemoved(qorex::String* type) override { markSelectListeners(type); }

private:
    void markSelectListeners(qorex::String* type);
    void markTree();

    KKgc::RCPtr<MenuPeer> m_peer;
    uint8_t m_hasSelectListeners = 0;
    std::optional<KKgc::RCList<MenuItemObject>> m_itemCache;
};

class MenuItemObject final : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // The platform object, made on first use: a delegate bound to this
    // item first, then the platform's item with the separator flag; a
    // label already held is handed to it at once. Null on a VM core
    // without a player.
    PlatformMenuItem* peer();
    // The script item of 'peer': the one its delegate is bound to, else a
    // new NativeMenuItem (label null, not a separator) bound to it, with
    // 'made' set.
    static MenuItemObject* wrapItemPeer(PlayerToplevel* top, PlatformMenuItem* peer, bool* made = nullptr);
    // The script menu of the peer's containing menu, or null.
    MenuObject* menu();
    // The script menu of the peer's submenu, or null; remembered as the
    // item's submenu object.
    MenuObject* submenu();

    // What the item's script half sets. A label given before the platform
    // object exists reaches it when it is made.
    void setLabel(qorex::String* label);
    qorex::String* label() const { return m_label.get(); }
    void setSeparator(bool on) { m_isSeparator = on; }
    bool isSeparator() const { return m_isSeparator != 0; }
    MenuObject* submenuObject() const { return m_submenuObject.get(); }

    // ---- Dispatches ----
    // The user chose the item: a "select" on the item (or only its target
    // set when nobody listens there), then on its menu and up the parents.
    // A player that must shut down does that instead.
    bool dispatchSelect();
    // A plain event of 'type' on the item when it has a listener.
    bool dispatchItemEvent(qorex::String* type);

private:
    bool dispatchSelectEntered();

    KKgc::RCPtr<PlatformMenuItem> m_peer;
    KKgc::GCMember<qorex::String> m_label;
    uint8_t m_isSeparator = 0;
    KKgc::RCPtr<MenuObject> m_submenuObject;
};

} // namespace coreplayer

namespace qorex {
using coreplayer::MenuItemObject;
using coreplayer::MenuObject;
} // namespace qorex
