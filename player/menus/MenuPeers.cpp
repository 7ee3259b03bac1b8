/*
 * Creates menu and item peers, and carries a platform's item choice back to script. A choice
 * enters at MenuItemDelegate::select(), which may mark the player as handling a user action, and
 * goes through the virtual deliverSelect() to the bound script item's dispatch. Peers start
 * uncounted, so callers must store them in a counted reference.
 */
#include "player/menus/MenuPeers.h"

#include "base/vmpi/VMPIAlloc.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/core/player/CorePlayer.h"
#include "player/core/security/PlayerSecurity.h"
#include "player/menus/NativeMenuObjects.h"

namespace coreplayer {

namespace {

// Marks the player as handling a user action while it lives, and puts back
// what it found, also when the delivery ends by an exception.
class UserActionScope {
public:
    UserActionScope(CorePlayer* player, bool on) : m_player(on ? player : nullptr)
    {
        if (!m_player)
            return;
        // The old value is read before the flag is set, so scopes can nest: an inner one finds
        // true and puts back true, leaving the flag on for the outer one.
        m_previous = m_player->security().handlingUserAction();
        m_player->security().setHandlingUserAction(true);
    }
    ~UserActionScope()
    {
        if (m_player)
            m_player->security().setHandlingUserAction(m_previous);
    }
    UserActionScope(const UserActionScope&) = delete;
    UserActionScope& operator=(const UserActionScope&) = delete;

private:
    CorePlayer* m_player;
    bool m_previous = false;
};

} // namespace

MenuPeer::~MenuPeer() = default;

void MenuPeer::bind(MenuObject* menu) { m_bound = menu; }

MenuPeer* createMenuPeer(CorePlayer* player)
{
    return new (player->gc()) NullMenuPeer(player);
}

int32_t MenuItemDelegate::select(int32_t userInitiated)
{
    // A player that must shut down does so instead of delivering (and may
    // be gone afterwards): the flag is neither set nor touched then.
    if (!m_player || m_player->mustShutdown())
        return deliverSelect();
    // Only the exact value 1 raises the flag; 0 or 2 delivers without touching it.
    UserActionScope scope(m_player, userInitiated == 1);
    return deliverSelect();
}

ScriptMenuItemDelegate::~ScriptMenuItemDelegate() = default;

void ScriptMenuItemDelegate::bind(MenuItemObject* item) { m_item = item; }

int32_t ScriptMenuItemDelegate::deliverSelect()
{
    MenuItemObject* item = m_item.get();
    if (!item || !player() || !player()->oxmCore())
        return 0;
    return item->dispatchSelect() ? 1 : 0;
}

PlatformMenuItem::PlatformMenuItem(CorePlayer* player, MenuItemDelegate* delegate, bool isSeparator)
    : m_player(player), m_isSeparator(isSeparator)
{
    m_delegate = delegate;
    m_second = nullptr;
}

PlatformMenuItem::~PlatformMenuItem()
{
    m_player = nullptr;
    m_delegate.clear();
    m_second.clear();
    m_isSeparator = false;
}

PlatformMenuItemIOS* PlatformMenuItemIOS::create(CorePlayer* player, MenuItemDelegate* delegate, bool isSeparator)
{
    return new (player->gc(), KKgc::GC::kZero) PlatformMenuItemIOS(player, delegate, isSeparator);
}

PlatformMenuItemIOS::~PlatformMenuItemIOS() { releaseResources(); }

void PlatformMenuItemIOS::adoptResources(void* heapBlock, BitmapDataImpl* bitmap)
{
    // What is already held goes first, so the arguments must not be the held block or the same
    // single bitmap reference.
    releaseResources();
    m_heapBlock = heapBlock;
    m_bitmap = bitmap;
}

// Nulling each pointer after its release lets adoptResources() and the destructor both call this
// without releasing anything twice.
void PlatformMenuItemIOS::releaseResources()
{
    if (m_heapBlock)
        VMPI_free(m_heapBlock);
    m_heapBlock = nullptr;
    if (m_bitmap)
        m_bitmap->release(nullptr);
    m_bitmap = nullptr;
}

} // namespace coreplayer
