/*
 * Carries icon state between script and the peer a host attached. Dock and tray icons find their
 * peer through the virtual iconPeer(); their bitmaps go out through giveBitmaps and come back
 * through bitmapsOf, which convert between a script Array and a flat list of native bitmaps. A
 * window icon takes neither path: it stores the Array itself. Each gcTrace calls its base's first
 * and then marks the collected field its own class adds.
 */
#include "services/application/IconObjects.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/BitmapNatives.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/menus/NativeMenuObjects.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/ArrayOf.h"

namespace coreplayer {

using namespace qorex;

namespace {

// The first length refused: 2^30 - 1 entries.
constexpr uint32_t kMaxBitmapCount = (uint32_t(1) << 30) - 1;

} // namespace

bool IconObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_bitmaps.get());
    return false;
}

// ---- InteractiveIconObject ----

void InteractiveIconObject::giveBitmaps(IconPeer& peer, OxmObject* bitmaps)
{
    PlayerToplevel* top = playerToplevel();
    if (!bitmaps)
        top->throwNullArgumentError("bitmaps");
    const uint32_t count = bitmaps->getLengthProperty();
    // Tested before any element is read: 1073741822 entries pass, 1073741823 raise the error.
    if (count >= kMaxBitmapCount)
        top->throwArgumentError(kBufferTooBig);
    // Grown per element, not by the announced length: a hole is not a
    // BitmapData and ends the loop at once.
    IconBitmapList list;
    for (uint32_t i = 0; i < count; ++i)
        list.push_back(BitmapDataObject::fromArgument(top, bitmaps->getUintProperty(i))->bitmap());
    // Reached only when every element has converted, so a throw midway leaves the peer's bitmaps
    // as they were. The list dies with this call, so a peer copies what it keeps. An empty Array
    // arrives as an empty list, not as null.
    peer.setBitmaps(&list);
}

OxmObject* InteractiveIconObject::bitmapsOf(IconPeer* peer)
{
    PlayerToplevel* top = playerToplevel();
    if (!peer)
        return top->newArray(nullptr, 0);
    return newArrayOf(*top, peer->bitmaps(), [&](BitmapDataImpl* bitmap) {
        if (!bitmap)
            return kEmptyAtom;
        BitmapDataObject* wrapped = BitmapDataObject::construct1x1(top);
        bitmap->addRef(nullptr);
        wrapped->attachBitmap(bitmap);
        return wrapped->atom();
    });
}

// ---- MenuIconObject ----

bool MenuIconObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    InteractiveIconObject::gcTrace(gc, cursor);
    gc->markPointer(m_menu.get());
    return false;
}

void MenuIconObject::set_bitmaps(OxmObject* value)
{
    // Without a peer the value is not even checked, so null raises nothing.
    if (MenuIconPeer* peer = iconPeer())
        giveBitmaps(*peer, value);
}

void MenuIconObject::set_menu(MenuObject* value)
{
    MenuIconPeer* peer = iconPeer();
    if (!peer)
        return;
    m_menu = value;
    peer->setMenu(value ? value->peer() : nullptr);
}

// ---- DockIconObject ----

void DockIconObject::bounce(String* priority)
{
    if (!m_peer)
        return;
    // Checked after the peer, so a null priority raises an error only on an icon that has one.
    if (!priority)
        playerToplevel()->throwNullArgumentError("value");
    m_peer->bounce(priority == core()->strings().internConstantString("critical"));
}

// ---- SystemTrayIconObject ----

bool SystemTrayIconObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    MenuIconObject::gcTrace(gc, cursor);
    gc->markPointer(m_tooltip.get());
    return false;
}

void SystemTrayIconObject::set_tooltip(String* value)
{
    // Kept with or without a peer, unlike a menu.
    m_tooltip = value;
    if (m_peer)
        m_peer->setTooltip(value);
}

// ---- WindowIconObject ----

void WindowIconObject::set_bitmaps(OxmObject* value)
{
    m_bitmaps = value;
    // The elements are neither read nor checked; null tells the peer to drop its bitmaps.
    if (m_peer)
        m_peer->setBitmaps(nullptr);
}

} // namespace coreplayer
