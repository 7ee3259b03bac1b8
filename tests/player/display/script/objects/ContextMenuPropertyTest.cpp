// The contextMenu property of interactive objects as script code sees it:
// null until set, any NativeMenu kept as given, and the listener the setter
// adds, which shows the menu for a "contextMenu" event, records the owner
// and stops the event there unless a listener before it prevented the
// default. Objects without a text field are no rich text editors: they
// make no menu of their own.

#include "tests/player/display/script/objects/DisplayWorld.h"

#include "player/display/script/objects/InteractiveObject.h"
#include "player/vm/uitext/RuntimeBundle.h"
#include "scriptblocks/player/ids/InteractiveObjectIds.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/pool/PoolObject.h"
#include "vm/core/traits/Traits.h"

#include <string>

namespace coreplayer::test {
namespace {

using namespace qorex;

TEST(ContextMenuProperty, TheSetterKeepsTheMenuAndItsListenerStopsTheEventThere)
{
    DisplayWorld::run([](DisplayWorld& w) {
        Atom parent = w.make("Sprite");
        Atom child = w.make("Sprite");
        w.call(parent, "addChild", {child});
        for (const char* type : {"Sprite", "SimpleButton"}) {
            Atom plain = w.make(type);
            EXPECT_EQ(w.get(plain, "contextMenu"), kNullObjectAtom) << type << ": no menu of its own";
            EXPECT_EQ(w.call(plain, "hasEventListener", {w.str("contextMenu")}), kFalseAtom) << type;
        }

        std::string heard;
        Atom hear = w.listener([&](EventObject* e) { heard += w.text(w.get(e->atom(), "type")) + ";"; });
        w.call(parent, "addEventListener", {w.str("contextMenu"), hear});
        auto rightClick = [&](bool cancelable) {
            heard.clear();
            Atom event = w.make("zolvo.events.MouseEvent", {w.str("contextMenu"), kTrueAtom, cancelable ? kTrueAtom : kFalseAtom});
            w.call(child, "dispatchEvent", {event});
            return heard;
        };
        EXPECT_EQ(rightClick(false), "contextMenu;") << "without a menu the event bubbles on";

        Atom menu = w.make("zolvo.ui.ContextMenu");
        w.set(child, "contextMenu", menu);
        EXPECT_EQ(w.get(child, "contextMenu"), menu);
        EXPECT_EQ(w.call(child, "hasEventListener", {w.str("contextMenu")}), kTrueAtom);
        EXPECT_EQ(w.core.contextMenuOwner(), nullptr);
        EXPECT_EQ(rightClick(false), "") << "the menu's listener stopped the event";
        EXPECT_EQ(w.core.contextMenuOwner(), atomPointer<OxmObject>(child));

        // A listener of higher priority that prevents the default: nothing is shown or stopped.
        w.core.setContextMenuOwner(nullptr);
        Atom prevent = w.listener([&](EventObject* e) { e->preventDefault(); });
        w.call(child, "addEventListener", {w.str("contextMenu"), prevent});
        EXPECT_EQ(rightClick(true), "contextMenu;");
        EXPECT_EQ(w.core.contextMenuOwner(), nullptr);
        EXPECT_EQ(rightClick(false), "") << "a default that cannot be prevented";
        w.call(child, "removeEventListener", {w.str("contextMenu"), prevent});

        // A plain NativeMenu serves too; null removes the menu.
        Atom native = w.make("NativeMenu");
        w.set(child, "contextMenu", native);
        EXPECT_EQ(w.get(child, "contextMenu"), native);
        EXPECT_EQ(rightClick(false), "");
        w.set(child, "contextMenu", kNullObjectAtom);
        EXPECT_EQ(w.get(child, "contextMenu"), kNullObjectAtom);
        EXPECT_EQ(rightClick(false), "contextMenu;");

        EXPECT_EQ(w.raised([&] { w.set(child, "contextMenu", w.make("Sprite")); }), "TypeError #1034");
        EXPECT_EQ(w.get(child, "contextMenu"), kNullObjectAtom);
    });
}

// What the context-menu natives answer for an object that owns no text
// field (every object until text fields exist).
TEST(ContextMenuProperty, EditingNativesWithoutATextField)
{
    DisplayWorld::run([](DisplayWorld& w) {
        auto* sprite = static_cast<InteractiveObject*>(w.object(w.make("Sprite")));
        EXPECT_FALSE(sprite->_isRichTextEditor());
        EXPECT_FALSE(sprite->_textCanCut());
        EXPECT_FALSE(sprite->_textCanCopy());
        EXPECT_FALSE(sprite->_textCanPaste());
        EXPECT_FALSE(sprite->_textCanClear());
        EXPECT_EQ(sprite->_getTextLinkAtMouse(nullptr), nullptr);
        const struct {
            const char* key;
            const char* caption;
        } captions[] = {{"EDIT__CUT", "Cut"},       {"EDIT__COPY", "Copy"},           {"EDIT__PASTE", "Paste"},
                        {"EDIT__DELETE", "Delete"}, {"EDIT__SELECT_ALL", "Select All"}, {"EDIT__UNDO", ""}};
        // The labels the runtime bundle ships; without a bundle every key is "".
        uitext::setRuntimeBundleFolder(std::string(QX_RUNTIME_BUNDLE));
        for (const auto& c : captions)
            EXPECT_EQ(w.text(sprite->_getEditString(w.core.strings().newStringUTF8(c.key))->toAtom()), c.caption) << c.key;
        EXPECT_EQ(w.text(sprite->_getEditString(nullptr)->toAtom()), "");
        uitext::setRuntimeBundleFolder(std::string());
        for (const auto& c : captions)
            EXPECT_EQ(w.text(sprite->_getEditString(w.core.strings().newStringUTF8(c.key))->toAtom()), "") << c.key;
        uitext::setRuntimeBundleFolder(std::nullopt);
    });
}

// The default edit menu, made by the private method a rich text editor's
// contextMenu getter calls (reached here by its private name, since no
// object is a rich text editor until text fields exist): five items kept by
// the object, each heard for "select". On this platform a NativeMenu keeps
// no items and an item no label or enabled state.
TEST(ContextMenuProperty, TheDefaultEditMenuKeepsFiveItemsEachHeardForSelect)
{
    DisplayWorld::run([](DisplayWorld& w) {
        namespace ids = scriptblocks::player::classes;
        Atom sprite = w.make("Sprite");
        auto* self = static_cast<InteractiveObject*>(w.object(sprite));
        auto privateName = [&](uint32_t index) {
            Multiname name;
            self->traits()->pool()->parseMultiname(index, name);
            return name;
        };
        const Multiname makeMenu = privateName(ids::InteractiveObject::names::_defaultZP9ContextMenu);
        Atom argv[1] = {sprite};
        Atom menu = w.keep(callPropertyByBinding(self, makeMenu, 0, argv));
        EXPECT_EQ(w.text(w.call(menu, "toString")), "[object NativeMenu]");
        EXPECT_EQ(w.number(menu, "numItems"), 0);
        for (int32_t i = 0; i < InteractiveObject::kEditItems; ++i) {
            SCOPED_TRACE(i);
            OxmObject* item = self->editItem(i);
            ASSERT_NE(item, nullptr);
            for (int32_t j = 0; j < i; ++j)
                EXPECT_NE(item, self->editItem(j));
            EXPECT_EQ(w.text(w.call(item->atom(), "toString")).rfind("[NativeMenuItem", 0), 0u);
            EXPECT_EQ(w.call(item->atom(), "hasEventListener", {w.str("select")}), kTrueAtom);
            // Its listener finds the item's command and hands it to _doCommand.
            EXPECT_EQ(w.raised([&] { w.call(item->atom(), "dispatchEvent", {w.make("zolvo.events.Event", {w.str("select")})}); }), "");
        }
        EXPECT_EQ(w.get(sprite, "contextMenu"), kNullObjectAtom) << "the menu is stored only by the getter";
    });
}

} // namespace
} // namespace coreplayer::test
