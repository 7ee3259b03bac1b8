#pragma once
// The native halves of the platform icons (DockIcon, SystemTrayIcon,
// NativeWindowIcon) and the peer interfaces a desktop host implements to
// show them. On this platform no icon ever gets a peer, so each object
// answers as a peer-less icon does: a dock or tray icon keeps neither the
// bitmaps nor the menu it is given, reads sizes 0, and bounce does
// nothing; a window icon only keeps its Array. An icon owns the peer a
// host attaches (attachPeer) and deletes it with itself.
//
// Bitmap lists. A list handed to a peer holds the native bitmap of each
// element in index order; it is the caller's and holds no references, so
// a peer takes a reference (addRef) of each bitmap it keeps. A list a peer
// hands back is read the same way: each bitmap is wrapped in a new
// BitmapData that takes a reference of its own.
//
// Main thread only.

#include "gc/barriers/GCMember.h"
#include "gc/barriers/RCPtr.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "vm/core/objects/NativeFields.h"
#include "player/menus/NativeMenuObjects.h"   // the menus the icons keep

#include <cstdint>
#include <memory>
#include <vector>

namespace coreplayer {

class BitmapDataImpl;
class MenuPeer;

using IconBitmapList = std::vector<BitmapDataImpl*>;

// What every platform icon peer does.
class IconPeer {
public:
    virtual ~IconPeer() = default;
    // Null: drop the bitmaps shown.
    virtual void setBitmaps(const IconBitmapList* list) = 0;
    virtual IconBitmapList bitmaps() = 0;
    virtual int32_t height() = 0;
    virtual int32_t width() = 0;
};

// The icon of a window's title bar.
class WindowIconPeer : public IconPeer { };

// The dock's and the tray's icons, which carry a menu.
class MenuIconPeer : public IconPeer {
public:
    // The menu's peer, or null for none.
    virtual void setMenu(MenuPeer* menu) = 0;
};

class TrayIconPeer : public MenuIconPeer {
public:
    // 'tooltip' may be null.
    virtual void setTooltip(qorex::String* tooltip) = 0;
};

class DockIconPeer : public MenuIconPeer {
public:
    // Draws attention to the application; 'critical' until it is active.
    virtual void bounce(bool critical) = 0;
};

// The native half of every Icon: the Array its bitmaps were set to.
class IconObject : public EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

protected:
    QX_NATIVE_FIELDS;
    KKgc::RCPtr<qorex::OxmObject> m_bitmaps;
};

// The native base of the platform icons; the shared steps of their natives.
class InteractiveIconObject : public IconObject {
public:
    using IconObject::IconObject;

protected:
    // The elements of 'bitmaps' (an Array) to 'peer': TypeError 2007 for
    // null, ArgumentError 3670 for a length from 2^30 - 1, ArgumentError
    // 2005 (nothing handed over) for an element that is not a BitmapData
    // or a Bitmap with one, or whose bitmap was disposed.
    void giveBitmaps(IconPeer& peer, qorex::OxmObject* bitmaps);
    // A new Array of new BitmapData objects around the peer's bitmaps
    // (empty without a peer).
    qorex::OxmObject* bitmapsOf(IconPeer* peer);
};

// The dock and tray icons' natives over their peer: without one, bitmaps
// and menus given are not kept and the sizes are 0.
class MenuIconObject : public InteractiveIconObject {
public:
    using InteractiveIconObject::InteractiveIconObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    qorex::OxmObject* get_bitmaps() { return bitmapsOf(iconPeer()); }
    void set_bitmaps(qorex::OxmObject* value);
    int32_t get_width() { return iconPeer() ? iconPeer()->width() : 0; }
    int32_t get_height() { return iconPeer() ? iconPeer()->height() : 0; }
    MenuObject* get_menu() { return m_menu.get(); }
    // Kept, and its peer (made on demand) handed over, only with a peer.
    void set_menu(MenuObject* value);

protected:
    virtual MenuIconPeer* iconPeer() const = 0;

private:
    KKgc::RCPtr<MenuObject> m_menu;
};

class DockIconObject final : public MenuIconObject {
public:
    using MenuIconObject::MenuIconObject;

    void attachPeer(std::unique_ptr<DockIconPeer> peer) { m_peer = std::move(peer); }
    DockIconPeer* peer() const { return m_peer.get(); }

    // ---- Natives ----
    // True to the peer only for the constant NotificationType.CRITICAL
    // itself (compared by identity).
    void bounce(qorex::String* priority);

private:
    MenuIconPeer* iconPeer() const override { return m_peer.get(); }

    std::unique_ptr<DockIconPeer> m_peer;
};

class SystemTrayIconObject final : public MenuIconObject {
public:
    using MenuIconObject::MenuIconObject;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    void attachPeer(std::unique_ptr<TrayIconPeer> peer) { m_peer = std::move(peer); }
    TrayIconPeer* peer() const { return m_peer.get(); }

    // ---- Natives ----
    // Kept whatever its length (MAX_TIP_LENGTH is advisory).
    qorex::String* get_tooltip() { return m_tooltip.get(); }
    void set_tooltip(qorex::String* value);

private:
    MenuIconPeer* iconPeer() const override { return m_peer.get(); }

    std::unique_ptr<TrayIconPeer> m_peer;
    KKgc::GCMember<qorex::String> m_tooltip;
};

class WindowIconObject final : public InteractiveIconObject {
public:
    using InteractiveIconObject::InteractiveIconObject;

    void attachPeer(std::unique_ptr<WindowIconPeer> peer) { m_peer = std::move(peer); }
    WindowIconPeer* peer() const { return m_peer.get(); }

    // ---- Natives ----
    // The Array as set (the Icon's field); setting it asks the peer to drop
    // what it shows.
    qorex::OxmObject* get_bitmaps() { return m_bitmaps.get(); }
    void set_bitmaps(qorex::OxmObject* value);
    int32_t get_width() { return m_peer ? m_peer->width() : 0; }
    int32_t get_height() { return m_peer ? m_peer->height() : 0; }

private:
    std::unique_ptr<WindowIconPeer> m_peer;
};

} // namespace coreplayer

namespace qorex {
using coreplayer::DockIconObject;
using coreplayer::IconObject;
using coreplayer::MenuIconObject;
using coreplayer::InteractiveIconObject;
using coreplayer::SystemTrayIconObject;
using coreplayer::WindowIconObject;
} // namespace qorex
