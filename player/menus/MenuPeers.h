#pragma once
// The platform side of native menus: a menu peer per script menu, an item
// peer (the item's platform object) per script item, and between an item
// peer and its script item a delegate that carries the user's choice back
// into script code. All are counted collected objects of the player's
// collector (RCObject): made with a count of zero in the zero-count table,
// kept by counted references (RCPtr), and their own counted references are
// cleared when they go.
//
// This platform has no native menus. createMenuPeer makes a NullMenuPeer,
// which has no parent and no items, and the item peer of this platform,
// PlatformMenuItemIOS, answers every question with a fixed value and
// ignores every change: through it a script item never finds a containing
// menu or a submenu. A host with real menus subclasses MenuPeer and
// PlatformMenuItem.
//
// Only the player's script thread uses these objects; nothing is locked.

#include "gc/barriers/RCPtr.h"
#include "gc/collector/RCObject.h"

#include <cstdint>
#include <string_view>

namespace qorex {
class String;
}

namespace coreplayer {

class BitmapDataImpl;
class CorePlayer;
class MenuItemObject;
class MenuObject;
class PlatformMenuItem;

// The peer of one script menu. It keeps the script menu bound to it (a
// counted reference) and the platform player it belongs to (not counted).
class MenuPeer : public KKgc::RCObject {
public:
    explicit MenuPeer(CorePlayer* player) : m_player(player) { }
    ~MenuPeer() override;

    MenuObject* boundObject() const { return m_bound.get(); }
    void bind(MenuObject* menu);
    CorePlayer* player() const { return m_player; }

    // ---- Platform operations ----
    // The menu that holds this one as a submenu, or null.
    virtual MenuPeer* parentMenu() = 0;
    virtual int32_t numItems() = 0;
    // The item at 'index', or null (any index, negative ones included).
    virtual PlatformMenuItem* itemAt(int32_t index) = 0;
    // Two operations no caller uses keep their places after itemAt so
    // that a host's subclass lines up with the table; their names give
    // only their position.
    virtual int32_t query4() = 0;
    virtual void update5() = 0;

private:
    KKgc::RCPtr<MenuObject> m_bound;
    CorePlayer* m_player;
};

// This platform's menu peer: no parent, no items, null at every index.
class NullMenuPeer final : public MenuPeer {
public:
    using MenuPeer::MenuPeer;
    MenuPeer* parentMenu() override { return nullptr; }
    int32_t numItems() override { return 0; }
    PlatformMenuItem* itemAt(int32_t) override { return nullptr; }
    int32_t query4() override { return 0; }
    void update5() override { }
};

// A new NullMenuPeer of the collector of 'player' (the platform player);
// the caller binds its script menu with bind().
MenuPeer* createMenuPeer(CorePlayer* player);

// The link from an item peer back to the script item. The base delegate
// belongs to no script item: it delivers nothing and is no concrete
// delegate (delegate() answers null).
class MenuItemDelegate : public KKgc::RCObject {
public:
    explicit MenuItemDelegate(CorePlayer* player) : m_player(player) { }

    // What the platform calls when the user picks the item; with
    // 'userInitiated' 1 the player counts as handling a user action
    // while the choice is delivered. Answers whether a listener prevented
    // the default (0 when nothing was delivered).
    virtual int32_t select(int32_t userInitiated);
    // The concrete delegate behind this one, or null.
    virtual MenuItemDelegate* delegate() { return nullptr; }
    virtual MenuItemObject* boundObject() const { return nullptr; }
    virtual void bind(MenuItemObject*) { }

    CorePlayer* player() const { return m_player; }

protected:
    // The delivery of select() once the flag is set.
    virtual int32_t deliverSelect() { return 0; }

private:
    CorePlayer* m_player;
};

// The delegate of a script item: it keeps the item (a counted reference,
// null until bound) and delivers a choice as the item's "select" event.
class ScriptMenuItemDelegate final : public MenuItemDelegate {
public:
    using MenuItemDelegate::MenuItemDelegate;
    ~ScriptMenuItemDelegate() override;

    MenuItemDelegate* delegate() override { return this; }
    MenuItemObject* boundObject() const override { return m_item.get(); }
    void bind(MenuItemObject* item) override;

protected:
    int32_t deliverSelect() override;

private:
    KKgc::RCPtr<MenuItemObject> m_item;
};

// The platform object of one script item: the item peer of the menu
// peers above and the item's platform object are this one class. It keeps
// the player (not counted), its delegate (counted, set at construction and
// kept to the end), a second counted reference that nothing sets (null for
// the object's whole life) and the item's separator flag as given.
//
// Twenty interface operations follow the collector's hook, in this order.
// The system calls only getMenu (1), setLabel (8) and getSubmenu (18);
// the others keep their places for the platform subclasses and their names
// give only their position. All but query17, whose default answers 0, are
// the subclass's to supply.
class PlatformMenuItem : public KKgc::RCObject {
public:
    PlatformMenuItem(CorePlayer* player, MenuItemDelegate* delegate, bool isSeparator);
    ~PlatformMenuItem() override;

    CorePlayer* player() const { return m_player; }
    MenuItemDelegate* delegate() const { return m_delegate.get(); }
    bool isSeparator() const { return m_isSeparator; }
    KKgc::RCObject* secondReference() const { return m_second.get(); }

    // ---- Interface operations, in table order ----
    // 1: the menu that contains the item.
    virtual MenuPeer* getMenu() = 0;
    virtual int32_t query2() = 0;
    virtual int32_t query3() = 0;
    virtual void update4() = 0;
    virtual int32_t query5() = 0;
    virtual void update6() = 0;
    virtual qorex::String* text7() = 0;
    // 8: the item's label as UTF-16 code units.
    virtual void setLabel(std::u16string_view label) = 0;
    virtual int32_t query9() = 0;
    virtual void update10() = 0;
    virtual int32_t query11() = 0;
    virtual void update12() = 0;
    virtual int32_t query13() = 0;
    virtual void update14() = 0;
    virtual int32_t query15() = 0;
    virtual void update16() = 0;
    virtual int32_t query17() { return 0; }
    // 18: the menu the item opens.
    virtual MenuPeer* getSubmenu() = 0;
    virtual void update19() = 0;
    virtual int32_t query20() = 0;

private:
    CorePlayer* m_player;
    KKgc::RCPtr<MenuItemDelegate> m_delegate;
    KKgc::RCPtr<KKgc::RCObject> m_second;
    bool m_isSeparator;
};

// This platform's item object: fixed answers, changes ignored. It may own
// a system-heap block and one reference of a bitmap, which nothing on this
// platform gives it; both are released when it goes.
class PlatformMenuItemIOS : public PlatformMenuItem {
public:
    // A new item of the collector of 'player', zero-filled; raises the
    // delegate's count by one.
    static PlatformMenuItemIOS* create(CorePlayer* player, MenuItemDelegate* delegate, bool isSeparator);
    ~PlatformMenuItemIOS() override;

    // Hands the item a VMPI_alloc block and one reference of 'bitmap' to
    // release when it goes (either may be null; earlier ones are released
    // first).
    void adoptResources(void* heapBlock, BitmapDataImpl* bitmap);

    MenuPeer* getMenu() override { return nullptr; }
    int32_t query2() override { return 0; }
    int32_t query3() override { return 1; }
    void update4() override { }
    int32_t query5() override { return 1; }
    void update6() override { }
    qorex::String* text7() override { return nullptr; }
    void setLabel(std::u16string_view) override { }
    int32_t query9() override { return 0; }
    void update10() override { }
    int32_t query11() override { return 0; }
    void update12() override { }
    int32_t query13() override { return 0; }
    void update14() override { }
    int32_t query15() override { return 0; }
    void update16() override { }
    MenuPeer* getSubmenu() override { return nullptr; }
    void update19() override { }
    int32_t query20() override { return 1; }

protected:
    // For subclasses that stand in for a host's menus (tests); create()
    // makes this platform's own.
    PlatformMenuItemIOS(CorePlayer* player, MenuItemDelegate* delegate, bool isSeparator)
        : PlatformMenuItem(player, delegate, isSeparator)
    {
    }

private:
    void releaseResources();

    void* m_heapBlock = nullptr;
    BitmapDataImpl* m_bitmap = nullptr;
};

} // namespace coreplayer
