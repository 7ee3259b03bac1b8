// Native menus over a host's menu tree: one script object per peer, a
// "select" from an item up through its menus, the marking of "select"
// listeners, the user-interaction flag around a choice, and the menu peer
// and item object this platform makes (their answers, their table order
// and the counts they leave behind).

#include "base/vmpi/VMPIAlloc.h"
#include "player/core/security/PlayerSecurity.h"
#include "gc/collector/ZeroCountTable.h"
#include "gc/roots/GCRoot.h"
#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "scriptblocks/player/ids/NativeMenuIds.h"
#include "scriptblocks/player/ids/NativeMenuItemIds.h"
#include "player/menus/MenuPeers.h"
#include "player/menus/NativeMenuObjects.h"
#include "tests/gc/rc/RCTestSupport.h"
#include "tests/player/vm/AssemblyPieces.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "vm/core/strings/StringCopies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;

// ---- A host's menu tree ----

struct TreeLog {
    int numItemsCalls = 0;
    std::vector<std::u16string> labels;
};

class TreeMenuPeer final : public MenuPeer {
public:
    static constexpr int kMaxItems = 4;
    TreeMenuPeer(CorePlayer* player, TreeLog* log) : MenuPeer(player), m_log(log) { }
    MenuPeer* parentMenu() override { return m_parent; }
    int32_t numItems() override
    {
        ++m_log->numItemsCalls;
        return m_count;
    }
    PlatformMenuItem* itemAt(int32_t index) override { return index >= 0 && index < m_count ? m_items[index].get() : nullptr; }
    int32_t query4() override { return 0; }
    void update5() override { }

    void add(PlatformMenuItem* item) { m_items[m_count++] = item; }
    MenuPeer* m_parent = nullptr;   // the parent holds this one through an item

private:
    TreeLog* m_log;
    KKgc::RCPtr<PlatformMenuItem> m_items[kMaxItems];
    int32_t m_count = 0;
};

class TreeItemPeer final : public PlatformMenuItemIOS {
public:
    TreeItemPeer(CorePlayer* player, MenuItemDelegate* delegate, MenuPeer* menu, TreeLog* log)
        : PlatformMenuItemIOS(player, delegate, false), m_menu(menu), m_log(log)
    {
    }
    MenuPeer* getMenu() override { return m_menu; }
    MenuPeer* getSubmenu() override { return m_submenu.get(); }
    void setLabel(std::u16string_view label) override { m_log->labels.emplace_back(label); }

    KKgc::RCPtr<MenuPeer> m_submenu;

private:
    MenuPeer* m_menu;   // the menu holds its items
    TreeLog* m_log;
};

// root: a0 (opens sub), a1; sub: b0. Kept in root memory while the test runs.
struct Tree {
    TreeMenuPeer* root = nullptr;
    TreeMenuPeer* sub = nullptr;
    TreeItemPeer* a0 = nullptr;
    TreeItemPeer* a1 = nullptr;
    TreeItemPeer* b0 = nullptr;
};

TreeItemPeer* newItem(CorePlayer* player, TreeMenuPeer* menu, TreeLog* log)
{
    KKgc::GC* gc = player->gc();
    auto* item = new (gc) TreeItemPeer(player, new (gc) ScriptMenuItemDelegate(player), menu, log);
    menu->add(item);
    return item;
}

void buildTree(CorePlayer* player, TreeLog* log, Tree& tree)
{
    KKgc::GC* gc = player->gc();
    tree.root = new (gc) TreeMenuPeer(player, log);
    tree.sub = new (gc) TreeMenuPeer(player, log);
    tree.sub->m_parent = tree.root;
    tree.a0 = newItem(player, tree.root, log);
    tree.a1 = newItem(player, tree.root, log);
    tree.b0 = newItem(player, tree.sub, log);
    tree.a0->m_submenu = tree.sub;
}

// record(e) appends e.currentTarget to "log" and e.target to "targets";
// stop(e) records and stops the propagation; boom(e) throws; clip(e) sets
// the system clipboard (a user action or privileged content only), then
// records.
const std::string kProgram = R"(
.method record
    .param *
.method stop
    .param *
.method boom
    .param *
.method clip
    .param *
.method generalClip
    .param *
)" + lateCallMethod(2) + R"(.method init
.body record max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getproperty "log"
    getlocal1
    getproperty "currentTarget"
    callpropvoid "push", 1
    getlocal0
    getproperty "targets"
    getlocal1
    getproperty "target"
    callpropvoid "push", 1
    returnvoid
.body stop max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlocal0
    getlocal1
    callpropvoid "record", 1
    getlocal1
    callpropvoid "stopPropagation", 0
    returnvoid
.body boom max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    pushstring "boom"
    throw
.body clip max_stack=3 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.system"), "System")
    pushstring "x"
    callpropvoid "setClipboard", 1
    getlocal0
    getlocal1
    callpropvoid "record", 1
    returnvoid
.body generalClip max_stack=4 local_count=2 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    getlex qname(package("zolvo.desktop"), "Clipboard")
    getproperty "generalClipboard"
    pushstring "qri:text"
    pushstring "chosen"
    callpropvoid "setData", 2
    getlocal0
    getlocal1
    callpropvoid "record", 1
    returnvoid
)" + lateCallBody(2) + R"(.body init max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findproperty "log"
    newarray 0
    setproperty "log"
    findproperty "targets"
    newarray 0
    setproperty "targets"
    returnvoid
.script init
    .trait slot "log"
    .trait slot "targets"
    .trait method "record" record
    .trait method "generalClip" generalClip
    .trait method "stop" stop
    .trait method "boom" boom
    .trait method "clip" clip
    .trait method "call2" call2
)";

// A test player from a remote URL (its content is not privileged), the
// program loaded, the tree built and rooted, and the uncaught errors'
// ids collected.
class MenuRun {
public:
    explicit MenuRun(PlayerFixture& fixture) : bound(fixture, {.movieURL = "http://example.com/lab.qvx"})
    {
        bound.enter([&] {
            EXPECT_TRUE(bound.load(kProgram, true));
            m_root = std::make_unique<KKgc::GCRoot>(bound.player()->gc(), &tree, sizeof tree);
            buildTree(bound.player(), &log, tree);
            bound.core()->setUncaughtObserver([this](Exception* e) { uncaught.push_back(bound.errorIdOf(e->atom())); });
        });
    }
    ~MenuRun()
    {
        bound.enter([&] {
            bound.core()->setUncaughtObserver({});
            m_root.reset();
        });
    }

    PlayerToplevel* top() { return bound.toplevel(); }
    MenuObject* menuOf(MenuPeer* peer) { return MenuObject::wrapMenuPeer(top(), peer); }
    MenuItemObject* itemOf(PlatformMenuItem* peer) { return MenuItemObject::wrapItemPeer(top(), peer); }
    Atom text(const char* s) { return bound.core()->strings().newStringUTF8(s)->toAtom(); }
    void listen(OxmObject* target, const char* handler, const char* type = "select")
    {
        bound.call("call2", {target->atom(), text("addEventListener"), text(type), bound.globalProperty(handler)});
    }
    std::vector<Atom> logged(const char* name)
    {
        std::vector<Atom> out;
        OxmObject* array = atomPointer<OxmObject>(bound.globalProperty(name));
        for (uint32_t i = 0; i < array->getLengthProperty(); ++i)
            out.push_back(array->getUintProperty(i));
        return out;
    }

    BoundPlayer bound;
    TreeLog log;
    Tree tree;
    std::vector<int32_t> uncaught;

private:
    std::unique_ptr<KKgc::GCRoot> m_root;
};

TEST(NativeMenus, WrappingAPeerTwiceGivesTheSameScriptObject)
{
    PlayerFixture fixture;
    MenuRun run(fixture);
    run.bound.enter([&] {
        MenuObject* root = run.menuOf(run.tree.root);
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(run.bound.isPlayerClass(root->atom(), classes::NativeMenu::id));
        EXPECT_EQ(run.menuOf(run.tree.root), root);
        EXPECT_EQ(root->peer(), run.tree.root);
        EXPECT_EQ(run.menuOf(nullptr), nullptr);

        // Items: the cache and the delegate's binding give one object per peer.
        MenuItemObject* a0 = root->itemAt(0);
        ASSERT_NE(a0, nullptr);
        EXPECT_TRUE(run.bound.isPlayerClass(a0->atom(), classes::NativeMenuItem::id));
        EXPECT_EQ(root->itemAt(0), a0);
        EXPECT_EQ(run.itemOf(run.tree.a0), a0);
        EXPECT_EQ(run.tree.a0->delegate()->boundObject(), a0);
        EXPECT_EQ(root->itemAt(2), nullptr);
        EXPECT_EQ(root->itemAt(-1), nullptr);

        // Links: the item's menu, its submenu and the submenu's parent.
        EXPECT_EQ(a0->menu(), root);
        MenuObject* sub = a0->submenu();
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub, run.menuOf(run.tree.sub));
        EXPECT_EQ(a0->submenuObject(), sub);
        EXPECT_EQ(sub->parentMenu(), root);
        EXPECT_EQ(root->parentMenu(), nullptr);
        EXPECT_EQ(root->itemAt(1)->submenu(), nullptr);
    });
}

// Which handler listens on the item b0, on its menu sub and on the root
// menu, and who hears the user's choice of b0, in order.
struct SelectCase {
    const char* name;
    const char* onItem;
    const char* onSub;
    const char* onRoot;
    std::vector<int> heard;   // 0 the item, 1 sub, 2 root
    int uncaught;
};

TEST(NativeMenus, SelectTravelsFromTheItemUpTheMenusUntilStopped)
{
    const SelectCase cases[] = {
        {"everyone records", "record", "record", "record", {0, 1, 2}, 0},
        {"the item stops it", "stop", "record", "record", {0}, 0},
        {"the submenu stops it", "record", "stop", "record", {0, 1}, 0},
        {"nobody on the item", nullptr, "record", "record", {1, 2}, 0},
        {"nobody on the submenu", "record", nullptr, "record", {0, 2}, 0},
        {"the item's listener throws", "boom", "record", nullptr, {1}, 1},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture fixture;
        MenuRun run(fixture);
        run.bound.enter([&] {
            if (c.onItem)
                run.listen(run.menuOf(run.tree.sub)->itemAt(0), c.onItem);
            if (c.onSub)
                run.listen(run.menuOf(run.tree.sub), c.onSub);
            if (c.onRoot)
                run.listen(run.menuOf(run.tree.root), c.onRoot);
        });
        // The platform delivers the choice from outside any entry.
        EXPECT_EQ(run.tree.b0->delegate()->select(0), 0);
        run.bound.enter([&] {
            OxmObject* b0 = run.itemOf(run.tree.b0);
            OxmObject* heardBy[] = {b0, run.menuOf(run.tree.sub), run.menuOf(run.tree.root)};
            std::vector<Atom> expected;
            for (int who : c.heard)
                expected.push_back(heardBy[who]->atom());
            EXPECT_EQ(run.logged("log"), expected);
            // The target stays the item all the way up.
            EXPECT_EQ(run.logged("targets"), std::vector<Atom>(c.heard.size(), b0->atom()));
            EXPECT_EQ(run.uncaught, std::vector<int32_t>(size_t(c.uncaught), 0));
        });
    }
}

TEST(NativeMenus, TheFirstSelectListenerMarksTheTreeOnce)
{
    PlayerFixture fixture;
    MenuRun run(fixture);
    run.bound.enter([&] {
        MenuObject* root = run.menuOf(run.tree.root);
        run.listen(root, "record", "displaying");
        EXPECT_FALSE(root->hasSelectListeners());
        EXPECT_EQ(run.log.numItemsCalls, 0);

        run.listen(root, "record");
        EXPECT_TRUE(root->hasSelectListeners());
        EXPECT_TRUE(run.menuOf(run.tree.sub)->hasSelectListeners()) << "the submenu of item 0";
        EXPECT_GT(run.log.numItemsCalls, 0);

        run.log.numItemsCalls = 0;
        run.listen(root, "stop");
        run.bound.call("call2", {root->atom(), run.text("removeEventListener"), run.text("select"),
                                 run.bound.globalProperty("stop")});
        EXPECT_EQ(run.log.numItemsCalls, 0) << "a marked menu is not walked again";
        EXPECT_TRUE(root->hasSelectListeners());
    });
}

TEST(NativeMenus, PreparingAndDisplayingReachTheMenuThenEachItem)
{
    PlayerFixture fixture;
    MenuRun run(fixture);
    run.bound.enter([&] {
        MenuObject* root = run.menuOf(run.tree.root);
        MenuItemObject* a1 = root->itemAt(1);
        run.listen(a1, "record", "preparing");
        run.listen(root, "record", "preparing");
        EXPECT_FALSE(root->dispatchPreparing());
        EXPECT_EQ(run.logged("log"), (std::vector<Atom> {root->atom(), a1->atom()}));
        // A menu listener that stops the event keeps it from the items.
        run.listen(root, "stop", "displaying");
        run.listen(a1, "record", "displaying");
        EXPECT_FALSE(root->dispatchDisplaying());
        EXPECT_EQ(run.logged("log").size(), 3u);
    });
}

// The flag is what makes the clipboard writable from a remote movie's
// handler: clip's setClipboard raises 2176 without it, generalClip's write
// of the general Clipboard 2191.
struct FlagCase {
    const char* name;
    int32_t userInitiated;
    const char* handler;
    const char* secondHandler;   // after clip, on the item
    std::vector<int32_t> uncaught;
};

TEST(NativeMenus, AUserChoiceCountsAsAUserActionOnlyWhileItIsDelivered)
{
    const FlagCase cases[] = {
        {"chosen by the user", 1, "clip", nullptr, {}},
        {"chosen by the user, then a handler throws", 1, "clip", "boom", {0}},
        {"chosen by the program", 0, "clip", nullptr, {2176}},
        {"the general clipboard written after a user's choice", 1, "generalClip", nullptr, {}},
        {"the general clipboard written after the program's", 0, "generalClip", nullptr, {2191}},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerFixture fixture;
        MenuRun run(fixture);
        run.bound.enter([&] {
            MenuItemObject* b0 = run.itemOf(run.tree.b0);
            run.listen(b0, c.handler);
            if (c.secondHandler)
                run.listen(b0, c.secondHandler);
        });
        EXPECT_EQ(run.tree.b0->delegate()->select(c.userInitiated), 0);
        EXPECT_FALSE(run.bound.player()->security().handlingUserAction());
        run.bound.enter([&] {
            EXPECT_EQ(run.uncaught, c.uncaught);
            EXPECT_EQ(run.logged("log").size(), c.userInitiated ? 1u : 0u) << "clip ran to its end";
        });
    }
}

TEST(NativeMenus, ADelegateWithoutItemDeliversNothing)
{
    PlayerFixture fixture;
    MenuRun run(fixture);
    run.bound.enter([&] {
        CorePlayer* player = run.bound.player();
        MenuItemDelegate* delegates[] = {new (player->gc()) ScriptMenuItemDelegate(player),
                                         new (player->gc()) MenuItemDelegate(player)};
        for (MenuItemDelegate* d : delegates) {
            EXPECT_EQ(d->select(1), 0);
            EXPECT_FALSE(player->security().handlingUserAction());
        }
        EXPECT_EQ(delegates[0]->delegate(), delegates[0]);
        EXPECT_EQ(delegates[1]->delegate(), nullptr);
        // A flag already set by an outer user action stays set.
        player->security().setHandlingUserAction(true);
        EXPECT_EQ(delegates[0]->select(1), 0);
        EXPECT_TRUE(player->security().handlingUserAction());
        player->security().setHandlingUserAction(false);
    });
}

TEST(NativeMenus, NoDispatchWhileThePlayerIsClosing)
{
    PlayerFixture fixture;
    MenuRun run(fixture);
    run.bound.enter([&] {
        run.listen(run.itemOf(run.tree.b0), "record");
        run.listen(run.menuOf(run.tree.root), "record", "preparing");
    });
    run.bound.player()->setContentAborted();
    EXPECT_EQ(run.tree.b0->delegate()->select(1), 0);
    run.bound.enter([&] {
        EXPECT_FALSE(run.menuOf(run.tree.root)->dispatchPreparing());
        EXPECT_TRUE(run.logged("log").empty());
    });
}

// ---- This platform's peers ----

// Script-made menus and items get this platform's peer and item object.
const std::string kMakers = R"(
.method makeMenu
.method makeItem
.method init
.body makeMenu max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.display"), "NativeMenu")
    constructprop qname(package("zolvo.display"), "NativeMenu"), 0
    returnvalue
.body makeItem max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict qname(package("zolvo.display"), "NativeMenuItem")
    constructprop qname(package("zolvo.display"), "NativeMenuItem"), 0
    returnvalue
)" + std::string(kPlainScriptInit) + R"(    .trait method "makeMenu" makeMenu
    .trait method "makeItem" makeItem
)";

TEST(NullPeers, AScriptMenuHasNoParentNoItemsAndNullAtEveryIndex)
{
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        ASSERT_TRUE(bound.load(kMakers, true));
        auto* menu = static_cast<MenuObject*>(atomPointer<OxmObject>(bound.call("makeMenu")));
        MenuPeer* peer = menu->peer();
        ASSERT_NE(dynamic_cast<NullMenuPeer*>(peer), nullptr);
        EXPECT_EQ(peer->boundObject(), menu);
        EXPECT_EQ(peer->player(), bound.player());
        EXPECT_EQ(menu->peer(), peer) << "made once";
        EXPECT_EQ(peer->numItems(), 0);
        EXPECT_EQ(peer->parentMenu(), nullptr);
        EXPECT_EQ(peer->query4(), 0);
        peer->update5();
        EXPECT_EQ(menu->parentMenu(), nullptr);
        for (int32_t index : {INT32_MIN, -1, 0, 1, INT32_MAX}) {
            EXPECT_EQ(peer->itemAt(index), nullptr) << index;
            EXPECT_EQ(menu->itemAt(index), nullptr) << index;
        }
        auto* item = static_cast<MenuItemObject*>(atomPointer<OxmObject>(bound.call("makeItem")));
        EXPECT_EQ(item->menu(), nullptr);
        EXPECT_EQ(item->submenu(), nullptr);
    });
}

TEST(NullPeers, MenusExistOnlyInTheRootPlayer)
{
    PlayerFixture fixture;
    BoundPlayer root(fixture);
    BoundPlayer child(fixture, {.parent = root.player()});
    child.enter([&] {
        ASSERT_TRUE(child.load(kMakers, true));
        EXPECT_EQ(child.callRaising("makeMenu").id, kNotInThisContext);
        EXPECT_FALSE(child.callRaising("makeItem").raised);
    });
}

// The slot of a virtual member function in its class's table (the
// Itanium form: 1 + the byte offset).
template<class F>
size_t slotOf(F member)
{
    static_assert(sizeof(F) == 2 * sizeof(uintptr_t));
    uintptr_t words[2];
    std::memcpy(words, &member, sizeof words);
    return (words[0] - 1) / sizeof(void*);
}

// -1: an operation that answers nothing.
struct ItemSlot {
    const char* name;
    size_t slot;
    int64_t answer;
    std::function<int64_t(PlatformMenuItem&)> call;
};

int64_t nothing(const std::function<void()>& f)
{
    f();
    return -1;
}

int64_t pointer(const void* p) { return p ? 1 : 0; }

TEST(NullPeers, ThePlatformItemKeepsItsTwentyAnswersInTableOrder)
{
    // Destructor, deleting destructor and the collector's hook come first.
    const size_t first = 3;
    const ItemSlot slots[] = {
        {"getMenu", slotOf(&PlatformMenuItem::getMenu), 0, [](PlatformMenuItem& i) { return pointer(i.getMenu()); }},
        {"query2", slotOf(&PlatformMenuItem::query2), 0, [](PlatformMenuItem& i) { return i.query2(); }},
        {"query3", slotOf(&PlatformMenuItem::query3), 1, [](PlatformMenuItem& i) { return i.query3(); }},
        {"update4", slotOf(&PlatformMenuItem::update4), -1, [](PlatformMenuItem& i) { return nothing([&] { i.update4(); }); }},
        {"query5", slotOf(&PlatformMenuItem::query5), 1, [](PlatformMenuItem& i) { return i.query5(); }},
        {"update6", slotOf(&PlatformMenuItem::update6), -1, [](PlatformMenuItem& i) { return nothing([&] { i.update6(); }); }},
        {"text7", slotOf(&PlatformMenuItem::text7), 0, [](PlatformMenuItem& i) { return pointer(i.text7()); }},
        {"setLabel", slotOf(&PlatformMenuItem::setLabel), -1, [](PlatformMenuItem& i) { return nothing([&] { i.setLabel(u"Open"); }); }},
        {"query9", slotOf(&PlatformMenuItem::query9), 0, [](PlatformMenuItem& i) { return i.query9(); }},
        {"update10", slotOf(&PlatformMenuItem::update10), -1, [](PlatformMenuItem& i) { return nothing([&] { i.update10(); }); }},
        {"query11", slotOf(&PlatformMenuItem::query11), 0, [](PlatformMenuItem& i) { return i.query11(); }},
        {"update12", slotOf(&PlatformMenuItem::update12), -1, [](PlatformMenuItem& i) { return nothing([&] { i.update12(); }); }},
        {"query13", slotOf(&PlatformMenuItem::query13), 0, [](PlatformMenuItem& i) { return i.query13(); }},
        {"update14", slotOf(&PlatformMenuItem::update14), -1, [](PlatformMenuItem& i) { return nothing([&] { i.update14(); }); }},
        {"query15", slotOf(&PlatformMenuItem::query15), 0, [](PlatformMenuItem& i) { return i.query15(); }},
        {"update16", slotOf(&PlatformMenuItem::update16), -1, [](PlatformMenuItem& i) { return nothing([&] { i.update16(); }); }},
        {"query17", slotOf(&PlatformMenuItem::query17), 0, [](PlatformMenuItem& i) { return i.query17(); }},
        {"getSubmenu", slotOf(&PlatformMenuItem::getSubmenu), 0, [](PlatformMenuItem& i) { return pointer(i.getSubmenu()); }},
        {"update19", slotOf(&PlatformMenuItem::update19), -1, [](PlatformMenuItem& i) { return nothing([&] { i.update19(); }); }},
        {"query20", slotOf(&PlatformMenuItem::query20), 1, [](PlatformMenuItem& i) { return i.query20(); }},
    };
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        ASSERT_TRUE(bound.load(kMakers, true));
        auto* item = static_cast<MenuItemObject*>(atomPointer<OxmObject>(bound.call("makeItem")));
        PlatformMenuItem* peer = item->peer();
        ASSERT_NE(dynamic_cast<PlatformMenuItemIOS*>(peer), nullptr);
        EXPECT_EQ(item->peer(), peer) << "made once";
        EXPECT_EQ(peer->delegate()->boundObject(), item);
        EXPECT_EQ(peer->player(), bound.player());
        EXPECT_FALSE(peer->isSeparator());
        EXPECT_EQ(peer->secondReference(), nullptr);
        // Twice over: the answers do not change, whatever was called before.
        for (int round = 0; round < 2; ++round) {
            for (size_t i = 0; i < std::size(slots); ++i) {
                SCOPED_TRACE(slots[i].name);
                EXPECT_EQ(slots[i].slot, first + i);
                EXPECT_EQ(slots[i].call(*peer), slots[i].answer);
            }
        }
        EXPECT_EQ(peer->secondReference(), nullptr);
    });
}

TEST(NullPeers, TheItemObjectHoldsItsSeparatorFlagAndOneCountOfItsDelegate)
{
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        ASSERT_TRUE(bound.load(kMakers, true));
        CorePlayer* player = bound.player();
        for (bool separator : {false, true}) {
            SCOPED_TRACE(separator);
            // Through a script item, with a label given before the object exists.
            auto* item = static_cast<MenuItemObject*>(atomPointer<OxmObject>(bound.call("makeItem")));
            item->setSeparator(separator);
            item->setLabel(bound.core()->strings().newStringUTF8("Open"));
            PlatformMenuItem* peer = item->peer();
            EXPECT_EQ(peer->isSeparator(), separator);
            EXPECT_EQ(peer->delegate()->refCount(), 1u);

            // Made and destroyed directly: the delegate's count goes up and down by one.
            auto* delegate = new (player->gc()) ScriptMenuItemDelegate(player);
            EXPECT_EQ(delegate->refCount(), 0u);
            PlatformMenuItemIOS* made = PlatformMenuItemIOS::create(player, delegate, separator);
            EXPECT_EQ(delegate->refCount(), 1u);
            EXPECT_EQ(made->isSeparator(), separator);
            EXPECT_EQ(made->refCount(), 0u);
            EXPECT_TRUE(made->isInZeroCountTable());
            delete made;
            EXPECT_EQ(delegate->refCount(), 0u);
            EXPECT_TRUE(delegate->isInZeroCountTable());
        }
    });
}

TEST(NullPeers, ItemsMadeAndDroppedLeaveNoCountBehind)
{
    constexpr int kItems = 10000;
    PlayerFixture fixture;
    BoundPlayer bound(fixture);
    bound.enter([&] {
        CorePlayer* player = bound.player();
        KKgc::ZeroCountTable& table = player->gc()->zeroCountTable();
        BitmapOwner owner;
        owner.player = player;
        owner.gc = player->gc();
        BitmapDataImpl* bitmap = BitmapDataImpl::createSized(owner, 2, 2, true, 0, false);
        ASSERT_EQ(bitmap->refCount(), 1);
        table.reap(true);
        const uint32_t before = table.count();
        KKgc::test::runHidden([&] {
            for (int i = 0; i < kItems; ++i) {
                auto* delegate = new (player->gc()) ScriptMenuItemDelegate(player);
                PlatformMenuItemIOS* item = PlatformMenuItemIOS::create(player, delegate, i % 2 == 1);
                if (i == kItems - 1) {
                    bitmap->addRef(nullptr);
                    item->adoptResources(VMPI_alloc(64), bitmap);
                }
            }
            return uintptr_t(0);
        });
        EXPECT_EQ(bitmap->refCount(), 2);
        // The items go, their delegates with them, and the bitmap's reference.
        table.reap(true);
        EXPECT_EQ(table.count(), before);
        EXPECT_EQ(bitmap->refCount(), 1);
        bitmap->release(nullptr);
    });
}

} // namespace
} // namespace coreplayer::test
